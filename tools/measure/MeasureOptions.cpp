/*
 * Turns argument text into a MeasureOptions in two stages. Handlers in an option table first check
 * and store one value each, with a flag where later code must know that the option was given;
 * CheckCombination then judges the options together, and DefaultFields fills what a bias test may
 * leave out. ReadMeasureSetup is a later, separate step that brings in the set-up file and lays
 * the protection options over it, so the set-up is not complete until it has run. The value
 * handlers and CheckCombination report through the returned text: empty means accepted.
 */
#include "MeasureOptions.h"

#include "FileIo.h"
#include "LibraryLocation.h"
#include "MeasTypeTable.h"
#include "OptionTable.h"
#include "OptionValue.h"
#include "ProtectionFields.h"

#include <QRegularExpression>
#include <cmath>

namespace
{

// Guards the conversions to int. NaN fails the comparison with its own floor and infinity fails
// the limit, so whatever passes is a whole number from -32767 to 32767. Negative numbers pass;
// callers that cannot use them need a check of their own.
bool WholeNumber(double dblValue)
{
    return dblValue == std::floor(dblValue) && std::fabs(dblValue) <= 32767;
}

// The user counts types from 1, the set-up from 0: "3" is stored as 2. The order of the tests
// matters, since the number must be known to be present and whole before it is converted and
// looked up; "0" becomes -1 and is left to the lookup to refuse.
QString TakeType(const QString& strValue, SetupFile& setup)
{
    const std::optional<double> dblType = ScriptNumber(strValue);
    if (!dblType || !WholeNumber(*dblType) || !MeasTypeOf(int(*dblType) - 1))
        return QStringLiteral("--type %1: a measurement type from 1 to %2 is expected (see "
                              "--help)")
            .arg(strValue)
            .arg(MeasTypeCount);
    setup.intMeasType = int(*dblType) - 1;
    return {};
}

// Stores nothing until the three parts have been read, so a refused value leaves the set-up as it
// was. "20,200,10" gives start 20, stop 200 and 10 intervals. Only the form is judged here: the
// order of start and stop and the sign of N are not.
QString TakeVar1(const QString& strValue, SetupFile& setup)
{
    const QStringList strParts = strValue.split(QLatin1Char(','));
    const auto bad = [&] {
        return QStringLiteral("--var1 %1: START,STOP,N is expected, N the number of intervals "
                              "(--var1 20,200,10)")
            .arg(strValue);
    };
    // The split keeps empty parts, so a trailing comma as in "20,200,10," makes four parts and is
    // refused.
    if (strParts.size() != 3)
        return bad();
    const std::optional<double> dblStart = ScriptNumber(strParts[0]);
    const std::optional<double> dblStop = ScriptNumber(strParts[1]);
    const std::optional<double> dblN = ScriptNumber(strParts[2]);
    if (!dblStart || !dblStop || !dblN || !WholeNumber(*dblN))
        return bad();
    setup.dblVar1Start = *dblStart;
    setup.dblVar1Stop = *dblStop;
    setup.intNintervals = int(*dblN);
    return {};
}

QString TakeVar2(const QString& strValue, SetupFile& setup)
{
    // Whatever list the set-up started with is dropped, so the values typed replace it and are not
    // appended to it.
    setup.dblVar2.clear();
    // Tabs and repeated blanks are first reduced to single blanks, so "-4   -8 -12" still gives
    // three values. A value of blanks only gives no parts and is caught after the loop.
    const QStringList strParts = strValue.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (const QString& strPart : strParts) {
        const std::optional<double> dblValue = ScriptNumber(strPart);
        if (!dblValue)
            return QStringLiteral("--var2 \"%1\": the stepping values are numbers separated by "
                                  "blanks (--var2 \"-4 -8 -12\")")
                .arg(strValue);
        setup.dblVar2.push_back(*dblValue);
    }
    if (setup.dblVar2.empty())
        return QStringLiteral("--var2 needs at least one stepping value");
    return {};
}

// Builds a handler for an option with one plain number. The handler keeps the name's pointer and a
// reference to the target, so both must outlive the parsing; the callers pass string literals and
// variables of ParseMeasureArguments. The target changes only when the number is good.
OptionHandler TakeVolts(const char* name, double& dblOut)
{
    return [name, &dblOut](const QString& strValue) {
        const std::optional<double> dblValue = ScriptNumber(strValue);
        if (!dblValue)
            return QStringLiteral("%1 %2: a number is expected").arg(QLatin1String(name), strValue);
        dblOut = *dblValue;
        return QString();
    };
}

QString TakeDelay(const QString& strValue, SetupFile& setup)
{
    const std::optional<double> dblValue = ScriptNumber(strValue);
    // Fractions are refused, not rounded: "2.5" is an error. The sign is not tested here.
    if (!dblValue || !WholeNumber(*dblValue))
        return QStringLiteral("--delay %1: a whole number of seconds is expected").arg(strValue);
    setup.dblDelay = *dblValue;
    return {};
}

// "Va=250,Ia=40[,Vs=250]": the target of the bias test.
QString TakeBiasTarget(const QString& strValue, std::optional<BiasSetup>& bias)
{
    const auto bad = [&] {
        return QStringLiteral("--bias-test %1: Va=V,Ia=MA[,Vs=V] is expected (--bias-test "
                              "Va=250,Ia=40,Vs=250)")
            .arg(strValue);
    };
    // Kept optional while the parts are read, so that a missing name and a repeated one can both
    // be told from a value of 0.
    std::optional<double> dblVa, dblIa, dblVs;
    for (const QString& strPart : strValue.split(QLatin1Char(','))) {
        const qsizetype intEq = strPart.indexOf(QLatin1Char('='));
        if (intEq < 0)
            return bad();
        const QString strName = strPart.left(intEq).trimmed();
        const std::optional<double> dblValue = ScriptNumber(strPart.mid(intEq + 1));
        // Picks the variable the name belongs to. Names match exactly, upper and lower case
        // included, so "va=250" finds no target and is refused.
        std::optional<double>* target = strName == QLatin1String("Va")   ? &dblVa
                                        : strName == QLatin1String("Ia") ? &dblIa
                                        : strName == QLatin1String("Vs") ? &dblVs
                                                                         : nullptr;
        // A second value for the same name is an error, not an override: "Va=250,Va=200,Ia=40"
        // stops at its second part.
        if (!target || !dblValue || target->has_value())
            return bad();
        *target = dblValue;
    }
    if (!dblVa || !dblIa)
        return bad();
    BiasSetup setup;
    setup.dblVa = *dblVa;
    setup.dblIa = *dblIa;
    // Vs may be left out and is then 0: "Va=250,Ia=40" gives Va 250, Ia 40, Vs 0. The caller's
    // optional is set only after this, so a refused target never switches the command to a bias
    // test.
    setup.dblVs = dblVs.value_or(0);
    bias = setup;
    return {};
}

// What the options given may be combined with.
QString CheckCombination(const MeasureOptions& o)
{
    if (o.strPort.isEmpty())
        return QStringLiteral("--port DEVICE is needed (the instrument's serial port, for "
                              "example --port /dev/ttyUSB0)");
    // Flags are used here because the fields' values alone cannot show whether they were typed or
    // are defaults.
    const bool blnFields =
        o.blnType || o.blnVar1 || o.blnVar2 || o.blnConst1 || o.blnConst2 || o.blnDelay;
    if (!o.strSetup.isEmpty() && blnFields)
        return QStringLiteral("--setup gives the whole set-up; give it or --type and the "
                              "fields, not both");
    // With a set-up file the checks in this block do not apply: the file has not been read yet, so
    // its type and fields are unknown at this point.
    if (o.strSetup.isEmpty()) {
        if (!o.blnType)
            return QStringLiteral("the set-up is needed: --setup SETUP.json, or --type N with "
                                  "its fields (see --help)");
        const bool blnConst2 = TypeUsesConst2(o.setup.intMeasType);
        // Refused rather than ignored, so that a constant typed for the wrong type is noticed. The
        // message adds 1 to get back to the number the user typed.
        if (o.blnConst2 && !blnConst2)
            return QStringLiteral("--const2: type %1 has no Const2 field")
                .arg(o.setup.intMeasType + 1);
        // A run needs every field; the bias test only the constants, which hold Vf.
        const char* strMissing = !o.blnConst1                ? "--const1"
                                 : blnConst2 && !o.blnConst2 ? "--const2"
                                 : o.bias                    ? nullptr
                                 : !o.blnVar1                ? "--var1"
                                 : !o.blnVar2                ? "--var2"
                                 : !o.blnDelay               ? "--delay"
                                                             : nullptr;
        if (strMissing)
            return QStringLiteral("type %1 needs %2 too (see --help)")
                .arg(o.setup.intMeasType + 1)
                .arg(QLatin1String(strMissing));
    }
    // A bias test ends its checks here, so the demands below, --out first among them, apply to a
    // family run only.
    if (o.bias) {
        const char* strRunOnly = !o.strOut.isEmpty()       ? "--out"
                                 : o.blnKeep               ? "--keep"
                                 : o.blnLabel              ? "--label"
                                 : !o.strLibrary.isEmpty() ? "--library"
                                                           : nullptr;
        if (strRunOnly)
            return QStringLiteral("%1 is for a run; --bias-test measures at one point and "
                                  "writes no data file")
                .arg(QLatin1String(strRunOnly));
        return {};
    }
    if (o.strOut.isEmpty())
        return QStringLiteral("--out FILE.ovd is needed: the data file the run is written to");
    // The flag is tested, not the text, so an empty label without --keep is refused as well.
    if (o.blnLabel && !o.blnKeep)
        return QStringLiteral("--label is the label of --keep; give --keep TYPE too");
    if (!o.strLibrary.isEmpty() && !o.blnKeep)
        return QStringLiteral("--library is where --keep keeps the run; give --keep TYPE too");
    // The flag shows that --keep was given, the text whether a type came with it: a value of
    // blanks passes the handler and is stopped here.
    if (o.blnKeep && o.strKeep.trimmed().isEmpty())
        return QStringLiteral("--keep needs the tube type (--keep EL34)");
    return {};
}

// The type's defaults for the fields the options leave out (the bias test's).
void DefaultFields(MeasureOptions& o)
{
    // Called once the combination has been accepted, when the type has already been looked up with
    // success. A family run has had to give --var1, --var2 and --delay by then, so the defaults
    // below take effect for a bias test only.
    const MeasTypeRow* row = MeasTypeOf(o.setup.intMeasType);
    if (!row)
        return;
    if (!o.blnVar1) {
        o.setup.dblVar1Start = row->dblVar1StartDefault;
        o.setup.dblVar1Stop = row->dblVar1StopDefault;
        o.setup.intNintervals = row->intNintervalsDefault;
    }
    // The single default becomes a list of one stepping value.
    if (!o.blnVar2)
        o.setup.dblVar2 = {row->dblVar2Default};
    if (!o.blnDelay)
        o.setup.dblDelay = row->dblDelayDefault;
    // A type without Const2 must hold none, not a zero, so the optional is emptied.
    if (!TypeUsesConst2(o.setup.intMeasType))
        o.setup.dblConst2.reset();
}

} // namespace

