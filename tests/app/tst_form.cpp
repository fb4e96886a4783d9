// Form1 driven through its real widgets: start-up, field commits, controls without action,
// the plot boxes, the port list, the waits of a run and closing the window.
#include "FakeClock.h"
#include "FakeInstrument.h"
#include "FormLayout.h"
#include "ModalAnswer.h"
#include "PlotView.h"
#include "TestWindow.h"
#include "WindowActive.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

namespace
{

using Getter = double (*)(const AppState&);
} // namespace
Q_DECLARE_METATYPE(Ctl)
Q_DECLARE_METATYPE(Getter)
Q_DECLARE_METATYPE(MeasOptions)

class TestForm1 : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        auto fake = std::make_unique<FakeSerialPort>(clock);
        port = fake.get();
        form = new TestWindow(std::move(fake),
                              {QStringLiteral("/dev/fake1"), QStringLiteral("/dev/fake2"),
                               QStringLiteral("/dev/fake3"), QStringLiteral("/dev/fake4")});
        form->Form_Load();
        QVERIFY(!form->isVisible()); // drawing the plot shows no window: its caller does
        form->ShowWindow();
        QVERIFY(WaitWindowActive(form));
    }
    void cleanup()
    {
        delete form;
        form = nullptr;
        port = nullptr;
    }

    void startUpTexts_data()
    {
        QTest::addColumn<Ctl>("ctl");
        QTest::addColumn<QString>("text");
        const QList<QPair<Ctl, QString>> rows = {
            {Ctl::txtMeasStart, "-10"},  {Ctl::txtMeasStop, "0"},
            {Ctl::txtMeasNintv, "10"},   {Ctl::txtConst1, "200"},
            {Ctl::txtConst2, "6.3"},     {Ctl::txtDelay, "0"},
            {Ctl::txtVar2, "200"},       {Ctl::txtXmin, "-10"},
            {Ctl::txtXmax, "0"},         {Ctl::txtXmajor, "10"},
            {Ctl::txtXminor, "1"},       {Ctl::txtYmin, "0"},
            {Ctl::txtYmax, "10"},        {Ctl::txtYmajor, "10"},
            {Ctl::txtYminor, "1"},       {Ctl::lblNameVar1, "Vgs"},
            {Ctl::lblNameVar2, "Va"},    {Ctl::lblNameConst1, "Vs"},
            {Ctl::lblNameConst2, "Vf"},  {Ctl::cmdMeasStart, "Turn on Filament"},
            {Ctl::cmdRecall, "Recall"},  {Ctl::lblStringSend, ""},
            {Ctl::lblStringEcho, ""},    {Ctl::lblStat, "--"},
            {Ctl::cboComNumber, "COM1"}, {Ctl::cboMeasType, "I (Vgs)  step Va,  Vf constant"},
        };
        for (const auto& [ctl, text] : rows)
            QTest::newRow(CtlName(ctl)) << ctl << text;
        for (Ctl ctl : {Ctl::lblValueVa, Ctl::lblValueVs, Ctl::lblValueVg, Ctl::lblValueVf,
                        Ctl::lblIntegerVa, Ctl::lblIntegerVs, Ctl::lblIntegerVg, Ctl::lblIntegerVf,
                        Ctl::lblStringVa, Ctl::lblStringVs, Ctl::lblStringVg, Ctl::lblStringVf})
            QTest::newRow(CtlName(ctl)) << ctl << "---";
        for (int k = 1; k <= 8; ++k)
            for (Ctl ctl : {LblStr(k), LblInt(k), LblVal(k)})
                QTest::newRow(CtlName(ctl)) << ctl << "---";
    }
    void startUpTexts()
    {
        QFETCH(Ctl, ctl);
        QFETCH(QString, text);
        QCOMPARE(form->Text(ctl), text);
    }

    void startUpState()
    {
        const AppState& st = form->State();
        QCOMPARE(st.setup.intMeasType, 0);
        QCOMPARE(st.setup.intVar2Count, 1);
        QCOMPARE(st.setup.dblVar2[0], 200.0);
        QCOMPARE(st.axes.strXlabel, QStringLiteral("Control Grid (V)"));
        QCOMPARE(st.axes.strYlabel, QStringLiteral("Current (mA)"));
        QCOMPARE(st.tables.blnRecall, false);
        QCOMPARE(st.run.intRunState, RunIdle);
        QCOMPARE(st.run.blnRangeRelais, false);
        QCOMPARE(st.axes.dblXmin, -10.0);
        QCOMPARE(st.axes.dblYmax, 10.0);
        for (int r = 0; r < MeasMatrix::Rows; ++r)
            for (int c = 0; c < MeasMatrix::Cols; ++c)
                QCOMPARE(st.tables.dblMatrix(r, c), 0.0);

        auto* cboMeasType = qobject_cast<QComboBox*>(form->Widget(Ctl::cboMeasType));
        QCOMPARE(cboMeasType->count(), 5);
        QCOMPARE(cboMeasType->itemText(4), QStringLiteral("I (Vf) step Vgs, Va, Vs constant"));
        QCOMPARE(form->ListIndex(Ctl::cboMeasType), 0);
        auto* cboCom = qobject_cast<QComboBox*>(form->Widget(Ctl::cboComNumber));
        QCOMPARE(cboCom->count(), 4);
        QCOMPARE(cboCom->itemText(3), QStringLiteral("COM4"));
        QCOMPARE(form->ListIndex(Ctl::cboComNumber), 0);
        QVERIFY(cboCom->toolTip().contains(QStringLiteral("COM1 \u2192 /dev/fake1")));
        QVERIFY(cboCom->toolTip().contains(QStringLiteral("COM4 \u2192 /dev/fake4")));
        QCOMPARE(cboCom->itemData(2, Qt::ToolTipRole).toString(),
                 QStringLiteral("COM3 \u2192 /dev/fake3"));

        // The window carries the program's icon (built in from the desktop entry's drawing).
        QVERIFY(form->windowIcon().availableSizes().contains(QSize(32, 32)));

        QVERIFY(form->IsVisible(Ctl::cmdMeasStart));
        QVERIFY(!form->IsVisible(Ctl::lblInProgress));
        QVERIFY(form->IsChecked(Ctl::chkIa) && form->IsChecked(Ctl::chkGrid));
        QCOMPARE(form->State().plot.strNameVar2, form->Text(Ctl::lblNameVar2));
        QVERIFY(form->State().plot.blnIa && form->State().plot.blnGrid);
        QVERIFY(!form->State().plot.blnIs);
        QVERIFY(!form->IsChecked(Ctl::chkIs) && !form->IsChecked(Ctl::chkMeasLog));
        QVERIFY(port->opened.isEmpty());
        QVERIFY(port->written.isEmpty());

        // The plot was drawn: the picture on screen is no longer blank.
        const QImage img = qobject_cast<PlotView*>(form->Widget(Ctl::picScreen))->Image();
        QCOMPARE(img.size(), QSize(500, 329));
        bool blnInk = false;
        for (int y = 0; y < img.height() && !blnInk; ++y)
            for (int x = 0; x < img.width() && !blnInk; ++x)
                blnInk = img.pixelColor(x, y) != QColor(Qt::white);
        QVERIFY(blnInk);
    }

    // Enter commits the field and still reaches it; typing alone commits nothing.
    void enterCommits_data()
    {
        QTest::addColumn<Ctl>("ctl");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<Getter>("value");
        QTest::addColumn<double>("expected");
        QTest::newRow("txtMeasNintv")
            << Ctl::txtMeasNintv << "5"
            << Getter([](const AppState& s) { return double(s.setup.intNintervals); }) << 5.0;
        QTest::newRow("txtMeasStart")
            << Ctl::txtMeasStart << "-20"
            << Getter([](const AppState& s) { return s.setup.dblVar1Start; }) << -20.0;
        QTest::newRow("txtVar2") << Ctl::txtVar2 << "100 150" << Getter([](const AppState& s) {
            return double(s.setup.intVar2Count);
        }) << 2.0;
        QTest::newRow("txtDelay") << Ctl::txtDelay << "3"
                                  << Getter([](const AppState& s) { return s.setup.dblDelay; })
                                  << 3.0;
        QTest::newRow("txtXmax") << Ctl::txtXmax << "-2"
                                 << Getter([](const AppState& s) { return s.axes.dblXmax; })
                                 << -2.0;
        QTest::newRow("txtYminor")
            << Ctl::txtYminor << "4"
            << Getter([](const AppState& s) { return double(s.axes.intYminor); }) << 4.0;
    }
    void enterCommits()
    {
        QFETCH(Ctl, ctl);
        QFETCH(QString, typed);
        QFETCH(Getter, value);
        QFETCH(double, expected);
        QLineEdit* txt = Field(ctl);
        const double dblBefore = value(form->State());
        Type(txt, typed);
        QCOMPARE(value(form->State()), dblBefore);
        QSignalSpy returned(txt, &QLineEdit::returnPressed);
        QTest::keyClick(txt, Qt::Key_Return);
        QCOMPARE(value(form->State()), expected);
        QCOMPARE(returned.count(), 1);
        QVERIFY(txt->hasFocus());
        QVERIFY(form->warnings.isEmpty());
    }

    // Leaving the field for another control commits it, however the focus moves.
    void leavingCommits_data()
    {
        QTest::addColumn<Ctl>("target"); // Count: the Tab key
        QTest::newRow("click into a field") << Ctl::txtYmax;
        QTest::newRow("click a button") << Ctl::cmdCloseCom;
        QTest::newRow("click the plot") << Ctl::picScreen;
        QTest::newRow("Tab key") << Ctl::Count;
    }
    void leavingCommits()
    {
        QFETCH(Ctl, target);
        QLineEdit* txt = Field(Ctl::txtMeasStop);
        Type(txt, QStringLiteral("-4"));
        QCOMPARE(form->State().setup.dblVar1Stop, 0.0);
        if (target == Ctl::Count)
            QTest::keyClick(txt, Qt::Key_Tab);
        else
            QTest::mouseClick(form->Widget(target), Qt::LeftButton);
        QVERIFY(!txt->hasFocus());
        QCOMPARE(form->State().setup.dblVar1Stop, -4.0);
    }

    // Enter and then leaving commits twice: an axis field redraws on each commit, and a refused
    // value warns once because the second commit finds the valid value put in its place.
    void enterThenLeaveCommitsTwice_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QStringList>("warnings");
        QTest::addColumn<int>("major");
        QTest::newRow("valid") << "5" << QStringList{} << 5;
        QTest::newRow("refused") << "11" << QStringList{"Major ticks has to be =<10"} << 10;
    }
    void enterThenLeaveCommitsTwice()
    {
        QFETCH(QString, typed);
        QFETCH(QStringList, warnings);
        QFETCH(int, major);
        QLineEdit* txt = Field(Ctl::txtXmajor);
        Type(txt, typed);
        const int intDraws = form->intDraws;
        QTest::keyClick(txt, Qt::Key_Enter);
        QCOMPARE(form->intDraws, intDraws + 1);
        QTest::mouseClick(Field(Ctl::txtXmin), Qt::LeftButton);
        QCOMPARE(form->intDraws, intDraws + 2);
        QCOMPARE(form->warnings, warnings);
        QCOMPARE(form->State().axes.intXmajor, major);
        QCOMPARE(txt->text(), QString::number(major));
    }

    // The real warning box: warning icon, one OK button, title "Orvalo". Its taking the focus
    // is no leaving of the field, so the commit runs once.
    void warningBoxDoesNotCommitAgain()
    {
        form->blnRealWarnings = true;
        QStringList strSeen;
        QTimer closer;
        connect(&closer, &QTimer::timeout, this, [&] {
            if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
                strSeen << box->text();
                QCOMPARE(box->icon(), QMessageBox::Warning);
                QCOMPARE(box->windowTitle(), QStringLiteral("Orvalo"));
                QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
                box->accept();
            }
        });
        closer.start(20);
        QLineEdit* txt = Field(Ctl::txtYmajor);
        Type(txt, QStringLiteral("0"));
        const int intDraws = form->intDraws;
        QTest::keyClick(txt, Qt::Key_Return);
        QCOMPARE(strSeen, QStringList{QStringLiteral("Major ticks has to be >=1")});
        QCOMPARE(form->intDraws, intDraws + 1);
        QCOMPARE(form->State().axes.intYmajor, 1);
    }

    void textFromCodeCommitsNothing()
    {
        const int intDraws = form->intDraws;
        form->SetText(Ctl::txtXmax, QStringLiteral("-3"));
        form->SetText(Ctl::txtMeasNintv, QStringLiteral("999"));
        QCoreApplication::processEvents();
        QCOMPARE(form->State().axes.dblXmax, 0.0);
        QCOMPARE(form->State().setup.intNintervals, 10);
        QCOMPARE(form->intDraws, intDraws);
        QVERIFY(form->warnings.isEmpty());
    }

    // Close and the three negative presets change nothing; the first preset, to show that the
    // snapshot notices a change, does.
    void buttonsWithoutAction_data()
    {
        QTest::addColumn<Ctl>("ctl");
        QTest::addColumn<bool>("changes");
        QTest::newRow("cmdCloseCom") << Ctl::cmdCloseCom << false;
        QTest::newRow("cmdPreset4") << Ctl::cmdPreset4 << false;
        QTest::newRow("cmdPreset5") << Ctl::cmdPreset5 << false;
        QTest::newRow("cmdPreset6") << Ctl::cmdPreset6 << false;
        QTest::newRow("cmdPreset1") << Ctl::cmdPreset1 << true;
    }
    void buttonsWithoutAction()
    {
        QFETCH(Ctl, ctl);
        QFETCH(bool, changes);
        const QStringList strBefore = Snapshot();
        QTest::mouseClick(form->Widget(ctl), Qt::LeftButton);
        QCOMPARE(Snapshot() != strBefore, changes);
        QVERIFY(port->written.isEmpty());
        if (!changes)
            QVERIFY(form->warnings.isEmpty());
    }

    // The plot boxes redraw when the user ticks or clears them, and when code does; a click on
    // the plot redraws too.
    void plotControlsRedraw_data()
    {
        QTest::addColumn<Ctl>("ctl");
        for (Ctl ctl : {Ctl::chkGrid, Ctl::chkIa, Ctl::chkIs, Ctl::chkMarker, Ctl::picScreen})
            QTest::newRow(CtlName(ctl)) << ctl;
    }
    void plotControlsRedraw()
    {
        QFETCH(Ctl, ctl);
        const bool blnBefore = form->IsChecked(ctl);
        int intDraws = form->intDraws;
        QWidget* w = form->Widget(ctl);
        QTest::mouseClick(w, Qt::LeftButton, {}, QPoint(5, w->height() / 2));
        QCOMPARE(form->intDraws, intDraws + 1);
        if (ctl == Ctl::picScreen)
            return;
        QCOMPARE(form->IsChecked(ctl), !blnBefore);
        // The state the plot is drawn from follows the box.
        const auto Mirrored = [&] {
            const PlotOptions& o = form->State().plot;
            return ctl == Ctl::chkGrid ? o.blnGrid
                   : ctl == Ctl::chkIa ? o.blnIa
                   : ctl == Ctl::chkIs ? o.blnIs
                                       : o.blnMarker;
        };
        QCOMPARE(Mirrored(), !blnBefore);
        intDraws = form->intDraws;
        form->SetChecked(ctl, blnBefore);
        QCOMPARE(form->intDraws, intDraws + 1);
        QCOMPARE(Mirrored(), blnBefore);
        form->SetChecked(ctl, blnBefore);
        QCOMPARE(form->intDraws, intDraws + 1);
    }

    // The boxes without handlers draw nothing.
    void otherBoxesAreQuiet()
    {
        const int intDraws = form->intDraws;
        for (Ctl ctl : {Ctl::chkMeasLog, Ctl::chkIa20mA, Ctl::chkIs5mA, Ctl::chkDebug})
            QTest::mouseClick(form->Widget(ctl), Qt::LeftButton, {}, QPoint(5, 5));
        QCOMPARE(form->intDraws, intDraws);
        QVERIFY(form->IsChecked(Ctl::chkDebug));
    }

    // The log, range and debug boxes are read from the state, which follows each box whether
    // the user or code ticks or clears it.
    void measBoxesMirrored_data()
    {
        QTest::addColumn<Ctl>("ctl");
        QTest::addColumn<MeasOptions>("ticked");
        QTest::newRow("chkMeasLog") << Ctl::chkMeasLog << MeasOptions{.blnLog = true};
        QTest::newRow("chkIa20mA") << Ctl::chkIa20mA << MeasOptions{.blnIaHigh = true};
        QTest::newRow("chkIs5mA") << Ctl::chkIs5mA << MeasOptions{.blnIsHigh = true};
        QTest::newRow("chkDebug") << Ctl::chkDebug << MeasOptions{.blnDebug = true};
    }
    void measBoxesMirrored()
    {
        QFETCH(Ctl, ctl);
        QFETCH(MeasOptions, ticked);
        const MeasOptions& meas = form->State().meas;
        for (Ctl box : {Ctl::chkMeasLog, Ctl::chkIa20mA, Ctl::chkIs5mA, Ctl::chkDebug})
            form->SetChecked(box, false);
        QVERIFY(meas == MeasOptions{});
        QTest::mouseClick(form->Widget(ctl), Qt::LeftButton, {}, QPoint(5, 5));
        QVERIFY(form->IsChecked(ctl));
        QVERIFY(meas == ticked);
        form->SetChecked(ctl, false);
        QVERIFY(meas == MeasOptions{});
        form->SetChecked(ctl, true);
        QVERIFY(meas == ticked);
        form->SetChecked(ctl, false);
    }

    // The selection event of the type list comes for a choice made by code as well.
    void typeSelection()
    {
        auto* cbo = qobject_cast<QComboBox*>(form->Widget(Ctl::cboMeasType));
        cbo->setCurrentIndex(2);
        QCOMPARE(form->State().setup.intMeasType, 2);
        QCOMPARE(form->Text(Ctl::lblNameVar1), QStringLiteral("Va"));
    }

    // The entry chosen in the port list is the device opened; unloading closes it.
    void portFromListAndUnload()
    {
        qobject_cast<QComboBox*>(form->Widget(Ctl::cboComNumber))->setCurrentIndex(2);
        ActLikeInstrument(*port);
        QTest::mouseClick(form->Widget(Ctl::cmdMeasStart), Qt::LeftButton);
        QCOMPARE(port->opened, QStringList{QStringLiteral("/dev/fake3")});
        QVERIFY(port->IsOpen());
        QCOMPARE(form->State().run.intRunState, RunFilamentOn);
        QVERIFY(form->warnings.isEmpty());
        const qsizetype intWritten = port->written.size();
        WhenModal(this, [](QDialog* box) { QVERIFY(ClickButton(box, "Leave On and Close")); });
        QVERIFY(form->close());
        QCOMPARE(port->written.size(), intWritten);
        QVERIFY(!port->IsOpen());
        QVERIFY(!form->isVisible());
    }

    // Closing while the filament command's warning box is open: the exchange is still on the
    // stack, so the window closes once the handler has returned, and nothing more is sent.
    void closeDuringExchangeWarning()
    {
        // The port echoes nothing: the first character's echo times out on the fake clock.
        bool blnRefused = false;
        form->onWarning = [&](const QString&) {
            if (!blnRefused)
                blnRefused = !form->close() && form->isVisible() && port->IsOpen();
        };
        // The filament may have come on for all the program knows: the window asks once the
        // handler has returned.
        WhenModal(this, [](QDialog* box) { QVERIFY(ClickButton(box, "Leave On and Close")); });
        QTest::mouseClick(form->Widget(Ctl::cmdMeasStart), Qt::LeftButton); // filament on
        QVERIFY(blnRefused);
        QCOMPARE(form->warnings.size(), 2); // the link's, then the filament command's
        QTRY_VERIFY(!form->isVisible());
        QVERIFY(!port->IsOpen());
        QCOMPARE(port->written, QByteArray("4"));
    }

    void closeWithoutPort()
    {
        QVERIFY(form->close());
        QVERIFY(!port->IsOpen());
        QVERIFY(port->opened.isEmpty());
    }

    // Closing during a run ends the run like Abort; the window closes once the run has
    // returned, and nothing is sent after the port is closed.
    void closeDuringRun()
    {
        ActLikeInstrument(*port);
        QTest::mouseClick(form->Widget(Ctl::cmdMeasStart), Qt::LeftButton); // filament on
        const qsizetype intFilament = port->written.size();
        QCOMPARE(intFilament, 18);
        bool blnRefused = false;
        QTimer::singleShot(200, form, [&] {
            QVERIFY(form->State().run.blnInRun);
            blnRefused = !form->close();
            QVERIFY(form->isVisible());
            QVERIFY(port->IsOpen());
        });
        // Once the run has returned, the filament is still on: the window asks.
        WhenModal(this, [](QDialog* box) { QVERIFY(ClickButton(box, "Leave On and Close")); });
        QTest::mouseClick(form->Widget(Ctl::cmdMeasStart), Qt::LeftButton); // the run
        QVERIFY(blnRefused);
        QCOMPARE(form->State().run.intRunState, RunFilamentOn);
        QTRY_VERIFY(!form->isVisible());
        QVERIFY(!port->IsOpen());
        // Filament and relay commands and the idle: the run ended before its first point.
        QCOMPARE(port->written.size(), intFilament + 18 + 18);
        QCOMPARE(port->written.right(18), QByteArray("2000000000030E006A"));
        QVERIFY(form->State().tables.dblMatrix.Curve(0) < 0);
        QVERIFY(form->warnings.isEmpty());
    }

    void waitEndsAtDeadline()
    {
        bool blnTick = false;
        QTimer::singleShot(50, this, [&] { blnTick = true; });
        QTimer later;
        later.setSingleShot(true);
        later.start(10000);
        const QDeadlineTimer deadline(300, Qt::PreciseTimer);
        form->Pump().WaitEvents(0.3, [] { return false; });
        QVERIFY(deadline.hasExpired());
        QVERIFY(blnTick);          // events were handled during the wait
        QVERIFY(later.isActive()); // and it did not run on past its deadline
    }

    void waitEndsOnWake()
    {
        bool blnStop = false;
        QTimer::singleShot(50, this, [&] {
            blnStop = true;
            form->Pump().WakeWaits();
        });
        QTimer later;
        later.setSingleShot(true);
        later.start(10000);
        form->Pump().WaitEvents(60, [&] { return blnStop; });
        QVERIFY(blnStop);
        QVERIFY(later.isActive());
    }

    // A wake-up whose stop condition does not hold goes on waiting.
    void wakeWithoutStopWaitsOn()
    {
        int intWakes = 0;
        QTimer waker;
        connect(&waker, &QTimer::timeout, this, [&] {
            ++intWakes;
            form->Pump().WakeWaits();
        });
        waker.start(20);
        const QDeadlineTimer deadline(300, Qt::PreciseTimer);
        form->Pump().WaitEvents(0.3, [] { return false; });
        QVERIFY(deadline.hasExpired());
        QVERIFY(intWakes >= 2);
    }

    // The application quitting while a run waits out its delay ends the run at the point in
    // progress, instead of spinning through every delay of the table.
    void quitDuringRun()
    {
        ActLikeInstrument(*port);
        QLineEdit* txtDelay = Field(Ctl::txtDelay);
        Type(txtDelay, QStringLiteral("30"));
        QTest::keyClick(txtDelay, Qt::Key_Return);
        QCOMPARE(form->State().setup.dblDelay, 30.0);
        QTest::mouseClick(form->Widget(Ctl::cmdMeasStart), Qt::LeftButton); // filament on
        form->blnWaitForSession = false; // the run goes on in the application's loop
        QElapsedTimer timer;
        timer.start();
        QTest::mouseClick(form->Widget(Ctl::cmdMeasStart), Qt::LeftButton); // the run
        QVERIFY(form->State().run.blnInRun);
        // After the 1 s relay settle wait, inside the delay wait of point 1. The quit closes the
        // window: the run ends as with Abort, the tube is left idle, then the window asks about
        // the filament and closes, and the application's loop ends.
        QTimer::singleShot(1500, qApp, [] { QCoreApplication::quit(); });
        WhenModal(this, [](QDialog* box) { QVERIFY(ClickButton(box, "Leave On and Close")); });
        QCoreApplication::exec();
        const qint64 intMs = timer.elapsed();
        QVERIFY(!form->isVisible());
        QVERIFY2(intMs < 10000, qPrintable(QString::number(intMs)));
        QCOMPARE(form->State().run.intRunState, RunFilamentOn);
        QCOMPARE(form->State().tables.dblMatrix.Curve(0), 1); // the point in progress is measured
        QVERIFY(form->State().tables.dblMatrix.Curve(1) < 0);
        QVERIFY(!form->State().run.blnInRun);
    }

    void fileFilter_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("qt");
        QTest::newRow("description with pattern") << "Orvalo datafile (*.ovd)|*.ovd"
                                                  << "Orvalo datafile (*.ovd)";
        QTest::newRow("description only") << "Data|*.ovd"
                                          << "Data (*.ovd)";
        QTest::newRow("two filters") << "Data|*.ovd|Text|*.txt;*.csv"
                                     << "Data (*.ovd);;Text (*.txt *.csv)";
    }
    void fileFilter()
    {
        QFETCH(QString, filter);
        QFETCH(QString, qt);
        QCOMPARE(QtFileFilter(filter), qt);
    }

