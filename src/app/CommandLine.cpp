#include "CommandLine.h"

#include "NumberText.h"
#include "ProtectionFields.h"

#include <QRegularExpression>

namespace
{
// Qt's standard options with a value of their own, and those without one. Qt accepts them
// with one dash or two.
const QStringList QtOptionsWithValue = {
    "platform",      "platformpluginpath",
    "platformtheme", "plugin",
    "qmljsdebugger", "qwindowgeometry",
    "qwindowicon",   "qwindowtitle",
    "session",       "display",
    "geometry",      "title",
    "icon",          "name",
    "visual",        "style",
    "stylesheet",
};
const QStringList QtOptionsAlone = {"reverse", "widgetcount", "nograb", "dograb", "sync"};

// "-style" or "--style" -> "style"; empty for anything that is not spelled as an option.
QString QtOptionName(const QString& strArg)
{
    if (strArg.startsWith(QLatin1String("--")))
        return strArg.mid(2);
    if (strArg.startsWith(QLatin1Char('-')))
        return strArg.mid(1);
    return {};
}

// "COMn=DEVICE" into the table; an error line when it is not one.
QString TakePort(const QString& strValue, ComDevices& strDevices, std::array<bool, 4>& blnGiven)
{
    const qsizetype intEq = strValue.indexOf(QLatin1Char('='));
    if (intEq < 0)
        return QStringLiteral("--port %1: expected COMn=DEVICE, for example COM1=/dev/ttyUSB0")
            .arg(strValue);
    const QString strName = strValue.left(intEq);
    const QString strDevice = strValue.mid(intEq + 1);
    static const QRegularExpression rxCom(QStringLiteral("^COM([1-4])$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = rxCom.match(strName);
    if (!m.hasMatch())
        return QStringLiteral("--port %1: the port list has only COM1 to COM4, not \"%2\"")
            .arg(strValue, strName);
    if (strDevice.trimmed().isEmpty())
        return QStringLiteral("--port %1: the device after \"=\" is empty").arg(strValue);
    const int intIndex = m.captured(1).toInt() - 1;
    strDevices[intIndex] = strDevice;
    blnGiven[intIndex] = true;
    return {};
}
} // namespace

namespace
{
// The member of the options that each protection option sets, in ProtectionOptions' order.
constexpr std::array<std::optional<double> CommandLineOptions::*, 5> ProtectionMembers = {
    &CommandLineOptions::dblPaMax, &CommandLineOptions::dblPg2Max, &CommandLineOptions::dblIaMax,
    &CommandLineOptions::dblSoftStart, &CommandLineOptions::dblWarmUp};

// Takes "--pa-max W" or "--pa-max=W" at strArgs[i] (moving i past the value); false when
// strArgs[i] is none of them.
bool TakeProtectionNumber(const QStringList& strArgs, qsizetype& i, CommandLineOptions& o,
                          QString& strError)
{
    const QString& strArg = strArgs[i];
    for (size_t n = 0; n < ProtectionOptions.size(); ++n) {
        const ProtectionOption& opt = ProtectionOptions[n];
        const QString strName = QLatin1String(opt.strName);
        QString strValue;
        if (strArg == strName) {
            if (i + 1 >= strArgs.size()) {
                strError = ProtectionOptionNeedsValue(opt);
                return true;
            }
            strValue = strArgs[++i];
        } else if (strArg.startsWith(strName + QLatin1Char('='))) {
            strValue = strArg.mid(strName.size() + 1);
        } else {
            continue;
        }
        if (const std::optional<double> dblValue = ReadProtectionOption(opt, strValue, strError))
            o.*ProtectionMembers[n] = *dblValue;
        return true;
    }
    return false;
}
} // namespace

QString DefaultDevice(int intPort)
{
#ifdef Q_OS_WIN
    return QStringLiteral("COM%1").arg(intPort);
#else
    return QStringLiteral("/dev/ttyS%1").arg(intPort - 1);
#endif
}

CommandLineResult ParseCommandLine(const QStringList& strArgs)
{
    CommandLineResult r;
    CommandLineOptions& o = r.options;
    for (int n = 0; n < 4; ++n)
        o.strDevices[n] = DefaultDevice(n + 1);
    std::array<bool, 4> blnGiven{};

    for (qsizetype i = 0; i < strArgs.size(); ++i) {
        const QString& strArg = strArgs[i];
        if (strArg == QLatin1String("--help") || strArg == QLatin1String("-h")) {
            o.blnHelp = true;
        } else if (strArg == QLatin1String("--version")) {
            o.blnVersion = true;
        } else if (strArg == QLatin1String("--port")) {
            if (i + 1 >= strArgs.size()) {
                r.strError = QStringLiteral("--port needs a value COMn=DEVICE");
                return r;
            }
            r.strError = TakePort(strArgs[++i], o.strDevices, blnGiven);
        } else if (strArg.startsWith(QLatin1String("--port="))) {
            r.strError = TakePort(strArg.mid(7), o.strDevices, blnGiven);
        } else if (TakeProtectionNumber(strArgs, i, o, r.strError)) {
            // a protection value, or its error
        } else if (strArg == QLatin1String("--auto-range")) {
            o.blnAutoRange = true;
        } else if (strArg == QLatin1String("--no-safe-idle")) {
            o.blnNoSafeIdle = true;
        } else if (strArg == QLatin1String("--library") ||
                   strArg.startsWith(QLatin1String("--library="))) {
            if (strArg == QLatin1String("--library") && i + 1 >= strArgs.size()) {
                r.strError = QStringLiteral("--library needs a file or a postgresql:// location");
                return r;
            }
            o.strLibrary = strArg == QLatin1String("--library") ? strArgs[++i] : strArg.mid(10);
            if (o.strLibrary.isEmpty())
                r.strError = QStringLiteral("--library needs a file or a postgresql:// location");
        } else if (strArg == QLatin1String("--simulate")) {
            o.blnSimulate = true;
            o.strTube.clear();
        } else if (strArg.startsWith(QLatin1String("--simulate="))) {
            o.blnSimulate = true;
            o.strTube = strArg.mid(11);
            if (o.strTube.isEmpty())
                r.strError = QStringLiteral("--simulate=: the tube name is empty");
        } else if (QtOptionsWithValue.contains(
                       QtOptionName(strArg).section(QLatin1Char('='), 0, 0)) &&
                   QtOptionName(strArg).contains(QLatin1Char('='))) {
            // "-style=fusion": for QApplication
        } else if (QtOptionsWithValue.contains(QtOptionName(strArg))) {
            if (i + 1 >= strArgs.size()) {
                r.strError = QStringLiteral("%1 needs a value").arg(strArg);
                return r;
            }
            ++i; // the option's value, for QApplication
        } else if (QtOptionsAlone.contains(QtOptionName(strArg))) {
            // for QApplication
        } else if (strArg.startsWith(QLatin1Char('-'))) {
            r.strError = QStringLiteral("unknown option \"%1\" (try --help)").arg(strArg);
        } else if (o.strDataFile.isEmpty()) {
            o.strDataFile = strArg;
        } else {
            r.strError = QStringLiteral("unexpected argument \"%1\": one data file is opened, "
                                        "\"%2\" (try --help)")
                             .arg(strArg, o.strDataFile);
        }
        if (!r.strError.isEmpty())
            return r;
    }
    o.blnPortGiven = blnGiven;
    if (o.blnSimulate && blnGiven[0])
        r.strError = QStringLiteral("--simulate puts the simulated instrument on COM1; "
                                    "--port COM1=%1 cannot be used with it")
                         .arg(o.strDevices[0]);
    return r;
}

QString UsageText(const QString& strProgram, const QStringList& strTubes)
{
    const QString strExample = strTubes.isEmpty() ? QStringLiteral("TUBE") : strTubes.first();
    const QString strKnown =
        strTubes.isEmpty() ? QStringLiteral("none built") : strTubes.join(QStringLiteral(", "));
    QString s;
    s += QStringLiteral("Usage: %1 [--port COMn=DEVICE]... [--simulate[=TUBE]] [--help] "
                        "[--version]\n       [--pa-max W] [--pg2-max W] [--ia-max MA] "
                        "[--soft-start S]\n       [--warm-up S] [--auto-range] [--no-safe-idle] "
                        "[--library LOCATION]\n       [FILE.ovd]\n\n")
             .arg(strProgram);
    s += QStringLiteral("The front end of the Orvalo, which measures the static characteristics "
                        "of vacuum\ntubes. The window's port list offers COM1 to COM4; the entry "
                        "chosen there is\nopened at the first exchange with the instrument.\n\n");
    s += QStringLiteral("  --port COMn=DEVICE  Use DEVICE for list entry COMn (n = 1..4) for this "
                        "start,\n"
                        "                      over the mapping kept from Serial Ports.\n"
                        "                      An entry neither mapped nor given means %1\n"
                        "                      for n = 1, %2 for n = 2, and so on.\n"
                        "                      Example: %3 --port COM1=/dev/ttyUSB0\n")
             .arg(DefaultDevice(1), DefaultDevice(2), strProgram);
    s += QStringLiteral("  --simulate[=TUBE]   Start the simulated instrument with tube TUBE "
                        "(default: the\n                      first one) and put it on COM1.\n"
                        "                      Example: %1 --simulate=%2\n"
                        "                      Tubes: %3\n")
             .arg(strProgram, strExample, strKnown);
    s += QStringLiteral("  --library LOCATION  The tube library of this start: a file (SQLite) "
                        "or\n                      postgresql://user[:password]@host[:port]/dbname"
                        ";\n                      else ORVALO_LIBRARY, else the one chosen in "
                        "the Tube\n                      Library window, else the default "
                        "file.\n");
    s += QStringLiteral(
        "  --pa-max W          Tube protection for this start, over what Protection... keeps:\n"
        "  --pg2-max W         a point above W watts (Va*Ia + Vs*Is, 0.1 to 1000), above W\n"
        "  --ia-max MA         watts in the screen (Vs*Is, 0.1 to 1000) or above MA mA of\n"
        "                      anode current (0.1 to 500) ends its curve;\n"
        "  --soft-start S      the filament ramped up over S seconds (0 to 120);\n"
        "  --warm-up S         the first point S seconds after the filament is on (0 to 3600);\n"
        "  --auto-range        a reading at the converter's top switches to the high range;\n"
        "  --no-safe-idle      no idle command (Va = Vs = 0 V, Vg = 0 V) after a run.\n");
    s += QStringLiteral(
        "  FILE.ovd            Open the data file at start-up, as Open Data does: its "
        "curves are\n                      kept as Store keeps them and shown "
        "as Recall shows them.\n");
    s += QStringLiteral("  --help              Show this text and exit.\n"
                        "  --version           Show the version and the licence and exit.\n\n"
                        "Qt's standard options (-platform NAME, -style NAME, -reverse, ...) are "
                        "accepted too.\n");
    return s;
}