MeasureArguments ParseMeasureArguments(const QStringList& strArgs)
{
    MeasureArguments result;
    // The handlers below write through this reference into the result, so they may be used only
    // while this function runs.
    MeasureOptions& o = result.options;
    // Wraps a handler so that using it also sets the option's flag. The flag is set before the
    // value is judged, so it means "was given", not "was accepted"; a refused value is known by
    // its error text. The wrapped handler is copied, while the flag is held by reference.
    const auto given = [](bool& blnGiven, OptionHandler take) -> OptionHandler {
        return [&blnGiven, take](const QString& strValue) {
            blnGiven = true;
            return take(strValue);
        };
    };
    // The set-up keeps Const2 as an optional, but the number handler needs a plain double to write
    // to; the value is carried over after parsing.
    double dblConst2 = 0;
    std::vector<OptionRow> rows = {
        {"--port", true,
         [&](const QString& strValue) {
             o.strPort = strValue;
             return strValue.trimmed().isEmpty()
                        ? QStringLiteral("--port needs the device (--port /dev/ttyUSB0)")
                        : QString();
         }},
        {"--setup", true,
         [&](const QString& strValue) {
             o.strSetup = strValue;
             return strValue.isEmpty() ? QStringLiteral("--setup needs the set-up file")
                                       : QString();
         }},
        {"--type", true, given(o.blnType, [&](const QString& v) { return TakeType(v, o.setup); })},
        {"--var1", true, given(o.blnVar1, [&](const QString& v) { return TakeVar1(v, o.setup); })},
        {"--var2", true, given(o.blnVar2, [&](const QString& v) { return TakeVar2(v, o.setup); })},
        {"--const1", true, given(o.blnConst1, TakeVolts("--const1", o.setup.dblConst1))},
        {"--const2", true, given(o.blnConst2, TakeVolts("--const2", dblConst2))},
        {"--delay", true,
         given(o.blnDelay, [&](const QString& v) { return TakeDelay(v, o.setup); })},
        {"--out", true, TakeOutput("--out", o.strOut)},
        {"--library", true, TakeLibraryOption(o.strLibrary)},
        {"--keep", true,
         given(o.blnKeep,
               [&](const QString& v) {
                   // Trimmed before it is stored, so blanks around the type do not reach the
                   // library entry.
                   o.strKeep = v.trimmed();
                   return QString();
               })},
        {"--label", true,
         given(o.blnLabel,
               [&](const QString& v) {
                   // Stored exactly as typed, and an empty label is accepted.
                   o.strLabel = v;
                   return QString();
               })},
        {"--bias-test", true, [&](const QString& v) { return TakeBiasTarget(v, o.bias); }},
        {"--auto-range", false, SetFlag(o.blnAutoRange)},
        {"--no-safe-idle", false, SetFlag(o.blnNoSafeIdle)},
    };
    // The order must match ProtectionOptions entry for entry, and the same list stands again in
    // ReadMeasureSetup. The pairing is by position alone: a changed order would compile and put a
    // limit into the wrong field, and a longer table would read past this array.
    std::optional<double>* const protection[] = {&o.dblPaMax, &o.dblPg2Max, &o.dblIaMax,
                                                 &o.dblSoftStart, &o.dblWarmUp};
    // Each row captures its index and target pointer by value, because the loop variable is gone
    // by the time the row is used.
    for (size_t n = 0; n < ProtectionOptions.size(); ++n)
        rows.push_back({ProtectionOptions[n].strName, true,
                        [n, target = protection[n]](const QString& strValue) {
                            QString strError;
                            *target =
                                ReadProtectionOption(ProtectionOptions[n], strValue, strError);
                            return strError;
                        }});
    OptionRules rules;
    rules.blnOnce = true;
    rules.blnDashIsOption = true;
    rules.strUnknown = QStringLiteral("unknown option \"%1\" (try --help)");
    result.strError = ParseOptions(
        strArgs, HeadAndRows(o.blnHelp, o.blnVersion, o.blnJson, rows), rules,
        [](const QString& strArg) {
            return QStringLiteral("unexpected argument \"%1\" (try --help)").arg(strArg);
        });
    // Help and version skip the combination checks, so --help works without --port. The options
    // are then incomplete and must not be used for a measurement.
    if (!result.strError.isEmpty() || o.blnHelp || o.blnVersion)
        return result;
    // Copied only when given, so that the 0 the local starts with is never taken for a typed
    // value.
    if (o.blnConst2)
        o.setup.dblConst2 = dblConst2;
    result.strError = CheckCombination(o);
    // With a set-up file nothing is filled in, as the file will replace these fields as a whole.
    if (result.strError.isEmpty() && o.strSetup.isEmpty())
        DefaultFields(o);
    return result;
}

