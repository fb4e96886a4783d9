#include "CurveFile.h"
#include "KorenFamily.h"
#include "LotReading.h"
#include "ModelFit.h"
#include "ProgramRun.h"
#include "TestFile.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>

namespace
{

ProgramRun Analyse(const QStringList& strArgs)
{
    return RunProgram(QStringLiteral(ORVALO_ANALYSE), strArgs);
}

// orvalo-library in a HOME of its own, the library given on its command line.
ProgramRun LibraryTool(const QString& strHome, const QStringList& strArgs)
{
    QProcess p;
    p.setProcessEnvironment(EnvironmentAtHome(strHome));
    p.start(QStringLiteral(ORVALO_LIBRARY_PROGRAM), strArgs);
    return WaitProgram(p);
}

// Grid voltages off their set values by up to dblWander, as a supply's meter shows them (0
// exactly at 0).
double GridSeen(double dblSet, int intPoint, double dblWander)
{
    return dblSet == 0 ? 0 : dblSet + dblWander * ((intPoint % 3) - 1);
}

// The two-supply tracer's file of the triode model at Vg 0, -1, -2, -3 and Va 50 to 300 V, the
// currents the model's at the voltages the tube saw; the grid's voltage written as a magnitude.
QByteArray TracerFileOfModel(double dblWander = 0.003)
{
    const KorenTriode tube;
    QByteArray bytes = "% Sample: 12AX7 lot 4\n% Date: 2026-12-01\n";
    for (double vg : {0.0, -1.0, -2.0, -3.0})
        for (int i = 0; i <= 10; ++i) {
            const double va = 50 + 25 * i - 0.01 * i;
            const double seen = GridSeen(vg, i, dblWander);
            bytes += QStringLiteral("%1 0.02 %2 %3 0 %4 0.001 %5 0 0 NA\n")
                         .arg(50 + 25 * i)
                         .arg(va, 0, 'g', 17)
                         .arg(tube.At(va, seen).ia / 1000, 0, 'g', 17)
                         .arg(vg)
                         .arg(std::fabs(seen), 0, 'g', 17)
                         .toLatin1();
        }
    return bytes;
}

} // namespace

class TstCurveImport : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;

