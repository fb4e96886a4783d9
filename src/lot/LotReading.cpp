#include "LotReading.h"

#include "FamilyBuild.h"
#include "InstrumentScale.h"
#include "KeptBytes.h"
#include "Readings.h"

uint64_t MeasurementIdentity(const QByteArray& bytes)
{
    return ContentHash(bytes).left(16).toULongLong(nullptr, 16);
}

void UseAppliedVoltages(CurveFamily& family)
{
    AsMeasured(family, AppliedReadback(NeedsWideGridRange(LowestGridVoltage(family))));
}

bool ReadTube(TubeReading& tube, const std::optional<OperatingPoint>& point, QString& strError)
{
    tube.measured = tube.family;
    UseAppliedVoltages(tube.measured);
    if (!point)
        return true;
    tube.blnPoint = true;
    tube.blnAtCurrent = AtCurrent(*point);
    tube.parameters = ParametersAt(tube.measured, *point);
    if (tube.parameters.strError.empty())
        return true;
    strError = QStringLiteral("%1: %2").arg(tube.strName,
                                            QString::fromStdString(tube.parameters.strError));
    return false;
}

bool LotOfReadings(const std::vector<const TubeReading*>& tubes, bool blnCathode,
                   GroupMetric metric, std::vector<LotTube>& lot, QString& strError,
                   const std::optional<CurveRange>& range)
{
    lot.clear();
    for (const TubeReading* t : tubes) {
        const Parameters& p = t->parameters;
        if (p.blnEmission) {
            strError = QStringLiteral("%1: an Ia(Vf) family has no gm to match on").arg(t->strName);
            return false;
        }
        if (blnCathode && !p.blnCathode) {
            strError = QStringLiteral("%1: --cathode matches on Ia + Is, but no screen current "
                                      "was measured")
                           .arg(t->strName);
            return false;
        }
        const SmallSignal& s = blnCathode ? p.cathode : p.anode;
        LotTube tube;
        tube.dblI = s.dblI;
        tube.dblGm = s.dblGm;
        if (t->blnAtCurrent)
            tube.dblVg = p.dblVg;
        tube.intIdentity = t->intIdentity;
        lot.push_back(tube);
    }
    if (metric != GroupMetric::Curve)
        return true;
    std::vector<const CurveFamily*> families;
    std::vector<CurveFamily> named(tubes.size());
    for (size_t k = 0; k < tubes.size(); ++k) {
        named[k] = tubes[k]->measured;
        named[k].strSource = tubes[k]->strName.toStdString();
        families.push_back(&named[k]);
    }
    CurveSamples samples;
    std::string strWhy;
    const Current current = blnCathode ? Current::Ik : Current::Ia;
    if (!(range ? LotCurveSamples(families, current, *range, samples, strWhy)
                : LotCurveSamples(families, current, samples, strWhy))) {
        strError = QString::fromStdString(strWhy);
        return false;
    }
    for (size_t k = 0; k < tubes.size(); ++k)
        lot[k].dblCurve = CurveSignature(named[k], samples);
    return true;
}