private:
    QLineEdit* Field(Ctl ctl) const { return qobject_cast<QLineEdit*>(form->Widget(ctl)); }

    // Gives the field the focus as a click does and replaces its text by typing.
    void Type(QLineEdit* txt, const QString& strText)
    {
        QTest::mouseClick(txt, Qt::LeftButton);
        QVERIFY(txt->hasFocus());
        txt->selectAll();
        QTest::keyClicks(txt, strText);
        QCOMPARE(txt->text(), strText);
    }

    // Everything a click could change: the controls and the program state.
    QStringList Snapshot() const
    {
        QStringList s;
        for (int i = 0; i < static_cast<int>(Ctl::Count); ++i) {
            const Ctl ctl = static_cast<Ctl>(i);
            if (ctl == Ctl::picScreen)
                continue;
            s << QStringLiteral("%1|%2|%3|%4|%5|%6")
                     .arg(QLatin1String(CtlName(ctl)), form->Text(ctl))
                     .arg(form->IsVisible(ctl))
                     .arg(form->Widget(ctl)->isEnabled())
                     .arg(form->IsChecked(ctl))
                     .arg(form->ListIndex(ctl));
        }
        const AppState& st = form->State();
        s << QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9")
                 .arg(st.axes.dblXmin)
                 .arg(st.axes.dblXmax)
                 .arg(st.axes.intXmajor)
                 .arg(st.axes.intXminor)
                 .arg(st.axes.dblYmin)
                 .arg(st.axes.dblYmax)
                 .arg(st.axes.intYmajor)
                 .arg(st.axes.intYminor)
                 .arg(st.run.intRunState);
        s << QStringLiteral("%1 %2 %3 %4 %5")
                 .arg(st.setup.dblVar1Start)
                 .arg(st.setup.dblVar1Stop)
                 .arg(st.setup.intNintervals)
                 .arg(st.setup.intVar2Count)
                 .arg(st.tables.blnRecall);
        s << QString::number(form->intDraws);
        return s;
    }

    FakeClock clock;
    FakeSerialPort* port = nullptr;
    TestWindow* form = nullptr;
};

QTEST_MAIN(TestForm1)
#include "tst_form.moc"
