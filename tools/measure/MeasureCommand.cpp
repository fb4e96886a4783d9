/*
 * Carries one command from its parsed options to an exit status and the bytes for standard output.
 * The set-up is completed and applied to one AppState, then control splits: a bias test measures
 * and returns its own result, while a family run vets the output file, opens the library if asked,
 * measures, saves the data file and only then adds the run to the library. Refusals ahead of the
 * measurement give status 2. Once the instrument has been used, the paths end in EndStatus, which
 * may raise or replace the status chosen so far.
 */
#include "MeasureCommand.h"

#include "AxisSettings.h"
#include "BiasRun.h"
#include "ConsoleView.h"
#include "DataFile.h"
#include "FileIo.h"
#include "KeptRun.h"
#include "Library.h"
#include "LibraryLocation.h"
#include "LibraryTarget.h"
#include "MeasureRun.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <csignal>
#include <memory>

namespace
{

constexpr int ExitNotDone = 1;
constexpr int ExitBadInput = 2;

// JSON cannot express NaN or infinity, so a value that could not be determined is written as null
// and its key stays present for the reader.
QJsonValue Number(double dblValue)
{
    return std::isfinite(dblValue) ? QJsonValue(dblValue) : QJsonValue(QJsonValue::Null);
}

QString SignalName(int intSignal)
{
    switch (intSignal) {
    case SIGINT:
        return QStringLiteral("SIGINT");
    case SIGTERM:
        return QStringLiteral("SIGTERM");
    case SIGHUP:
        return QStringLiteral("SIGHUP");
    default:
        return QStringLiteral("signal %1").arg(intSignal);
    }
}

// The data file's name: refused when it is the library's own file, or no regular file, or its
// folder is missing; empty when it may be written.
QString OutRefusal(const QString& strOut, const QString& strLibrary)
{
    // The library check comes first, so naming the library's file is reported as such even if that
    // file would also fail a later check.
    if (const QString strWhy = LibraryTargetRefusal(strOut, strLibrary); !strWhy.isEmpty())
        return strWhy;
    if (const QString strWhy = UnusableFileReason(strOut); !strWhy.isEmpty())
        return QStringLiteral("--out %1: %2").arg(strOut, strWhy);
    const QFileInfo info(strOut);
    // A bare name such as run.ovd resolves against the current directory, so the test covers
    // relative paths too.
    if (!info.absoluteDir().exists())
        return QStringLiteral("--out %1: the folder %2 does not exist")
            .arg(strOut, QDir::toNativeSeparators(info.absolutePath()));
    return {};
}

QByteArray BiasJson(const BiasResult& r)
{
    QJsonObject o;
    o[QStringLiteral("Vg_V")] = Number(r.dblVg);
    o[QStringLiteral("Ia_mA")] = Number(r.dblIa);
    o[QStringLiteral("gm_mA_per_V")] = Number(r.dblGm);
    o[QStringLiteral("ra_kOhm")] = Number(r.dblRa);
    o[QStringLiteral("mu")] = Number(r.dblMu);
    // The key appears only when the result is flagged as a bound; a reader must treat it as
    // optional, unlike the null values above.
    if (r.blnRaBound)
        o[QStringLiteral("ra_min_kOhm")] = Number(r.dblRaMin);
    o[QStringLiteral("settled_s")] = Number(r.dblSettle);
    o[QStringLiteral("quantised")] = r.blnQuantised;
    o[QStringLiteral("commands")] = r.intCommands;
    return QJsonDocument(QJsonObject{{QStringLiteral("bias_test"), o}})
        .toJson(QJsonDocument::Compact);
}

// Counts the leading rows whose curve number is above zero and stops at the first that is not:
// rows 0 to 39 filled and row 40 zero give 40. The bound is tested first, so a full matrix ends at
// Rows without reading past it.
int MeasuredPoints(const MeasMatrix& m)
{
    int n = 0;
    while (n < MeasMatrix::Rows && m.Curve(n) > 0)
        ++n;
    return n;
}

// After the instrument: why the filament may still be on, and the signal's status.
int EndStatus(const MeasureEnd& end, int intStatus, const std::function<void(const QString&)>& tell)
{
    if (end.blnFilamentUnsure) {
        tell(QStringLiteral("the filament may still be on: switch the Orvalo off"));
        // Lifts 0 to 1 but leaves a higher status alone.
        intStatus = std::max(intStatus, ExitNotDone);
    }
    if (end.intSignal != 0) {
        tell(QStringLiteral("stopped by %1").arg(SignalName(end.intSignal)));
        // A signal replaces whatever status came before, even that of a completed result: SIGINT,
        // number 2, gives 130.
        intStatus = 128 + end.intSignal;
    }
    return intStatus;
}

} // namespace

