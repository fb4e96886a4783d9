// The SPICE export run in a real SPICE: ngspice sweeps the exported subcircuit over a grid of
// voltages and its currents must be the program's own model currents. The LTspice/PSpice
// dialect runs in ngspice's PSpice compatibility mode, which reads PWR and PWRS.
#include "ModelFixtures.h"
#include "SpiceExport.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace
{

// The EL34 with a screen fitted with its own knee (Ks, Kvs).
KorenParams PentodeEL34Knee()
{
    KorenParams p = PentodeEL34();
    p.dblKg2 = 4518.793;
    p.dblKs = 18.77312;
    p.dblKvs = 31.04417;
    return p;
}

struct SpiceRun {
    bool blnOk = false;
    QString strLog;            // ngspice's standard output and error
    QList<QList<double>> rows; // the columns wrdata wrote
};

// Runs ngspice in batch mode in its own temporary folder (also its HOME, so that no start-up
// file of the user's applies), with the given start-up file when strSpiceInit is not empty.
SpiceRun RunNgspice(const QString& strCircuit, const QString& strSpiceInit)
{
    SpiceRun run;
    QTemporaryDir dir;
    if (!dir.isValid())
        return run;
    auto write = [&](const QString& strName, const QString& strText) {
        QFile file(dir.filePath(strName));
        return file.open(QIODevice::WriteOnly) && file.write(strText.toUtf8()) == strText.size();
    };
    if (!write("check.cir", strCircuit) ||
        (!strSpiceInit.isEmpty() && !write(".spiceinit", strSpiceInit)))
        return run;
    QProcess process;
    process.setWorkingDirectory(dir.path());
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", dir.path());
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start("ngspice", {"-b", "check.cir"});
    if (!process.waitForFinished(30000)) {
        process.kill();
        process.waitForFinished(1000);
        run.strLog = "ngspice did not finish within 30 s: " + process.errorString();
        return run;
    }
    run.strLog = QString::fromUtf8(process.readAll());
    QFile result(dir.filePath("result.txt"));
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0 ||
        !result.open(QIODevice::ReadOnly))
        return run;
    const QStringList lines = QString::fromUtf8(result.readAll()).split('\n');
    for (const QString& strLine : lines.mid(1)) { // after the vector names
        const QStringList fields = strLine.split(' ', Qt::SkipEmptyParts);
        if (fields.isEmpty())
            continue;
        QList<double> row;
        for (const QString& strField : fields)
            row.append(strField.toDouble());
        run.rows.append(row);
    }
    run.blnOk = true;
    return run;
}

} // namespace

class TestSpiceExport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void ngspiceReproducesTheModel_data();
    void ngspiceReproducesTheModel();
    void headerStatesModelAndFit();
    void capacitancesInAnAcAnalysis_data();
    void capacitancesInAnAcAnalysis();
    void defaultNameFromTheFile_data();
    void defaultNameFromTheFile();
    void dialectNames_data();
    void dialectNames();
};

void TestSpiceExport::initTestCase()
{
    QVERIFY2(!QStandardPaths::findExecutable("ngspice").isEmpty(),
             "ngspice is not on the PATH (Debian package ngspice)");
}

void TestSpiceExport::ngspiceReproducesTheModel_data()
{
    QTest::addColumn<int>("intKind");
    QTest::addColumn<int>("intDialect");
    QTest::addColumn<bool>("blnGridDiode");
    const int T = int(TubeModelKind::Triode), P = int(TubeModelKind::Pentode),
              D = int(TubeModelKind::Dempwolf);
    const int N = int(SpiceDialect::Ngspice), L = int(SpiceDialect::LTspice);
    QTest::newRow("triode, ngspice") << T << N << true;
    // Its own grid current in place of the diode: the grid's current is checked too.
    QTest::newRow("Dempwolf-Zoelzer, ngspice") << D << N << true;
    QTest::newRow("Dempwolf-Zoelzer, LTspice/PSpice in PSpice mode") << D << L << false;
    QTest::newRow("triode, LTspice/PSpice in PSpice mode") << T << L << true;
    QTest::newRow("pentode, ngspice, grid diode") << P << N << true;
    QTest::newRow("pentode, LTspice/PSpice in PSpice mode") << P << L << false;
}

