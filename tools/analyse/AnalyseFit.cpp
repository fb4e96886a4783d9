/*
 * Turns a finished model fit into a JSON object, indented lines of text and a SPICE model file.
 * FitJson and FitText take the same fit, with an optional comparison at a point and an optional
 * model choice, and change none of them. Convergence decides how much is told: without it the JSON
 * keeps its parameter keys but sets them to null, the text shrinks to one line and no SPICE file
 * is written. WriteSpiceModel does not compare its target with the data files, so
 * SpiceTargetIsFree has to be asked before it.
 */
#include "AnalyseFit.h"

#include "FileIo.h"
#include "NumberText.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QStringList>
#include <cmath>

namespace
{

// JSON has no NaN or infinity, so both become null. With blnKnown false a finite value becomes
// null too, which keeps a number left in an unused field from being read as a result.
QJsonValue Number(double dblValue, bool blnKnown = true)
{
    return blnKnown && std::isfinite(dblValue) ? QJsonValue(dblValue)
                                               : QJsonValue(QJsonValue::Null);
}

// Five significant digits, not five decimals: 98.76543 gives 98.765, and 1234567 gives 1.2346e+06.
QString Significant(double dblValue)
{
    return QString::number(dblValue, 'g', 5);
}

// The standard errors as text: "MU 0.12, EX 0.0016, KG1 2.4, KP 2.2, KVB -; largest
// correlation 0.916 (MU and KG1)".
QString SigmaText(const FitResult& fit)
{
    // The errors sit in the same struct as the parameters, each in the field of the parameter it
    // belongs to.
    const KorenParams& e = fit.sigma;
    // The list is built in steps because its order is the order of the text: KG2 has to come
    // between KG1 and KP, and only for a pentode.
    std::vector<std::pair<const char*, double>> items;
    if (fit.kind == TubeModelKind::Dempwolf)
        items = {{"MU", e.dblMu}, {"GAMMA", e.dblGamma}, {"G", e.dblG}, {"C", e.dblC}};
    else
        items = {{"MU", e.dblMu}, {"EX", e.dblEx}, {"KG1", e.dblKg1}};
    if (fit.kind == TubeModelKind::Pentode)
        items.push_back({"KG2", e.dblKg2});
    if (fit.kind != TubeModelKind::Dempwolf)
        items.insert(items.end(), {{"KP", e.dblKp}, {"KVB", e.dblKvb}});
    // This asks the fitted KS, not its error: a pentode fitted with KS 0 shows neither KS nor KVS.
    if (fit.kind == TubeModelKind::Pentode && fit.params.dblKs > 0)
        items.insert(items.end(), {{"KS", e.dblKs}, {"KVS", e.dblKvs}});
    QStringList parts;
    // Two significant digits, so 0.1234 shows as 0.12. A parameter without a finite error keeps
    // its name and gets a dash.
    for (const auto& [strName, dblSigma] : items)
        parts << QStringLiteral("%1 %2").arg(
            QString::fromLatin1(strName),
            std::isfinite(dblSigma) ? QString::number(dblSigma, 'g', 2) : QStringLiteral("-"));
    QString s = parts.join(QStringLiteral(", "));
    if (std::isfinite(fit.dblCorrelationMax))
        s += QStringLiteral("; largest correlation %1 (%2 and %3)")
                 .arg(QString::number(fit.dblCorrelationMax, 'f', 3),
                      QString::fromStdString(fit.strCorrelatedFirst),
                      QString::fromStdString(fit.strCorrelatedSecond));
    return s;
}

} // namespace

// The parameters of either model under their names, null where not the model's (or the fit
// did not converge).
void PutParams(QJsonObject& o, const KorenParams& p, TubeModelKind kind, bool blnFit)
{
    // Every key is written whatever the model, so a reader finds the same set each time. For a
    // converged triode MU, EX, KG1, KP and KVB hold numbers, while KG2, KS, KVS, GAMMA, G and C
    // are null. FitJson calls this twice, for the parameters and for their standard errors, so
    // both objects have the same keys.
    const bool blnPentode = kind == TubeModelKind::Pentode;
    const bool blnKoren = kind != TubeModelKind::Dempwolf;
    o[QStringLiteral("MU")] = Number(p.dblMu, blnFit);
    o[QStringLiteral("EX")] = Number(p.dblEx, blnFit && blnKoren);
    o[QStringLiteral("KG1")] = Number(p.dblKg1, blnFit && blnKoren);
    o[QStringLiteral("KG2")] = Number(p.dblKg2, blnFit && blnPentode);
    o[QStringLiteral("KP")] = Number(p.dblKp, blnFit && blnKoren);
    o[QStringLiteral("KVB")] = Number(p.dblKvb, blnFit && blnKoren);
    o[QStringLiteral("KS")] = Number(p.dblKs, blnFit && blnPentode);
    o[QStringLiteral("KVS")] = Number(p.dblKvs, blnFit && blnPentode);
    o[QStringLiteral("GAMMA")] = Number(p.dblGamma, blnFit && !blnKoren);
    o[QStringLiteral("G")] = Number(p.dblG, blnFit && !blnKoren);
    o[QStringLiteral("C")] = Number(p.dblC, blnFit && !blnKoren);
}