private slots:
    // Another tool's family is analysed at the voltages the tube saw: Vg 0 stays 0 (moved onto
    // this instrument's converter steps it would be -0.040 V), and the model of the data is
    // found again where the same values as this instrument's file are not.
    void ForeignFittedAtItsOwnVoltages()
    {
        CurveFamily family;
        std::string strError;
        QVERIFY2(ReadCurveFile(TracerFileOfModel(0).toStdString(), "tube.dat", family, strError),
                 strError.c_str());
        CurveFamily measured = family;
        UseAppliedVoltages(measured);
        QCOMPARE(measured.curves.front().dblStep, 0.0);
        QCOMPARE(measured.curves.front().points.front().dblVg, 0.0);
        QCOMPARE(measured.curves[1].points[0].dblVg, -1.0);
        QCOMPARE(measured.curves[1].points[0].dblVa, 50.0);
        QCOMPARE(measured.dblIaStep, 0.0);
        const FitResult fit = FitTubeModel(measured, TubeModelKind::Triode);
        QVERIFY2(fit.blnConverged, fit.strMessage.c_str());
        QCOMPARE(fit.range.dblVgHigh, 0.0);
        QVERIFY2(fit.error.dblRmsPercent < 0.001,
                 qPrintable(QString::number(fit.error.dblRmsPercent)));

        CurveFamily asInstrument = family;
        asInstrument.origin.format = CurveFormat::Instrument;
        UseAppliedVoltages(asInstrument);
        QVERIFY(asInstrument.curves.front().dblStep != 0.0);
        const FitResult moved = FitTubeModel(asInstrument, TubeModelKind::Triode);
        QVERIFY(!moved.blnConverged || moved.error.dblRmsPercent > 0.05);
    }

    // orvalo-analyse reads the tracer's file by its content under any name: at Vg 0, with the
    // fit, the origin in the JSON; its CSV comes back as the same family.
    void AnalyseTracerFile()
    {
        QVERIFY(dir.isValid());
        const QString strFile =
            WriteTestFile(dir, QStringLiteral("12ax7.txt"), TracerFileOfModel());
        const ProgramRun r =
            Analyse({strFile, QStringLiteral("--point"), QStringLiteral("Va=200,Vg=0"),
                     QStringLiteral("--fit"), QStringLiteral("triode"), QStringLiteral("--json")});
        QVERIFY2(r.intExit == 0, r.err.constData());
        const QJsonObject o = QJsonDocument::fromJson(r.out)["files"][0].toObject();
        QCOMPARE(o["curves"].toInt(), 4);
        // Along each curve the grid saw its set value within 3 mV: one Vg a curve, their mean.
        QCOMPARE(o["points"].toInt(), 44);
        QCOMPARE(o["origin"]["format"].toString(), QStringLiteral("dat"));
        QCOMPARE(o["origin"]["sample"].toString(), QStringLiteral("12AX7 lot 4"));
        QCOMPARE(o["point"]["Vg"].toDouble(), 0.0);
        QVERIFY(std::fabs(o["point"]["Ia"].toDouble() - KorenTriode().At(200, 0).ia) < 0.01);
        QVERIFY(o["fit"]["converged"].toBool());

        const ProgramRun text = Analyse({strFile});
        QVERIFY2(text.intExit == 0, text.err.constData());
        QVERIFY2(text.out.contains("12ax7.txt: Ia(Va) per Vg, 4 curves, 44 points\n  the "
                                   "two-supply tracer's file, sample 12AX7 lot 4, 2026-12-01, "
                                   "analysed at its own voltages\n"),
                 text.out.constData());

        const ProgramRun csv = Analyse({strFile, QStringLiteral("--csv")});
        QVERIFY2(csv.intExit == 0, csv.err.constData());
        CurveFamily read, back;
        std::string strError;
        QVERIFY(ReadCurveFile(TracerFileOfModel().toStdString(), "12ax7.txt", read, strError));
        QVERIFY2(ReadCurveFile(csv.out.toStdString(), "12ax7.csv", back, strError),
                 strError.c_str());
        QCOMPARE(back.origin.format, CurveFormat::Csv);
        QCOMPARE(back.swept, read.swept);
        QCOMPARE(back.stepped, read.stepped);
        QCOMPARE(back.curves.size(), read.curves.size());
        for (size_t c = 0; c < read.curves.size(); ++c) {
            QCOMPARE(back.curves[c].dblStep, read.curves[c].dblStep);
            QCOMPARE(back.curves[c].points.size(), read.curves[c].points.size());
            for (size_t i = 0; i < read.curves[c].points.size(); ++i) {
                QCOMPARE(back.curves[c].points[i].dblVa, read.curves[c].points[i].dblVa);
                QCOMPARE(back.curves[c].points[i].dblVg, read.curves[c].points[i].dblVg);
                QCOMPARE(back.curves[c].points[i].dblIa, read.curves[c].points[i].dblIa);
            }
        }
    }

    // orvalo-library add keeps the tracer's file as it came: export gives the same bytes, and
    // the kept tube is read as that file (its 4 curves of 11 points).
    void LibraryKeepsTheBytes()
    {
        const QByteArray bytes = TracerFileOfModel().replace("\n", "\r\n");
        const QString strFile = WriteTestFile(dir, QStringLiteral("12ax7-9.dat"), bytes);
        const QString strHome = dir.filePath(QStringLiteral("home"));
        QVERIFY(QDir().mkpath(strHome));
        const QString strStore = dir.filePath(QStringLiteral("lib.sqlite"));
        const QStringList lib{QStringLiteral("--library"), strStore};
        const ProgramRun add = LibraryTool(
            strHome, lib + QStringList{QStringLiteral("add"), strFile, QStringLiteral("--type"),
                                       QStringLiteral("12AX7"), QStringLiteral("--json")});
        QVERIFY2(add.intExit == 0, add.err.constData());
        const int intId = QJsonDocument::fromJson(add.out)["added"][0]["id"].toInt();
        const ProgramRun list = LibraryTool(
            strHome, lib + QStringList{QStringLiteral("list"), QStringLiteral("--json")});
        QVERIFY2(list.intExit == 0, list.err.constData());
        const QJsonObject tube = QJsonDocument::fromJson(list.out)["tubes"][0].toObject();
        QCOMPARE(tube["curves"].toInt(), 4);
        QCOMPARE(tube["points"].toInt(), 44);
        const QString strOut = dir.filePath(QStringLiteral("back.dat"));
        const ProgramRun exported = LibraryTool(
            strHome, lib + QStringList{QStringLiteral("export"), QString::number(intId), strOut});
        QVERIFY2(exported.intExit == 0, exported.err.constData());
        QFile back(strOut);
        QVERIFY(back.open(QIODevice::ReadOnly));
        QCOMPARE(back.readAll(), bytes);
    }

    // Not held to this instrument's limits: more than 200 points, 11 curves and 400 V.
    void BeyondThisInstrumentsLimits()
    {
        QByteArray bytes = "point,curve,Ia_mA,Is_mA,Vg_V,Vs_V,Va_V,Vf_V\n";
        for (int c = 1; c <= 12; ++c)
            for (int i = 1; i <= 20; ++i)
                bytes += QStringLiteral("%1,%2,%3,0,%4,0,%5,6.3\n")
                             .arg(i)
                             .arg(c)
                             .arg(0.5 * i * i / c)
                             .arg(-2 * c + 2)
                             .arg(30 * i)
                             .toLatin1();
        const QString strFile = WriteTestFile(dir, QStringLiteral("300b.csv"), bytes);
        const ProgramRun r = Analyse({strFile, QStringLiteral("--point"),
                                      QStringLiteral("Va=390,Vg=-10"), QStringLiteral("--json")});
        QVERIFY2(r.intExit == 0, r.err.constData());
        const QJsonObject o = QJsonDocument::fromJson(r.out)["files"][0].toObject();
        QCOMPARE(o["curves"].toInt(), 12);
        QCOMPARE(o["points"].toInt(), 240);
        QCOMPARE(o["origin"]["format"].toString(), QStringLiteral("csv"));
        QVERIFY(std::fabs(o["point"]["Ia"].toDouble() - 0.5 * 13 * 13 / 6) < 1e-3);
    }
};

QTEST_GUILESS_MAIN(TstCurveImport)
#include "tst_curveimport.moc"
