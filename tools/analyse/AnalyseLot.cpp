/*
 * Compares the tubes of a lot at one operating point, and gives the result as JSON, text or CSV.
 * LotReport leads: it groups the files or judges them against a reference, writes the CSV if
 * asked, hands the findings to the caller and last sets the report's bytes. The files, the
 * verdicts and the group members are matched by their position in results, so that order must stay
 * the same from reading to output. OutputsAreFree stands apart: it refuses output paths that would
 * overwrite data, and has to be asked before anything is written.
 */
#include "AnalyseLot.h"

#include "FamilyGrid.h"
#include "FileIo.h"
#include "FixedDecimals.h"
#include "LibraryTarget.h"
#include "LotText.h"
#include "NumberText.h"

#include <QJsonDocument>
#include <QJsonValue>
#include <cmath>

namespace
{

// NaN and infinity have no form in JSON and become null, such as a percentage of a reference that
// reads zero.
QJsonValue Number(double dblValue)
{
    return std::isfinite(dblValue) ? QJsonValue(dblValue) : QJsonValue(QJsonValue::Null);
}

QString Plain(double dblValue)
{
    return QString::fromStdString(FormatNumber(dblValue));
}

// Returns a reference into p, so p has to outlive it. It does not check that a screen current was
// measured: the caller has to know that before asking for the cathode.
const SmallSignal& Signal(const Parameters& p, bool blnCathode)
{
    return blnCathode ? p.cathode : p.anode;
}

// The same text labels the current in the JSON, the table and the CSV header, so changing it
// changes all three formats.
QString CurrentName(bool blnCathode)
{
    return blnCathode ? QStringLiteral("Ia+Is") : QStringLiteral("Ia");
}

// A CSV cell: quoted when it holds a separator, a quote or a line break.
QString Cell(const QString& s)
{
    // A plain text goes out unquoted. Otherwise quotes inside are doubled and the whole is
    // wrapped: a"b,c becomes "a""b,c".
    if (!s.contains(QLatin1Char(',')) && !s.contains(QLatin1Char('"')) &&
        !s.contains(QLatin1Char('\n')) && !s.contains(QLatin1Char('\r')))
        return s;
    QString q = s;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

// A value that is not finite gives an empty cell, not the word nan, so a spreadsheet does not take
// the column for text.
QString CsvNumber(double dblValue, int intDecimals)
{
    return std::isfinite(dblValue) ? QString::fromStdString(FormatFixed(dblValue, intDecimals))
                                   : QString();
}

} // namespace

// Reads the reference first and then sets each tube against it. options.point has to hold a value.
// Use the report only after true: a tube that fails ends the loop with the earlier verdicts
// already in it.
bool JudgeAgainstReference(const AnalyseOptions& options, const std::vector<FileAnalysis>& results,
                           ReferenceReport& report, QString& strError)
{
    // Fresh options with just the point and the one file, so that the grouping and the outputs of
    // the real call play no part in reading the reference.
    AnalyseOptions one;
    one.point = options.point;
    one.strFiles = QStringList{options.strReference};
    std::vector<FileAnalysis> reference;
    if (!AnalyseFiles(one, reference, strError))
        return false;
    // Clears what an earlier call may have left, as the verdicts below are appended.
    report = ReferenceReport{};
    report.reference = reference.front();
    report.blnCathode = options.blnCathode;
    report.dblGoodFrom = options.dblGoodFrom;
    report.dblWeakFrom = options.dblWeakFrom;
    report.blnAtCurrent = AtCurrent(*options.point);
    const Parameters& r = report.reference.parameters;
    // This has to come before the percentages, since a family without gm gives nothing to divide
    // by.
    if (r.blnEmission) {
        strError =
            QStringLiteral("%1: an Ia(Vf) family has no gm to judge by").arg(options.strReference);
        return false;
    }
    if (options.blnCathode && !r.blnCathode) {
        strError = QStringLiteral("%1: --cathode judges Ia + Is, but no screen current was "
                                  "measured")
                       .arg(options.strReference);
        return false;
    }
    // Every tube at the reference's voltages; at a current, each at the grid voltage that
    // gives it, as read at the point already.
    OperatingPoint same;
    // Va and Vg come from what was read at the reference, not from the option, so all tubes are
    // read at the very voltages that the reference was. Only Vs is taken from the option.
    same.dblVa = r.dblVa;
    same.dblVg = r.dblVg;
    same.dblVs = options.point->dblVs;
    const SmallSignal& ref = Signal(r, options.blnCathode);
    for (const FileAnalysis& a : results) {
        // At a current each tube already has its own grid voltage, and reading it again at the
        // reference's would undo that. At a grid voltage the measured family is read anew.
        const Parameters p = report.blnAtCurrent ? a.parameters : ParametersAt(a.measured, same);
        if (!p.strError.empty()) {
            strError = QStringLiteral("%1: %2").arg(a.strName, QString::fromStdString(p.strError));
            return false;
        }
        if (options.blnCathode && !p.blnCathode) {
            strError = QStringLiteral("%1: --cathode judges Ia + Is, but no screen current was "
                                      "measured")
                           .arg(a.strName);
            return false;
        }
        const SmallSignal& s = Signal(p, options.blnCathode);
        ReferenceVerdict v;
        v.strFile = a.strName;
        v.dblI = s.dblI;
        v.dblGm = s.dblGm;
        v.dblVg = p.dblVg;
        // Volts to millivolts: a tube at -2.05 V against a reference at -2.00 V gives -50. At a
        // grid voltage the field keeps its NaN.
        if (report.blnAtCurrent)
            v.dblVgDifference = (p.dblVg - r.dblVg) * 1000;
        // In percent of the reference: 1.08 mA against 1.20 mA gives 90. A reference of zero or
        // less gives NaN instead of a division that means nothing.
        v.dblIPercent = ref.dblI > 0 ? s.dblI / ref.dblI * 100 : NAN;
        v.dblGmPercent = ref.dblGm > 0 ? s.dblGm / ref.dblGm * 100 : NAN;
        v.strVerdict =
            VerdictOf(v.dblIPercent, v.dblGmPercent, options.dblGoodFrom, options.dblWeakFrom);
        // One verdict for each file, in the order of results: LotCsv finds the verdict of a row by
        // its index.
        report.files.push_back(v);
    }
    return true;
}

QJsonObject ReferenceJson(const ReferenceReport& report)
{
    const Parameters& r = report.reference.parameters;
    const SmallSignal& ref = Signal(r, report.blnCathode);
    QJsonObject o;
    o[QStringLiteral("file")] = report.reference.strName;
    QJsonObject point;
    point[QStringLiteral("Va")] = Number(r.dblVa);
    point[QStringLiteral("Vg")] = Number(r.dblVg);
    // This is the anode current that fixes the point, even when the tubes are judged on Ia + Is.
    // The member Ia further down follows the chosen current, so the two can differ.
    if (report.blnAtCurrent)
        point[QStringLiteral("Ia")] = Number(r.anode.dblI);
    o[QStringLiteral("point")] = point;
    o[QStringLiteral("current")] = CurrentName(report.blnCathode);
    o[QStringLiteral("Ia")] = Number(ref.dblI);
    o[QStringLiteral("gm_mA_per_V")] = Number(ref.dblGm);
    o[QStringLiteral("good_from_percent")] = report.dblGoodFrom;
    o[QStringLiteral("weak_from_percent")] = report.dblWeakFrom;
    QJsonArray files;
    for (const ReferenceVerdict& v : report.files) {
        QJsonObject f;
        f[QStringLiteral("file")] = v.strFile;
        f[QStringLiteral("Ia")] = Number(v.dblI);
        f[QStringLiteral("gm_mA_per_V")] = Number(v.dblGm);
        f[QStringLiteral("Ia_percent")] = Number(v.dblIPercent);
        f[QStringLiteral("gm_percent")] = Number(v.dblGmPercent);
        // The grid voltages are added only at a current. At a grid voltage the tubes share one,
        // and there is no difference to tell.
        if (report.blnAtCurrent) {
            f[QStringLiteral("Vg_V")] = Number(v.dblVg);
            f[QStringLiteral("dVg_mV")] = Number(v.dblVgDifference);
        }
        f[QStringLiteral("verdict")] = v.strVerdict;
        files.append(f);
    }
    o[QStringLiteral("files")] = files;
    QJsonObject root;
    root[QStringLiteral("reference")] = o;
    return root;
}

QString ReferenceText(const ReferenceReport& report)
{
    const Parameters& r = report.reference.parameters;
    const SmallSignal& ref = Signal(r, report.blnCathode);
    const QString strI = CurrentName(report.blnCathode);
    const bool blnVg = report.blnAtCurrent;
    // All texts go into one call of arg, which fills the markers in a single pass, so a file name
    // that holds something like %2 is left as it is.
    QString s =
        QStringLiteral("Against %1 at Va %2 V, %3: %4 %5 mA, gm %6 mA/V; good from "
                       "%7 %, weak from %8 %\n")
            .arg(
                report.reference.strName, Plain(r.dblVa),
                blnVg
                    ? QStringLiteral("Ia %1 mA at Vg %2 V").arg(Plain(r.anode.dblI), Plain(r.dblVg))
                    : QStringLiteral("Vg %1 V").arg(Plain(r.dblVg)),
                strI, FixedText(ref.dblI, 3), FixedText(ref.dblGm, 3), Plain(report.dblGoodFrom),
                Plain(report.dblWeakFrom));
    // Gives both grid voltage columns or nothing. It brings its own blanks behind each column,
    // which is why %3 and %4 stand together in the formats below.
    const auto vg = [blnVg](const QString& strVg, const QString& strDVg) {
        return blnVg ? QStringLiteral("%1  %2  ").arg(strVg, 8).arg(strDVg, 7) : QString();
    };
    // A positive width aligns right, a negative one left. The widths here and in the rows below
    // have to stay equal, or the headings no longer stand over their columns.
    s += QStringLiteral("%1  %2  %3%4  %5  %6  %7\n")
             .arg(QStringLiteral("%1 mA").arg(strI), 10)
             .arg(QStringLiteral("gm mA/V"), 8)
             .arg(vg(QStringLiteral("Vg V"), QStringLiteral("dVg mV")))
             .arg(QStringLiteral("%1 %").arg(strI), 8)
             .arg(QStringLiteral("gm %"), 6)
             .arg(QStringLiteral("Verdict"), -7)
             .arg(QStringLiteral("File"));
    // The file name is filled in last, so a percent sign with a digit in it cannot be taken for a
    // marker by a later arg.
    for (const ReferenceVerdict& v : report.files)
        s += QStringLiteral("%1  %2  %3%4  %5  %6  %7\n")
                 .arg(FixedText(v.dblI, 3), 10)
                 .arg(FixedText(v.dblGm, 3), 8)
                 .arg(vg(FixedText(v.dblVg, 3), FixedText(v.dblVgDifference, 1)))
                 .arg(FixedText(v.dblIPercent, 1), 8)
                 .arg(FixedText(v.dblGmPercent, 1), 6)
                 .arg(v.strVerdict, -7)
                 .arg(v.strFile);
    return s;
}

// Writes a row for each of results, with or without a grouping and a reference. Either one has to
// come from these same results in this order, since both are looked up by index.
QByteArray LotCsv(const std::vector<FileAnalysis>& results, bool blnCathode,
                  const LotGrouping* grouping, const ReferenceReport* reference)
{
    // 0 means in no group and gives an empty cell; the groups count from 1. Groups with members
    // {0, 3} and {1, 2} give 1, 2, 2, 1.
    std::vector<int> intGroupOf(results.size(), 0);
    if (grouping)
        for (size_t g = 0; g < grouping->groups.size(); ++g)
            for (int m : grouping->groups[g].intMembers)
                intGroupOf[static_cast<size_t>(m)] = static_cast<int>(g) + 1;
    const QString strI = CurrentName(blnCathode);
    QString s =
        QStringLiteral("file,type,label,%1_mA,gm_mA_per_V,%1_percent_of_reference,"
                       "gm_percent_of_reference,verdict,group,Vg_V,ra_kohm,mu,ra_mu_note\r\n")
            .arg(strI);
    for (size_t k = 0; k < results.size(); ++k) {
        const FileAnalysis& a = results[k];
        // Null without a reference or past its last verdict, and then the percentages and the
        // verdict stay empty.
        const ReferenceVerdict* v =
            reference && k < reference->files.size() ? &reference->files[k] : nullptr;
        const SmallSignal& sig = Signal(a.parameters, blnCathode && a.parameters.blnCathode);
        // With a verdict the current and gm are the ones it was judged on, read at the reference's
        // voltages, so that they fit the percentages in the same row.
        const double dblI = v ? v->dblI : sig.dblI;
        const double dblGm = v ? v->dblGm : sig.dblGm;
        // The cells follow the header's 13 columns. Type and label are not known here, but their
        // empty cells must stay or all later values move to the left.
        QStringList cells;
        cells << Cell(a.strName) << QString() << QString() << CsvNumber(dblI, 4)
              << CsvNumber(dblGm, 4) << (v ? CsvNumber(v->dblIPercent, 1) : QString())
              << (v ? CsvNumber(v->dblGmPercent, 1) : QString()) << (v ? v->strVerdict : QString())
              << (intGroupOf[k] > 0 ? QString::number(intGroupOf[k]) : QString())
              << (a.blnPoint && !a.parameters.blnEmission ? CsvNumber(a.parameters.dblVg, 4)
                                                          : QString());
        // ra and mu at the tube's own point, told as every report tells them.
        const RaMu r = RaMuOf(sig);
        // ra and mu share one cell for their reasons. The same reason is told once, and two
        // different ones are joined as "a; b".
        QString strWhy = QString::fromStdString(r.ra.strWhy);
        if (!r.mu.strWhy.empty() && r.mu.strWhy != r.ra.strWhy)
            strWhy += (strWhy.isEmpty() ? QString() : QStringLiteral("; ")) +
                      QString::fromStdString(r.mu.strWhy);
        cells << QString::fromStdString(ToldText(r.ra, 2))
              << QString::fromStdString(ToldText(r.mu, 1)) << Cell(strWhy);
        s += cells.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return s.toUtf8();
}

bool OutputsAreFree(const AnalyseOptions& options, const QString& strLibrary, QString& strError)
{
    // A copy, so that the reference can be added to the inputs without changing the options.
    QStringList strInputs = options.strFiles;
    if (!options.strReference.isEmpty())
        strInputs << options.strReference;
    // Both loops below work from this table, and the name of the option goes into the error. A new
    // output option needs a row here to be checked at all.
    const std::pair<QString, QString> outputs[] = {
        {QStringLiteral("--lot-csv"), options.strCsv},
        {QStringLiteral("--pdf"), options.strPdf},
        {QStringLiteral("--certificates"), options.strCertificates},
        {QStringLiteral("--labels"), options.strLabels},
        {QStringLiteral("--spice"), options.strSpice}};
    for (const auto& [strName, strPath] : outputs) {
        if (strPath.isEmpty())
            continue;
        // An empty refusal means that the path is no file of the library. Otherwise the text
        // follows the option's name.
        const QString strRefusal = LibraryTargetRefusal(strPath, strLibrary);
        if (!strRefusal.isEmpty()) {
            strError = strName + QLatin1Char(' ') + strRefusal;
            return false;
        }
        for (const QString& strFile : strInputs)
            if (IsSameFile(strPath, strFile)) {
                strError = QStringLiteral("%1 %2: that is the data file %3; give another name")
                               .arg(strName, strPath, strFile);
                return false;
            }
    }
    // Each pair is looked at once, as j starts behind i. Empty paths are passed over, or two
    // options not given would count as the same file.
    for (size_t i = 0; i < std::size(outputs); ++i)
        for (size_t j = i + 1; j < std::size(outputs); ++j)
            if (!outputs[i].second.isEmpty() && outputs[i].second == outputs[j].second) {
                strError = QStringLiteral("%1 and %2 name the same file %3")
                               .arg(outputs[i].first, outputs[j].first, outputs[i].second);
                return false;
            }
    return true;
}

bool WantsLotReport(const AnalyseOptions& options)
{
    return options.group || !options.strReference.isEmpty() || !options.strCsv.isEmpty();
}

// The steps run in a fixed order: compare, write the CSV, fill found, set bytesOut. A failure
// returns at once, so neither found nor bytesOut is set after false.
bool LotReport(const AnalyseOptions& options, const std::vector<FileAnalysis>& results,
               QByteArray& bytesOut, QString& strError, LotResults* found)
{
    // Both start out empty and stay so unless asked for, which lets the later steps copy them
    // without a check.
    LotGrouping grouping;
    ReferenceReport reference;
    QJsonObject json;
    QString strText;
    if (options.group) {
        std::vector<LotTube> lot;
        // Files kept without their families are read again for each pass of the curve metric.
        const LotFamily read = [&](size_t k, CurveFamily& family, QString& strWhy) {
            // The family is filled from the file under its name in results, and its source is set
            // to that name. The lambda holds results by reference, so it must not be kept beyond
            // this call.
            if (!ReadFileFamily(results[k].strName, family, strWhy))
                return false;
            UseAppliedVoltages(family);
            family.strSource = results[k].strName.toStdString();
            return true;
        };
        // When the results still hold their families an empty LotFamily is passed in place of the
        // reader, which saves reading the files again.
        if (!LotOfReadings(ReadingsOf(results), options.blnCathode, options.metric, lot, strError,
                           options.range, KeepsFamilies(options) ? LotFamily() : read))
            return false;
        grouping = GroupLot(lot, *options.group, options.dblTolerance, options.metric,
                            options.dblVgTolerance);
        QJsonArray names;
        for (const FileAnalysis& a : results)
            names.append(a.strName);
        json =
            GroupJson(*options.group, options.dblTolerance, options.dblVgTolerance, *options.point,
                      options.blnCathode, options.metric, grouping, names, QStringLiteral("files"));
        strText =
            GroupText(*options.group, options.dblTolerance, options.dblVgTolerance, *options.point,
                      options.blnCathode, options.metric, grouping, options.strFiles);
    } else if (!options.strReference.isEmpty()) {
        if (!JudgeAgainstReference(options, results, reference, strError))
            return false;
        json = ReferenceJson(reference);
        strText = ReferenceText(reference);
    }
    if (!options.strCsv.isEmpty()) {
        // A null pointer tells LotCsv that there was no grouping or no reference, as the empty
        // objects alone would not show it.
        const QByteArray csv =
            LotCsv(results, options.blnCathode, options.group ? &grouping : nullptr,
                   options.strReference.isEmpty() ? nullptr : &reference);
        QString strWhy;
        if (!WriteFileAtomically(options.strCsv, csv, strWhy)) {
            strError = QStringLiteral("%1 could not be written: %2").arg(options.strCsv, strWhy);
            return false;
        }
    }
    // The two flags tell the caller which part was asked for, since both parts are copied either
    // way.
    if (found) {
        found->blnGrouped = options.group.has_value();
        found->grouping = grouping;
        found->blnJudged = !options.strReference.isEmpty();
        found->reference = reference;
    }
    // The empty object stands for neither report having been built, so a function that fills json
    // has to return at least one member.
    if (json.isEmpty()) { // --lot-csv alone: the usual report per file
        bytesOut = options.blnJson ? JsonReport(results) : TextReport(results).toUtf8();
        return true;
    }
    bytesOut =
        options.blnJson ? QJsonDocument(json).toJson(QJsonDocument::Indented) : strText.toUtf8();
    return true;
}
