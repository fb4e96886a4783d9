/*
 * Finds the reference tube of each type in a lot, reads it at the lot's operating point and rates
 * tubes against it. KeptTypeReferences builds a map under TypeKey; JudgeAgainst then takes one
 * entry of it, or null where a type has none, with a tube's own parameters at the same point. A
 * reference that cannot be read becomes a note and does not fail the lot.
 */
#include "KeptReference.h"

#include "KeptLot.h"
#include "LotVerdict.h"
#include "TypeReference.h"

QString LabelOrId(const KeptMeasurement& t)
{
    return t.strLabel.isEmpty() ? QStringLiteral("id %1").arg(t.intId) : t.strLabel;
}

QString TypeKey(const QString& strType)
{
    return strType.trimmed().toLower();
}

std::map<QString, TypeReferenceReading>
KeptTypeReferences(Library& library, const std::vector<KeptMeasurement>& tubes,
                   const std::optional<OperatingPoint>& point, QStringList& notes)
{
    std::map<QString, TypeReferenceReading> references;
    std::map<QString, qint64> ids;
    QString strError;
    if (!TypeReferences(library, ids, strError)) {
        notes << QStringLiteral("The types' references could not be read: %1").arg(strError);
        return references;
    }
    for (const KeptMeasurement& t : tubes) {
        const auto id = ids.find(TypeKey(t.strType));
        if (id == ids.end()) // no reference, or read once already
            continue;
        KeptChoice r;
        r.intIds = {id->second};
        r.point = point;
        std::vector<KeptMeasurement> refTubes;
        std::vector<TubeReading> refResults;
        if (AnalyseKept(library, r, refTubes, refResults, strError))
            references[id->first] = {refTubes.front().intId, refTubes.front().strType,
                                     refTubes.front().strLabel, refResults.front().parameters};
        else
            notes << QStringLiteral("The reference of %1 cannot be read at this point: %2")
                         .arg(t.strType, strError);
        // Erased whether the read worked or not, so ten tubes of one type cost one read and at
        // most one note. The iterator is dead after this, so id->first has to be used above.
        ids.erase(id);
    }
    return references;
}

AgainstReference JudgeAgainst(const Parameters& tube, const TypeReferenceReading* reference,
                              bool blnCathode)
{
    AgainstReference a;
    if (!reference)
        return a;
    const SmallSignal& s = blnCathode && tube.blnCathode ? tube.cathode : tube.anode;
    const SmallSignal& r = blnCathode && reference->parameters.blnCathode
                               ? reference->parameters.cathode
                               : reference->parameters.anode;
    // A reference current of 0 gives no percentage and the verdict gets NAN for it; 36 mA against
    // 40 mA gives 90.
    if (r.dblI > 0)
        a.dblIPercent = 100 * s.dblI / r.dblI;
    if (r.dblGm > 0)
        a.dblGmPercent = 100 * s.dblGm / r.dblGm;
    a.strVerdict = VerdictOf(a.dblIPercent.value_or(NAN), a.dblGmPercent.value_or(NAN));
    return a;
}