void TestSpiceExport::ngspiceReproducesTheModel()
{
    QFETCH(int, intKind);
    QFETCH(int, intDialect);
    QFETCH(bool, blnGridDiode);
    const TubeModelKind kind = TubeModelKind(intKind);
    const SpiceDialect dialect = SpiceDialect(intDialect);
    const bool blnTriode = IsTriodeModel(kind);
    const bool blnDempwolf = kind == TubeModelKind::Dempwolf;
    SpiceModelInfo info;
    info.strName = blnDempwolf ? "12AX7_DZ" : blnTriode ? "12AU7_FIT" : "EL34_FIT";
    info.kind = kind;
    info.params = blnDempwolf ? Dempwolf12AX7() : blnTriode ? Triode12AU7() : PentodeEL34Knee();
    info.blnGridDiode = blnGridDiode;
    // Without a stopper: the grid current at Vg 0 would drop tens of mV across it.
    if (blnDempwolf)
        info.dblGridStopper = 0;

    // The measured grid: Va 20 to 400 V in 20 V steps on each grid curve; a pentode's screen
    // at 250 V.
    const double dblVaStart = 20, dblVaStop = 400, dblVaStep = 20;
    const double dblVgStart = blnTriode ? 0 : -4, dblVgStop = blnTriode ? -10 : -24,
                 dblVgStep = blnTriode ? -1 : -4, dblVs = 250;
    const int intVaCount = int(std::lround((dblVaStop - dblVaStart) / dblVaStep)) + 1;
    const int intVgCount = int(std::lround((dblVgStop - dblVgStart) / dblVgStep)) + 1;
    QString strCircuit = "* " + QString::fromStdString(info.strName) + " over the measured grid\n";
    strCircuit += QString::fromStdString(SpiceModelText(info, dialect));
    strCircuit += "VA a 0 0\nVG g 0 0\n";
    strCircuit += blnTriode
                      ? QString("X1 a g 0 %1\n").arg(info.strName.c_str())
                      : QString("VS s 0 %1\nX1 a s g 0 %2\n").arg(dblVs).arg(info.strName.c_str());
    strCircuit += QString(".dc VA %1 %2 %3 VG %4 %5 %6\n")
                      .arg(dblVaStart)
                      .arg(dblVaStop)
                      .arg(dblVaStep)
                      .arg(dblVgStart)
                      .arg(dblVgStop)
                      .arg(dblVgStep);
    // ngspice accepts a DC point once its currents change by less than RELTOL between
    // iterations, 0.1 % by default, which alone would use up the whole tolerance; tighter, the
    // sweep gives what the equations give.
    strCircuit += ".options reltol=1e-6\n.control\nset wr_singlescale\nset wr_vecnames\noption "
                  "numdgt=12\nrun\n";
    // The sources' currents flow into their + pins: the tube's currents with a minus sign.
    strCircuit += blnDempwolf ? "wrdata result.txt i(VA) i(VG)\n"
                  : blnTriode ? "wrdata result.txt i(VA)\n"
                              : "wrdata result.txt i(VA) i(VS)\n";
    strCircuit += "quit\n.endc\n.end\n";

    const bool blnPSpice = dialect == SpiceDialect::LTspice;
    const SpiceRun run = RunNgspice(strCircuit, blnPSpice ? "set ngbehavior=psa\n" : "");
    QVERIFY2(run.blnOk, qPrintable(run.strLog));
    // The ngspice dialect needs no compatibility mode; the other ran in PSpice's.
    QVERIFY2(run.strLog.contains(blnPSpice ? "Compatibility modes selected: ps"
                                           : "No compatibility mode selected"),
             qPrintable(run.strLog));
    QCOMPARE(run.rows.size(), intVaCount * intVgCount);

    double dblWorst = 0;
    int intResolved = 0;
    for (int k = 0; k < run.rows.size(); ++k) {
        const QList<double>& row = run.rows[k];
        QCOMPARE(row.size(), blnTriode && !blnDempwolf ? 2 : 3);
        const double dblVa = row[0];
        const double dblVg = dblVgStart + (k / intVaCount) * dblVgStep;
        QCOMPARE(dblVa, dblVaStart + (k % intVaCount) * dblVaStep);
        const ModelCurrents model = KorenCurrents(kind, info.params, dblVa, dblVs, dblVg);
        QList<std::pair<double, double>> pairs{{-row[1] * 1000.0, model.dblIa}};
        if (!blnTriode)
            pairs.append({-row[2] * 1000.0, model.dblIs});
        if (blnDempwolf)
            pairs.append({-row[2] * 1000.0, DempwolfGridMa(info.params, dblVg)});
        // Within 0.1 % down to 1 nA; below, where no instrument resolves a current and
        // SPICE's ln(1 + e^x) runs out of digits (it has no log1p), within 1 pA.
        for (auto [dblSpice, dblModel] : pairs) {
            const double dblDiff = std::fabs(dblSpice - dblModel);
            // (A Dempwolf-Zoelzer anode at cut-off gives up the grid's 80 nA: a current below 0.)
            const bool blnResolved = std::fabs(dblModel) >= 1e-6;
            if (blnResolved) {
                dblWorst = std::max(dblWorst, dblDiff / std::fabs(dblModel));
                ++intResolved;
            }
            QVERIFY2(blnResolved ? dblDiff <= 1e-3 * std::fabs(dblModel) : dblDiff <= 1e-9,
                     qPrintable(QString("Va %1 Vg %2: ngspice %3 mA, model %4 mA")
                                    .arg(dblVa)
                                    .arg(dblVg)
                                    .arg(dblSpice, 0, 'g', 10)
                                    .arg(dblModel, 0, 'g', 10)));
        }
    }
    QVERIFY(intResolved > run.rows.size() * 3 / 4);
    qInfo("largest difference %.2g %% over %d currents of 1 nA or more", 100 * dblWorst,
          intResolved);
}

