/*
 * Turns data files into FileAnalysis records, and those records into a JSON document or lines of
 * text. AnalyseFiles takes the files in the order given and works on one record at a time: the
 * family, the tube at the point, then match, fit and stage as the options ask. The match needs the
 * first file's record and the stage needs the fit before it, so that order matters. It stops at
 * the first failure, and its results count only when it returns true. The writers compute little:
 * they add a part when its flag in the record is set.
 */
#include "AnalyseReport.h"

#include "AnalyseFit.h"
#include "AnalyseLot.h"
#include "AnalyseStage.h"
#include "CurveFile.h"
#include "FamilyGrid.h"
#include "FileIo.h"
#include "FixedDecimals.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <cmath>

namespace
{

// JSON has no NaN or infinity, so a number that is not finite becomes null. Callers rely on this
// and pass NAN on purpose for a number that does not apply.
QJsonValue Number(double dblValue)
{
    return std::isfinite(dblValue) ? QJsonValue(dblValue) : QJsonValue(QJsonValue::Null);
}

QString Text(const std::string& s)
{
    return QString::fromStdString(s);
}

// gm, ra, mu (or the emission slope) of one current with their spreads.
void PutSmallSignal(QJsonObject& o, const SmallSignal& s, bool blnEmission)
{
    QJsonObject spread;
    if (blnEmission) {
        o[QStringLiteral("emission_mA_per_V")] = Number(s.dblEmission);
        spread[QStringLiteral("emission_mA_per_V")] = Number(s.dblSpreadEmission);
    }
    o[QStringLiteral("gm_mA_per_V")] = Number(s.dblGm);
    // ra and mu as every report tells them: a value, else a bound (_min) or neither, and why.
    const RaMu r = RaMuOf(s);
    // Only a real value goes under the plain key; a bound gives NAN and so null, and a reader
    // cannot take it for a reading. An ra known only to be at least 200 gives ra_kohm null and
    // ra_kohm_min 200.
    const auto value = [](const Told& t) {
        return Number(t.kind == Told::Kind::Value ? t.dblValue : NAN);
    };
    o[QStringLiteral("ra_kohm")] = value(r.ra);
    o[QStringLiteral("mu")] = value(r.mu);
    // The _min and _note keys are left out when there is nothing to tell, unlike ra_kohm and mu,
    // which are there even as null.
    if (r.ra.kind == Told::Kind::Bound)
        o[QStringLiteral("ra_kohm_min")] = Number(r.ra.dblValue);
    if (r.mu.kind == Told::Kind::Bound)
        o[QStringLiteral("mu_min")] = Number(r.mu.dblValue);
    if (!r.ra.strWhy.empty())
        o[QStringLiteral("ra_note")] = Text(r.ra.strWhy);
    if (!r.mu.strWhy.empty())
        o[QStringLiteral("mu_note")] = Text(r.mu.strWhy);
    spread[QStringLiteral("Ia")] = Number(s.dblSpreadI);
    spread[QStringLiteral("gm_mA_per_V")] = Number(s.dblSpreadGm);
    spread[QStringLiteral("ra_kohm")] = Number(r.ra.dblSpread);
    spread[QStringLiteral("mu")] = Number(r.mu.dblSpread);
    // Stored last, because the assignment copies the object: a spread added after this line would
    // not reach o.
    o[QStringLiteral("spread")] = spread;
}

QString Value(double dblValue, int intDecimals)
{
    return Text(FormatFixed(dblValue, intDecimals));
}

// "gm 1.67 mA/V (spread 0.09), ra 53.7 kOhm (spread 0.6), mu 89.6 (spread 5.6)"
QString SmallSignalText(const SmallSignal& s, bool blnEmission)
{
    // An emission reading is told by its slope alone here, while PutSmallSignal writes gm, ra and
    // mu beside the slope.
    if (blnEmission)
        return QStringLiteral("dIa/dVf %1 mA/V (spread %2)")
            .arg(Value(s.dblEmission, 3), Value(s.dblSpreadEmission, 3));
    return QStringLiteral("gm %1 mA/V (spread %2), %3")
        .arg(Value(s.dblGm, 3), Value(s.dblSpreadGm, 3), Text(RaMuText(s, true)));
}

} // namespace

