// The window as a desktop program: its keyboard commands, the help and About boxes, the plot's
// menu from the keyboard, the focus after a run, and what it keeps between starts (position,
// the folders of Save Data, Save Plot As and Open Data) in a temporary settings file.
#include "AppSettings.h"
#include "FakeClock.h"
#include "FakeInstrument.h"
#include "HelpDialog.h"
#include "ModalAnswer.h"
#include "PlotView.h"
#include "TestSettings.h"
#include "TestWindow.h"
#include "WindowActive.h"

#include <QAction>
#include <QClipboard>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QScrollArea>
#include <QSettings>
#include <QShortcut>
#include <QTemporaryDir>
#include <QtTest>

namespace
{
// A window with the real file dialogs and the given settings, loaded and shown.
std::unique_ptr<TestWindow> StartForm(FakeClock& clock, AppSettings& settings)
{
    auto fake = std::make_unique<FakeSerialPort>(clock);
    ActLikeInstrument(*fake);
    auto w = std::make_unique<TestWindow>(std::move(fake), ComDevices{"/dev/fake1"});
    w->blnRealDialogs = true;
    w->UseSettings(&settings);
    w->Form_Load();
    w->ShowWindow();
    return w;
}

// A data file of one curve of two points.
void WriteDataFile(const QString& strPath)
{
    // One Ia(Vg) curve, as the default type measures it: opened without a note.
    QFile f(strPath);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("Point    Curve     Ia (mA)        Is (mA)       Vg (V)          Va (V)         "
            "Vs (V)         Vf (V)\r\n"
            "1        1          1.5            0.5           -4              20             "
            "200            6.3\r\n"
            "2        1          2.5            0.7           -2              20             "
            "200            6.3\r\n");
}

QMenu* OpenPopup()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

QStringList ActionTexts(const QMenu* menu)
{
    QStringList out;
    if (menu)
        for (const QAction* a : menu->actions())
            if (!a->isSeparator())
                out << a->text();
    return out;
}
} // namespace

