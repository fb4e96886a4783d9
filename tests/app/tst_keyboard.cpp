// The window from the keyboard and the port list's tooltip: Tab walks the controls in reading
// order, Space presses every button, and each port entry names the device behind it.
#include "CommandLine.h"
#include "FakeClock.h"
#include "FakeSerialPort.h"
#include "TestWindow.h"
#include "WindowActive.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QSignalSpy>
#include <QtTest>

namespace
{

// Set-up fields, then communication, then axis fields, plot boxes, presets and the table
// buttons.
const QStringList TabOrder = {
    "cboMeasType", "txtMeasStart", "txtMeasStop", "txtMeasNintv", "chkMeasLog", "txtVar2",
    "txtConst1",   "txtConst2",    "chkIa20mA",   "chkIs5mA",     "txtDelay",   "cmdMeasStart",
    "cmdMeasStop", "cboComNumber", "cmdCloseCom", "cmdEsc",       "chkDebug",   "txtXmin",
    "txtXmax",     "txtXmajor",    "txtXminor",   "txtYmin",      "txtYmax",    "txtYmajor",
    "txtYminor",   "chkIa",        "chkIs",       "chkMarker",    "chkGrid",    "cmdPreset1",
    "cmdPreset2",  "cmdPreset3",   "cmdPreset4",  "cmdPreset5",   "cmdPreset6", "cmdSave",
    "cmdStore",    "cmdRecall",
};

QString FocusName()
{
    const QWidget* w = QApplication::focusWidget();
    return w ? w->objectName() : QStringLiteral("(none)");
}
} // namespace

class TstKeyboard : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        auto fake = std::make_unique<FakeSerialPort>(clock);
        port = fake.get();
        port->EchoAll();
        const CommandLineResult cmd = ParseCommandLine(
            {QStringLiteral("--port"), QStringLiteral("COM2=/dev/ttyUSB0"),
             QStringLiteral("--port=COM4=/dev/serial/by-id/usb-FTDI_FT232R-if00-port0")});
        QVERIFY(cmd.strError.isEmpty());
        form = new TestWindow(std::move(fake), cmd.options.strDevices);
        form->Form_Load();
        form->ShowWindow();
        QVERIFY(WaitWindowActive(form));
    }
    void cleanup()
    {
        delete form;
        form = nullptr;
        port = nullptr;
    }

    // Tab from the type list visits every control in reading order and comes back round; a
    // field hidden by the measurement type is passed over. Leaving the fields commits their
    // valid texts without a warning.
    void tabWalksInReadingOrder_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QStringList>("order");
        QTest::newRow("type 0, Const2 shown") << 0 << TabOrder;
        QStringList withoutConst2 = TabOrder;
        withoutConst2.removeOne(QStringLiteral("txtConst2"));
        QTest::newRow("type 3, Const2 hidden") << 3 << withoutConst2;
    }
    void tabWalksInReadingOrder()
    {
        QFETCH(int, type);
        QFETCH(QStringList, order);
        qobject_cast<QComboBox*>(form->Widget(Ctl::cboMeasType))->setCurrentIndex(type);
        form->Widget(Ctl::cboMeasType)->setFocus(Qt::TabFocusReason);
        QStringList strVisited{FocusName()};
        for (int i = 0; i < order.size(); ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            strVisited << FocusName();
        }
        QCOMPARE(strVisited, order + QStringList{order.constFirst()});
        QVERIFY(form->warnings.isEmpty());

        // Shift+Tab walks back the same way.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(FocusName(), order.constLast());
    }

    // Every button is reached with Tab alone and pressed with Space.
    void spacePressesButtons_data()
    {
        QTest::addColumn<QString>("name");
        for (const QString& strName : TabOrder)
            if (strName.startsWith(QLatin1String("cmd")))
                QTest::newRow(qPrintable(strName)) << strName;
    }
    void spacePressesButtons()
    {
        QFETCH(QString, name);
        auto* button = form->findChild<QAbstractButton*>(name);
        QVERIFY(button);
        QSignalSpy clicked(button, &QAbstractButton::clicked);
        form->Widget(Ctl::cboMeasType)->setFocus(Qt::TabFocusReason);
        for (int i = 0; i < TabOrder.size() && !button->hasFocus(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY(button->hasFocus());
        QTest::keyClick(button, Qt::Key_Space);
        QCOMPARE(clicked.count(), 1);
    }

    // The port list says which device each entry opens: the entries given with --port, the
    // system's default device for the others.
    void portTooltipShowsMapping()
    {
        auto* cbo = qobject_cast<QComboBox*>(form->Widget(Ctl::cboComNumber));
        const QString strArrow = QStringLiteral(" \u2192 ");
        const QStringList strExpected = {
            "COM1" + strArrow + DefaultDevice(1),
            "COM2" + strArrow + "/dev/ttyUSB0",
            "COM3" + strArrow + DefaultDevice(3),
            "COM4" + strArrow + "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0",
        };
        QCOMPARE(cbo->toolTip(), strExpected.join(QLatin1Char('\n')));
        for (int n = 0; n < 4; ++n)
            QCOMPARE(cbo->itemData(n, Qt::ToolTipRole).toString(), strExpected[n]);

        // The entry chosen is the device opened.
        cbo->setCurrentIndex(1);
        form->Widget(Ctl::cmdMeasStart)->setFocus(Qt::TabFocusReason);
        QTest::keyClick(form->Widget(Ctl::cmdMeasStart), Qt::Key_Space);
        QCOMPARE(port->opened, QStringList{QStringLiteral("/dev/ttyUSB0")});
    }

private:
    FakeClock clock;
    FakeSerialPort* port = nullptr;
    TestWindow* form = nullptr;
};

QTEST_MAIN(TstKeyboard)
#include "tst_keyboard.moc"