MeasureOutcome RunMeasureCommand(MeasureOptions o, const QString& strProgramVersion,
                                 const std::function<void(const QString&)>& tell)
{
    MeasureOutcome outcome;
    const auto Refuse = [&](const QString& strWhy) {
        tell(strWhy);
        outcome.intExit = ExitBadInput;
        return outcome;
    };
    QString strError;
    // The options are held by value because this call completes them in place, with the set-up
    // file's contents and the protection values.
    if (!ReadMeasureSetup(o, strError))
        return Refuse(strError);

    AppState st;
    ConsoleView view(tell);
    StartAxes(st.axes, view);
    if (const QString strWhy = ApplySetupFile(st, view, o.setup); !strWhy.isEmpty())
        return Refuse(QStringLiteral("the set-up is refused: %1").arg(strWhy));

    if (o.bias) {
        BiasSetup bias = *o.bias;
        // The preparation works on a copy and may refuse; the prepared values are checked only if
        // it did not, so the first reason is the one told.
        std::string strWhy = PrepareBiasSetup(st.setup, st.meas, st.protection, bias);
        if (strWhy.empty())
            strWhy = BiasSetupError(bias);
        if (!strWhy.empty())
            return Refuse(QStringLiteral("--bias-test: %1").arg(QString::fromStdString(strWhy)));
        BiasStep step;
        const MeasureEnd end = MeasureBias(st, o.strPort, view, bias, step);
        int intStatus = 0;
        // Standard output gets a result only from a finished test; otherwise it stays empty and
        // the reason goes through tell.
        if (step.kind == BiasStep::Kind::Done) {
            outcome.out = o.blnJson ? BiasJson(step.result) + '\n'
                                    : QByteArray::fromStdString(BiasResultText(step.result)) + '\n';
        } else {
            tell(QString::fromStdString(step.strWhy));
            intStatus = ExitNotDone;
        }
        outcome.intExit = EndStatus(end, intStatus, tell);
        return outcome;
    }

    // The library in use is never the data file's target, kept in or not.
    const QString strLibrary =
        ChooseLibraryLocation(o.strLibrary, qEnvironmentVariable("ORVALO_LIBRARY"),
                              ReadLibrarySetting(WindowSettingsFile()));
    // Checked ahead of the run, so a bad path costs no heating and no measured curves.
    if (const QString strWhy = OutRefusal(o.strOut, strLibrary); !strWhy.isEmpty())
        return Refuse(strWhy);
    std::unique_ptr<Library> library;
    if (o.blnKeep) {
        // Opened before measuring for the same reason, and held open until the run is added.
        library = Library::Open(strLibrary, strError);
        if (!library)
            return Refuse(QStringLiteral("--keep: the library %1 cannot be used: %2")
                              .arg(MaskedLocation(strLibrary), strError));
    }

    const MeasureEnd end = MeasureFamily(st, o.strPort, view);
    if (!RunIsFinished(st.tables.dblMatrix)) {
        tell(QStringLiteral("the run did not finish: no data file is written"));
        outcome.intExit = EndStatus(end, ExitNotDone, tell);
        return outcome;
    }
    int intStatus = 0;
    const QByteArray bytes = DataFileBytes(st.tables.dblMatrix);
    // A failed save ends the command here, so the run is not added to the library either and no
    // JSON is produced.
    if (!WriteFileAtomically(o.strOut, bytes, strError)) {
        tell(QStringLiteral("the data file %1 could not be saved: %2")
                 .arg(QDir::toNativeSeparators(o.strOut), strError));
        outcome.intExit = EndStatus(end, ExitNotDone, tell);
        return outcome;
    }
    tell(QStringLiteral("%1 points written to %2")
             .arg(MeasuredPoints(st.tables.dblMatrix))
             .arg(QDir::toNativeSeparators(o.strOut)));
    // Stays null in the JSON both when no library was asked for and when adding failed; the exit
    // status tells the two apart.
    QJsonValue id(QJsonValue::Null);
    if (library) {
        KeptMeasurement item =
            KeptRun(st, bytes, QDateTime::currentDateTimeUtc(), strProgramVersion);
        item.strType = o.strKeep;
        item.strLabel = o.strLabel;
        std::vector<KeptMeasurement> items{item};
        // The identifier is read from the vector's element afterwards, since item is a separate
        // copy that Add never sees.
        if (library->Add(items, strError)) {
            id = items.front().intId;
            tell(QStringLiteral("kept in the library %1 as %2")
                     .arg(MaskedLocation(strLibrary))
                     .arg(items.front().intId));
        } else {
            tell(QStringLiteral("the run was not kept in the library: %1").arg(strError));
            // The data file already written is left in place, and the JSON below is still
            // produced.
            intStatus = ExitNotDone;
        }
    }
    if (o.blnJson) {
        QJsonObject json;
        json[QStringLiteral("points")] = MeasuredPoints(st.tables.dblMatrix);
        json[QStringLiteral("file")] = QFileInfo(o.strOut).absoluteFilePath();
        json[QStringLiteral("library_id")] = id;
        json[QStringLiteral("notes")] = QJsonArray::fromStringList(view.Warnings());
        outcome.out = QJsonDocument(json).toJson(QJsonDocument::Compact) + '\n';
    }
    outcome.intExit = EndStatus(end, intStatus, tell);
    return outcome;
}
