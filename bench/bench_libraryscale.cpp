// The tube library at a shop's scale, through orvalo-library as a script runs it. A stock of
// simulated 12AU7s, each its own tube (perveance and mu drawn within the spread, as the
// simulator draws a lot), 11 curves of 18 points with a converter code of noise as a run
// measures them, is added in one call, then grouped by pairs and by quads at Va 250 V,
// Vg -8 V within 5 % and printed as a report by pairs, as certificates of the pairs and as box
// labels: each step's wall time and peak memory (the orvalo-library process's largest resident
// set) and the store's size a tube. Then a second library gets twice as many files in one add,
// for the memory an add holds. On SQLite, and on a PostgreSQL server of the benchmark's own when
// the postgresql package is installed.
//
// usage: bench_libraryscale [tubes (50000)] [spread % (5)]; ORVALO_LIBRARY_PROGRAM in the
// environment names another orvalo-library to measure. A step is ended after 300 s, and has at
// most 4 GB of address space.
// Goals: add 100,000 files in <= 200 MB; group 50,000 by pairs and by quads in <= 1 GB and
// <= 30 s on SQLite; <= 5 KB a tube on SQLite.
#include "DataFile.h"
#include "LibraryLocation.h"
#include "MeasMatrix.h"
#include "PostgresServer.h"
#include "TubeDraw.h"
#include "TubeModel.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <random>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// The longest a step may take before it is ended (exit -1 in the figures).
constexpr int intStepLimitS = 300;
// The most address space a step may take (RLIMIT_AS), four times the grouping's goal.
constexpr rlim_t intStepLimitBytes = rlim_t(4) << 30;

// One tube's data file: the type drawn as one individual tube by intSeed, read at Vg 0 to
// -20 V in 2 V steps and Va 20 to 400 V, a code of noise (0.03 mA on the low range) on Ia.
QByteArray TubeFileBytes(const TubeParams& type, double dblSpreadPct, uint32_t intSeed)
{
    const TubeParams tube = IndividualTube(type, DrawSpread(dblSpreadPct, intSeed));
    std::mt19937 random(intSeed);
    std::normal_distribution<double> noise(0.0, 0.03);
    MeasMatrix m;
    int k = 0;
    for (int c = 0; c < 11; ++c)
        for (int i = 0; i < 18; ++i, ++k) {
            const double dblVa = 20.0 + i * (380.0 / 17.0);
            const double dblVg = -2.0 * c;
            const TubeCurrents currents = TubeModelCurrents(tube, dblVa, 0, dblVg, 6.3);
            m(k, ColCurve) = c + 1;
            m(k, ColVa) = dblVa;
            m(k, ColVg) = dblVg;
            m(k, ColVs) = 0;
            m(k, ColVf) = 6.3;
            m(k, ColIa) = std::clamp(currents.dblIa + noise(random), 0.0, 200.0);
            m(k, ColIs) = 0;
        }
    return DataFileBytes(m, QLocale::c());
}

// Files intFrom to intTo - 1 as t/NNNNNN.ovd in strFolder, on a few threads.
void MakeFiles(const QString& strFolder, int intFrom, int intTo, double dblSpreadPct)
{
    const TubeParams& type = *FindTube("12AU7");
    const unsigned intThreads = std::max(1u, std::min(6u, std::thread::hardware_concurrency()));
    std::vector<std::thread> threads;
    for (unsigned t = 0; t < intThreads; ++t)
        threads.emplace_back([&, t] {
            for (int n = intFrom + int(t); n < intTo; n += int(intThreads)) {
                QFile f(strFolder + QStringLiteral("/t/%1.ovd").arg(n, 6, 10, QLatin1Char('0')));
                if (!f.open(QIODevice::WriteOnly) ||
                    f.write(TubeFileBytes(type, dblSpreadPct, uint32_t(n) + 1)) < 0)
                    std::fprintf(stderr, "bench_libraryscale: cannot write %s\n",
                                 qPrintable(f.fileName()));
            }
        });
    for (std::thread& t : threads)
        t.join();
}

struct Measured {
    int intExit = -1;
    double dblSeconds = 0;
    long intPeakKb = 0;
    QByteArray out;
};