bool ReadMeasureSetup(MeasureOptions& o, QString& strError)
{
    if (!o.strSetup.isEmpty()) {
        QByteArray bytes;
        QString strWhy;
        // The reason is prefixed with the file's name for both kinds of failure, unreadable and
        // not a set-up, and the options' set-up is still untouched on either return.
        if (!ReadWholeFile(o.strSetup, bytes, strWhy)) {
            strError = QStringLiteral("%1: %2").arg(o.strSetup, strWhy);
            return false;
        }
        std::optional<SetupFile> file = ReadSetupFile(bytes, strWhy);
        if (!file) {
            strError = QStringLiteral("%1: %2").arg(o.strSetup, strWhy);
            return false;
        }
        // Replaces the whole set-up, protection included. The protection options must therefore be
        // applied after this line, or the file would undo them.
        o.setup = *file;
    }
    ProtectionState& p = o.setup.protection;
    const std::optional<double>* const given[] = {&o.dblPaMax, &o.dblPg2Max, &o.dblIaMax,
                                                  &o.dblSoftStart, &o.dblWarmUp};
    // Only options that were given are applied; the others keep the file's or the default value.
    // The first star reaches the optional and tests it, the second takes its number, so a given 0
    // still counts as given.
    for (size_t n = 0; n < ProtectionOptions.size(); ++n)
        if (*given[n])
            SetProtectionValue(p, ProtectionOptions[n].field, **given[n]);
    // This switch can only turn the setting on and the next only turn its setting off. Leaving
    // either out keeps what the set-up says.
    if (o.blnAutoRange)
        p.blnAutoRange = true;
    if (o.blnNoSafeIdle)
        p.blnSafeIdle = false;
    return true;
}

