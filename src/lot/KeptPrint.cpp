/*
 * Makes matching certificates and box labels from kept tubes and writes them as PDF files.
 * CertifyKept and LabelKept check the target and the choice, get a lean lot from the sorting code,
 * and pass the writer either a function that builds a certificate per group or a finished list of
 * labels. The small text functions give the readings, conditions and match in words. Group members
 * are indices into the lot's tubes and results, which must therefore keep their order.
 */
#include "KeptPrint.h"

#include "FixedDecimals.h"
#include "LibraryTarget.h"
#include "LotVerdict.h"
#include "PdfFile.h"
#include "Report.h"

#include <algorithm>
#include <cmath>

namespace
{

QString Fixed(double dblValue, int intDecimals)
{
    return QString::fromStdString(FormatFixed(dblValue, intDecimals));
}

QString Num(double dblValue)
{
    return QString::fromStdString(FormatNumber(dblValue));
}

// The cathode figures are used when they were asked for and the tube has them; a tube without them
// falls back to its anode figures.
const SmallSignal& Signal(const Parameters& p, bool blnCathode)
{
    return blnCathode && p.blnCathode ? p.cathode : p.anode;
}

bool ByCurrent(const KeptChoice& c)
{
    return c.point && c.point->dblIa.has_value();
}

} // namespace

// Tells the value that was found at the one that was set: a point given by current yields the grid
// voltage, a point given by grid voltage yields the current.
QString ReadingAtPoint(const Parameters& p, const OperatingPoint& point, bool blnCathode)
{
    const QString strI =
        blnCathode && p.blnCathode ? QStringLiteral("Ia+Is") : QStringLiteral("Ia");
    if (point.dblIa)
        return QStringLiteral("Vg %1 V at %2 %3 mA")
            .arg(Fixed(p.dblVg, 2), strI, Num(*point.dblIa));
    // The grid voltage as asked: the point is read where the instrument applies it.
    return QStringLiteral("%1 %2 mA at Vg %3 V")
        .arg(strI, Fixed(Signal(p, blnCathode).dblI, 2), Num(point.dblVg.value_or(p.dblVg)));
}

// Whether the Vs part appears depends on the tube alone, not on whether the reading is on the
// cathode current.
QStringList LabelLines(const Parameters& p, const OperatingPoint& point, bool blnCathode)
{
    return {ReadingAtPoint(p, point, blnCathode),
            p.blnCathode
                ? QStringLiteral("Va %1 V, Vs %2 V").arg(Fixed(p.dblVa, 0), Fixed(p.dblVs, 0))
                : QStringLiteral("Va %1 V").arg(Fixed(p.dblVa, 0)),
            QStringLiteral("gm %1 mA/V").arg(Fixed(Signal(p, blnCathode).dblGm, 2))};
}

// Copies the family into the result, so the caller's one may be dropped afterwards; the page
// function in CertifyKept relies on this.
CertificateTube CertifiedTube(const QString& strLabel, const CurveFamily& family,
                              const Parameters& p, bool blnCathode)
{
    CertificateTube tube;
    tube.strLabel = strLabel;
    tube.dblVg = p.dblVg;
    tube.dblIa = Signal(p, blnCathode).dblI;
    tube.dblGm = Signal(p, blnCathode).dblGm;
    tube.curves.family = family; // its curves labelled by the values set
    // The point's place along the horizontal axis is whichever of its voltages the family sweeps.
    // The point is built from the four voltages alone, and Voltage picks out the swept one.
    tube.curves.dblPointX =
        Voltage(CurvePoint{p.dblVa, p.dblVg, p.dblVs, p.dblVf, 0, 0, false, false}, family.swept);
    // The mark on the curves takes the anode current even when dblIa above holds Ia+Is, so the two
    // can differ.
    tube.curves.dblPointIa = p.anode.dblI;
    return tube;
}