void TestSpiceExport::capacitancesInAnAcAnalysis_data()
{
    QTest::addColumn<int>("intDialect");
    QTest::newRow("ngspice") << int(SpiceDialect::Ngspice);
    QTest::newRow("LTspice/PSpice in PSpice mode") << int(SpiceDialect::LTspice);
}

void TestSpiceExport::capacitancesInAnAcAnalysis()
{
    // The triode at Va 250 V, Vg -2 V with an AC volt on the grid, the anode held by its
    // source: the grid draws the current of Cgk + Cga behind the stopper, the anode's current is
    // gm, and Cak carries nothing between two held nodes.
    QFETCH(int, intDialect);
    const SpiceDialect dialect = SpiceDialect(intDialect);
    SpiceModelInfo info;
    info.strName = "T_AC";
    info.kind = TubeModelKind::Triode;
    info.params = Triode12AU7();
    info.caps = {1.6e-12, 1.7e-12, 0.46e-12, 0};
    info.dblGridStopper = 2000;
    QString strCircuit = "* AC of the capacitances\n" +
                         QString::fromStdString(SpiceModelText(info, dialect)) +
                         "VA a 0 DC 250\nVG g 0 DC -2 AC 1\nX1 a g 0 T_AC\n"
                         ".ac dec 1 1k 10Meg\n.options reltol=1e-6\n.control\nset "
                         "wr_singlescale\nset wr_vecnames\noption numdgt=12\nrun\n"
                         "let fr=real(frequency)\nlet ig=mag(i(vg))\nlet ia=mag(i(va))\n"
                         "wrdata result.txt fr ig ia\nquit\n.endc\n.end\n";
    const SpiceRun run =
        RunNgspice(strCircuit, dialect == SpiceDialect::LTspice ? "set ngbehavior=psa\n" : "");
    QVERIFY2(run.blnOk, qPrintable(run.strLog));
    QCOMPARE(run.rows.size(), 5); // 1 kHz to 10 MHz
    const double dblGm =
        ModelAt(TubeModelKind::Triode, info.params, 250, -2, 0).dblIaByVg / 1000.0; // A/V
    const double dblC = info.caps.dblCgk + info.caps.dblCga;
    for (const QList<double>& row : run.rows) {
        QCOMPARE(row.size(), 4); // the scale, then the three vectors
        const double dblW = 2 * M_PI * row[1];
        // The stopper and the grid's capacitance divide the volt: the inner grid gets this.
        const double dblInner = 1 / std::sqrt(1 + std::pow(dblW * 2000 * dblC, 2));
        const double dblGrid = dblW * dblC * dblInner;
        QVERIFY2(
            std::fabs(row[2] / dblGrid - 1) < 1e-3,
            qPrintable(
                QString("%1 Hz: grid %2 A, expected %3 A").arg(row[1]).arg(row[2]).arg(dblGrid)));
        // The anode: gm and what Cga carries, both of the inner grid's volt.
        const double dblAnode = std::hypot(dblGm, dblW * info.caps.dblCga) * dblInner;
        QVERIFY2(
            std::fabs(row[3] / dblAnode - 1) < 2e-3,
            qPrintable(
                QString("%1 Hz: anode %2 A, expected %3 A").arg(row[1]).arg(row[3]).arg(dblAnode)));
    }
}