QString MeasureUsage(const QString& strProgram)
{
    QString s;
    // The program's name is put into this block alone; one call fills every %1 in it.
    s += QStringLiteral(
             "Usage: %1 --port PORT (--setup SETUP.json | --type N --var1 START,STOP,N\n"
             "         --var2 \"V1 V2 ...\" --const1 X [--const2 Y] --delay S) --out FILE.ovd\n"
             "         [--library LOCATION --keep TYPE [--label L]] [--json] [protection]\n"
             "       %1 --port PORT (--setup SETUP.json | --type N --const1 X [--const2 Y])\n"
             "         --bias-test Va=V,Ia=MA[,Vs=V] [--json] [protection]\n\n")
             .arg(strProgram);
    s += QStringLiteral(
        "Measures a family of curves on the Orvalo without the window, as Turn on Filament\n"
        "and Measure Curve do, and writes it as Save Data does; or tests the bias at one\n"
        "operating point as Bias Test... does. Progress goes to standard error. The run ends\n"
        "with the tube idle and the filament off, also on SIGINT or SIGTERM.\n\n");
    s += QStringLiteral("  --port PORT         The instrument's serial device (/dev/ttyUSB0).\n"
                        "  --setup SETUP.json  The set-up as Save Set-up... writes it.\n"
                        "  --type N            The measurement type, counted in the window's "
                        "list:\n");
    // The list comes from the type table, so a new type shows up here by itself. The number
    // printed is the index plus 1, which is what --type takes back: index 2 is shown, and typed,
    // as 3.
    for (int n = 0; n < MeasTypeCount; ++n)
        s += QStringLiteral("                        %1  %2\n")
                 .arg(n + 1)
                 .arg(QString::fromLatin1(MeasTypeRows[size_t(n)].strEntry).simplified());
    s += QStringLiteral(
        "  --var1 START,STOP,N Var1 swept from START to STOP in N intervals.\n"
        "  --var2 \"V1 V2 ...\"  The stepping values, one curve each.\n"
        "  --const1 X          Const1; --const2 Y: Const2, for the types that have it.\n"
        "  --delay S           Whole seconds before each point.\n"
        "  --out FILE.ovd      The data file written after a finished run.\n"
        "  --keep TYPE         Keep the run in the tube library with tube type TYPE;\n"
        "  --label L           with label L;\n"
        "  --library LOCATION  in this library (a file or postgresql://...); else\n"
        "                      ORVALO_LIBRARY, the window's choice, the default file.\n"
        "  --bias-test Va=V,Ia=MA[,Vs=V]\n"
        "                      Regulate Vg to the anode current at Va (and Vs), wait until it\n"
        "                      settles and read gm and ra there; Vf from the set-up.\n"
        "  --json              Print the result as JSON on standard output.\n"
        "  --pa-max W, --pg2-max W, --ia-max MA, --soft-start S, --warm-up S, --auto-range,\n"
        "  --no-safe-idle      The tube protection, as the window's options give it.\n"
        "  --help, --version\n\n"
        "Exit status: 0 done; 1 the run did not finish or its file was not written or kept;\n"
        "2 a bad argument or set-up; 128 + the signal's number after SIGINT or SIGTERM.\n");
    return s;
}