// Runs orvalo-library in strFolder with its output in a file, and measures it. The stack limit
// is raised so that a call with 100,000 file names fits the system's argument space.
Measured RunLibrary(const QString& strFolder, const QStringList& strArgs)
{
    // ORVALO_LIBRARY_PROGRAM in the environment measures another build of the program.
    const QByteArray program = qEnvironmentVariableIsSet("ORVALO_LIBRARY_PROGRAM")
                                   ? qgetenv("ORVALO_LIBRARY_PROGRAM")
                                   : QByteArray(ORVALO_LIBRARY_PROGRAM);
    std::vector<std::string> args{program.toStdString()};
    for (const QString& a : strArgs)
        args.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    const std::string strOut = (strFolder + QStringLiteral("/out.txt")).toStdString();
    const std::string strDir = strFolder.toStdString();
    const auto t0 = Clock::now();
    const pid_t pid = fork();
    if (pid == 0) {
        rlimit stack{512L << 20, 512L << 20};
        setrlimit(RLIMIT_STACK, &stack);
        // A step that would take more memory than the goals by far fails instead of pressing
        // the machine.
        rlimit memory{intStepLimitBytes, intStepLimitBytes};
        setrlimit(RLIMIT_AS, &memory);
        const int fd = open(strOut.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fd < 0 || chdir(strDir.c_str()) != 0 || dup2(fd, 1) < 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    Measured m;
    int intStatus = 0;
    rusage usage{};
    // A step that does not end within the limit is ended and reported so.
    for (pid_t intDone = 0; pid > 0 && intDone == 0;) {
        intDone = wait4(pid, &intStatus, WNOHANG, &usage);
        if (intDone == pid) {
            m.dblSeconds = std::chrono::duration<double>(Clock::now() - t0).count();
            m.intPeakKb = usage.ru_maxrss;
            m.intExit = WIFEXITED(intStatus) ? WEXITSTATUS(intStatus) : -1;
        } else if (intDone == 0 && Clock::now() - t0 > std::chrono::seconds(intStepLimitS)) {
            kill(pid, SIGKILL);
        } else if (intDone == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    QFile f(strFolder + QStringLiteral("/out.txt"));
    if (f.open(QIODevice::ReadOnly))
        m.out = f.readAll();
    return m;
}

QStringList Files(int intFrom, int intTo)
{
    QStringList files;
    for (int n = intFrom; n < intTo; ++n)
        files << QStringLiteral("t/%1.ovd").arg(n, 6, 10, QLatin1Char('0'));
    return files;
}

void Print(const char* strWhat, const Measured& m, const char* strGoal)
{
    if (m.intExit < 0) {
        std::printf("%-44s crashed, out of memory or ended after %d s  (goal %s)\n", strWhat,
                    intStepLimitS, strGoal);
        std::fflush(stdout);
        return;
    }
    std::printf("%-44s %8.2f s  peak %7.1f MB  (exit %d; goal %s)\n", strWhat, m.dblSeconds,
                double(m.intPeakKb) / 1024.0, m.intExit, strGoal);
    std::fflush(stdout);
}

// The groups found, from group --json.
qsizetype Groups(const Measured& m)
{
    return QJsonDocument::fromJson(m.out)
        .object()
        .value(QLatin1String("group"))
        .toObject()
        .value(QLatin1String("groups"))
        .toArray()
        .size();
}

// The bytes a tube of a PostgreSQL library takes: its tables, indexes and compressed data.
double ServerBytesPerTube(const QString& strLocation, int intTubes)
{
    LibraryLocation loc;
    QString strError;
    ParseLibraryLocation(strLocation, loc, strError);
    double dblBytes = 0;
    {
        QSqlDatabase db =
            QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), QStringLiteral("size"));
        db.setHostName(loc.strHost);
        db.setPort(loc.intPort);
        db.setUserName(loc.strUser);
        db.setPassword(loc.strPassword);
        db.setDatabaseName(loc.strDatabase);
        QSqlQuery q(db);
        if (db.open() &&
            q.exec(QStringLiteral("SELECT pg_total_relation_size('tubes') + "
                                  "pg_total_relation_size('point_flags')")) &&
            q.next())
            dblBytes = q.value(0).toDouble();
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("size"));
    return dblBytes / intTubes;
}

// The stock in strLocation, then twice as many files in one add to strTwice.
void Stock(const QString& strFolder, const QString& strLocation, const QString& strTwice,
           const QString& strBackend, int intTubes)
{
    const QStringList strLib{QStringLiteral("--library"), strLocation};
    std::printf("\n%s, %d tubes\n", qPrintable(strBackend), intTubes);
    const Measured add =
        RunLibrary(strFolder, strLib +
                                  QStringList{QStringLiteral("add"), QStringLiteral("--type"),
                                              QStringLiteral("12AU7")} +
                                  Files(0, intTubes));
    Print("add in one call", add, "<= 200 MB for 100,000");
    const double dblPerTube = strBackend == QLatin1String("SQLite")
                                  ? double(QFileInfo(strLocation).size()) / intTubes
                                  : ServerBytesPerTube(strLocation, intTubes);
    std::printf("%-44s %8.0f bytes a tube%s\n", "store", dblPerTube,
                strBackend == QLatin1String("SQLite") ? "  (goal <= 5 KB)" : "");
    for (const char* strBy : {"pairs", "quads"}) {
        const Measured group = RunLibrary(
            strFolder,
            strLib + QStringList{QStringLiteral("group"), QStringLiteral("--type"),
                                 QStringLiteral("12au7"), QStringLiteral("--by"),
                                 QString::fromLatin1(strBy), QStringLiteral("--point"),
                                 QStringLiteral("Va=250,Vg=-8"), QStringLiteral("--json")});
        Print(qPrintable(QStringLiteral("group by %1 (%2 groups)").arg(strBy).arg(Groups(group))),
              group, "<= 1 GB, <= 30 s on SQLite");
    }
    // By whole curves over a window: each tube's family fetched again for each pass of the
    // sampling, only its signature kept.
    const Measured curves = RunLibrary(
        strFolder,
        strLib + QStringList{QStringLiteral("group"), QStringLiteral("--type"),
                             QStringLiteral("12au7"), QStringLiteral("--by"),
                             QStringLiteral("pairs"), QStringLiteral("--point"),
                             QStringLiteral("Va=250,Vg=-8"), QStringLiteral("--metric"),
                             QStringLiteral("curve"), QStringLiteral("--range"),
                             QStringLiteral("Va=100..300,Ia=2..12"), QStringLiteral("--json")});
    Print(qPrintable(QStringLiteral("group by pairs, curves (%1 groups)").arg(Groups(curves))),
          curves, "memory flat with the tubes");
    // The printed report draws a page a tube, each from its family fetched for its page.
    const Measured report = RunLibrary(
        strFolder, strLib + QStringList{QStringLiteral("report"), QStringLiteral("--pdf"),
                                        strFolder + QStringLiteral("/report.pdf"),
                                        QStringLiteral("--type"), QStringLiteral("12au7"),
                                        QStringLiteral("--point"), QStringLiteral("Va=250,Vg=-8"),
                                        QStringLiteral("--by"), QStringLiteral("pairs")});
    Print("report --pdf by pairs", report, "memory flat with the tubes");
    // The certificates draw a page a pair, each from its tubes' families fetched for its page;
    // the labels need no family at all.
    const Measured certificates = RunLibrary(
        strFolder, strLib + QStringList{QStringLiteral("report"), QStringLiteral("--certificates"),
                                        strFolder + QStringLiteral("/certificates.pdf"),
                                        QStringLiteral("--type"), QStringLiteral("12au7"),
                                        QStringLiteral("--point"), QStringLiteral("Va=250,Vg=-8"),
                                        QStringLiteral("--by"), QStringLiteral("pairs")});
    Print("report --certificates by pairs", certificates, "memory flat with the tubes");
    const Measured labels = RunLibrary(
        strFolder, strLib + QStringList{QStringLiteral("report"), QStringLiteral("--labels"),
                                        strFolder + QStringLiteral("/labels.pdf"),
                                        QStringLiteral("--type"), QStringLiteral("12au7"),
                                        QStringLiteral("--point"), QStringLiteral("Va=250,Vg=-8"),
                                        QStringLiteral("--by"), QStringLiteral("pairs")});
    Print("report --labels by pairs", labels, "memory flat with the tubes");
    const Measured big = RunLibrary(
        strFolder, QStringList{QStringLiteral("--library"), strTwice, QStringLiteral("add"),
                               QStringLiteral("--type"), QStringLiteral("12AU7")} +
                       Files(0, 2 * intTubes));
    Print(qPrintable(QStringLiteral("add %1 files in one call").arg(2 * intTubes)), big,
          "<= 200 MB for 100,000");
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int intTubes = argc > 1 ? std::max(2, std::atoi(argv[1])) : 50000;
    const double dblSpread = argc > 2 ? std::atof(argv[2]) : 5.0;
    QTemporaryDir dir;
    if (!dir.isValid() || !QDir(dir.path()).mkpath(QStringLiteral("t")))
        return 1;
    const auto t0 = Clock::now();
    MakeFiles(dir.path(), 0, 2 * intTubes, dblSpread);
    std::printf("%d data files of 198 points (12AU7, %g %% spread) made in %.1f s\n", 2 * intTubes,
                dblSpread, std::chrono::duration<double>(Clock::now() - t0).count());

    Stock(dir.path(), dir.filePath(QStringLiteral("stock.sqlite")),
          dir.filePath(QStringLiteral("twice.sqlite")), QStringLiteral("SQLite"), intTubes);

    PostgresServer server;
    QString strError;
    if (!server.Start(strError)) {
        std::printf("\nPostgreSQL left out: %s\n", qPrintable(strError));
        return 0;
    }
    const QString strStock = server.NewDatabase(strError);
    const QString strTwice = server.NewDatabase(strError);
    if (strStock.isEmpty() || strTwice.isEmpty()) {
        std::printf("\nPostgreSQL left out: %s\n", qPrintable(strError));
        return 0;
    }
    Stock(dir.path(), strStock, strTwice, QStringLiteral("PostgreSQL"), intTubes);
    return 0;
}