void TestSpiceExport::headerStatesModelAndFit()
{
    SpiceModelInfo info;
    info.strName = "EL34_A";
    info.strSource = "/data/el34 a.ovd";
    info.kind = TubeModelKind::Pentode;
    info.params = PentodeEL34Knee();
    info.blnFitted = true;
    info.error.intPoints = 160;
    info.error.dblRmsMa = 0.3195;
    info.error.dblRmsPercent = 0.131;
    info.error.dblMaxCurrentMa = 243.8;
    info.blnGridDiode = false;
    const QString strText = QString::fromStdString(SpiceModelText(info, SpiceDialect::LTspice));
    const QStringList header = strText.section(".subckt", 0, 0).split('\n');
    for (const char* strExpected :
         {"* EL34_A: Koren pentode model", "Ia = 2*E1^EX/KG1*atan(Va/KVB)",
          "MU=10.98593 EX=1.354503 KG1=659.6311 KG2=4518.793 KP=59.79561 KVB=24.09052 KS=18.77312 "
          "KVS=31.04417",
          "Fitted: Ia RMS error 0.3195 mA (0.131 % of 243.80 mA) over 160 points",
          "Measurement: /data/el34 a.ovd", "Pins: A G2 G K"})
        QVERIFY2(strText.section(".subckt", 0, 0).contains(strExpected), strExpected);
    QVERIFY(std::all_of(header.begin(), header.end(),
                        [](const QString& s) { return s.isEmpty() || s.startsWith('*'); }));
    QVERIFY(strText.contains("\n.subckt EL34_A A G2 G K\n"));
    QVERIFY(!strText.contains("Dg ")); // no grid diode asked for
}

void TestSpiceExport::defaultNameFromTheFile_data()
{
    QTest::addColumn<QString>("strFile");
    QTest::addColumn<QString>("strName");
    QTest::newRow("plain") << "12AX7.ovd"
                           << "12AX7";
    QTest::newRow("folders and blanks") << "/home/u/tubes/el34 pair #2.ovd"
                                        << "el34_pair__2";
    QTest::newRow("windows folders, two dots") << "C:\\data\\6L6GC.b.ovd"
                                               << "6L6GC_b";
    QTest::newRow("nothing left") << ""
                                  << "TUBE";
}

void TestSpiceExport::defaultNameFromTheFile()
{
    QFETCH(QString, strFile);
    QFETCH(QString, strName);
    QCOMPARE(QString::fromStdString(DefaultModelName(strFile.toStdString())), strName);
}

// The command line's dialect names: each dialect's own name reads back as it, nothing else
// (another case, blanks, the dialog's "LTspice/PSpice") reads as a dialect.
void TestSpiceExport::dialectNames_data()
{
    QTest::addColumn<QString>("strName");
    QTest::addColumn<int>("intDialect"); // -1: none
    QTest::newRow("ngspice") << "ngspice" << int(SpiceDialect::Ngspice);
    QTest::newRow("ltspice") << "ltspice" << int(SpiceDialect::LTspice);
    QTest::newRow("other case") << "LTspice" << -1;
    QTest::newRow("trailing blank") << "ngspice " << -1;
    QTest::newRow("dialog's wording") << "LTspice/PSpice" << -1;
    QTest::newRow("empty") << "" << -1;
}

void TestSpiceExport::dialectNames()
{
    QFETCH(QString, strName);
    QFETCH(int, intDialect);
    const std::optional<SpiceDialect> dialect = SpiceDialectNamed(strName.toStdString());
    QCOMPARE(dialect ? int(*dialect) : -1, intDialect);
    if (dialect)
        QCOMPARE(QString::fromLatin1(SpiceDialectName(*dialect)), strName);
}

QTEST_APPLESS_MAIN(TestSpiceExport)
#include "tst_spiceexport.moc"