// Works on the whole file in memory, so the identity and the parser see the same bytes. The
// identity is written before the parse and may be set even when the result is false.
bool ReadFileFamily(const QString& strFile, CurveFamily& family, QString& strError,
                    uint64_t* intIdentity)
{
    QByteArray bytes;
    QString strReason;
    if (!ReadWholeFile(strFile, bytes, strReason)) {
        // Both texts go in with a single arg call, so a file name that happens to contain "%2" is
        // not filled in itself.
        strError = QStringLiteral("%1: cannot be read: %2").arg(strFile, strReason);
        return false;
    }
    if (intIdentity)
        *intIdentity = MeasurementIdentity(bytes);
    std::string strWhy;
    // The view borrows the buffer without copying it; bytes lives until the function returns,
    // which covers the call.
    if (!ReadCurveFile(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                       strFile.toStdString(), family, strWhy)) {
        strError = QStringLiteral("%1: %2").arg(strFile, Text(strWhy));
        return false;
    }
    return true;
}

// With a lot report and only certificates asked for, this is false and the families are dropped; a
// PDF beside them makes it true. A new option that reads family or measured after AnalyseFiles has
// to be added here, or it finds them empty.
bool KeepsFamilies(const AnalyseOptions& o)
{
    // The report per file, the PDF's pages, the reference's readings, --match, --fit and --csv
    // read them (the curve metric reads the files again for its passes).
    return !WantsLotReport(o) || !o.strPdf.isEmpty() || !o.strReference.isEmpty() || o.blnMatch ||
           o.fit || o.blnCsv;
}

// After a failure results still holds the files finished before the bad one, so a caller has to go
// by the return value and not by the size.
bool AnalyseFiles(const AnalyseOptions& options, std::vector<FileAnalysis>& results,
                  QString& strError)
{
    results.clear();
    const bool blnKeep = KeepsFamilies(options);
    for (const QString& strFile : options.strFiles) {
        FileAnalysis a;
        a.strName = strFile;
        // The same file twice, a link and its target, two copies: one measurement.
        uint64_t intIdentity = 0;
        if (!ReadFileFamily(strFile, a.family, strError, &intIdentity))
            return false;
        a.intIdentity = intIdentity;
        // As measured, and at the point.
        if (!ReadTube(a, options.point, strError))
            return false;
        // The first file finds results empty and becomes the reference, without a match of its
        // own. Files A, B and C give the comparisons A-B and A-C, not B-C. This reads the first
        // record's measured family, which is still there because KeepsFamilies is true for
        // --match.
        if (options.blnMatch && !results.empty()) {
            a.blnMatch = true;
            a.match = CompareFamilies(results.front().measured, a.measured, options.point,
                                      options.dblTolerance);
            // A comparison that could not be made ends the run. A tube that merely does not match
            // is a result and goes into the report with its verdict.
            if (!a.match.strError.empty()) {
                strError = QStringLiteral("%1: %2").arg(strFile, Text(a.match.strError));
                return false;
            }
        }
        if (options.fit) {
            a.blnFit = true;
            FitOptions fitOptions;
            fitOptions.dblMaxDissipationW = options.dblPaMax;
            if (options.blnFitBest) {
                a.choice = FitBestTriode(a.measured, fitOptions);
                // The chosen model's fit is copied to the same member a named model uses, so the
                // checks below, the stage and the reports read one place for both ways.
                a.fit = a.choice->fit;
            } else {
                a.fit = FitTubeModel(a.measured, *options.fit, fitOptions);
            }
            // Refused, or no fit: the parameters would be no model of the tube.
            if (!a.fit.blnOk || !a.fit.blnConverged) {
                strError = QStringLiteral("%1: %2").arg(strFile, Text(a.fit.strMessage));
                return false;
            }
            // The model at the point read, against the point analysis there.
            if (a.blnPoint && !a.parameters.blnEmission)
                a.fitAtPoint = FitAgreementAt(ModelOf(a.fit), a.parameters);
            // The stage is solved on the model just fitted, hence its place inside the fit branch:
            // without a fit, options.stage has no effect here. The circuit is kept in the record
            // because FileText prints it.
            if (options.stage) {
                a.blnStage = true;
                a.stageCircuit = *options.stage;
                QString strWhy;
                if (!SolveFileStage(a.measured, a.fit, *options.stage, options.dblSwing, a.stage,
                                    strWhy)) {
                    strError = QStringLiteral("%1: stage: %2").arg(strFile, strWhy);
                    return false;
                }
            }
        }
        // Emptied only now, since the match, the fit and the stage above read measured. What was
        // derived from the family stays in the record.
        if (!blnKeep) {
            a.family = {};
            a.measured = {};
        }
        results.push_back(std::move(a));
    }
    return true;
}

