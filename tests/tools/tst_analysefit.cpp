// orvalo-analyse --fit, --spice and --dialect run as scripts run them: the "fit" member of the
// JSON, the SPICE file in each dialect named after the data file, and the refusals (one line
// on standard error, status 2, nothing on standard output and no SPICE file).
#include "AnalyseOptions.h"
#include "DataFile.h"
#include "FamilyBuild.h"
#include "InstrumentScale.h"
#include "KorenFamily.h"
#include "ModelFixtures.h"
#include "ProgramRun.h"
#include "TestFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

namespace
{

// The program's path is compiled in as ORVALO_ANALYSE. No file size limit is passed here, so
// spiceTargetKept() calls RunProgram itself to set one.
ProgramRun Analyse(const QStringList& strArgs)
{
    return RunProgram(QStringLiteral(ORVALO_ANALYSE), strArgs);
}

// The first file's object of a --json report.
QJsonObject FirstFile(const QByteArray& json)
{
    // Check the exit status before calling this: unreadable JSON or a report without "files" gives
    // an empty array, and [0] on an empty QJsonArray is out of range.
    return QJsonDocument::fromJson(json).object().value("files").toArray()[0].toObject();
}

} // namespace

// The data files are written once by initTestCase() into a directory that is removed with the
// object, and the tests read them by path without changing them. Their currents come from a model
// with known parameters, so fitted values are checked against numbers and not against an earlier
// run. The SPICE files go to the same directory, which is why a test removes a leftover first or
// uses a name that no other test writes.
class TstAnalyseFit : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Set by initTestCase(): a tube the triode model fits, a family with a single curve, and one
    // that no parameters fit. familiesRefused() picks among them by index 0, 1 and 2 in this
    // order.
    QString strTube, strOneCurve, strFalling;

    // Returns the path of the data file written for the family. The C locale fixes how numbers are
    // written, so the bytes do not depend on the machine's language settings.
    QString Write(const QString& strName, const CurveFamily& family)
    {
        return WriteTestFile(dir, strName, DataFileBytes(MatrixFromFamily(family), QLocale::c()));
    }

