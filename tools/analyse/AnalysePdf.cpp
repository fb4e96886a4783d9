/*
 * Builds the --pdf report from results that are already computed. WriteAnalysePdf first picks the
 * lot page, which shows the groups or the verdicts or is left out, and a result line for each
 * file; then it gathers one ReportTube per file, has ReportPdf lay out the document and passes the
 * bytes to WritePdf. Files, results and verdicts belong together by position, so none of these
 * lists may be reordered alone.
 */
#include "AnalysePdf.h"

#include "FamilyGrid.h"
#include "FixedDecimals.h"
#include "NumberText.h"
#include "PdfFile.h"
#include "Report.h"

#include <cmath>

namespace
{

// The verdicts as the lot page's table.
ReportLot VerdictLot(const ReferenceReport& r)
{
    ReportLot lot;
    const QString strI = r.blnCathode ? QStringLiteral("Ia+Is") : QStringLiteral("Ia");
    const Parameters& p = r.reference.parameters;
    const auto num = [](double v) { return QString::fromStdString(FormatNumber(v)); };
    // The point in the title is the one read on the reference. All five values go in with one arg
    // call, so a %2 inside a file's name is printed as it is and not replaced.
    lot.strTitle = QStringLiteral("Against %1 at Va %2 V, %3: good from %4 %, weak from %5 %")
                       .arg(r.reference.strName, num(p.dblVa),
                            r.blnAtCurrent ? QStringLiteral("Ia %1 mA").arg(num(p.anode.dblI))
                                           : QStringLiteral("Vg %1 V").arg(num(p.dblVg)),
                            num(r.dblGoodFrom), num(r.dblWeakFrom));
    // Columns and row cells are built in the same three steps and must stay in step: 6 of each at
    // a grid voltage, 8 at a current.
    lot.strColumns = QStringList{QStringLiteral("File"), strI + QStringLiteral(" mA"),
                                 QStringLiteral("gm mA/V")};
    // At a current the tubes differ by their grid voltage.
    if (r.blnAtCurrent)
        lot.strColumns << QStringLiteral("Vg V") << QStringLiteral("dVg mV");
    lot.strColumns << strI + QStringLiteral(" %") << QStringLiteral("gm %")
                   << QStringLiteral("Verdict");
    for (const ReferenceVerdict& v : r.files) {
        QStringList row{v.strFile, FixedText(v.dblI, 3), FixedText(v.dblGm, 3)};
        if (r.blnAtCurrent)
            row << FixedText(v.dblVg, 3) << FixedText(v.dblVgDifference, 1);
        row << FixedText(v.dblIPercent, 1) << FixedText(v.dblGmPercent, 1) << v.strVerdict;
        lot.rows.push_back(row);
    }
    return lot;
}

} // namespace

bool WriteAnalysePdf(const AnalyseOptions& options, const std::vector<FileAnalysis>& results,
                     const LotResults& found, QString& strError)
{
    // Stays empty when the files were neither grouped nor judged; ReportPdf then gets no lot.
    std::optional<ReportLot> lot;
    std::vector<QString> strResults(results.size());
    if (found.blnGrouped && options.group) {
        // The point can be read without a test because ParseAnalyseArguments refuses --group
        // without --point.
        lot = GroupingLot(found.grouping, *options.group, options.dblTolerance,
                          options.dblVgTolerance, *options.point, options.blnCathode,
                          options.strFiles);
        strResults = TubeGroupNames(found.grouping, *options.group, results.size());
    } else if (found.blnJudged) {
        lot = VerdictLot(found.reference);
        // Bounded by both lists, so a file without a verdict keeps its empty result line.
        for (size_t k = 0; k < found.reference.files.size() && k < results.size(); ++k) {
            const ReferenceVerdict& v = found.reference.files[k];
            strResults[k] =
                QStringLiteral("%1: %2 %3 %, gm %4 % of %5")
                    .arg(v.strVerdict,
                         options.blnCathode ? QStringLiteral("Ia+Is") : QStringLiteral("Ia"),
                         FixedText(v.dblIPercent, 1), FixedText(v.dblGmPercent, 1),
                         found.reference.reference.strName);
        }
    }
    std::vector<ReportTube> tubes;
    for (size_t k = 0; k < results.size(); ++k) {
        const FileAnalysis& a = results[k];
        ReportTube t;
        t.strName = a.strName;
        t.family = a.family;
        t.strSetup = FamilySetupLines(a.family);
        // Without a reading at the point the page keeps its plot and set-up, and the parameters
        // stay empty.
        if (a.blnPoint)
            t.strParameters = ParameterLines(a.parameters);
        t.strResult = strResults[k];
        tubes.push_back(std::move(t));
    }
    const QByteArray pdf = ReportPdf(QStringLiteral("Tube report: %1 files").arg(results.size()),
                                     lot, tubes, strError);
    return WritePdf(options.strPdf, pdf, strError);
}