// Invalid dates are skipped, and the first valid one sets both ends. For the 5th, 2nd and 9th of a
// month, first goes 5, 2, 2 and last goes 5, 5, 9, so the text runs from the 2nd to the 9th. Equal
// ends give a single date.
QString DateSpan(const std::vector<QDate>& days)
{
    QDate first, last;
    for (const QDate& d : days)
        if (d.isValid()) {
            first = first.isValid() ? std::min(first, d) : d;
            last = last.isValid() ? std::max(last, d) : d;
        }
    return !first.isValid() ? QStringLiteral("not known")
           : first == last  ? first.toString(Qt::ISODate)
                            : QStringLiteral("%1 to %2")
                                 .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate));
}

// Values named in the point win; those it leaves open come from p0, the group's first member.
// Without a set current NAN is passed in its place.
QString GroupConditions(const OperatingPoint& point, const Parameters& p0, bool blnByCurrent)
{
    return ConditionsInWords(point.dblVa.value_or(p0.dblVa), p0.dblVs, p0.dblVf, p0.blnCathode,
                             blnByCurrent, point.dblVg.value_or(p0.dblVg),
                             point.dblIa.value_or(NAN));
}

// Grid voltages are held in volts and printed in millivolts, so a tolerance of 0.1 becomes 100 and
// a spread of 0.035 becomes 35. At a set current the grid voltage takes the place of the current
// in the comparison.
QString MatchLine(const TubeGroup& group, double dblSpreadVg, bool blnByCurrent,
                  double dblTolerance, double dblVgTolerance, bool blnCathode)
{
    if (blnByCurrent)
        return QStringLiteral("Matched within %1 % of gm and %2 mV of Vg: gm %3 % apart, grid "
                              "voltages %4 mV apart")
            .arg(Num(dblTolerance), Fixed(dblVgTolerance * 1000, 0), Fixed(group.dblSpreadGm, 2),
                 Fixed(dblSpreadVg * 1000, 0));
    return QStringLiteral("Matched within %1 %: %2 %3 % apart, gm %4 % apart")
        .arg(Num(dblTolerance), blnCathode ? QStringLiteral("Ia+Is") : QStringLiteral("Ia"),
             Fixed(group.dblSpreadI, 2), Fixed(group.dblSpreadGm, 2));
}