QJsonObject FitJson(const FitResult& fit, const std::optional<FitAgreement>& atPoint,
                    const std::optional<ModelChoice>& choice)
{
    const bool blnFit = fit.blnConverged;
    const bool blnPentode = fit.kind == TubeModelKind::Pentode;
    QJsonObject o;
    o[QStringLiteral("model")] = QString::fromLatin1(ModelKindName(fit.kind));
    PutParams(o, fit.params, fit.kind, blnFit);
    o[QStringLiteral("rms_mA")] = Number(fit.error.dblRmsMa, blnFit);
    o[QStringLiteral("rms_percent")] = Number(fit.error.dblRmsPercent, blnFit);
    o[QStringLiteral("converged")] = blnFit;
    // The point count acts as a yes or no here: with no screen points the error is null even for a
    // converged pentode.
    o[QStringLiteral("is_rms_percent")] =
        Number(fit.error.dblScreenRmsPercent, blnFit && blnPentode && fit.error.intScreenPoints);
    // Without convergence this is false, not null, so it can be read as a plain boolean.
    o[QStringLiteral("plausible")] = blnFit && fit.blnPlausible;
    // Notes and the number of excluded points are given without convergence too, as they may help
    // to tell what went wrong.
    QJsonArray notes;
    for (const std::string& strNote : fit.strNotes)
        notes.append(QString::fromStdString(strNote));
    o[QStringLiteral("notes")] = notes;
    o[QStringLiteral("excluded_points")] = fit.intExcludedPoints;
    // The standard error of each parameter (null where held at a bound of the solver) and the
    // largest correlation between two.
    QJsonObject sigma;
    PutParams(sigma, fit.sigma, fit.kind, blnFit);
    o[QStringLiteral("sigma")] = sigma;
    o[QStringLiteral("correlation_max")] = Number(fit.dblCorrelationMax, blnFit);
    QJsonArray pair;
    // With no finite correlation the pair stays an empty array beside a null correlation_max, so
    // its two names must not be read unasked.
    if (blnFit && std::isfinite(fit.dblCorrelationMax))
        pair = {QString::fromStdString(fit.strCorrelatedFirst),
                QString::fromStdString(fit.strCorrelatedSecond)};
    o[QStringLiteral("correlation_pair")] = pair;
    // Without a point or without convergence the member at_point is missing altogether. When it is
    // there but the comparison is not known, its numbers and agrees are null and only the note can
    // say why.
    if (atPoint && blnFit) {
        const ModelPoint& m = atPoint->model;
        const bool blnKnown = atPoint->blnKnown;
        QJsonObject at;
        at[QStringLiteral("Ia")] = Number(m.dblIa, blnKnown);
        at[QStringLiteral("gm_mA_per_V")] = Number(m.dblIaByVg, blnKnown);
        // The slope is in mA/V, so its reciprocal is in kOhm: 0.02 mA/V gives 50 kOhm, and with a
        // gm of 2 mA/V the mu below is 100. A slope of zero makes both quotients non-finite, which
        // Number turns into null.
        at[QStringLiteral("ra_kohm")] = Number(1.0 / m.dblIaByVa, blnKnown);
        at[QStringLiteral("mu")] = Number(m.dblIaByVg / m.dblIaByVa, blnKnown);
        at[QStringLiteral("agrees")] =
            blnKnown ? QJsonValue(atPoint->blnAgrees) : QJsonValue(QJsonValue::Null);
        at[QStringLiteral("dgm_percent")] = Number(atPoint->dblGmPercent, blnKnown);
        at[QStringLiteral("dra_percent")] = Number(atPoint->dblRaPercent, blnKnown);
        at[QStringLiteral("note")] = atPoint->strNote.empty()
                                         ? QJsonValue(QJsonValue::Null)
                                         : QJsonValue(QString::fromStdString(atPoint->strNote));
        o[QStringLiteral("at_point")] = at;
    }
    if (choice) {
        // --fit best: both models' errors on the curves left out in turn.
        QJsonObject best;
        // The chosen model is taken from the fit, not from choice, so the caller has to pass the
        // fit of the model that was chosen.
        best[QStringLiteral("chosen")] = QString::fromLatin1(ModelKindName(fit.kind));
        for (const auto& [strName, e] :
             {std::pair{"triode", choice->koren}, std::pair{"dempwolf", choice->dempwolf}}) {
            // Each model has its own blnKnown, so one can hold numbers while the other has nulls.
            // The curve count is written in both cases.
            QJsonObject held;
            held[QStringLiteral("rms_mA")] = Number(e.dblRmsMa, e.blnKnown);
            held[QStringLiteral("rms_percent")] = Number(e.dblRmsPercent, e.blnKnown);
            held[QStringLiteral("curves")] = e.intCurves;
            best[QString::fromLatin1(strName)] = held;
        }
        best[QStringLiteral("resolution_mA")] = Number(choice->dblResolutionMa);
        best[QStringLiteral("note")] = QString::fromStdString(choice->strNote);
        o[QStringLiteral("holdout")] = best;
    }
    return o;
}