class TstDesktop : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(KeepSettingsIn(dirSettings, QStringLiteral("tst_desktop"))); }
    void init()
    {
        auto fake = std::make_unique<FakeSerialPort>(clock);
        port = fake.get();
        ActLikeInstrument(*port);
        form = new TestWindow(std::move(fake),
                              {QStringLiteral("/dev/fake1"), QString(), QString(), QString()});
        form->Form_Load();
        form->ShowWindow();
        QVERIFY(WaitWindowActive(form));
    }
    void cleanup()
    {
        qDeleteAll(findChildren<QTimer*>()); // answers for dialogs that did not come
        if (QWidget* popup = QApplication::activePopupWidget())
            popup->close();
        delete form;
        form = nullptr;
    }

    // On a screen the window fits, its controls stay where the form puts them.
    void fittingWindowUnchanged()
    {
        QVERIFY(!form->findChild<QScrollArea*>());
        QCOMPARE(form->size(), QSize(952, 596));
        QCOMPARE(form->findChild<QWidget*>(QStringLiteral("frmSetup"))->parentWidget(),
                 static_cast<QWidget*>(form));
    }

    // Each command has its key; none is a key that an entry field uses for editing (copy, paste,
    // undo, select all, moving the cursor, deleting words...).
    void keysLeaveEditingAlone()
    {
        const QHash<QString, QKeySequence> expected = {
            {"actOpenData", QKeySequence("Ctrl+O")},
            {"actSaveData", QKeySequence("Ctrl+S")},
            {"actSavePlot", QKeySequence("Ctrl+Shift+S")},
            {"actCopyPlot", QKeySequence("Ctrl+Shift+C")},
            {"actSerialPorts", QKeySequence("Ctrl+Shift+P")},
            {"actProtection", QKeySequence("Ctrl+Shift+T")},
            {"actBiasTest", QKeySequence("Ctrl+Shift+B")},
            {"actLotSession", QKeySequence("Ctrl+Shift+G")},
            {"actQuit", QKeySequence("Ctrl+Q")},
            {"actHelp", QKeySequence("F1")},
            {"actContextMenu", QKeySequence(Qt::Key_Menu)},
        };
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            auto* act = form->findChild<QAction*>(it.key());
            QVERIFY2(act, qPrintable(it.key()));
            QVERIFY2(act->shortcuts().contains(it.value()), qPrintable(it.key()));
        }
        QVERIFY(form->findChild<QAction*>("actContextMenu")
                    ->shortcuts()
                    .contains(QKeySequence("Shift+F10")));

        using K = QKeySequence;
        QList<QKeySequence> editing;
        for (K::StandardKey k : {K::Undo,
                                 K::Redo,
                                 K::Cut,
                                 K::Copy,
                                 K::Paste,
                                 K::SelectAll,
                                 K::Delete,
                                 K::Backspace,
                                 K::DeleteStartOfWord,
                                 K::DeleteEndOfWord,
                                 K::DeleteEndOfLine,
                                 K::DeleteCompleteLine,
                                 K::MoveToNextChar,
                                 K::MoveToPreviousChar,
                                 K::MoveToNextWord,
                                 K::MoveToPreviousWord,
                                 K::MoveToStartOfLine,
                                 K::MoveToEndOfLine,
                                 K::MoveToStartOfBlock,
                                 K::MoveToEndOfBlock,
                                 K::MoveToStartOfDocument,
                                 K::MoveToEndOfDocument,
                                 K::SelectNextChar,
                                 K::SelectPreviousChar,
                                 K::SelectNextWord,
                                 K::SelectPreviousWord,
                                 K::SelectStartOfLine,
                                 K::SelectEndOfLine,
                                 K::SelectStartOfBlock,
                                 K::SelectEndOfBlock,
                                 K::SelectStartOfDocument,
                                 K::SelectEndOfDocument,
                                 K::Deselect,
                                 K::InsertParagraphSeparator,
                                 K::InsertLineSeparator,
                                 K::Cancel})
            editing << K::keyBindings(k);
        QVERIFY(editing.contains(QKeySequence("Ctrl+V")));
        const QList<QAction*> actions = form->findChildren<QAction*>();
        QVERIFY(actions.size() >= expected.size());
        for (const QAction* act : actions)
            for (const QKeySequence& key : act->shortcuts())
                QVERIFY2(!editing.contains(key), qPrintable(key.toString()));
        for (const QShortcut* shortcut : form->findChildren<QShortcut*>())
            for (const QKeySequence& key : shortcut->keys())
                QVERIFY2(!editing.contains(key), qPrintable(key.toString()));
    }

    // The keys do what the plot's menu and the Save button do, wherever the focus is.
    void keysRunCommands_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<int>("save");
        QTest::addColumn<int>("plot");
        QTest::addColumn<int>("open");
        QTest::newRow("Ctrl+S") << int(Qt::Key_S) << int(Qt::ControlModifier) << 1 << 0 << 0;
        QTest::newRow("Ctrl+Shift+S")
            << int(Qt::Key_S) << int(Qt::ControlModifier | Qt::ShiftModifier) << 0 << 1 << 0;
        QTest::newRow("Ctrl+O") << int(Qt::Key_O) << int(Qt::ControlModifier) << 0 << 0 << 1;
    }
    void keysRunCommands()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(int, save);
        QFETCH(int, plot);
        QFETCH(int, open);
        for (Ctl ctl : {Ctl::txtMeasStart, Ctl::cmdSave, Ctl::txtYmax}) {
            form->Widget(ctl)->setFocus(Qt::TabFocusReason);
            QTest::keyClick(form->Widget(ctl), Qt::Key(key), Qt::KeyboardModifiers(mods));
        }
        QCOMPARE(form->intSaveAsked, 3 * save);
        QCOMPARE(form->intPlotAsked, 3 * plot);
        QCOMPARE(form->intOpenAsked, 3 * open);
        QVERIFY(form->warnings.isEmpty());
    }

    // Ctrl+Shift+C puts the plot on the clipboard; Ctrl+C in a field still copies its text.
    void copyKeys()
    {
        QGuiApplication::clipboard()->clear();
        auto* txt = qobject_cast<QLineEdit*>(form->Widget(Ctl::txtMeasStop));
        txt->setFocus(Qt::TabFocusReason);
        txt->selectAll();
        QTest::keyClick(txt, Qt::Key_C, Qt::ControlModifier);
        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("0"));
        QVERIFY(QGuiApplication::clipboard()->image().isNull());

        QTest::keyClick(txt, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        const QImage img = QGuiApplication::clipboard()->image();
        QCOMPARE(img.size(), form->Widget(Ctl::picScreen)->size() * 2);
        QVERIFY(QGuiApplication::clipboard()->mimeData()->hasFormat("image/svg+xml"));
    }

    // The Menu key and Shift+F10 open the plot's menu, or the focused control's own menu (an
    // entry field's editing menu, the port list's).
    void menuKeys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::newRow("Menu") << int(Qt::Key_Menu) << int(Qt::NoModifier);
        QTest::newRow("Shift+F10") << int(Qt::Key_F10) << int(Qt::ShiftModifier);
    }
    void menuKeys()
    {
        QFETCH(int, key);
        QFETCH(int, mods);
        QWidget* btn = form->Widget(Ctl::cmdMeasStart);
        btn->setFocus(Qt::TabFocusReason);
        QTest::keyClick(btn, Qt::Key(key), Qt::KeyboardModifiers(mods));
        QTRY_VERIFY(OpenPopup());
        QCOMPARE(ActionTexts(OpenPopup()).mid(0, 2),
                 (QStringList{"Copy Plot", QStringLiteral("Save Plot As\u2026")}));
        QCOMPARE(OpenPopup()->parentWidget(), form->Widget(Ctl::picScreen));
        OpenPopup()->close();
        QTRY_VERIFY(!OpenPopup());

        QWidget* txt = form->Widget(Ctl::txtDelay);
        txt->setFocus(Qt::TabFocusReason);
        QTest::keyClick(txt, Qt::Key(key), Qt::KeyboardModifiers(mods));
        QTRY_VERIFY(OpenPopup());
        QVERIFY(!ActionTexts(OpenPopup()).contains("Copy Plot"));
        QVERIFY(ActionTexts(OpenPopup()).join('|').remove('&').contains("Select All"));
        OpenPopup()->close();
        QTRY_VERIFY(!OpenPopup());

        QWidget* cbo = form->Widget(Ctl::cboComNumber);
        cbo->setFocus(Qt::TabFocusReason);
        QTest::keyClick(cbo, Qt::Key(key), Qt::KeyboardModifiers(mods));
        QTRY_VERIFY(OpenPopup());
        QCOMPARE(ActionTexts(OpenPopup()), QStringList{QStringLiteral("Serial Ports\u2026")});
    }

    // Each entry of the plot's menu is the window's own action, the one its key runs, so that
    // the entry shows that key and is named and enabled in one place.
    void plotMenuShowsTheKeys_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QKeySequence>("key");
        QTest::newRow("Copy Plot") << "actCopyPlot" << QKeySequence("Ctrl+Shift+C");
        QTest::newRow("Save Plot As\u2026") << "actSavePlot" << QKeySequence("Ctrl+Shift+S");
        QTest::newRow("Open Data\u2026") << "actOpenData" << QKeySequence("Ctrl+O");
        QTest::newRow("Curve Analysis") << "actCurveAnalysis" << QKeySequence("Ctrl+Shift+R");
        QTest::newRow("Keep in Library\u2026")
            << "actKeepInLibrary" << QKeySequence("Ctrl+Shift+K");
        QTest::newRow("Tube Library") << "actTubeLibrary" << QKeySequence("Ctrl+Shift+L");
        QTest::newRow("Export CSV\u2026") << "actExportCsv" << QKeySequence();
        QTest::newRow("Export Stored CSV\u2026") << "actExportStoredCsv" << QKeySequence();
        QTest::newRow("Save Set-up\u2026") << "actSaveSetup" << QKeySequence();
        QTest::newRow("Protection\u2026") << "actProtection" << QKeySequence("Ctrl+Shift+T");
        QTest::newRow("Bias Test\u2026") << "actBiasTest" << QKeySequence("Ctrl+Shift+B");
        QTest::newRow("Lot Session\u2026") << "actLotSession" << QKeySequence("Ctrl+Shift+G");
        QTest::newRow("Curves") << "actCurves" << QKeySequence("Ctrl+Shift+V");
    }
    void plotMenuShowsTheKeys()
    {
        QFETCH(QString, name);
        QFETCH(QKeySequence, key);
        QMenu* menu = form->ShowPlotMenu(QPoint(40, 40));
        QAction* entry = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator())
                continue;
            QVERIFY2(form->actions().contains(a), qPrintable(a->text()));
            if (a->text() == QString::fromUtf8(QTest::currentDataTag()))
                entry = a;
        }
        QVERIFY(entry);
        QCOMPARE(entry, form->findChild<QAction*>(name));
        QCOMPARE(entry->shortcut(), key);
        QVERIFY(entry->isShortcutVisibleInContextMenu());
        menu->close();
    }

    // F1: the first steps and the README; About from there: version, licence, Qt version. Both
    // return at once (a run goes on under them) and hold the window's input while open.
    void helpAndAbout()
    {
        QTest::keyClick(form->Widget(Ctl::txtMeasStart), Qt::Key_F1);
        QDialog* help = nullptr;
        QTRY_VERIFY((help = qobject_cast<QDialog*>(QApplication::activeModalWidget())));
        QCOMPARE(help->objectName(), QStringLiteral("dlgHelp"));
        QCOMPARE(help->parentWidget(), static_cast<QWidget*>(form));
        const QString strHelp = help->findChild<QLabel*>(QStringLiteral("lblHelp"))->text();
        QVERIFY(strHelp.contains("Turn on Filament"));
        QVERIFY(strHelp.contains("README"));

        QPushButton* btnAbout = nullptr;
        for (QPushButton* b : help->findChildren<QPushButton*>())
            if (b->text().remove('&') == QStringLiteral("About Orvalo"))
                btnAbout = b;
        QVERIFY(btnAbout);
        btnAbout->click();
        QMessageBox* about = nullptr;
        QTRY_VERIFY((about = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())));
        const QString strAbout = about->text();
        QVERIFY(strAbout.contains(QStringLiteral(ORVALO_VERSION)));
        QVERIFY(strAbout.contains("GPL-3.0-or-later"));
        QVERIFY(strAbout.contains(QStringLiteral("Qt ") + qVersion()));
        about->accept();
        QTRY_COMPARE(QApplication::activeModalWidget(), static_cast<QWidget*>(help));
        help->reject();
        QTRY_VERIFY(!QApplication::activeModalWidget());
        QVERIFY(form->isVisible());
    }

    // The help names every key of the window's commands, so that a command added with a key
    // is not left out of it.
    void helpNamesEveryKey()
    {
        const QString strHelp = HelpText(QString());
        int intKeys = 0;
        for (const QAction* act : form->actions())
            for (const QKeySequence& key : act->shortcuts()) {
                ++intKeys;
                const QString strKey = key == QKeySequence(Qt::Key_Menu)
                                           ? QStringLiteral("Menu key")
                                           : key.toString(QKeySequence::PortableText);
                QVERIFY2(strHelp.contains(strKey),
                         qPrintable(act->objectName() + QStringLiteral(": ") + strKey));
            }
        QVERIFY(intKeys >= 15);
    }

    // The help opened during a run leaves the run going: it ends with the help still open.
    void helpDuringRun()
    {
        QTest::keyClick(form->Widget(Ctl::cmdMeasStart), Qt::Key_Space); // filament on
        QTimer::singleShot(
            300, form, [this] { QTest::keyClick(form->Widget(Ctl::txtMeasStart), Qt::Key_F1); });
        QTest::keyClick(form->Widget(Ctl::cmdMeasStart), Qt::Key_Space); // the run
        QCOMPARE(form->State().run.intRunState, RunFilamentOn);
        QCOMPARE(form->State().tables.dblMatrix.Curve(10), 1); // every point measured
        auto* help = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        QVERIFY(help);
        QCOMPARE(help->objectName(), QStringLiteral("dlgHelp"));
        help->reject();
    }

    // Ctrl+Q closes the window, through the same question as closing it otherwise.
    void quitKey()
    {
        QTest::keyClick(form->Widget(Ctl::cmdMeasStart), Qt::Key_Space); // filament on
        QCOMPARE(form->State().run.intRunState, RunFilamentOn);
        WhenModal(this, [](QDialog* box) { QVERIFY(ClickButton(box, "Cancel")); });
        QTest::keyClick(form->Widget(Ctl::txtMeasStart), Qt::Key_Q, Qt::ControlModifier);
        QVERIFY(form->isVisible());
        QVERIFY(WaitWindowActive(form)); // as the window manager does after the box
        WhenModal(this, [](QDialog* box) { QVERIFY(ClickButton(box, "Leave On and Close")); });
        QTest::keyClick(form->Widget(Ctl::txtMeasStart), Qt::Key_Q, Qt::ControlModifier);
        QTRY_VERIFY(!form->isVisible());
    }

    // After a run the focus is on the start button again if the run was started from there;
    // a run started from elsewhere, or a focus moved during the run, is left alone.
    void focusAfterRun_data()
    {
        QTest::addColumn<bool>("fromButton");
        QTest::addColumn<bool>("moveDuringRun");
        QTest::addColumn<QString>("focusAfter");
        QTest::newRow("started from the button") << true << false << "cmdMeasStart";
        QTest::newRow("started by code, focus in Delay") << false << false << "txtDelay";
        QTest::newRow("focus moved to Ymax during the run") << true << true << "txtYmax";
    }
    void focusAfterRun()
    {
        QFETCH(bool, fromButton);
        QFETCH(bool, moveDuringRun);
        QFETCH(QString, focusAfter);
        auto* start = qobject_cast<QPushButton*>(form->Widget(Ctl::cmdMeasStart));
        start->setFocus(Qt::TabFocusReason);
        QTest::keyClick(start, Qt::Key_Space); // filament on
        QCOMPARE(form->State().run.intRunState, RunFilamentOn);
        QCOMPARE(QApplication::focusWidget(), start);
        QString strFocusDuring;
        QTimer::singleShot(300, form, [&] {
            strFocusDuring = QApplication::focusWidget()->objectName();
            if (moveDuringRun)
                form->Widget(Ctl::txtYmax)->setFocus(Qt::MouseFocusReason);
        });
        if (fromButton) {
            QTest::keyClick(start, Qt::Key_Space); // the run, inside the relay settle wait
        } else {
            form->Widget(Ctl::txtDelay)->setFocus(Qt::TabFocusReason);
            start->click();
        }
        QCOMPARE(form->State().run.intRunState, RunFilamentOn);
        QCOMPARE(form->State().tables.dblMatrix.Curve(0), 1);
        QVERIFY2(form->warnings.isEmpty(), qPrintable(form->warnings.join("|")));
        if (fromButton)
            QCOMPARE(strFocusDuring, QStringLiteral("cmdMeasStop")); // the button was hidden
        QCOMPARE(QApplication::focusWidget()->objectName(), focusAfter);
    }

    // Position and the folders of the save dialogs are kept for the next start; a kept position
    // that is no longer on a screen gives way to the middle of the screen.
    void keptBetweenStarts()
    {
        QTemporaryDir dirData, dirPlots, dirOpened;
        WriteDataFile(dirOpened.filePath("tube.ovd"));
        {
            AppSettings settings;
            auto first = StartForm(clock, settings);
            QVERIFY(WaitWindowActive(first.get()));
            first->move(100, 120);
            QTRY_COMPARE(first->pos(), QPoint(100, 120));
            SaveThroughDialog(*first, Ctl::cmdSave, dirData.filePath("a.ovd"), QString());
            SavePlotThroughMenu(*first, dirPlots.filePath("a.png"), QString());
            OpenThroughKey(*first, dirOpened.filePath("tube.ovd"), QString());
            QVERIFY2(first->warnings.isEmpty(), qPrintable(first->warnings.join('\n')));
            QCOMPARE(first->State().tables.dblMatrixStored.Curve(1), 1); // the file was read
            QVERIFY(QFileInfo::exists(dirData.filePath("a.ovd")));
            QVERIFY(QFileInfo::exists(dirPlots.filePath("a.png")));
            QVERIFY(first->close());
        }
        {
            AppSettings settings;
            auto second = StartForm(clock, settings);
            QVERIFY(WaitWindowActive(second.get()));
            QCOMPARE(second->pos(), QPoint(100, 120));
            SaveThroughDialog(*second, Ctl::cmdSave, dirData.filePath("b.ovd"), dirData.path());
            SavePlotThroughMenu(*second, dirPlots.filePath("b.svg"), dirPlots.path());
            OpenThroughKey(*second, dirOpened.filePath("tube.ovd"), dirOpened.path());
            QVERIFY(second->warnings.isEmpty());
            QVERIFY(QFileInfo::exists(dirData.filePath("b.ovd")));
            QVERIFY(QFileInfo::exists(dirPlots.filePath("b.svg")));
            // The set-up starts from the type's defaults, whatever was measured before.
            QCOMPARE(second->State().setup.dblVar1Start, -10.0);
            second->move(5000, 5000);
            QVERIFY(second->close());
        }
        AppSettings settings;
        auto third = StartForm(clock, settings);
        QVERIFY(QTest::qWaitForWindowExposed(third.get()));
        const QRect rcScreen = third->screen()->availableGeometry();
        QVERIFY(rcScreen.contains(third->frameGeometry()));
        // Centred up to the frame, which some platforms add only once the window is shown.
        QVERIFY((third->frameGeometry().center() - rcScreen.center()).manhattanLength() <= 4);
    }

