/*
 * Writes the two prints that go with the tubes themselves: a certificate for each matched group
 * and a box label for each file. Both hand WritePdf a callback that draws into the open file.
 * Certificates are made one at a time while drawing, since each needs its tubes' whole curves,
 * whereas the labels are short and are all made beforehand. Group members and group names refer to
 * files by their position in results.
 */
#include "AnalysePrint.h"

#include "BoxLabels.h"
#include "Certificate.h"
#include "FixedDecimals.h"
#include "KeptPrint.h"
#include "PdfFile.h"
#include "Report.h"

#include <QDate>
#include <QFileInfo>

namespace
{

QString Num(double dblValue)
{
    return QString::fromStdString(FormatNumber(dblValue));
}

// The tube's name on its certificate and box: the file's name without folder and ending.
QString FileLabel(const QString& strFile)
{
    // Only the last ending is cut: lot/EL34.2.ovd becomes EL34.2, so it stays distinct from
    // EL34.3.
    return QFileInfo(strFile).completeBaseName();
}

// The day the file was last changed, in UTC, so it does not depend on the computer's time zone:
// 23:30 at UTC-2 counts as the next day. A file that is gone gives an invalid date.
QDate FileDate(const QString& strFile)
{
    const QFileInfo info(strFile);
    return info.exists() ? info.lastModified().toUTC().date() : QDate();
}

} // namespace

bool WriteAnalyseCertificates(const AnalyseOptions& o, const std::vector<FileAnalysis>& results,
                              const LotResults& lot, QString& strError)
{
    // Having no group is an error, so no certificate file is begun without a page to put in it.
    if (!lot.blnGrouped || lot.grouping.groups.empty()) {
        strError = QStringLiteral("--certificates: no group is matched within %1 %, so there is "
                                  "nothing to certify")
                       .arg(Num(o.dblTolerance));
        return false;
    }
    const bool blnAtCurrent = o.point && o.point->dblIa.has_value();
    // Each group's certificate made as its page is drawn, from its files' families (read again
    // where the lot was kept without them).
    const auto page = [&](size_t g, Certificate& cert, QString& strWhy) {
        const TubeGroup& group = lot.grouping.groups[g];
        cert.strGroup = GroupName(*o.group, g);
        cert.blnByCurrent = blnAtCurrent;
        std::vector<QDate> days;
        for (int m : group.intMembers) {
            const FileAnalysis& a = results[static_cast<size_t>(m)];
            // Holds a family read again from disk for this one tube only, so a large lot does not
            // keep all its curves in memory. If the reading fails, the page fails with the reason
            // in strWhy.
            CurveFamily family;
            if (a.family.curves.empty() && !ReadFileFamily(a.strName, family, strWhy))
                return false;
            cert.tubes.push_back(CertifiedTube(FileLabel(a.strName),
                                               a.family.curves.empty() ? family : a.family,
                                               a.parameters, o.blnCathode));
            days.push_back(FileDate(a.strName));
        }
        cert.strDate = DateSpan(days);
        // The first member's parameters stand for the group's conditions, so a group must have at
        // least one member.
        cert.strConditions = GroupConditions(
            *o.point, results[static_cast<size_t>(group.intMembers.front())].parameters,
            blnAtCurrent);
        cert.strMatch = MatchLine(group, group.dblSpreadVg, blnAtCurrent, o.dblTolerance,
                                  o.dblVgTolerance, o.blnCathode);
        // Files are grouped without a reference (--group and --reference are two reports).
        cert.strReference = QStringLiteral("none, so no percentages or verdicts");
        return true;
    };
    return WritePdf(
        o.strCertificates,
        [&](QIODevice& file, QString& strWhy) {
            return CertificatesPdf(file, lot.grouping.groups.size(), page, strWhy);
        },
        strError);
}

bool WriteAnalyseLabels(const AnalyseOptions& o, const std::vector<FileAnalysis>& results,
                        const LotResults& lot, QString& strError)
{
    // Both cases give a list that can be indexed like results; without groups its names are empty.
    const std::vector<QString> strGroups =
        lot.blnGrouped && o.group ? TubeGroupNames(lot.grouping, *o.group, results.size())
                                  : std::vector<QString>(results.size());
    std::vector<BoxLabel> labels;
    for (size_t k = 0; k < results.size(); ++k) {
        const FileAnalysis& a = results[k];
        BoxLabel label;
        label.strLabel = FileLabel(a.strName);
        if (a.blnPoint)
            label.strLines = LabelLines(a.parameters, *o.point, o.blnCathode);
        label.strGroup = strGroups[k];
        const QDate d = FileDate(a.strName);
        label.strDate = d.isValid() ? d.toString(Qt::ISODate) : QString();
        // The QR code keeps the ending but not the folder: lot/EL34-07.ovd is printed as EL34-07
        // and coded as EL34-07.ovd.
        label.qr = QFileInfo(a.strName).fileName().toUtf8();
        labels.push_back(std::move(label));
    }
    return WritePdf(
        o.strLabels,
        [&](QIODevice& file, QString& strWhy) {
            return LabelsPdf(file, labels, o.labelSheet, strWhy);
        },
        strError);
}