// Builds the text in a fixed order: model choice, parameters, errors, standard errors, warnings,
// and the comparison at the point last.
QString FitText(const FitResult& fit, const std::optional<FitAgreement>& atPoint,
                const std::optional<ModelChoice>& choice)
{
    const QString strModel = QString::fromLatin1(ModelKindName(fit.kind));
    // Without convergence only the fit's own message is told. Returning here keeps the lines below
    // from printing parameters that mean nothing.
    if (!fit.blnConverged)
        return QStringLiteral("  fit (%1): %2\n")
            .arg(strModel, QString::fromStdString(fit.strMessage));
    const KorenParams& p = fit.params;
    const ModelError& e = fit.error;
    // Goes inside the brackets right after the model's name, so it brings its own comma and is
    // empty when it does not apply.
    const QString strTied =
        fit.blnTriodeConnected ? QStringLiteral(", Ia + Is of Va=Vs") : QString();
    QString s;
    if (choice)
        s += QStringLiteral("  fit model: %1\n").arg(QString::fromStdString(choice->strNote));
    if (fit.kind == TubeModelKind::Dempwolf) {
        s += QStringLiteral("  fit (%1%2): MU %3, GAMMA %4, G %5, C %6\n")
                 .arg(strModel, strTied, Significant(p.dblMu), Significant(p.dblGamma),
                      Significant(p.dblG), Significant(p.dblC));
    } else {
        s += QStringLiteral("  fit (%1%2): MU %3, EX %4, KG1 %5")
                 .arg(strModel, strTied, Significant(p.dblMu), Significant(p.dblEx),
                      Significant(p.dblKg1));
        if (fit.kind == TubeModelKind::Pentode)
            s += QStringLiteral(", KG2 %1").arg(Significant(p.dblKg2));
        s += QStringLiteral(", KP %1, KVB %2\n").arg(Significant(p.dblKp), Significant(p.dblKvb));
    }
    // This line is put together in three steps and gets its line break only with the worst point.
    // Chaining arg is sound here because the texts filled in first are numbers and bring no new
    // place markers.
    s += QStringLiteral("  fit error: Ia RMS %1 mA (%2 % of %3 mA) over %4 points")
             .arg(QtFixedText(e.dblRmsMa, 4), QtFixedText(e.dblRmsPercent, 3),
                  QtFixedText(e.dblMaxCurrentMa, 2))
             .arg(e.intPoints);
    if (e.intLeftOut > 0)
        s += QStringLiteral(", %1 beyond the dissipation limit left out").arg(e.intLeftOut);
    // Curve and point are counted from 0 inside and from 1 for people: intCurve 0 with intPoint 4
    // reads "curve 1 point 5".
    s += QStringLiteral("; worst: curve %1 point %2 (Va %3 V, Vg %4 V) %5 mA measured, %6 mA "
                        "model\n")
             .arg(e.worst.intCurve + 1)
             .arg(e.worst.intPoint + 1)
             .arg(Significant(e.worst.dblVa), Significant(e.worst.dblVg),
                  QtFixedText(e.worst.dblIa, 3), QtFixedText(e.dblWorstModelMa, 3));
    // A curve without points gets a dash instead of being left out, so that the position in the
    // row still tells the curve: in "0.0123 - 0.0087" the last number belongs to the third.
    QStringList curves;
    for (const CurveError& c : e.curves)
        curves << (c.intPoints > 0 ? QtFixedText(c.dblRmsMa, 4) : QStringLiteral("-"));
    s += QStringLiteral("  fit RMS per curve (mA): %1\n").arg(curves.join(QLatin1Char(' ')));
    if (fit.kind == TubeModelKind::Pentode)
        s += QStringLiteral("  fit error: Is RMS %1 mA (%2 %) over %3 points\n")
                 .arg(QtFixedText(e.dblScreenRmsMa, 4), QtFixedText(e.dblScreenRmsPercent, 3))
                 .arg(e.intScreenPoints);
    s += QStringLiteral("  fit standard errors: %1\n").arg(SigmaText(fit));
    if (!fit.blnPlausible)
        s += QStringLiteral("  fit not plausible\n");
    for (const std::string& strNote : fit.strNotes)
        s += QStringLiteral("  fit note: %1\n").arg(QString::fromStdString(strNote));
    // Unlike the JSON, which keeps at_point with nulls, the text drops the line when the
    // comparison is not known.
    if (atPoint && atPoint->blnKnown)
        s += QStringLiteral("  fit at the point: gm %1 mA/V (curves %2), ra %3 kOhm; %4\n")
                 .arg(Significant(atPoint->dblGmModel), Significant(atPoint->dblGmCurves),
                      Significant(atPoint->dblRaModel),
                      atPoint->blnAgrees ? QStringLiteral("agrees with the curves")
                                         : QStringLiteral("does not agree: %1")
                                               .arg(QString::fromStdString(atPoint->strNote)));
    return s;
}

