// "Serial Ports…": the stable adapter names found through their links, the dialog's boxes and
// table, the mapping (and the dialogs' folders) kept in a temporary settings file and --port
// overriding the mapping for one start, and the window opening the dialog from the port list's
// menu and its key.
#include "AppSettings.h"
#include "CommandLine.h"
#include "FakeClock.h"
#include "FakeSerialPort.h"
#include "Form1.h"
#include "ModalAnswer.h"
#include "PortsDialog.h"
#include "SessionWait.h"
#include "TestSettings.h"
#include "WindowActive.h"

#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>
#include <sys/stat.h>

namespace
{
ComDevices Defaults()
{
    return {DefaultDevice(1), DefaultDevice(2), DefaultDevice(3), DefaultDevice(4)};
}

QStringList Tooltips(QComboBox* cbo)
{
    QStringList out;
    for (int n = 0; n < cbo->count(); ++n)
        out << cbo->itemData(n, Qt::ToolTipRole).toString();
    return out;
}
} // namespace

class TstPortsDialog : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(KeepSettingsIn(dirSettings, QStringLiteral("tst_portsdialog"))); }
    void init() { QSettings().clear(); }
    void cleanup() { qDeleteAll(findChildren<QTimer*>()); }

    // A device's stable name is the link in the folder that leads to it, also through a link
    // to a link; links to other devices and plain files are passed over.
    void stableName()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath("dev/serial/by-id")));
        for (const char* name : {"dev/ttyUSB0", "dev/ttyUSB1", "dev/ttyACM0"}) {
            QFile f(dir.filePath(name));
            QVERIFY(f.open(QIODevice::WriteOnly));
        }
        const QString strById = dir.filePath("dev/serial/by-id");
        // udev writes relative links.
        QVERIFY(QFile::link("../../ttyUSB1", strById + "/usb-FTDI_FT232R_A1B2C3-if00-port0"));
        QVERIFY(QFile::link("../../ttyUSB0", strById + "/usb-Prolific_PL2303-if00-port0"));
        QVERIFY(QFile::link(dir.filePath("dev/ttyACM0"), dir.filePath("dev/acm-alias")));
        QVERIFY(QFile::link("../../acm-alias", strById + "/usb-Arduino_Uno_7563-if00"));
        QFile plain(strById + "/README");
        QVERIFY(plain.open(QIODevice::WriteOnly));

        QCOMPARE(StableNameOf(dir.filePath("dev/ttyUSB1"), strById),
                 strById + "/usb-FTDI_FT232R_A1B2C3-if00-port0");
        QCOMPARE(StableNameOf(dir.filePath("dev/ttyUSB0"), strById),
                 strById + "/usb-Prolific_PL2303-if00-port0");
        QCOMPARE(StableNameOf(dir.filePath("dev/ttyACM0"), strById),
                 strById + "/usb-Arduino_Uno_7563-if00");
        QCOMPARE(StableNameOf(dir.filePath("dev/ttyS0"), strById), QString());
        QCOMPARE(StableNameOf(dir.filePath("dev/ttyUSB1"), dir.filePath("missing")), QString());
    }

    // Each box offers the adapters, by stable name where there is one, and starts with the
    // device now behind its entry; the table tells the adapters apart. A typed path is taken as
    // typed, an emptied entry means the default device.
    void dialogOffersAdapters()
    {
        const QList<SerialAdapter> adapters = {
            {"/dev/ttyUSB0", "/dev/serial/by-id/usb-FTDI_FT232R_A1B2C3-if00-port0",
             "FT232R USB UART", "FTDI", "A1B2C3"},
            {"/dev/ttyS0", "", "", "", ""},
        };
        PortsDialog dialog({"/dev/ttyUSB0", "/dev/pts/4", DefaultDevice(3), DefaultDevice(4)},
                           adapters, QString());
        for (int n = 0; n < 4; ++n) {
            QComboBox* cbo = dialog.DeviceBox(n);
            QCOMPARE(cbo->count(), 2);
            QCOMPARE(cbo->itemText(0), adapters[0].strStableName);
            QCOMPARE(cbo->itemText(1), QStringLiteral("/dev/ttyS0"));
            QCOMPARE(cbo->itemData(0, Qt::ToolTipRole).toString(),
                     QStringLiteral("/dev/ttyUSB0, FT232R USB UART, FTDI, A1B2C3"));
        }
        QCOMPARE(dialog.DeviceBox(1)->currentText(), QStringLiteral("/dev/pts/4"));
        QTableWidget* tbl = dialog.AdapterTable();
        QCOMPARE(tbl->rowCount(), 2);
        QStringList row0;
        for (int c = 0; c < tbl->columnCount(); ++c)
            row0 << tbl->item(0, c)->text();
        QCOMPARE(row0, (QStringList{"/dev/ttyUSB0", "usb-FTDI_FT232R_A1B2C3-if00-port0",
                                    "FT232R USB UART", "FTDI", "A1B2C3"}));

        dialog.DeviceBox(0)->setCurrentIndex(1);
        dialog.DeviceBox(1)->setEditText("  /dev/ttyACM3 ");
        dialog.DeviceBox(2)->setCurrentIndex(0);
        dialog.DeviceBox(3)->setEditText(QString());
        const ComDevices expected = {"/dev/ttyS0", "/dev/ttyACM3", adapters[0].strStableName,
                                     DefaultDevice(4)};
        QCOMPARE(dialog.Devices(), expected);
    }

    // The mapping survives a restart; --port wins for the entries it names, for that start.
    void settingsRoundTrip()
    {
        {
            AppSettings settings;
            settings.SetPortDevices({"/dev/ttyACM0", "/dev/ttyUSB7", QString(), QString()});
            settings.Sync();
        }
        AppSettings settings;
        QCOMPARE(settings.PortDevices(Defaults()),
                 (ComDevices{"/dev/ttyACM0", "/dev/ttyUSB7", DefaultDevice(3), DefaultDevice(4)}));
        const CommandLineResult cmd = ParseCommandLine({"--port", "COM1=/dev/pts/9"});
        QVERIFY(cmd.strError.isEmpty());
        QCOMPARE(StartDevices(settings, cmd.options),
                 (ComDevices{"/dev/pts/9", "/dev/ttyUSB7", DefaultDevice(3), DefaultDevice(4)}));
        QCOMPARE(StartDevices(settings, ParseCommandLine({}).options)[0],
                 QStringLiteral("/dev/ttyACM0"));

        // A kept folder that is gone gives way to the dialog's own start folder.
        auto dirGone = std::make_unique<QTemporaryDir>();
        QTemporaryDir dirStays;
        settings.SetFolderFrom(AppSettings::Folder::SaveData, dirGone->filePath("a.ovd"));
        settings.SetFolderFrom(AppSettings::Folder::OpenData, dirStays.filePath("b.ovd"));
        settings.Sync();
        const QString strGone = dirGone->path();
        dirGone.reset();
        AppSettings again;
        QCOMPARE(again.FolderOf(AppSettings::Folder::SaveData, "/fallback"), QString("/fallback"));
        QCOMPARE(again.FolderOf(AppSettings::Folder::OpenData, "/fallback"), dirStays.path());
        QCOMPARE(again.FolderOf(AppSettings::Folder::SavePlot, "/fallback"), QString("/fallback"));
        QVERIFY(!QFileInfo::exists(strGone));
    }

    // Through the window: the port list's menu and Ctrl+Shift+P open the dialog; OK puts the
    // devices behind the entries, in the tooltips, in the next opening and in the settings,
    // but not the --port device of this start that was left as it was.
    void windowAppliesAndKeeps()
    {
        {
            AppSettings seed;
            seed.SetPortDevices({QString(), QString(), "/dev/ttyUSB5", QString()});
        }
        AppSettings settings;
        const CommandLineResult cmd = ParseCommandLine({"--port", "COM1=/dev/pts/9"});
        FakeClock clock;
        auto fake = std::make_unique<FakeSerialPort>(clock);
        FakeSerialPort* port = fake.get();
        port->EchoAll();
        Form1 form(std::move(fake), StartDevices(settings, cmd.options));
        form.UseSettings(&settings);
        form.Form_Load();
        form.ShowWindow();
        QVERIFY(WaitWindowActive(&form));
        auto* cbo = qobject_cast<QComboBox*>(form.Widget(Ctl::cboComNumber));
        const QString strArrow = QStringLiteral(" \u2192 ");
        QCOMPARE(Tooltips(cbo), (QStringList{"COM1" + strArrow + "/dev/pts/9",
                                             "COM2" + strArrow + DefaultDevice(2),
                                             "COM3" + strArrow + "/dev/ttyUSB5",
                                             "COM4" + strArrow + DefaultDevice(4)}));

        // The port list's context menu.
        emit cbo->customContextMenuRequested(QPoint(5, 5));
        QPointer<QMenu> menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        QVERIFY(menu);
        QCOMPARE(menu->actions().size(), 1);
        QCOMPARE(menu->actions()[0]->text(), QStringLiteral("Serial Ports\u2026"));
        QCOMPARE(menu->actions()[0], form.findChild<QAction*>(QStringLiteral("actSerialPorts")));
        QCOMPARE(menu->actions()[0]->shortcut(), QKeySequence(QStringLiteral("Ctrl+Shift+P")));
        QStringList strShown;
        WhenModal(this, [&](QDialog* d) {
            auto* dialog = qobject_cast<PortsDialog*>(d);
            QVERIFY(dialog);
            for (int n = 0; n < 4; ++n)
                strShown << dialog->DeviceBox(n)->currentText();
            d->reject();
        });
        menu->actions()[0]->trigger();
        QTRY_COMPARE(strShown, (QStringList{"/dev/pts/9", DefaultDevice(2), "/dev/ttyUSB5",
                                            DefaultDevice(4)}));
        QTRY_VERIFY(!QApplication::activeModalWidget());
        if (menu) // a menu closes itself once an action is chosen
            menu->close();

        // The key, from an entry field; COM2 gets an adapter, COM3 goes back to its default.
        QVERIFY(WaitWindowActive(&form));
        WhenModal(this, [&](QDialog* d) {
            auto* dialog = qobject_cast<PortsDialog*>(d);
            QVERIFY(dialog);
            dialog->DeviceBox(1)->setEditText("/dev/serial/by-id/usb-FTDI-if00-port0");
            dialog->DeviceBox(2)->setEditText(QString());
            d->accept();
        });
        QTest::keyClick(form.Widget(Ctl::txtMeasStart), Qt::Key_P,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_COMPARE(Tooltips(cbo),
                     (QStringList{"COM1" + strArrow + "/dev/pts/9",
                                  "COM2" + strArrow + "/dev/serial/by-id/usb-FTDI-if00-port0",
                                  "COM3" + strArrow + DefaultDevice(3),
                                  "COM4" + strArrow + DefaultDevice(4)}));
        QCOMPARE(cbo->toolTip(), Tooltips(cbo).join('\n'));

        AppSettings after;
        QCOMPARE(
            after.PortDevices({}),
            (ComDevices{QString(), "/dev/serial/by-id/usb-FTDI-if00-port0", QString(), QString()}));

        cbo->setCurrentIndex(1);
        QTest::mouseClick(form.Widget(Ctl::cmdMeasStart), Qt::LeftButton);
        QVERIFY(WaitForRest(form));
        QCOMPARE(port->opened, QStringList{"/dev/serial/by-id/usb-FTDI-if00-port0"});
        WhenModal(this, [](QDialog* box) { QVERIFY(ClickButton(box, "Leave On and Close")); });
        QVERIFY(form.close());
    }

    // A settings file the program may not use is neither read (a FIFO would keep the window
    // from appearing, a device would be read without end) nor replaced: what would be kept
    // lives for this start alone, and that is said once.
    void unusableSettingsFile_data()
    {
        QTest::addColumn<QString>("strKind");
        QTest::addColumn<QString>("strReason");
        QTest::newRow("fifo") << "fifo"
                              << "Not a regular file";
        QTest::newRow("link to /dev/zero") << "link to /dev/zero"
                                           << "Not a regular file";
        QTest::newRow("far too large") << "large"
                                       << "File larger than 16 MiB";
    }
    void unusableSettingsFile()
    {
        QFETCH(QString, strKind);
        QFETCH(QString, strReason);
        const QString strFile = DefaultSettingsFile();
        QVERIFY(strFile.startsWith(dirSettings.path() + "/"));
        const QByteArray file = QFile::encodeName(strFile);
        QVERIFY(QFile::remove(strFile) || !QFileInfo::exists(strFile));
        const auto removeAfter = qScopeGuard([&] { QFile::remove(strFile); });
        if (strKind == "fifo")
            QCOMPARE(::mkfifo(file.constData(), 0600), 0);
        else if (strKind == "link to /dev/zero")
            QVERIFY(QFile::link("/dev/zero", strFile));
        else {
            QFile big(strFile);
            QVERIFY(big.open(QIODevice::WriteOnly) && big.resize(17 * 1024 * 1024));
        }
        {
            AppSettings settings;
            settings.SetPortDevices({"/dev/ttyACM0", QString(), QString(), QString()});
            QCOMPARE(settings.PortDevices(Defaults())[0], QStringLiteral("/dev/ttyACM0"));
            QVERIFY(!settings.Sync());
            const QString strProblem = settings.TakeKeepProblem();
            QVERIFY2(strProblem.contains(strFile) && strProblem.contains(strReason),
                     qPrintable(strProblem));
            QCOMPARE(settings.TakeKeepProblem(), QString());
        }
        const QFileInfo after(strFile);
        if (strKind == "link to /dev/zero")
            QCOMPARE(after.symLinkTarget(), QStringLiteral("/dev/zero"));
        else if (strKind == "large")
            QCOMPARE(after.size(), 17 * 1024 * 1024);
        else
            QVERIFY(!after.isFile() && after.exists());
    }

    // Settings that cannot be written (their folder cannot be made, for the superuser too) are
    // said once, on the first Serial Ports change, not on every one.
    void unkeptChangeSaidOnce()
    {
        QTemporaryDir dir;
        QFile blocker(dir.filePath("plain"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        AppSettings settings(dir.filePath("plain/Orvalo/Orvalo.conf"));
        FakeClock clock;
        Form1 form(std::make_unique<FakeSerialPort>(clock), Defaults());
        form.UseSettings(&settings);
        form.Form_Load();
        form.ShowWindow();
        QVERIFY(WaitWindowActive(&form));
        QStringList strBoxes;
        QTimer boxes;
        connect(&boxes, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->isVisible()) {
                strBoxes << box->text();
                box->button(QMessageBox::Ok)->click();
            }
        });
        boxes.start(5);
        for (const char* strDevice : {"/dev/ttyACM1", "/dev/ttyACM2"}) {
            QVERIFY(WaitWindowActive(&form));
            bool blnAccepted = false;
            WhenModal(this, [&](QDialog* d) {
                qobject_cast<PortsDialog*>(d)->DeviceBox(1)->setEditText(strDevice);
                blnAccepted = true;
                // Later, from the event loop: the warning box it may show is answered there.
                QMetaObject::invokeMethod(d, &QDialog::accept, Qt::QueuedConnection);
            });
            QTest::keyClick(form.Widget(Ctl::txtMeasStart), Qt::Key_P,
                            Qt::ControlModifier | Qt::ShiftModifier);
            QTRY_VERIFY(blnAccepted);
            QTRY_COMPARE(settings.PortDevices({})[1], QString::fromLatin1(strDevice));
            QTRY_VERIFY(!QApplication::activeModalWidget());
        }
        QCOMPARE(strBoxes.size(), 1);
        QVERIFY2(strBoxes[0].contains("cannot be written"), qPrintable(strBoxes[0]));
        QVERIFY(form.close());
    }

private:
    QTemporaryDir dirSettings;
};

QTEST_MAIN(TstPortsDialog)
#include "tst_portsdialog.moc"
