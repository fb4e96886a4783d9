// orvalo-sim: the simulated instrument on a pseudo-terminal. Prints the terminal's path on one
// line of standard output, then serves until the other side closes it, or SIGTERM / SIGINT.
#include "OrvaloVersion.h"
#include "SimServer.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QRegularExpression>

#include <csignal>
#include <cstdio>

#if defined(__unix__) || defined(__APPLE__)
#include <unistd.h>
#endif

namespace
{

volatile std::sig_atomic_t intStopFd = -1;

extern "C" void OnSignal(int)
{
#if defined(__unix__) || defined(__APPLE__)
    const char c = 1;
    if (intStopFd >= 0) [[maybe_unused]]
        auto n = ::write(intStopFd, &c, 1);
#endif
}

int Fail(const QString& strMessage)
{
    std::fprintf(stderr, "orvalo-sim: %s\n", qPrintable(strMessage));
    return 2;
}

// "M:N" into two positive numbers; with blnSingleAllowed "K" alone gives M = 0.
bool ReadPair(const QString& strText, bool blnSingleAllowed, int& intFirst, int& intSecond)
{
    static const QRegularExpression rxPair(QStringLiteral("^(\\d+):(\\d+)$"));
    static const QRegularExpression rxSingle(QStringLiteral("^(\\d+)$"));
    if (const auto m = rxPair.match(strText); m.hasMatch()) {
        intFirst = m.captured(1).toInt();
        intSecond = m.captured(2).toInt();
        return intFirst > 0;
    }
    if (const auto m = rxSingle.match(strText); blnSingleAllowed && m.hasMatch()) {
        intFirst = 0;
        intSecond = m.captured(1).toInt();
        return true;
    }
    return false;
}

QString KnownTubes()
{
    QStringList names;
    for (const std::string& strName : TubeNames())
        names << QString::fromStdString(strName);
    return names.join(QLatin1Char('\n'));
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("orvalo-sim"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(OrvaloVersion));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "The simulated Orvalo on a pseudo-terminal. Prints the terminal's path, then answers "
        "like the instrument until the other side closes it."));
    parser.addHelpOption();
    parser.addVersionOption();
    const QCommandLineOption optTube(QStringLiteral("tube"), QStringLiteral("Tube in the socket."),
                                     QStringLiteral("NAME"), QString::fromLatin1(DefaultTube));
    const QCommandLineOption optList(QStringLiteral("list-tubes"),
                                     QStringLiteral("List the known tubes and exit."));
    const QCommandLineOption optNoise(QStringLiteral("noise"),
                                      QStringLiteral("Noise of the current readings, sigma in "
                                                     "converter codes."),
                                      QStringLiteral("SIGMA"), QStringLiteral("0"));
    const QCommandLineOption optSeed(QStringLiteral("seed"),
                                     QStringLiteral("Seed of the noise and of the tube drawn "
                                                    "within --tolerance."),
                                     QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption optTolerance(
        QStringLiteral("tolerance"),
        QStringLiteral("Draw one tube of the type, its perveance and mu off the type's by up to "
                       "PCT percent (0 to 50)."),
        QStringLiteral("PCT"), QStringLiteral("0"));
    const QCommandLineOption optNoEcho(QStringLiteral("no-echo"),
                                       QStringLiteral("Send nothing from character N of command "
                                                      "M on."),
                                       QStringLiteral("M:N"));
    const QCommandLineOption optWrongEcho(QStringLiteral("wrong-echo"),
                                          QStringLiteral("Echo character N of command M wrongly."),
                                          QStringLiteral("M:N"));
    const QCommandLineOption optLose(QStringLiteral("lose-echo"),
                                     QStringLiteral("Send no echo of character N of command M "
                                                    "(the later ones come)."),
                                     QStringLiteral("M:N"));
    const QCommandLineOption optGarble(QStringLiteral("garble-result"),
                                       QStringLiteral("Put a G into the result of command M."),
                                       QStringLiteral("M"));
    const QCommandLineOption optCut(QStringLiteral("cut-result"),
                                    QStringLiteral("Send only K characters of the result of "
                                                   "command M (K alone: of every result)."),
                                    QStringLiteral("[M:]K"));
    const QCommandLineOption optDelay(QStringLiteral("echo-delay"),
                                      QStringLiteral("Wait before every echo."),
                                      QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption optPace(QStringLiteral("pace"),
                                     QStringLiteral("Send at the pace of 9600 baud (1.04 ms a "
                                                    "character)."));
    const QCommandLineOption optResync(QStringLiteral("resync-ms"),
                                       QStringLiteral("Drop a partial command after this long "
                                                      "without a character (0: never)."),
                                       QStringLiteral("MS"), QStringLiteral("1000"));
    const QCommandLineOption optKeep(QStringLiteral("keep-open"),
                                     QStringLiteral("Keep serving when the other side closes."));
    const QCommandLineOption optStdin(QStringLiteral("exit-with-stdin"),
                                      QStringLiteral("End when standard input closes."));
    const QCommandLineOption optTranscript(QStringLiteral("transcript"),
                                           QStringLiteral("Print the transcript on standard "
                                                          "error at the end."));
    const QCommandLineOption optLot(
        QStringLiteral("lot"),
        QStringLiteral("With --tolerance: the next tube of the lot (the next seed) each time the "
                       "filament is switched on after it was off."));
    parser.addOptions({optTube, optList, optNoise, optSeed, optTolerance, optLot, optNoEcho,
                       optWrongEcho, optCut, optDelay, optPace, optResync, optKeep, optStdin,
                       optTranscript});
    parser.addOptions({optLose, optGarble});
    if (!parser.parse(QCoreApplication::arguments()))
        return Fail(parser.errorText());
    if (parser.isSet(QStringLiteral("help")))
        parser.showHelp(0);
    if (parser.isSet(QStringLiteral("version")))
        parser.showVersion();
    if (!parser.positionalArguments().isEmpty())
        return Fail(QStringLiteral("unexpected argument %1").arg(parser.positionalArguments()[0]));
    if (parser.isSet(optList)) {
        std::printf("%s\n", qPrintable(KnownTubes()));
        return 0;
    }

    SimOptions options;
    options.strTube = parser.value(optTube).toStdString();
    if (!FindTube(options.strTube)) {
        std::fprintf(stderr, "orvalo-sim: unknown tube %s; the known tubes are:\n%s\n",
                     qPrintable(parser.value(optTube)), qPrintable(KnownTubes()));
        return 2;
    }
    bool blnOk = true;
    options.dblNoise = parser.value(optNoise).toDouble(&blnOk);
    if (!blnOk || !(options.dblNoise >= 0.0))
        return Fail(QStringLiteral("--noise takes a sigma of 0 or more"));
    options.intSeed = parser.value(optSeed).toUInt(&blnOk);
    if (!blnOk)
        return Fail(QStringLiteral("--seed takes a whole number"));
    options.dblTolerancePct = parser.value(optTolerance).toDouble(&blnOk);
    if (!blnOk || !(options.dblTolerancePct >= 0.0 && options.dblTolerancePct <= 50.0))
        return Fail(QStringLiteral("--tolerance takes a percentage from 0 to 50"));
    options.blnLot = parser.isSet(optLot);
    if (options.blnLot && !(options.dblTolerancePct > 0.0))
        return Fail(QStringLiteral("--lot draws its tubes within --tolerance; give it too"));
    if (parser.isSet(optNoEcho) &&
        !ReadPair(parser.value(optNoEcho), false, options.intNoEchoCommand, options.intNoEchoChar))
        return Fail(QStringLiteral("--no-echo takes M:N"));
    if (parser.isSet(optWrongEcho) &&
        !ReadPair(parser.value(optWrongEcho), false, options.intWrongEchoCommand,
                  options.intWrongEchoChar))
        return Fail(QStringLiteral("--wrong-echo takes M:N"));
    if (parser.isSet(optLose) && !ReadPair(parser.value(optLose), false, options.intLoseEchoCommand,
                                           options.intLoseEchoChar))
        return Fail(QStringLiteral("--lose-echo takes M:N"));
    if (parser.isSet(optGarble)) {
        options.intGarbleResultCommand = parser.value(optGarble).toInt(&blnOk);
        if (!blnOk || options.intGarbleResultCommand < 1)
            return Fail(QStringLiteral("--garble-result takes a command number"));
    }
    if (parser.isSet(optCut) && !ReadPair(parser.value(optCut), true, options.intCutResultCommand,
                                          options.intCutResultAfter))
        return Fail(QStringLiteral("--cut-result takes [M:]K"));
    options.intEchoDelayMs = parser.value(optDelay).toInt(&blnOk);
    if (!blnOk || options.intEchoDelayMs < 0)
        return Fail(QStringLiteral("--echo-delay takes milliseconds"));
    options.intResyncMs = parser.value(optResync).toInt(&blnOk);
    if (!blnOk || options.intResyncMs < 0)
        return Fail(QStringLiteral("--resync-ms takes milliseconds"));
    options.blnPace9600 = parser.isSet(optPace);

    if (!SimServer::Available())
        return Fail(QStringLiteral("pseudo-terminals are not available on this platform"));

    SimServer::Config config;
    config.blnEndOnClose = !parser.isSet(optKeep);
    config.intWatchFd = parser.isSet(optStdin) ? 0 : -1;
    SimServer server(options, config);
    std::string strError;
    if (!server.Start(strError)) {
        std::fprintf(stderr, "orvalo-sim: %s\n", strError.c_str());
        return 1;
    }
    if (options.dblTolerancePct > 0.0) {
        const TubeSpread spread = DrawSpread(options.dblTolerancePct, options.intSeed);
        std::fprintf(stderr, "orvalo-sim: %s of seed %u: perveance %+.2f %%, mu %+.2f %%\n",
                     FindTube(options.strTube)->strName, options.intSeed,
                     100.0 * spread.dblPerveance, 100.0 * spread.dblMu);
        if (options.blnLot)
            std::fprintf(stderr,
                         "orvalo-sim: a lot: each switch-on of the filament after it was off "
                         "puts the next tube in the socket (seed %u, %u, ...; --transcript names "
                         "each)\n",
                         options.intSeed + 1, options.intSeed + 2);
    }
    intStopFd = server.StopFd();
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGINT, OnSignal);
    std::printf("%s\n", server.DevicePath().c_str());
    std::fflush(stdout);

    while (!server.WaitFinished(1000)) {
    }
    server.Stop();
    if (parser.isSet(optTranscript))
        std::fprintf(stderr, "%s", server.TranscriptText().c_str());
    return 0;
}