private:
    // Clicks ctl, expects the save dialog in strFolder (any when empty) and answers strPath.
    void SaveThroughDialog(Form1& f, Ctl ctl, const QString& strPath, const QString& strFolder)
    {
        ThroughFileDialog(strPath, strFolder,
                          [&] { QTest::mouseClick(f.Widget(ctl), Qt::LeftButton); });
    }
    void SavePlotThroughMenu(Form1& f, const QString& strPath, const QString& strFolder)
    {
        ThroughFileDialog(strPath, strFolder, [&] {
            QVERIFY(WaitWindowActive(&f)); // as the window manager does after a dialog
            QTest::keyClick(f.Widget(Ctl::cmdSave), Qt::Key_S,
                            Qt::ControlModifier | Qt::ShiftModifier);
        });
    }
    void OpenThroughKey(Form1& f, const QString& strPath, const QString& strFolder)
    {
        ThroughFileDialog(strPath, strFolder, [&] {
            QVERIFY(WaitWindowActive(&f));
            QTest::keyClick(f.Widget(Ctl::cmdSave), Qt::Key_O, Qt::ControlModifier);
        });
    }
    // Does act, answers the file dialog it opens with strPath and expects the dialog to have
    // opened in strFolder (any when empty).
    void ThroughFileDialog(const QString& strPath, const QString& strFolder,
                           const std::function<void()>& act)
    {
        QString strSeen;
        WhenModal(this, [&](QDialog* dialog) {
            auto* fd = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(fd);
            strSeen = fd->directory().absolutePath();
            AnswerFileDialog(fd, strPath);
        });
        act();
        if (!strFolder.isEmpty())
            QCOMPARE(strSeen, QDir(strFolder).absolutePath());
    }

    QTemporaryDir dirSettings;
    FakeClock clock;
    FakeSerialPort* port = nullptr;
    TestWindow* form = nullptr;
};

QTEST_MAIN(TstDesktop)
#include "tst_desktop.moc"
