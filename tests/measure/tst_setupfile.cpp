// The set-up file: what the window writes reads back as the same set-up for every type, what is
// not a set-up file is refused with the key at fault, and a set-up put into the fields lands
// there exactly or is refused by the window's own checks with their warning.
#include "AxisSettings.h"
#include "FakeView.h"
#include "MeasTypeTable.h"
#include "MeasTypes.h"
#include "SetupFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>
#include <cmath>

namespace
{

// Tenths, as a user types them.
double Tenths(double dblValue)
{
    return std::round(dblValue * 10) / 10;
}

// A set-up of type intType away from the type's defaults, with every protection field set.
SetupFile Sample(int intType)
{
    const MeasTypeRow& row = MeasTypeRows[size_t(intType)];
    SetupFile f;
    f.intMeasType = intType;
    f.dblVar1Start = Tenths(row.dblVar1Low + 0.25 * (row.dblVar1High - row.dblVar1Low));
    f.dblVar1Stop = Tenths(row.dblVar1High - 0.125 * (row.dblVar1High - row.dblVar1Low));
    f.intNintervals = 7;
    f.blnLog = intType % 2 == 0;
    const double dblMid = Tenths(0.5 * (row.dblVar2Low + row.dblVar2High));
    f.dblVar2 = {dblMid, Tenths(dblMid + 0.1 * (row.dblVar2High - dblMid)), row.dblVar2Low + 1.5};
    f.dblConst1 = Tenths(row.dblConst1Low + 0.3 * (row.dblConst1High - row.dblConst1Low));
    if (TypeUsesConst2(intType))
        f.dblConst2 = Tenths(row.dblConst2Low + 0.7 * (row.dblConst2High - row.dblConst2Low));
    f.dblDelay = 2;
    f.blnIaHigh = intType != 1;
    f.blnIsHigh = intType == 3;
    f.protection = {25, 120, 8, 10.5, 60, true, false};
    return f;
}

// The fresh window's state: axes and type 0 as start-up leaves them.
struct Window {
    AppState st;
    FakeView view;
    Window()
    {
        StartAxes(st.axes, view);
        SelectMeas(st, view);
    }
};

} // namespace

class TstSetupFile : public QObject
{
    Q_OBJECT

private slots:
    // What the window writes reads back whole, for every type.
    void RoundTrip_data()
    {
        QTest::addColumn<int>("intType");
        for (int n = 0; n < MeasTypeCount; ++n)
            QTest::newRow(MeasTypeRows[size_t(n)].strEntry) << n;
    }
    void RoundTrip()
    {
        QFETCH(int, intType);
        const SetupFile f = Sample(intType);
        QString strError;
        const std::optional<SetupFile> back = ReadSetupFile(SetupFileBytes(f), strError);
        QVERIFY2(back, qPrintable(strError));
        QCOMPARE(*back, f);
    }

    // The window's state into the file: its fields, boxes and protection; Const2 only where
    // the type uses it (types 1 and 3 keep the previous type's Const2 in the state).
    void OfWindow()
    {
        Window w;
        w.st.setup.intMeasType = 3;
        SelectMeas(w.st, w.view);
        w.st.setup.dblConst2 = 99; // left behind by another type
        w.st.meas.blnIaHigh = true;
        w.st.protection.dblPaMax = 25;
        const SetupFile f = SetupOfWindow(w.st.setup, w.st.meas, w.st.protection);
        QCOMPARE(f.intMeasType, 3);
        QCOMPARE(f.dblVar1Start, 20.0);
        QCOMPARE(f.dblVar1Stop, 200.0);
        QCOMPARE(f.dblVar2, std::vector<double>{-1});
        QCOMPARE(f.dblConst1, 6.3);
        QVERIFY(!f.dblConst2);
        QVERIFY(f.blnIaHigh);
        QCOMPARE(f.protection.dblPaMax, 25.0);
        QVERIFY(!SetupFileBytes(f).contains("const2_V"));
        QVERIFY(SetupFileBytes(f).contains("\"type\": 4"));
    }