// The keys from file to points are written for any record; a further part is missing, not null,
// when its flag is not set. It reads a.family, so a record whose family was dropped would be told
// with 0 curves.
QJsonObject FileJson(const FileAnalysis& a)
{
    QJsonObject o;
    o[QStringLiteral("file")] = a.strName;
    o[QStringLiteral("swept")] = QString::fromLatin1(ElectrodeName(a.family.swept));
    o[QStringLiteral("stepped")] = QString::fromLatin1(ElectrodeName(a.family.stepped));
    // QJsonValue has no constructor for size_t, and the call would be ambiguous without the cast.
    o[QStringLiteral("curves")] = static_cast<int>(a.family.curves.size());
    o[QStringLiteral("points")] = PointCount(a.family);
    if (IsForeign(a.family)) {
        // Another tool's file: what kind, and the sample it names.
        QJsonObject origin;
        origin[QStringLiteral("format")] = QString::fromLatin1(FormatName(a.family.origin.format));
        origin[QStringLiteral("sample")] = Text(a.family.origin.strSample);
        origin[QStringLiteral("date")] = Text(a.family.origin.strDate);
        o[QStringLiteral("origin")] = origin;
    }
    if (a.blnPoint) {
        const Parameters& p = a.parameters;
        QJsonObject point;
        point[QStringLiteral("Va")] = Number(p.dblVa);
        point[QStringLiteral("Vg")] = Number(p.dblVg);
        point[QStringLiteral("Ia")] = Number(p.anode.dblI);
        point[QStringLiteral("Vs")] = Number(p.dblVs);
        point[QStringLiteral("Vf")] = Number(p.dblVf);
        point[QStringLiteral("interpolated")] = p.blnInterpolated;
        o[QStringLiteral("point")] = point;
        // The anode's numbers go into the file's object itself, not into "point". The cathode's
        // use the same keys and therefore get an object of their own.
        PutSmallSignal(o, p.anode, p.blnEmission);
        if (p.blnCathode) {
            QJsonObject cathode;
            cathode[QStringLiteral("Ik")] = Number(p.cathode.dblI);
            PutSmallSignal(cathode, p.cathode, p.blnEmission);
            o[QStringLiteral("cathode")] = cathode;
        }
    }
    if (a.blnMatch) {
        const Comparison& c = a.match;
        QJsonObject match;
        match[QStringLiteral("rms_percent")] = Number(c.ia.dblRmsPercent);
        match[QStringLiteral("max_percent")] = Number(c.ia.dblMaxPercent);
        // The differences at the point exist only when the comparison had one; without it they are
        // null, while the RMS and the largest difference over the curves remain.
        match[QStringLiteral("dIa_percent")] = Number(c.blnPoint ? c.dblIaPercent : NAN);
        match[QStringLiteral("dgm_percent")] = Number(c.blnPoint ? c.dblGmPercent : NAN);
        match[QStringLiteral("matched")] = c.blnMatched;
        match[QStringLiteral("verdict")] = Text(c.strVerdict);
        if (c.blnPoint && !c.reference.blnEmission) {
            // Where each view reads the other tube: at the reference's grid voltage, and at
            // its current.
            QJsonObject fixed;
            fixed[QStringLiteral("Va")] = Number(c.reference.dblVa);
            fixed[QStringLiteral("Vg")] = Number(c.reference.dblVg);
            // The same two numbers as in the enclosing match object, repeated beside the voltages
            // they belong to.
            fixed[QStringLiteral("dIa_percent")] = Number(c.dblIaPercent);
            fixed[QStringLiteral("dgm_percent")] = Number(c.dblGmPercent);
            match[QStringLiteral("fixed_bias")] = fixed;
            QJsonObject self;
            self[QStringLiteral("Va")] = Number(c.reference.dblVa);
            self[QStringLiteral("Ia")] = Number(c.reference.anode.dblI);
            // The view at equal current can be missing although the point was read. Its two
            // numbers are then null, and the object is still written with its note.
            self[QStringLiteral("dVg_V")] = Number(c.blnSelfBias ? c.dblVgDifference : NAN);
            self[QStringLiteral("dgm_percent")] =
                Number(c.blnSelfBias ? c.dblGmPercentAtCurrent : NAN);
            self[QStringLiteral("note")] = Text(c.strSelfBias);
            match[QStringLiteral("self_bias")] = self;
        }
        o[QStringLiteral("match")] = match;
    }
    if (a.blnFit)
        o[QStringLiteral("fit")] = FitJson(a.fit, a.fitAtPoint, a.choice);
    if (a.blnStage)
        o[QStringLiteral("stage")] = StageJson(a.stage);
    return o;
}