namespace
{

// The certificate of group g, its members' families (as their data hold them) in their order.
Certificate CertificateOf(const KeptLot& lot, const KeptChoice& c,
                          const std::map<QString, TypeReferenceReading>& references, size_t g,
                          const std::vector<const CurveFamily*>& families)
{
    const bool blnByCurrent = ByCurrent(c);
    const TubeGroup& group = lot.grouping.groups[g];
    Certificate cert;
    cert.strGroup = GroupName(*c.group, g);
    cert.blnByCurrent = blnByCurrent;
    std::vector<QDate> days;
    // Starting from the infinities lets the first member set both ends. Members at -13.5 V and
    // -13.2 V leave a spread of 0.3 V.
    double dblVgLow = INFINITY, dblVgHigh = -INFINITY;
    const TypeReferenceReading* reference = nullptr;
    for (size_t k = 0; k < group.intMembers.size(); ++k) {
        const size_t m = static_cast<size_t>(group.intMembers[k]);
        const KeptMeasurement& t = lot.tubes[m];
        if (cert.strType.isEmpty())
            cert.strType = t.strType.trimmed();
        // Looked up again for each member until one is found, then kept for the rest of the group.
        if (!reference) {
            const auto found = references.find(TypeKey(t.strType));
            reference = found == references.end() ? nullptr : &found->second;
        }
        days.push_back(t.measured.date());
        const Parameters& p = lot.results[m].parameters;
        dblVgLow = std::min(dblVgLow, p.dblVg);
        dblVgHigh = std::max(dblVgHigh, p.dblVg);
        CertificateTube tube = CertifiedTube(LabelOrId(t), *families[k], p, c.blnCathode);
        tube.intId = t.intId;
        const AgainstReference a = JudgeAgainst(p, reference, c.blnCathode);
        tube.dblIaOfReference = a.dblIPercent;
        // In millivolts and signed: a tube at -13.2 V against a reference at -13.5 V gives 300.
        // Without a reference the field is left unset.
        if (reference)
            tube.dblVgFromReference = (p.dblVg - reference->parameters.dblVg) * 1000;
        tube.dblGmOfReference = a.dblGmPercent;
        tube.strVerdict = a.strVerdict;
        cert.tubes.push_back(std::move(tube));
    }
    cert.strDate = DateSpan(days);
    cert.strConditions = GroupConditions(
        *c.point, lot.results[static_cast<size_t>(group.intMembers.front())].parameters,
        blnByCurrent);
    // At a current the group's grid voltages, as the grouping holds them where it has them.
    const double dblSpreadVg =
        std::isfinite(group.dblSpreadVg) ? group.dblSpreadVg : dblVgHigh - dblVgLow;
    cert.strMatch =
        MatchLine(group, dblSpreadVg, blnByCurrent, c.dblTolerance, c.dblVgTolerance, c.blnCathode);
    // The reference may still be null here, and then the text says that there is nothing to
    // compare with.
    if (reference) {
        const SmallSignal& r = Signal(reference->parameters, c.blnCathode);
        cert.strReference =
            QStringLiteral("%1 (id %2): %3, gm %4 mA/V under the same conditions; a tube is "
                           "good from %5 % of it, weak from %6 %")
                .arg(reference->strLabel.isEmpty() ? reference->strType : reference->strLabel)
                .arg(reference->intId)
                .arg(ReadingAtPoint(reference->parameters, *c.point, c.blnCathode),
                     Fixed(r.dblGm, 3), Num(GoodFromDefault), Num(WeakFromDefault));
    } else {
        cert.strReference =
            QStringLiteral("none marked for %1, so no percentages or "
                           "verdicts")
                .arg(cert.strType.isEmpty() ? QStringLiteral("this type") : cert.strType);
    }
    return cert;
}

} // namespace

// Takes the curves from the lot's own results, so the lot must come from SortKept; one from
// SortKeptLean has had its families emptied. Without a group or a point the list is empty. The
// pointers lead into lot, which stays unchanged throughout.
std::vector<Certificate> KeptCertificates(const KeptLot& lot, const KeptChoice& c,
                                          const std::map<QString, TypeReferenceReading>& references)
{
    std::vector<Certificate> certificates;
    if (!c.group || !c.point)
        return certificates;
    for (size_t g = 0; g < lot.grouping.groups.size(); ++g) {
        std::vector<const CurveFamily*> families;
        for (int m : lot.grouping.groups[g].intMembers)
            families.push_back(&lot.results[static_cast<size_t>(m)].family);
        certificates.push_back(CertificateOf(lot, c, references, g, families));
    }
    return certificates;
}

std::vector<BoxLabel> KeptBoxLabels(const KeptLot& lot, const KeptChoice& c, bool blnGrouped)
{
    // One text per tube in either case, so strGroups[k] below is valid for ungrouped labels too
    // and is then empty.
    const std::vector<QString> strGroups =
        blnGrouped && c.group ? TubeGroupNames(lot.grouping, *c.group, lot.tubes.size())
                              : std::vector<QString>(lot.tubes.size());
    std::vector<BoxLabel> labels;
    for (size_t k = 0; k < lot.tubes.size(); ++k) {
        const KeptMeasurement& t = lot.tubes[k];
        BoxLabel label;
        label.strType = t.strType.trimmed();
        label.strLabel = LabelOrId(t);
        // A tube that was not read at the point gets a label without the reading lines.
        if (lot.results[k].blnPoint && c.point)
            label.strLines = LabelLines(lot.results[k].parameters, *c.point, c.blnCathode);
        label.strGroup = strGroups[k];
        label.strDate = t.measured.isValid() ? t.measured.date().toString(Qt::ISODate) : QString();
        label.qr = LabelQrText(t.strLabel, t.intId);
        labels.push_back(std::move(label));
    }
    return labels;
}

