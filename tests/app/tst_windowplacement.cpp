// Where the tool windows open (beside the main window, else where they were closed, never over
// the plot when that can be avoided) and the size the file dialogs open at (a first size that
// shows their columns, then the size they were given, kept from one start to the next).
#include "AnalysisWindow.h"
#include "AppSettings.h"
#include "FakeClock.h"
#include "FakeSerialPort.h"
#include "FileDialogs.h"
#include "ModalAnswer.h"
#include "SaveDialog.h"
#include "TestSettings.h"
#include "TestWindow.h"
#include "WindowPlacement.h"

#include <QFileDialog>
#include <QHeaderView>
#include <QScreen>
#include <QTemporaryDir>
#include <QTreeView>
#include <QtTest>

namespace
{
const QRect Screen(0, 0, 1920, 1040);

std::unique_ptr<TestWindow> NewForm(FakeClock& clock)
{
    auto form = std::make_unique<TestWindow>(std::make_unique<FakeSerialPort>(clock),
                                             ComDevices{"/dev/fake1"});
    form->Form_Load();
    return form;
}

QRect ScreenArea(const QWidget* w)
{
    return w->screen()->availableGeometry();
}
} // namespace

class TstWindowPlacement : public QObject
{
    Q_OBJECT

    FakeClock clock;
    QTemporaryDir dir;

private slots:
    void initTestCase() { QVERIFY(KeepSettingsIn(dir, QStringLiteral("tst_windowplacement"))); }

