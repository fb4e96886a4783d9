/*
 * Reads the values of --stage and --swing, solves the stage on a file's fitted model and writes
 * the result as JSON or text. SolveFileStage goes from the fit to a StageTube and from there to
 * SolveStage, and a step that fails ends it with an error line. StageJson and StageText take the
 * solved result, whose blnDistortion decides whether the distortion is told. The functions share
 * no state.
 */
#include "AnalyseStage.h"

#include "FitAtPoint.h"

#include "FamilyGrid.h"
#include "FixedDecimals.h"
#include "NumberText.h"
#include "StageSpec.h"
#include "StageSpice.h"

#include <QLocale>
#include <cmath>

namespace
{

// blnKnown set to false gives null even for a finite number, so a field that was not computed is
// not reported as a 0.
QJsonValue Number(double dblValue, bool blnKnown = true)
{
    return blnKnown && std::isfinite(dblValue) ? QJsonValue(dblValue)
                                               : QJsonValue(QJsonValue::Null);
}

} // namespace

std::optional<StageCircuit> ParseStageOption(const QString& strValue, QString& strError)
{
    StageCircuit c;
    std::string strWhy;
    if (!ParseStageSpec(strValue.toStdString(), c, strWhy)) {
        strError = QStringLiteral("--stage %1: %2").arg(strValue, QString::fromStdString(strWhy));
        return std::nullopt;
    }
    return c;
}

std::optional<double> ParseSwingOption(const QString& strValue, QString& strError)
{
    // The C locale keeps the decimal point the same on every system. Group separators are refused,
    // so "1,000" is an error and not 1000.
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    bool blnOk = false;
    const double dbl = c.toDouble(strValue.trimmed(), &blnOk);
    // 0 is accepted. The test for finite is needed beside the sign, because NaN < 0 is false and
    // would pass.
    if (!blnOk || !std::isfinite(dbl) || dbl < 0) {
        strError = QStringLiteral("--swing %1: the output's peak in volts, 0 or more, is "
                                  "expected (for example --swing 5)")
                       .arg(strValue);
        return std::nullopt;
    }
    return dbl;
}

bool SolveFileStage(const CurveFamily& family, const FitResult& fit, const StageCircuit& circuit,
                    double dblSwing, StageResult& result, QString& strError)
{
    // AnalyseFiles has already turned such a fit away; the test keeps the rule for any other
    // caller.
    if (!fit.blnConverged) {
        strError =
            QStringLiteral("%1 No stage is solved.").arg(QString::fromStdString(fit.strMessage));
        return false;
    }
    StageTube tube;
    std::string strWhy;
    if (!StageTubeOf(family, fit.kind, fit.params, tube, strWhy)) {
        strError = QString::fromStdString(strWhy);
        return false;
    }
    // The result is filled before it is checked, so after a failure here the caller's object holds
    // the failed one.
    result = SolveStage(tube, circuit, dblSwing);
    if (!result.blnOk) {
        strError = QString::fromStdString(result.strError);
        return false;
    }
    // The agreement is judged at the solved Va and Vg, so this has to follow SolveStage. Each
    // caution that is not empty goes in front: a note "n" with cautions "a" and "b" ends as "b; a;
    // n".
    for (const std::string& strCaution :
         {StageAgreementNote(family, ModelOf(fit), result.dblVa, result.dblVg),
          ImplausibleFitNote(fit)})
        if (!strCaution.empty())
            result.strNote =
                result.strNote.empty() ? strCaution : strCaution + "; " + result.strNote;
    return true;
}

QJsonObject StageJson(const StageResult& r)
{
    // Without distortion the swing and the three distortion figures are null, while gain and
    // headroom are still given.
    const bool d = r.blnDistortion;
    QJsonObject o;
    o[QStringLiteral("Va")] = Number(r.dblVa);
    o[QStringLiteral("Vg")] = Number(r.dblVg);
    o[QStringLiteral("Ia_mA")] = Number(r.dblIa);
    o[QStringLiteral("gain")] = Number(r.dblGain);
    o[QStringLiteral("gain_db")] = Number(r.dblGainDb);
    o[QStringLiteral("headroom_Vpk")] = Number(r.dblHeadroom);
    o[QStringLiteral("swing_Vpk")] = Number(r.dblSwing, d);
    o[QStringLiteral("thd_percent")] = Number(r.dblThd, d);
    o[QStringLiteral("h2_percent")] = Number(r.dblH2, d);
    o[QStringLiteral("h3_percent")] = Number(r.dblH3, d);
    o[QStringLiteral("note")] = r.strNote.empty() ? QJsonValue(QJsonValue::Null)
                                                  : QJsonValue(QString::fromStdString(r.strNote));
    return o;
}

QString StageText(const StageCircuit& circuit, const StageResult& r)
{
    QString s = QStringLiteral("  stage (%1): Va %2 V, Vg %3 V, Ia %4 mA\n")
                    .arg(QString::fromStdString(StageCircuitLine(circuit)), FixedText(r.dblVa, 2),
                         FixedText(r.dblVg, 3), FixedText(r.dblIa, 3));
    s += QStringLiteral("  stage gain %1 (%2 dB), headroom %3 V peak (%4)\n")
             .arg(FixedText(r.dblGain, 2), FixedText(r.dblGainDb, 2), FixedText(r.dblHeadroom, 2),
                  r.blnGridLimited ? QStringLiteral("the grid reaches 0 V")
                                   : QStringLiteral("the tube cuts off"));
    if (r.blnDistortion)
        s +=
            QStringLiteral("  stage at %1 V peak out (%2 V peak in): THD %3 %, H2 %4 %, H3 %5 %\n")
                .arg(QString::fromStdString(FormatNumber(r.dblSwing)), FixedText(r.dblInputPeak, 4),
                     FixedText(r.dblThd, 3), FixedText(r.dblH2, 3), FixedText(r.dblH3, 3));
    if (!r.strNote.empty())
        s += QStringLiteral("  stage note: %1\n").arg(QString::fromStdString(r.strNote));
    return s;
}