bool CertifyKept(Library& library, const KeptChoice& c, const QString& strPdf, QByteArray& out,
                 QString& strError)
{
    strError = LibraryTargetRefusal(strPdf, library.Location());
    if (!strError.isEmpty())
        return false;
    KeptLot lot;
    // Must come before the sorting, which dereferences the group without a test.
    if (!c.group || !c.point) {
        strError = QStringLiteral("certificates are of matched groups: give the grouping and the "
                                  "point");
        return false;
    }
    if (!SortKeptLean(library, c, lot, strError))
        return false;
    // Stops before the writer is called, so no file is made when there is no page to put in it.
    if (lot.grouping.groups.empty()) {
        strError = QStringLiteral("no group is matched within %1 %, so there is nothing to certify")
                       .arg(Num(c.dblTolerance));
        return false;
    }
    QStringList notes;
    const auto references = KeptTypeReferences(library, lot.tubes, c.point, notes);
    // Each group's families fetched as its page is drawn, the pages written as they are made.
    const auto page = [&](size_t g, Certificate& cert, QString& strWhy) {
        const std::vector<int>& members = lot.grouping.groups[g].intMembers;
        // Given its full size at once, because growing it in the loop would move the families and
        // leave the pointers in of dangling.
        std::vector<CurveFamily> families(members.size());
        std::vector<const CurveFamily*> of;
        for (size_t k = 0; k < members.size(); ++k) {
            if (!FetchKeptFamily(library, lot.tubes[static_cast<size_t>(members[k])], families[k],
                                 strWhy))
                return false;
            of.push_back(&families[k]);
        }
        // The families end with this call, which is allowed because CertificateOf has copied them
        // into cert.
        cert = CertificateOf(lot, c, references, g, of);
        return true;
    };
    if (!WritePdf(
            strPdf,
            [&](QIODevice& file, QString& strWhy) {
                return CertificatesPdf(file, lot.grouping.groups.size(), page, strWhy);
            },
            strError))
        return false;
    out = QStringLiteral("%1 certificates in %2\n")
              .arg(lot.grouping.groups.size())
              .arg(strPdf)
              .toUtf8();
    // Notes gathered while reading the references do not stop the run; they follow the result, one
    // to a line.
    for (const QString& s : notes)
        out += (s + QLatin1Char('\n')).toUtf8();
    return true;
}

// Labels are built in full before the file is opened for writing, unlike certificates, since they
// hold just short texts.
bool LabelKept(Library& library, const KeptChoice& c, LabelSheet sheet, const QString& strPdf,
               QByteArray& out, QString& strError)
{
    strError = LibraryTargetRefusal(strPdf, library.Location());
    if (!strError.isEmpty())
        return false;
    if (!c.point) {
        strError = QStringLiteral("a box label shows the tube's reading at the point: give the "
                                  "point");
        return false;
    }
    KeptLot lot;
    const bool blnGrouped = c.group.has_value();
    // A label needs no family: the tubes are kept without them.
    if (blnGrouped ? !SortKeptLean(library, c, lot, strError)
                   : !AnalyseKeptLean(library, c, lot.tubes, lot.results, strError))
        return false;
    const std::vector<BoxLabel> labels = KeptBoxLabels(lot, c, blnGrouped);
    if (!WritePdf(
            strPdf,
            [&](QIODevice& file, QString& strWhy) {
                return LabelsPdf(file, labels, sheet, strWhy);
            },
            strError))
        return false;
    out = QStringLiteral("%1 labels in %2\n").arg(lot.tubes.size()).arg(strPdf).toUtf8();
    return true;
}