    // The place of a 500 x 600 tool window by the main window's frame, its plot and where the
    // tool window was closed, on a 1920 x 1040 screen.
    void Place_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QRect>("plot");
        QTest::addColumn<QRect>("kept"); // null: none kept
        QTest::addColumn<QPoint>("place");
        const QRect left(100, 100, 800, 700), leftPlot(110, 130, 600, 500);
        const QRect right(1000, 100, 800, 700), rightPlot(1010, 130, 600, 500);
        // Main window wider than the screen leaves room on neither side; its plot on the left.
        const QRect wide(300, 50, 1300, 900), widePlot(310, 80, 1000, 800);
        QTest::newRow("room on the right") << left << leftPlot << QRect() << QPoint(908, 100);
        QTest::newRow("room on the left only") << right << rightPlot << QRect() << QPoint(492, 100);
        QTest::newRow("no room: the edge that leaves the plot free")
            << wide << widePlot << QRect() << QPoint(1420, 50);
        QTest::newRow("no room, plot on the right: the left edge")
            << wide << QRect(600, 80, 1000, 800) << QRect() << QPoint(0, 50);
        QTest::newRow("where it was closed, plot free")
            << left << leftPlot << QRect(1300, 400, 500, 600) << QPoint(1300, 400);
        QTest::newRow("closed over the main window below its plot")
            << right << rightPlot << QRect(1410, 640, 500, 400) << QPoint(1410, 640);
        QTest::newRow("closed over the plot, room beside")
            << left << leftPlot << QRect(300, 200, 500, 600) << QPoint(908, 100);
        QTest::newRow("no room on either side: below the main window")
            << QRect(0, 0, 1500, 400) << QRect(300, 20, 1200, 350) << QRect() << QPoint(0, 408);
        QTest::newRow("closed over the plot, no room, an edge free")
            << wide << widePlot << QRect(500, 200, 500, 600) << QPoint(1420, 50);
        QTest::newRow("plot over the whole screen: where it was closed")
            << QRect(0, 0, 1920, 1040) << QRect(0, 0, 1920, 1040) << QRect(600, 200, 500, 600)
            << QPoint(600, 200);
        QTest::newRow("low main window: raised to stay on the screen")
            << QRect(100, 700, 800, 300) << QRect(110, 730, 600, 200) << QRect()
            << QPoint(908, 440);
    }
    void Place()
    {
        QFETCH(QRect, main);
        QFETCH(QRect, plot);
        QFETCH(QRect, kept);
        QFETCH(QPoint, place);
        const std::optional<QRect> rcKept = kept.isNull() ? std::nullopt : std::optional(kept);
        QCOMPARE(ToolWindowPlace(main, plot, QSize(500, 600), Screen, rcKept), place);
    }

    // A kept place off the screen (another monitor gone, a smaller screen) comes back onto it.
    void KeptOnScreen_data()
    {
        QTest::addColumn<QRect>("kept");
        QTest::addColumn<QRect>("shown");
        QTest::newRow("inside") << QRect(10, 20, 500, 400) << QRect(10, 20, 500, 400);
        QTest::newRow("beyond the right and bottom")
            << QRect(1800, 900, 500, 400) << QRect(1420, 640, 500, 400);
        QTest::newRow("above and left") << QRect(-3000, -50, 500, 400) << QRect(0, 0, 500, 400);
        QTest::newRow("larger than the screen")
            << QRect(100, 100, 2500, 1200) << QRect(0, 0, 1920, 1040);
    }
    void KeptOnScreen()
    {
        QFETCH(QRect, kept);
        QFETCH(QRect, shown);
        QCOMPARE(::KeptOnScreen(kept, Screen), shown);
    }

    // The Curve Analysis window opens beside the main window, not over it; moved and closed,
    // it opens there again, also at the next start.
    void AnalysisWindowReopensWhereClosed()
    {
        const QString strFile = dir.filePath(QStringLiteral("analysis.conf"));
        QRect rcClosed;
        for (int intStart = 0; intStart < 2; ++intStart) {
            AppSettings settings(strFile);
            auto form = NewForm(clock);
            form->UseSettings(&settings);
            const QRect rcScreen = ScreenArea(form.get());
            form->ShowWindow();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            form->move(rcScreen.topLeft());
            QTRY_COMPARE(form->frameGeometry().topLeft(), rcScreen.topLeft());
            form->ShowAnalysis();
            AnalysisWindow* w = form->Analysis();
            QVERIFY(QTest::qWaitForWindowExposed(w));
            const QRect rcMain = form->frameGeometry();
            const QWidget* plot = form->findChild<QWidget*>(QStringLiteral("picScreen"));
            const QRect rcPlot(form->geometry().topLeft() + plot->mapTo(form.get(), QPoint(0, 0)),
                               plot->size());
            QVERIFY(rcScreen.contains(w->frameGeometry()));
            // The test screen has room beside the main window; the private X server's smaller
            // one has none, and leaves no place off the plot.
            const bool blnRoom =
                rcMain.right() + ToolWindowGap + w->frameGeometry().width() <= rcScreen.right();
            if (blnRoom)
                QVERIFY(!w->frameGeometry().intersects(rcPlot));
            if (intStart == 0) {
                const QRect rcOpened = w->frameGeometry();
                if (blnRoom) {
                    QCOMPARE(rcOpened.topLeft(),
                             QPoint(rcMain.right() + 1 + ToolWindowGap, rcMain.top()));
                    // Moved down and right, still beside the main window.
                    w->move(w->pos() + QPoint(std::min(40, rcScreen.right() - rcOpened.right()),
                                              std::min(30, rcScreen.bottom() - rcOpened.bottom())));
                    QTRY_VERIFY(w->frameGeometry().topLeft() != rcOpened.topLeft());
                }
                rcClosed = w->frameGeometry();
                w->close();
                form->ShowAnalysis();
                QVERIFY(QTest::qWaitForWindowExposed(w));
            }
            QCOMPARE(w->frameGeometry(), rcClosed);
            w->close();
            form->close();
            QVERIFY(settings.Sync());
        }
    }

    // The first size of the file dialogs: a fraction of the screen, never too small for the
    // columns, never larger than the screen.
    void FirstSize_data()
    {
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QSize>("size");
        QTest::newRow("full HD") << QRect(0, 0, 1920, 1040) << QSize(960, 624);
        QTest::newRow("small laptop") << QRect(0, 0, 1366, 728) << QSize(820, 500);
        QTest::newRow("smaller than the least size") << QRect(0, 0, 800, 450) << QSize(800, 450);
    }
    void FirstSize()
    {
        QFETCH(QRect, screen);
        QFETCH(QSize, size);
        QCOMPARE(FirstFileDialogSize(screen), size);
    }

    // Open Data opens at the first size; resized, it and the other file dialogs open at that
    // size, in the folder each is given, also at the next start.
    void FileDialogKeepsItsSize()
    {
        const QString strFile = dir.filePath(QStringLiteral("dialogs.conf"));
        QTemporaryDir first, second;
        const QSize sizeResized(900, 560);
        QSize sizeSeen;
        QString strFolderSeen;
        int intDateShown = 0, intDateText = 0, intColumnsOver = 0;
        const auto look = [&](QSize sizeNew) {
            WhenModal(this, [&, sizeNew](QDialog* d) {
                auto* fd = qobject_cast<QFileDialog*>(d);
                QVERIFY(fd);
                sizeSeen = fd->size();
                strFolderSeen = fd->directory().absolutePath();
                // The detail view's date column as wide as a date, all columns within the view.
                auto* tree = fd->findChild<QTreeView*>(QStringLiteral("treeView"));
                QVERIFY(tree);
                intDateShown = tree->header()->sectionSize(3);
                intDateText = tree->fontMetrics().horizontalAdvance(QLocale::system().toString(
                    QDateTime(QDate(2026, 12, 28), QTime(23, 58, 58)), QLocale::ShortFormat));
                intColumnsOver = tree->header()->length() - tree->viewport()->width();
                if (sizeNew.isValid())
                    fd->resize(sizeNew);
                fd->reject();
            });
        };
        {
            AppSettings settings(strFile);
            auto form = NewForm(clock);
            form->UseSettings(&settings);
            form->blnRealDialogs = true;
            form->ShowWindow();
            QVERIFY(QTest::qWaitForWindowExposed(form.get()));
            look(sizeResized);
            QCOMPARE(form->AskDataFile(), QString());
            QCOMPARE(sizeSeen, FirstFileDialogSize(ScreenArea(form.get())));
            QVERIFY2(intDateShown > intDateText, qPrintable(QString::number(intDateShown)));
            QVERIFY2(intColumnsOver <= 0, qPrintable(QString::number(intColumnsOver)));

            // The save dialog of Save Data, in its folder.
            look(QSize());
            QCOMPARE(AskSaveFile(form.get(), second.path(), QStringLiteral("Data (*.ovd)|*.ovd"),
                                 &settings),
                     QString());
            QCOMPARE(sizeSeen, sizeResized);
            QCOMPARE(strFolderSeen, QDir(second.path()).absolutePath());
            form->close();
            QVERIFY(settings.Sync());
        }
        // The next start, in another folder than the one the kept view holds.
        AppSettings settings(strFile);
        QFileDialog dialog(nullptr, QStringLiteral("Export"));
        look(QSize());
        QCOMPARE(ExecFileDialog(dialog, first.filePath(QStringLiteral("model.cir")), &settings),
                 int(QDialog::Rejected));
        QCOMPARE(sizeSeen, sizeResized);
        QCOMPARE(strFolderSeen, QDir(first.path()).absolutePath());
    }
};

QTEST_MAIN(TstWindowPlacement)
#include "tst_windowplacement.moc"