// No records give an empty "files" list, not a missing key.
QByteArray JsonReport(const std::vector<FileAnalysis>& results)
{
    QJsonArray files;
    for (const FileAnalysis& a : results)
        files.append(FileJson(a));
    QJsonObject root;
    root[QStringLiteral("files")] = files;
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QString FileText(const FileAnalysis& a)
{
    QString s = QStringLiteral("%1: %2, %3 curves, %4 points\n")
                    .arg(a.strName, Text(FamilyKind(a.family)))
                    .arg(a.family.curves.size())
                    .arg(PointCount(a.family));
    if (IsForeign(a.family)) {
        const FamilyOrigin& o = a.family.origin;
        // A foreign format other than PsuTracer is told as a CSV, so a further format needs a case
        // of its own here.
        s += o.format == CurveFormat::PsuTracer ? QStringLiteral("  the two-supply tracer's file")
                                                : QStringLiteral("  CSV of curves");
        if (!o.strSample.empty())
            s += QStringLiteral(", sample %1").arg(Text(o.strSample));
        if (!o.strDate.empty())
            s += QStringLiteral(", %1").arg(Text(o.strDate));
        s += QStringLiteral(", analysed at its own voltages\n");
    }
    if (a.blnPoint) {
        const Parameters& p = a.parameters;
        s += QStringLiteral("  at Va %1 V, Vg %2 V, Vs %3 V, Vf %4 V: Ia %5 mA%6\n")
                 .arg(Text(FormatNumber(p.dblVa)), Text(FormatNumber(p.dblVg)),
                      Text(FormatNumber(p.dblVs)), Text(FormatNumber(p.dblVf)),
                      Value(p.anode.dblI, 3),
                      p.blnInterpolated ? QStringLiteral(" (interpolated)") : QString());
        s += QStringLiteral("  Ia: %1\n").arg(SmallSignalText(p.anode, p.blnEmission));
        if (p.blnCathode)
            s += QStringLiteral("  Ia+Is %1 mA: %2\n")
                     .arg(Value(p.cathode.dblI, 3), SmallSignalText(p.cathode, p.blnEmission));
    }
    if (a.blnMatch) {
        const Comparison& c = a.match;
        s += QStringLiteral("  against the first file: Ia RMS %1 %, largest %2 % (%3 points); %4\n")
                 .arg(Value(c.ia.dblRmsPercent, 2), Value(c.ia.dblMaxPercent, 2))
                 .arg(c.ia.intPoints)
                 .arg(Text(c.strVerdict));
        if (!c.strSelfBias.empty())
            s += QStringLiteral("  %1\n").arg(Text(c.strSelfBias));
    }
    if (a.blnFit)
        s += FitText(a.fit, a.fitAtPoint, a.choice);
    // FileJson tests blnStage alone. AnalyseFiles refuses a stage that was not solved, so a record
    // from a successful run passes both tests.
    if (a.blnStage && a.stage.blnOk)
        s += StageText(a.stageCircuit, a.stage);
    return s;
}

QString TextReport(const std::vector<FileAnalysis>& results)
{
    QString s;
    for (const FileAnalysis& a : results)
        s += FileText(a);
    return s;
}