// Stops at the first data file that matches and names both paths. With no data files the target is
// free, and strError is left alone.
bool SpiceTargetIsFree(const QString& strPath, const QStringList& strFiles, QString& strError)
{
    for (const QString& strFile : strFiles) {
        if (IsSameFile(strPath, strFile)) {
            strError = QStringLiteral("--spice %1: that is the data file %2; give another name")
                           .arg(strPath, strFile);
            return false;
        }
    }
    return true;
}

// Both refusals come before anything is written, so a file already at strPath stays as it was when
// the fit is turned down.
bool WriteSpiceModel(const QString& strPath, const SpiceFileOptions& options, const FitResult& fit,
                     const QString& strSource, QString& strError)
{
    // blnForce is not asked here: it lifts the plausibility check only, and a fit without
    // convergence is never written.
    if (!fit.blnConverged) {
        strError = QStringLiteral("%1: %2 No SPICE model written.")
                       .arg(strSource, QString::fromStdString(fit.strMessage));
        return false;
    }
    if (!fit.blnPlausible && !options.blnForce) {
        // The notes are the reasons given to the user, joined into one line so that strError stays
        // a single message.
        QStringList notes;
        for (const std::string& strNote : fit.strNotes)
            notes << QString::fromStdString(strNote);
        strError = QStringLiteral("%1: the fit is not plausible (%2); no SPICE model written "
                                  "(--force writes it all the same).")
                       .arg(strSource, notes.join(QStringLiteral("; ")));
        return false;
    }
    SpiceModelInfo info;
    // The model's name is derived from the whole source path, while the source told in the file is
    // the bare file name: for "lots/a.csv" that is "a.csv", without the directory.
    info.strName = DefaultModelName(strSource.toStdString());
    info.strSource = QFileInfo(strSource).fileName().toStdString();
    info.kind = fit.kind;
    info.params = fit.params;
    info.blnFitted = true;
    info.error = fit.error;
    info.blnGridDiode = true;
    info.pins = options.pins;
    info.caps = options.caps;
    // A triode-connected fit is of Ia + Is, so the flag has to go along with its parameters into
    // the SPICE text.
    info.blnTriodeConnected = fit.blnTriodeConnected;
    info.blnRange = true;
    info.range = fit.range;
    // The text is complete in memory before the file is touched, so only the write itself can
    // still fail.
    const std::string strText = SpiceModelText(info, options.dialect);
    QString strWhy;
    if (!WriteFileAtomically(strPath, QByteArray::fromStdString(strText), strWhy)) {
        strError = QStringLiteral("%1: cannot be written: %2").arg(strPath, strWhy);
        return false;
    }
    return true;
}
