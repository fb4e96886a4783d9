#include "AnalysePrint.h"

#include "BoxLabels.h"
#include "Certificate.h"
#include "FileIo.h"
#include "FixedDecimals.h"
#include "KeptPrint.h"

#include <QDate>
#include <QFileInfo>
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

// The tube's name on its certificate and box: the file's name without folder and ending.
QString FileLabel(const QString& strFile)
{
    return QFileInfo(strFile).completeBaseName();
}

QDate FileDate(const QString& strFile)
{
    const QFileInfo info(strFile);
    return info.exists() ? info.lastModified().toUTC().date() : QDate();
}

QString GroupName(GroupSize size, size_t intGroup)
{
    return QStringLiteral("%1 %2")
        .arg(size == GroupSize::Pairs ? QStringLiteral("Pair") : QStringLiteral("Quad"))
        .arg(intGroup + 1);
}

const SmallSignal& Signal(const Parameters& p, bool blnCathode)
{
    return blnCathode && p.blnCathode ? p.cathode : p.anode;
}

bool Write(const QString& strPdf, const QByteArray& pdf, QString& strError)
{
    QString strWhy;
    if (pdf.isEmpty() || !WriteFileAtomically(strPdf, pdf, strWhy)) {
        strError = QStringLiteral("%1 could not be written: %2")
                       .arg(strPdf, pdf.isEmpty() ? strError : strWhy);
        return false;
    }
    return true;
}

} // namespace

bool WriteAnalyseCertificates(const AnalyseOptions& o, const std::vector<FileAnalysis>& results,
                              const LotResults& lot, QString& strError)
{
    if (!lot.blnGrouped || lot.grouping.groups.empty()) {
        strError = QStringLiteral("--certificates: no group is matched within %1 %, so there is "
                                  "nothing to certify")
                       .arg(Num(o.dblTolerance));
        return false;
    }
    const bool blnAtCurrent = o.point && o.point->dblIa.has_value();
    std::vector<Certificate> certificates;
    for (size_t g = 0; g < lot.grouping.groups.size(); ++g) {
        const TubeGroup& group = lot.grouping.groups[g];
        Certificate cert;
        cert.strGroup = GroupName(*o.group, g);
        cert.blnByCurrent = blnAtCurrent;
        QDate first, last;
        for (int m : group.intMembers) {
            const FileAnalysis& a = results[static_cast<size_t>(m)];
            const Parameters& p = a.parameters;
            CertificateTube t;
            t.strLabel = FileLabel(a.strName);
            t.dblVg = p.dblVg;
            t.dblIa = Signal(p, o.blnCathode).dblI;
            t.dblGm = Signal(p, o.blnCathode).dblGm;
            t.curves.family = a.family;
            t.curves.dblPointX = Voltage(
                CurvePoint{p.dblVa, p.dblVg, p.dblVs, p.dblVf, 0, 0, false, false}, a.family.swept);
            t.curves.dblPointIa = p.anode.dblI;
            cert.tubes.push_back(std::move(t));
            const QDate d = FileDate(a.strName);
            if (d.isValid()) {
                first = first.isValid() ? std::min(first, d) : d;
                last = last.isValid() ? std::max(last, d) : d;
            }
        }
        cert.strDate = !first.isValid() ? QStringLiteral("not known")
                       : first == last
                           ? first.toString(Qt::ISODate)
                           : QStringLiteral("%1 to %2")
                                 .arg(first.toString(Qt::ISODate), last.toString(Qt::ISODate));
        const Parameters& p0 = results[static_cast<size_t>(group.intMembers.front())].parameters;
        cert.strConditions = ConditionsInWords(
            o.point->dblVa.value_or(p0.dblVa), p0.dblVs, p0.dblVf, p0.blnCathode, blnAtCurrent,
            o.point->dblVg.value_or(p0.dblVg), o.point->dblIa.value_or(NAN));
        const QString strI = o.blnCathode ? QStringLiteral("Ia+Is") : QStringLiteral("Ia");
        cert.strMatch =
            blnAtCurrent
                ? QStringLiteral("Matched within %1 % of gm and %2 mV of Vg: gm %3 % apart, grid "
                                 "voltages %4 mV apart")
                      .arg(Num(o.dblTolerance), Fixed(o.dblVgTolerance * 1000, 0),
                           Fixed(group.dblSpreadGm, 2), Fixed(group.dblSpreadVg * 1000, 0))
                : QStringLiteral("Matched within %1 %: %2 %3 % apart, gm %4 % apart")
                      .arg(Num(o.dblTolerance), strI, Fixed(group.dblSpreadI, 2),
                           Fixed(group.dblSpreadGm, 2));
        // Files are grouped without a reference (--group and --reference are two reports).
        cert.strReference = QStringLiteral("none, so no percentages or verdicts");
        certificates.push_back(std::move(cert));
    }
    const QByteArray pdf = CertificatesPdf(certificates, strError);
    return Write(o.strCertificates, pdf, strError);
}

bool WriteAnalyseLabels(const AnalyseOptions& o, const std::vector<FileAnalysis>& results,
                        const LotResults& lot, QString& strError)
{
    std::vector<QString> strGroups(results.size());
    if (lot.blnGrouped && o.group) {
        for (size_t g = 0; g < lot.grouping.groups.size(); ++g)
            for (int m : lot.grouping.groups[g].intMembers)
                strGroups[static_cast<size_t>(m)] = GroupName(*o.group, g);
        for (int m : lot.grouping.intUnmatched)
            strGroups[static_cast<size_t>(m)] = QStringLiteral("Unmatched");
    }
    std::vector<BoxLabel> labels;
    for (size_t k = 0; k < results.size(); ++k) {
        const FileAnalysis& a = results[k];
        const Parameters& p = a.parameters;
        BoxLabel label;
        label.strLabel = FileLabel(a.strName);
        if (a.blnPoint) {
            label.strLines << ReadingAtPoint(p, *o.point, o.blnCathode);
            label.strLines << (p.blnCathode ? QStringLiteral("Va %1 V, Vs %2 V")
                                                  .arg(Fixed(p.dblVa, 0), Fixed(p.dblVs, 0))
                                            : QStringLiteral("Va %1 V").arg(Fixed(p.dblVa, 0)));
            label.strLines
                << QStringLiteral("gm %1 mA/V").arg(Fixed(Signal(p, o.blnCathode).dblGm, 2));
        }
        label.strGroup = strGroups[k];
        const QDate d = FileDate(a.strName);
        label.strDate = d.isValid() ? d.toString(Qt::ISODate) : QString();
        label.qr = QFileInfo(a.strName).fileName().toUtf8();
        labels.push_back(std::move(label));
    }
    const QByteArray pdf = LabelsPdf(labels, *LabelSheetNamed(o.strLabelSheet), strError);
    return Write(o.strLabels, pdf, strError);
}