private slots:
    // Qt Test calls this once before the test functions and runs none of them if a check here
    // fails, so no test meets an empty path.
    void initTestCase()
    {
        QVERIFY(dir.isValid());
        // The 12AX7-like triode of KorenFamily.h: MU 100, EX 1.4, KG1 1060, KP 600, KVB 300.
        const SetPointReadback applied = AppliedReadback(false);
        // The space in the name is part of the test: fitAndSpiceFile() expects it as an underscore
        // in the subcircuit's name and unchanged in the measurement line. The voltages give seven
        // curves, Vg -3 to 0 V, of 19 points each.
        strTube = Write("12AX7 a.ovd",
                        KorenFamily(true, Steps(-3, 0, 0.5), Steps(40, 400, 20), 0, 1, &applied));
        // The same points as one curve of the tube, at Vg -1 V alone: one short of the two curves
        // a fit needs.
        strOneCurve = Write("one.ovd", KorenFamily(true, {-1}, Steps(40, 400, 20), 0, 1, &applied));
        // A current falling as the anode voltage rises: no triode's curves, and no parameters
        // come near them.
        CurveFamily flat = KorenFamily(true, Steps(-3, 0, 1), Steps(40, 400, 20));
        // Each curve gets the same currents, from 2000 / 40 = 50 mA at 40 V down to 2000 / 400 = 5
        // mA at 400 V, so the grid voltage has no effect on them either.
        for (Curve& curve : flat.curves)
            for (CurvePoint& point : curve.points)
                point.dblIa = 2000 / point.dblVa;
        strFalling = Write("falling.ovd", flat);
    }

    void fitAndSpiceFile_data()
    {
        // strDialect is added to the arguments as it stands, strHeader is how the SPICE file must
        // begin, and strSource how the line of its anode current source must begin.
        QTest::addColumn<QStringList>("strDialect");
        QTest::addColumn<QString>("strHeader");
        QTest::addColumn<QString>("strSource");
        // The empty list leaves --dialect out altogether, so this row checks the default and not
        // the option's ngspice value.
        QTest::newRow("ngspice by default")
            << QStringList() << "* 12AX7_a: Koren triode model, ngspice dialect"
            << "Ba A K I=";
        QTest::newRow("ltspice") << QStringList{"--dialect", "ltspice"}
                                 << "* 12AX7_a: Koren triode model, LTspice/PSpice dialect"
                                 << "G1 A K VALUE={(PWR(";
    }
    void fitAndSpiceFile()
    {
        QFETCH(QStringList, strDialect);
        QFETCH(QString, strHeader);
        QFETCH(QString, strSource);
        // Both rows write to this path. With the earlier row's file removed, what is read below
        // can only come from this run.
        const QString strOut = dir.filePath("model.cir");
        QFile::remove(strOut);
        // The lists are joined so that the data file comes last, after the dialect options of the
        // row, if it has any.
        const ProgramRun r = Analyse(QStringList{"--json", "--fit", "triode", "--spice", strOut} +
                                     strDialect + QStringList{strTube});
        // The error text is compared before the status, so a failing run shows its message in the
        // test log. It also holds a successful fit to printing nothing on standard error.
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.intExit, 0);
        const QJsonObject file = FirstFile(r.out);
        const QJsonObject fit = file.value("fit").toObject();
        // Both lists are sorted, so this compares the exact set of members whatever their order:
        // one added to "fit" or dropped from it fails here. No "at_point" or "holdout" is
        // expected, since neither --point nor --fit best is given.
        QStringList keys = fit.keys();
        keys.sort();
        QStringList expected{"model",
                             "MU",
                             "EX",
                             "KG1",
                             "KG2",
                             "KP",
                             "KVB",
                             "KS",
                             "KVS",
                             "rms_mA",
                             "rms_percent",
                             "is_rms_percent",
                             "converged",
                             "plausible",
                             "notes",
                             "excluded_points",
                             "sigma",
                             "correlation_max",
                             "correlation_pair",
                             "GAMMA",
                             "G",
                             "C"};
        expected.sort();
        QCOMPARE(keys, expected);
        // Standard errors of the fitted parameters, the screen's null for a triode; MU is
        // fitted to within 1 %, so its standard error is well below that.
        const QJsonObject sigma = fit.value("sigma").toObject();
        for (const char* strName : {"MU", "EX", "KG1", "KP", "KVB"})
            QVERIFY2(sigma.value(strName).toDouble() > 0, strName);
        // isNull() is true for a JSON null but not for a missing member: parameters the triode
        // model does not have must be present as null, both in "sigma" and in "fit".
        for (const char* strName : {"KG2", "KS", "KVS", "GAMMA", "G", "C"})
            QVERIFY2(sigma.value(strName).isNull() && fit.value(strName).isNull(), strName);
        QVERIFY(sigma.value("MU").toDouble() < 1);
        const double dblCorrelation = fit.value("correlation_max").toDouble();
        QVERIFY(dblCorrelation > 0 && dblCorrelation <= 1);
        QCOMPARE(fit.value("correlation_pair").toArray().size(), 2);
        QCOMPARE(fit.value("model").toString(), QString("triode"));
        QVERIFY(fit.value("converged").toBool());
        QVERIFY(fit.value("KG2").isNull());
        // The model's own MU is 100 and its EX 1.4, so the fit must land between 99 and 101 and
        // between 1.386 and 1.414.
        QVERIFY(qAbs(fit.value("MU").toDouble() / 100 - 1) < 0.01);
        QVERIFY(qAbs(fit.value("EX").toDouble() / 1.4 - 1) < 0.01);
        // The data file keeps two decimals, so the fit is off by about that much.
        QVERIFY(fit.value("rms_mA").toDouble() > 0 && fit.value("rms_mA").toDouble() < 0.01);
        // A missing member would read as 0 and pass this check; the comparison of the keys above
        // rules that out.
        QVERIFY(fit.value("rms_percent").toDouble() < 0.2);

        QFile spice(strOut);
        QVERIFY(spice.open(QIODevice::ReadOnly));
        const QString strText = QString::fromUtf8(spice.readAll());
        QVERIFY2(strText.startsWith(strHeader), qPrintable(strText.left(80)));
        // The subcircuit's name is the data file's base name with the space replaced, "12AX7 a"
        // becoming 12AX7_a. The nodes must come in the order anode, grid, cathode, since a circuit
        // that uses the model connects them by position.
        QVERIFY(strText.contains("\n.subckt 12AX7_a A G K\n"));
        // The line break in front ties the source to the start of a line, so the same text inside
        // a comment line does not count.
        QVERIFY(strText.contains("\n" + strSource));
        QVERIFY(strText.contains("*   Measurement: 12AX7 a.ovd\n"));
        // The SPICE file must quote the same error as the JSON, here rounded to four decimals, so
        // the two reports of one fit cannot drift apart.
        QVERIFY(strText.contains(
            QString("Ia RMS error %1 mA").arg(fit.value("rms_mA").toDouble(), 0, 'f', 4)));
    }

    void textReport()
    {
        const ProgramRun r = Analyse({"--fit", "triode", strTube});
        QCOMPARE(r.intExit, 0);
        const QString strOut = QString::fromUtf8(r.out);
        // The line break and the two spaces tie the match to an indented line of its own. The one
        // capture is MU, held to 99 to 101 below as in the JSON.
        const QRegularExpressionMatch m =
            QRegularExpression("\n  fit \\(triode\\): MU ([0-9.]+), EX ").match(strOut);
        QVERIFY2(m.hasMatch(), qPrintable(strOut));
        QVERIFY(qAbs(m.captured(1).toDouble() / 100 - 1) < 0.01);
        QVERIFY(strOut.contains("\n  fit error: Ia RMS "));
        QVERIFY(strOut.contains("\n  fit RMS per curve (mA): "));
    }

    // A --spice output that is not the tool's to replace, or that cannot be written whole, is
    // refused with status 2 and nothing on standard output; what was there stays as it was.
    void spiceTargetKept_data()
    {
        // A name in the test's own directory, or INPUT. The real paths exist only once the test
        // runs, so it replaces these names in strError as well.
        QTest::addColumn<QString>("strTarget"); // INPUT: the data file itself
        QTest::addColumn<qulonglong>("intFileSizeLimit");
        QTest::addColumn<QString>("strError");
        // The limit of 100 bytes is less than the model needs, so the write fails partway, as on a
        // full disk. The target exists already and must keep its old text. The expected message
        // stops at the colon because the system's reason follows.
        QTest::newRow("full disk")
            << "old.cir" << qulonglong(100) << "old.cir: cannot be written: ";
        QTest::newRow("the input") << "INPUT" << qulonglong(0)
                                   << "--spice INPUT: that is the data file INPUT; give another "
                                      "name";
        // The link has a name of its own, so comparing the two names would not show that both lead
        // to the data file.
        QTest::newRow("the input by a link")
            << "link.ovd" << qulonglong(0)
            << "--spice link.ovd: that is the data file INPUT; give another name";
        // Opening a FIFO for writing normally waits until something reads from it. The target's
        // kind has to be found out beforehand, or the run would hang instead of being refused.
        QTest::newRow("a fifo") << "fifo.cir" << qulonglong(0)
                                << "fifo.cir: cannot be written: Not a regular file";
    }
    void spiceTargetKept()
    {
        QFETCH(QString, strTarget);
        QFETCH(qulonglong, intFileSizeLimit);
        QFETCH(QString, strError);
        // Each row gets a directory of its own with a copy of the tube, so a run that did write
        // over its input would not spoil strTube for the other tests, and the entries can be
        // counted at the end.
        QTemporaryDir tmp;
        const QString strInput = tmp.filePath("12AX7 a.ovd");
        QVERIFY(QFile::copy(strTube, strInput));
        QVERIFY(QFile::link(strInput, tmp.filePath("link.ovd")));
        QVERIFY(::mkfifo(QFile::encodeName(tmp.filePath("fifo.cir")).constData(), 0600) == 0);
        {
            // The block closes the file, and so writes its text to disk, before the program runs.
            QFile old(tmp.filePath("old.cir"));
            QVERIFY(old.open(QIODevice::WriteOnly));
            old.write("earlier");
        }
        const QString strPath = strTarget == "INPUT" ? strInput : tmp.filePath(strTarget);
        // INPUT is replaced first, then the target's short name. For link.ovd both places in the
        // message become full paths; in the row whose target is INPUT itself, the second
        // replacement finds nothing left to change.
        strError.replace("INPUT", strInput).replace(strTarget, strPath);
        QFile input(strInput);
        QVERIFY(input.open(QIODevice::ReadOnly));
        const QByteArray data = input.readAll();
        input.close();
        // RunProgram is called directly because it takes the file size limit as its third
        // argument.
        const ProgramRun r = RunProgram(QStringLiteral(ORVALO_ANALYSE),
                                        {"--json", "--fit", "triode", "--spice", strPath, strInput},
                                        static_cast<rlim_t>(intFileSizeLimit));
        QCOMPARE(r.intExit, 2);
        QCOMPARE(r.out, QByteArray());
        QVERIFY2(QString::fromUtf8(r.err).startsWith("orvalo-analyse: " + strError),
                 r.err.constData());
        // Opened anew, the file is read from its start, so the comparison covers all its bytes.
        QVERIFY(input.open(QIODevice::ReadOnly));
        QCOMPARE(input.readAll(), data);
        QFile old(tmp.filePath("old.cir"));
        QVERIFY(old.open(QIODevice::ReadOnly));
        QCOMPARE(old.readAll(), QByteArray("earlier"));
        QVERIFY(!QFileInfo(tmp.filePath("fifo.cir")).isFile()); // still the FIFO
        // Four entries: the input, the link, the FIFO and old.cir. A temporary file left behind by
        // a broken-off write would be a fifth. QDir::System is needed for the FIFO to be listed,
        // and the count also shows that it still exists, as isFile() is false for a missing file
        // too.
        QCOMPARE(QDir(tmp.path())
                     .entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System)
                     .size(),
                 4);
    }

    // The second triode model, and the choice between the two by curves left out of the fit:
    // a family of each model's own law chooses that model, and the SPICE file is the chosen's.
    void secondModelAndTheChoice_data()
    {
        QTest::addColumn<bool>("blnDempwolfFamily");
        QTest::addColumn<QString>("strChosen");
        // Both rows use the same grid and anode voltages; they differ in the law that gives the
        // currents.
        QTest::newRow("Koren's triode") << false << "triode";
        QTest::newRow("Dempwolf-Zoelzer's triode") << true << "dempwolf";
    }
    void secondModelAndTheChoice()
    {
        QFETCH(bool, blnDempwolfFamily);
        QFETCH(QString, strChosen);
        const KorenParams dz = Dempwolf12AX7();
        // Koren's family supplies the voltages in both cases. For the Dempwolf row each point
        // keeps its voltages and has its current replaced by that of the other law.
        CurveFamily family = KorenFamily(true, Steps(-3, 0, 0.5), Steps(40, 400, 20));
        if (blnDempwolfFamily)
            for (Curve& curve : family.curves)
                for (CurvePoint& p : curve.points)
                    p.dblIa = KorenCurrents(TubeModelKind::Dempwolf, dz, p.dblVa, 0, p.dblVg).dblIa;
        const QString strFile = Write(blnDempwolfFamily ? "dz.ovd" : "koren.ovd", family);
        const QString strOut = dir.filePath("best.cir");
        QFile::remove(strOut);
        // The value best has both models fitted and adds the "holdout" member, with each model's
        // error on the curves left out.
        const ProgramRun r = Analyse({"--json", "--fit", "best", "--spice", strOut, strFile});
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.intExit, 0);
        const QJsonObject fit = FirstFile(r.out).value("fit").toObject();
        QCOMPARE(fit.value("model").toString(), strChosen);
        const QJsonObject held = fit.value("holdout").toObject();
        // The model named in the choice must also be the one whose parameters are reported as the
        // fit.
        QCOMPARE(held.value("chosen").toString(), strChosen);
        const double dblKoren = held.value("triode").toObject().value("rms_mA").toDouble();
        const double dblDempwolf = held.value("dempwolf").toObject().value("rms_mA").toDouble();
        // One for each grid voltage from -3 to 0 V in steps of 0.5 V: all seven curves take their
        // turn at being left out.
        QCOMPARE(held.value("triode").toObject().value("curves").toInt(), 7);
        // The law the family follows predicts what it did not see far better.
        QVERIFY2(blnDempwolfFamily ? dblDempwolf * 3 < dblKoren : dblKoren * 3 < dblDempwolf,
                 qPrintable(QString("%1 %2").arg(dblKoren).arg(dblDempwolf)));
        QVERIFY2(held.value("note").toString().startsWith(blnDempwolfFamily
                                                              ? "Dempwolf-Zoelzer's triode chosen"
                                                              : "Koren's triode kept"),
                 qPrintable(held.value("note").toString()));
        // The currents of this family were computed from dz, so the fit has to find those
        // parameters again. KP belongs to Koren's model alone and must be null, while C now has a
        // standard error.
        if (blnDempwolfFamily) {
            QVERIFY(qAbs(fit.value("MU").toDouble() / dz.dblMu - 1) < 0.02);
            QVERIFY(qAbs(fit.value("GAMMA").toDouble() / dz.dblGamma - 1) < 0.02);
            QVERIFY(fit.value("KP").isNull());
            QVERIFY(fit.value("sigma").toObject().value("C").toDouble() > 0);
        }
        QFile spice(strOut);
        QVERIFY(spice.open(QIODevice::ReadOnly));
        // The first line names the model; it must be the chosen one and not the first one fitted.
        QVERIFY(spice.readLine().contains(blnDempwolfFamily ? ": Dempwolf-Zoelzer triode model"
                                                            : ": Koren triode model"));

        // Asked for by name, the same fit; as text, its parameters.
        const ProgramRun text = Analyse({"--fit", "dempwolf", strFile});
        QCOMPARE(text.intExit, 0);
        QVERIFY2(text.out.contains("\n  fit (dempwolf): MU "), text.out.constData());
    }

    // A fit within half a percent overall whose gm is off where the tube is biased: the point
    // is flagged, and a stage designed there says so.
    void fitJudgedAtThePoint()
    {
        const QString strFile = Write("two sections.ovd", TwoSectionFamily());
        // The stage is biased at Vg -1 V like the point, so a disagreement found at the point
        // applies to the stage too.
        const ProgramRun r = Analyse({"--json", "--point", "Va=250,Vg=-1", "--fit", "triode",
                                      "--stage", "Bplus=300,Ra=2k,Vg=-1", strFile});
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.intExit, 0);
        const QJsonObject file = FirstFile(r.out);
        const QJsonObject fit = file.value("fit").toObject();
        // The two judgements are separate: the parameters are plausible for a tube, and yet the
        // model does not agree at this point.
        QCOMPARE(fit.value("plausible").toBool(), true);
        const QJsonObject at = fit.value("at_point").toObject();
        QCOMPARE(at.value("agrees").toBool(), false);
        QVERIFY(at.value("dgm_percent").toDouble() < -5);
        // At the voltages the curves were measured at, within a converter step of those asked.
        const QRegularExpression where("^at Va 2[45]\\d(\\.\\d+)? V, Vg -1(\\.\\d+)? V the "
                                       "model's gm ");
        QVERIFY2(where.match(at.value("note").toString()).hasMatch(),
                 qPrintable(at.value("note").toString()));
        const QString strStage = file.value("stage").toObject().value("note").toString();
        // The start and the end of the note are compared; the text between them repeats the
        // figures at the point.
        QVERIFY2(strStage.startsWith("The model does not hold at the operating point: at Va "),
                 qPrintable(strStage));
        QVERIFY(strStage.endsWith("the stage is the model's, not the tube's"));

        const ProgramRun text = Analyse({"--point", "Va=250,Vg=-1", "--fit", "triode", strFile});
        QVERIFY2(text.out.contains("\n  fit at the point: gm ") &&
                     text.out.contains("; does not agree: at Va 2"),
                 text.out.constData());
    }

    void refusals_data()
    {
        // refusals() passes strArgs to the parser and compares the whole message. The files named
        // here do not exist and need not, as the arguments are refused before a file is opened.
        QTest::addColumn<QStringList>("strArgs");
        QTest::addColumn<QString>("strError");
        QTest::newRow("unknown model")
            << QStringList{"--fit", "hexode", "a.ovd"}
            << "--fit hexode: triode, pentode, dempwolf or best is expected";
        QTest::newRow("unknown dialect")
            << QStringList{"--fit", "triode", "--spice", "o.cir", "--dialect", "spice3", "a.ovd"}
            << "--dialect spice3: ngspice or ltspice is expected";
        QTest::newRow("spice without fit")
            << QStringList{"--spice", "o.cir", "a.ovd"}
            << "--spice writes the fitted model: give --fit triode, pentode, dempwolf or best too";
        QTest::newRow("spice of two files")
            << QStringList{"--fit", "triode", "--spice", "o.cir", "a.ovd", "b.ovd"}
            << "--spice writes the model of one file; give one file";
        // The two spellings, "--point X" and "--point=X", count as the same option, so mixing them
        // does not get round the rule.
        QTest::newRow("repeated option")
            << QStringList{"--point", "Va=250,Vg=-2", "--point=Va=200,Vg=-1", "a.ovd"}
            << "--point is given twice; give it once";
        // The second --json comes after the file name, so options are still recognised there.
        QTest::newRow("repeated flag")
            << QStringList{"--json", "a.ovd", "--json"} << "--json is given twice; give it once";
        QTest::newRow("dialect without spice")
            << QStringList{"--fit", "triode", "--dialect", "ltspice", "a.ovd"}
            << "--dialect, --pins, --caps and --force are options of --spice OUT.cir; give "
               "--spice too";
        QTest::newRow("caps without spice")
            << QStringList{"--fit", "triode", "--caps", "Cgk=1p", "a.ovd"}
            << "--dialect, --pins, --caps and --force are options of --spice OUT.cir; give "
               "--spice too";
        QTest::newRow("unknown capacitance")
            << QStringList{"--fit", "triode", "--spice", "o.cir", "--caps", "Cgx=1p", "a.ovd"}
            << "--caps Cgx=1p: \"Cgx\" is not one of Cgk, Cga, Cak and Cg2 (for example --caps "
               "Cgk=1.6p,Cga=1.7p,Cak=0.46p)";
        // A minus sign is refused although -1p can be read as a number: 0 is the lowest
        // capacitance. --pa-max below is stricter and refuses 0 itself.
        QTest::newRow("capacitance not a number")
            << QStringList{"--fit", "triode", "--spice", "o.cir", "--caps", "Cgk=-1p", "a.ovd"}
            << "--caps Cgk=-1p: Cgk needs a capacitance of 0 or more after \"=\" (farads, or "
               "with p, n or u)";
        QTest::newRow("unknown pin order")
            << QStringList{"--fit", "triode", "--spice", "o.cir", "--pins", "pgk", "a.ovd"}
            << "--pins pgk: koren or standard is expected";
        QTest::newRow("pa-max without fit") << QStringList{"--pa-max", "25", "a.ovd"}
                                            << "--pa-max limits the points of --fit; give --fit "
                                               "too";
        QTest::newRow("pa-max zero")
            << QStringList{"--fit", "triode", "--pa-max", "0", "a.ovd"}
            << "--pa-max 0: an anode dissipation in watts above 0 is expected, for example "
               "--pa-max 25";
    }

    // A fit whose parameters are not a tube's is reported as such and its SPICE model refused
    // unless forced; a plausible fit gives the model at the point and writes its capacitors.
    void plausibilityAndSpice()
    {
        // A screen current was measured: the curves are a pentode's, not a triode's.
        const SetPointReadback applied = AppliedReadback(false);
        // The 0.1 gives a screen current of a tenth of Ia where strTube has 0; the remaining
        // arguments are the same as strTube's.
        const CurveFamily screened =
            KorenFamily(true, Steps(-3, 0, 0.5), Steps(40, 400, 20), 0.1, 1, &applied);
        const QString strScreened = Write("screened.ovd", screened);
        const QString strOut = dir.filePath("steep.cir");
        // The file must be gone beforehand, or the check that the refused run wrote none would
        // fail on a leftover.
        QFile::remove(strOut);
        ProgramRun r = Analyse({"--fit", "triode", "--spice", strOut, strScreened});
        QCOMPARE(r.intExit, 2);
        QVERIFY2(r.err.contains("the fit is not plausible (the family looks like a pentode's: fit "
                                "it as a pentode)"),
                 r.err.constData());
        QVERIFY(!QFileInfo::exists(strOut));
        // --force lets the model be written and the status become 0, but it does not change the
        // verdict: the JSON still says the fit is not plausible.
        r = Analyse({"--json", "--fit", "triode", "--spice", strOut, "--force", strScreened});
        QCOMPARE(r.intExit, 0);
        QVERIFY(QFileInfo::exists(strOut));
        QJsonObject fit = FirstFile(r.out).value("fit").toObject();
        QCOMPARE(fit.value("plausible").toBool(), false);
        QCOMPARE(fit.value("notes").toArray().first().toString(),
                 QString("the family looks like a pentode's: fit it as a pentode"));

        // strOut still holds the forced run's model. Replacing a SPICE file of the tool's own
        // needs no --force.
        r = Analyse({"--json", "--point", "Va=250,Vg=-1.5", "--fit", "triode", "--spice", strOut,
                     "--caps", "Cgk=1.6p,Cga=1.7p,Cak=0.46pF", strTube});
        QCOMPARE(r.err, QByteArray());
        QCOMPARE(r.intExit, 0);
        fit = FirstFile(r.out).value("fit").toObject();
        QCOMPARE(fit.value("plausible").toBool(), true);
        QCOMPARE(fit.value("notes").toArray().size(), 0);
        const QJsonObject at = fit.value("at_point").toObject();
        QCOMPARE(at.value("agrees").toBool(), true);
        // The note has to be there as a JSON null; a missing member would not pass isNull().
        QVERIFY(at.value("note").isNull());
        // The model is evaluated at the voltages the instrument applies for 250 V and -1.5 V, not
        // at the round numbers, because the measured points lie there.
        const KorenTriode::Value v = KorenTriode().At(applied.va(250), applied.vg(-1.5));
        QVERIFY2(qAbs(at.value("gm_mA_per_V").toDouble() / v.dVg - 1) < 0.01,
                 qPrintable(QString::number(at.value("gm_mA_per_V").toDouble())));
        // ra is the inverse of the slope dVa. With mA per volt and kilohms the units cancel, so
        // the product is 1: a slope of 0.016 mA/V goes with 62.5 kohm.
        QVERIFY(qAbs(at.value("ra_kohm").toDouble() * v.dVa - 1) < 0.02);
        QVERIFY(qAbs(at.value("Ia").toDouble() / v.ia - 1) < 0.01);
        QFile spice(strOut);
        QVERIFY(spice.open(QIODevice::ReadOnly));
        const QString strText = QString::fromUtf8(spice.readAll());
        // Each text is a whole line. The option's 1.6p becomes 1.6e-12 farads, and 0.46pF shows
        // that a trailing F is accepted. Cgk and Cga connect to GI, behind the 2000 ohm resistor,
        // and the fitted range gives the applied voltages, 39.7 V where 40 V was set.
        for (const char* strLine :
             {"\nCgk GI K 1.6e-12\n", "\nCga GI A 1.7e-12\n", "\nCak A K 4.6e-13\n",
              "\nRgs G GI 2000\n", "\n*   Fitted over Va 39.7 to 399.8 V, Vg -3.01 to -0.01 V\n"})
            QVERIFY2(strText.contains(strLine), qPrintable(strText));
    }
    void refusals()
    {
        QFETCH(QStringList, strArgs);
        QFETCH(QString, strError);
        // The parser is called in this process, so the messages come without the program's name in
        // front.
        QCOMPARE(ParseAnalyseArguments(strArgs).strError, strError);
    }

    // A family the model cannot be fitted to, a pentode fit of a family without screen
    // current, and a fit that does not converge: one line, status 2, nothing else and no SPICE
    // file.
    void familiesRefused_data()
    {
        QTest::addColumn<QString>("strModel");
        QTest::addColumn<int>("intFile"); // the tube, one curve, falling
        QTest::addColumn<QString>("strReason");
        // Each row pairs a model with the family that makes it fail for one particular reason: too
        // few curves, no screen voltage, or no convergence.
        QTest::newRow("one curve")
            << "triode" << 1 << "The fit needs at least two curves; this family has 1.";
        QTest::newRow("pentode without Vs")
            << "pentode" << 0
            << "The pentode model needs a screen voltage above zero, and no point with current "
               "has one; fit the triode model instead.";
        QTest::newRow("no convergence")
            << "triode" << 2
            << "The fit did not converge: the parameters ran off to values no tube has. The "
               "family looks like a pentode's: fit it as a pentode.";
    }
    void familiesRefused()
    {
        QFETCH(QString, strModel);
        QFETCH(int, intFile);
        QFETCH(QString, strReason);
        const QString strOut = dir.filePath("refused.cir");
        const QString strFile = QStringList{strTube, strOneCurve, strFalling}[intFile];
        // No run in this class writes refused.cir, so it needs no removal first. --json is given
        // to show that a refusal prints no partial report either.
        const ProgramRun r = Analyse({"--json", "--fit", strModel, "--spice", strOut, strFile});
        QCOMPARE(r.intExit, 2);
        QCOMPARE(r.out, QByteArray());
        // The whole text is compared once the line end is trimmed, so a second line or a warning
        // ahead of the message fails.
        QCOMPARE(QString::fromUtf8(r.err).trimmed(),
                 QString("orvalo-analyse: %1: %2").arg(strFile, strReason));
        QVERIFY(!QFile::exists(strOut));
    }
};

// This macro creates no application object; a test added here that needs one has to change it. The
// .moc file is included below because the Q_OBJECT class is declared in this source file.
QTEST_APPLESS_MAIN(TstAnalyseFit)
#include "tst_analysefit.moc"