    // What is not a set-up file of this program, with the key at fault named.
    void Refused_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<QString>("strNamed");
        const QByteArray good = SetupFileBytes(Sample(2));
        // The sample with one key's value (in "protection" for its keys) replaced, or taken
        // out for an empty value.
        const auto with = [&good](const char* strKey, const char* strValue) {
            QJsonObject o = QJsonDocument::fromJson(good).object();
            QJsonObject p = o.value(QStringLiteral("protection")).toObject();
            QJsonObject& at = p.contains(QLatin1String(strKey)) ? p : o;
            if (*strValue)
                at[QLatin1String(strKey)] =
                    QJsonDocument::fromJson(QByteArray("[") + strValue + "]").array().at(0);
            else
                at.remove(QLatin1String(strKey));
            o[QStringLiteral("protection")] = p;
            return QJsonDocument(o).toJson();
        };
        QTest::newRow("not JSON") << QByteArray("{\"type\": 3,") << "not JSON";
        QTest::newRow("another JSON") << QByteArray("{\"tubes\": []}") << "orvalo_setup";
        QTest::newRow("a newer format") << with("orvalo_setup", "2") << "orvalo_setup";
        QTest::newRow("unknown key")
            << QByteArray(good).replace("\"delay_s\"", "\"dealy_s\"") << "dealy_s";
        QTest::newRow("missing key") << with("var1_stop_V", "") << "var1_stop_V";
        QTest::newRow("type 0") << with("type", "0") << "type";
        QTest::newRow("type 6") << with("type", "6") << "type";
        QTest::newRow("type 2.5") << with("type", "2.5") << "type";
        QTest::newRow("type as text") << with("type", "\"3\"") << "type";
        QTest::newRow("intervals 2.5") << with("intervals", "2.5") << "intervals";
        QTest::newRow("delay 1.5") << with("delay_s", "1.5") << "delay_s";
        QTest::newRow("log as a number") << with("log", "1") << "log";
        QTest::newRow("no stepping value") << with("var2_V", "[]") << "var2_V";
        QTest::newRow("stepping text") << with("var2_V", "[\"-4\"]") << "var2_V";
        QTest::newRow("Pa max beyond the dialog's") << with("pa_max_W", "1001") << "pa_max_W";
        QTest::newRow("negative warm-up") << with("warm_up_s", "-1") << "warm_up_s";
        QTest::newRow("protection key unknown")
            << QByteArray(good).replace("\"safe_idle\"", "\"safe\"") << "safe";
        QByteArray noConst2 = SetupFileBytes(Sample(3));
        noConst2.replace("\"const1_V\"", "\"const2_V\": 6.3, \"const1_V\"");
        QTest::newRow("Const2 for a type without it") << noConst2 << "const2_V";
        QTest::newRow("Const2 missing") << with("const2_V", "") << "const2_V";
    }
    void Refused()
    {
        QFETCH(QByteArray, json);
        QFETCH(QString, strNamed);
        QString strError;
        QVERIFY(!ReadSetupFile(json, strError));
        QVERIFY2(strError.contains(strNamed), qPrintable(strError));
        QVERIFY(!strError.contains(QLatin1Char('\n')));
    }

    // A sound set-up lands in the fields exactly, also where a field is refused against
    // another field's default (Start 300 above type 2's default Stop of 200).
    void Applied_data()
    {
        QTest::addColumn<int>("intType");
        QTest::addColumn<double>("dblStart");
        QTest::addColumn<double>("dblStop");
        QTest::newRow("within the defaults") << 2 << 40.0 << 180.0;
        QTest::newRow("Start above the default Stop") << 2 << 300.0 << 400.0;
        QTest::newRow("Stop below the default Start") << 0 << -60.0 << -40.0;
        QTest::newRow("Vf swept") << 4 << 1.0 << 12.6;
    }
    void Applied()
    {
        QFETCH(int, intType);
        QFETCH(double, dblStart);
        QFETCH(double, dblStop);
        SetupFile f = Sample(intType);
        f.dblVar1Start = dblStart;
        f.dblVar1Stop = dblStop;
        Window w;
        QCOMPARE(ApplySetupFile(w.st, w.view, f), QString());
        QCOMPARE(w.view.warnings, QStringList());
        const SetupState& s = w.st.setup;
        QCOMPARE(int(s.intMeasType), intType);
        QCOMPARE(s.dblVar1Start, dblStart);
        QCOMPARE(s.dblVar1Stop, dblStop);
        QCOMPARE(int(s.intNintervals), f.intNintervals);
        QCOMPARE(std::vector<double>(s.dblVar2.begin(), s.dblVar2.begin() + s.intVar2Count),
                 f.dblVar2);
        QCOMPARE(s.dblConst1, f.dblConst1);
        if (f.dblConst2)
            QCOMPARE(s.dblConst2, *f.dblConst2);
        QCOMPARE(s.dblDelay, f.dblDelay);
        QCOMPARE(w.st.meas.blnLog, f.blnLog);
        QCOMPARE(w.st.meas.blnIaHigh, f.blnIaHigh);
        QCOMPARE(w.st.meas.blnIsHigh, f.blnIsHigh);
        QCOMPARE(w.view.C(Ctl::chkIa20mA).blnChecked, f.blnIaHigh);
        QCOMPARE(w.st.protection.dblPaMax, f.protection.dblPaMax);
        QCOMPARE(w.st.protection.blnSafeIdle, f.protection.blnSafeIdle);
        // What the window would write now is the file again.
        QCOMPARE(SetupOfWindow(w.st.setup, w.st.meas, w.st.protection), f);
    }

    // What the window's checks refuse is refused with their warning.
    void RefusedByTheWindow_data()
    {
        QTest::addColumn<int>("intType");
        QTest::addColumn<QString>("strField");
        QTest::addColumn<double>("dblValue");
        QTest::addColumn<QString>("strWarning");
        QTest::newRow("Start above Stop")
            << 2 << "start" << 250.0 << "Var1 Start has to less than Stop value";
        QTest::newRow("Stop beyond the type")
            << 2 << "stop" << 401.0 << "Var1 Stop value has to be less than 400";
        QTest::newRow("too many intervals")
            << 2 << "intervals" << 51.0
            << "The number of intervals in Var1 has to be smaller than 50";
        QTest::newRow("no interval")
            << 2 << "intervals" << 0.0 << "The number of steps in Var1 has to be larger than one";
        QTest::newRow("a stepping value out of range")
            << 2 << "var2" << 5.0 << "Stepping var has to be smaller than 0";
        QTest::newRow("Const1 beyond the type")
            << 2 << "const1" << 450.0 << "Const1 has to be less than 400";
        QTest::newRow("Const2 beyond the type")
            << 2 << "const2" << 20.0 << "Const2 has to be less than 19";
        QTest::newRow("delay beyond 60 s")
            << 2 << "delay" << 61.0 << "Delay has to be less than 60";
    }
    void RefusedByTheWindow()
    {
        QFETCH(int, intType);
        QFETCH(QString, strField);
        QFETCH(double, dblValue);
        QFETCH(QString, strWarning);
        SetupFile f = Sample(intType);
        f.dblVar1Start = 100;
        f.dblVar1Stop = 200;
        if (strField == QLatin1String("start"))
            f.dblVar1Start = dblValue;
        else if (strField == QLatin1String("stop"))
            f.dblVar1Stop = dblValue;
        else if (strField == QLatin1String("intervals"))
            f.intNintervals = int(dblValue);
        else if (strField == QLatin1String("var2"))
            f.dblVar2.push_back(dblValue);
        else if (strField == QLatin1String("const1"))
            f.dblConst1 = dblValue;
        else if (strField == QLatin1String("const2"))
            f.dblConst2 = dblValue;
        else
            f.dblDelay = dblValue;
        Window w;
        QCOMPARE(ApplySetupFile(w.st, w.view, f), strWarning);
    }
};

QTEST_GUILESS_MAIN(TstSetupFile)
#include "tst_setupfile.moc"
