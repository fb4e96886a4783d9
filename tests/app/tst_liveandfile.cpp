// The Curve Analysis window reads the current measurement and the same measurement opened from
// its saved file by one path: the answers are the same, down to the text of every cell.
#include "AnalysisWindow.h"
#include "DataFile.h"
#include "DataFileReader.h"
#include "FamilyBuild.h"
#include "InstrumentScale.h"

#include <QComboBox>
#include <QLineEdit>
#include <QTableWidget>
#include <QtTest>
#include <cmath>
#include <random>

namespace
{

// A pentode's Ia(Va) per Vg at a held screen voltage, read on the high ranges as the decoding
// gives them (whole codes, full precision): the cathode current moves by less than three
// converter steps along a curve, so its ra is not known, only bounded.
MeasMatrix PentodeTable()
{
    CurveFamily f;
    f.swept = Electrode::Va;
    f.stepped = Electrode::Vg;
    std::mt19937 random(3);
    std::uniform_real_distribution<double> jitter(-0.004, 0.004);
    for (double dblVg : {-8.0, -10.0, -12.0, -14.0}) {
        Curve c;
        c.dblStep = dblVg;
        for (double dblVa = 150; dblVa <= 350; dblVa += 25) {
            CurvePoint p;
            p.dblVa = dblVa;
            p.dblVg = dblVg;
            p.dblVs = 250;
            p.dblVf = 6.3;
            const double dblIa = 60 + 6 * (dblVg + 12) + 0.004 * dblVa + jitter(random);
            const double dblIs = 8 + 0.8 * (dblVg + 12) - 0.0035 * dblVa + jitter(random);
            p.dblIa = std::round(dblIa / IaStepMa(true)) * IaStepMa(true);
            p.dblIs = std::round(dblIs / IsStepMa(true)) * IsStepMa(true);
            c.points.push_back(p);
        }
        f.curves.push_back(c);
    }
    return MatrixFromFamily(f);
}

} // namespace

class TstLiveAndFile : public QObject
{
    Q_OBJECT
private slots:
    void sameAnswersLiveAndFromTheFile_data()
    {
        QTest::addColumn<QString>("strVa");
        QTest::addColumn<QString>("strVg");
        QTest::newRow("on a curve, between points") << "260"
                                                    << "-12";
        QTest::newRow("between curves") << "250"
                                        << "-11";
    }
    void sameAnswersLiveAndFromTheFile()
    {
        QFETCH(QString, strVa);
        QFETCH(QString, strVg);
        AppState st;
        st.setup.intMeasType = 2; // Va swept, Vg stepped
        st.tables.dblMatrix = PentodeTable();
        const QByteArray bytes = DataFileBytes(st.tables.dblMatrix, QLocale::c());
        std::optional<CurveFamily> opened(CurveFamily{});
        std::string strError;
        QVERIFY(ReadDataFile(bytes.toStdString(), "saved.ovd", *opened, strError));

        AnalysisWindow w(st, opened, nullptr, nullptr, nullptr);
        w.findChild<QLineEdit*>("txtVa")->setText(strVa);
        w.findChild<QLineEdit*>("txtVg")->setText(strVg);
        auto rowsOf = [&w](int intSource) {
            w.findChild<QComboBox*>("cboSource")->setCurrentIndex(intSource);
            w.Refresh();
            std::vector<QStringList> rows = w.Rows();
            rows.erase(rows.begin()); // the source's own name
            return rows;
        };
        const std::vector<QStringList> live = rowsOf(0);
        const std::vector<QStringList> file = rowsOf(2);
        QCOMPARE(w.Message(), QString());
        QVERIFY(live.size() > 4);
        QCOMPARE(live, file);
        // The cathode current's ra is a bound, in both.
        bool blnBound = false;
        for (const QStringList& r : live)
            if (r.value(0) == QStringLiteral("ra (Ia+Is)"))
                blnBound = r.value(1).startsWith(QStringLiteral("> "));
        QVERIFY(blnBound);
    }
};

QTEST_MAIN(TstLiveAndFile)
#include "tst_liveandfile.moc"
