// Protection… in the window: opened from the plot's menu and its key, the values shown and
// refused with their ranges, OK applied and kept in the settings (a value given on the command
// line only when changed), and the Pa max hyperbola drawn over an Ia(Va) plot in a pass after
// DrawPicture.
#include "AppSettings.h"
#include "CommandLine.h"
#include "DrawPicture.h"
#include "FakeClock.h"
#include "FakeSerialPort.h"
#include "ImageSurface.h"
#include "PlotView.h"
#include "PowerHyperbola.h"
#include "ProtectionDialog.h"
#include "ShownWindow.h"
#include "TestSettings.h"
#include "TestWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace
{
// Presses OK of the next message box, noting its text.
void AnswerNextBox(QObject* owner, QString& strText)
{
    QTimer::singleShot(0, owner, [&strText] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = qobject_cast<QMessageBox*>(w); box && box->isVisible()) {
                strText = box->text();
                box->accept();
                return;
            }
    });
}
} // namespace

class TstProtection : public QObject
{
    Q_OBJECT

    QTemporaryDir dirSettings;
    FakeClock clock;
    std::unique_ptr<AppSettings> settings;
    std::unique_ptr<TestWindow> form;

private slots:
    void initTestCase() { QVERIFY(KeepSettingsIn(dirSettings, QStringLiteral("tst_protection"))); }
    void init()
    {
        QFile::remove(DefaultSettingsFile());
        settings = std::make_unique<AppSettings>();
        form = std::make_unique<TestWindow>(std::make_unique<FakeSerialPort>(clock),
                                            ComDevices{"/dev/fake1"});
        form->UseSettings(settings.get());
        QVERIFY(LoadAndShow(*form));
    }
    void cleanup()
    {
        form.reset();
        settings.reset();
    }

    // Each number refused with its name and range; the dialog stays open at that field and
    // nothing is applied.
    void refusedValues_data()
    {
        QTest::addColumn<int>("intField");
        QTest::addColumn<QString>("strText");
        QTest::addColumn<QString>("strWarning");
        QTest::newRow("Pa max too low")
            << int(ProtectionField::PaMax) << "0.05"
            << "Pa max: a number from 0.1 to 1000 W is expected, or nothing for no limit";
        QTest::newRow("Pg2 max not a number")
            << int(ProtectionField::Pg2Max) << "8 W"
            << "Pg2 max: a number from 0.1 to 1000 W is expected, or nothing for no limit "
               "(decimal separator '.')";
        QTest::newRow("Ia max too high")
            << int(ProtectionField::IaMax) << "600"
            << "Ia max: a number from 0.1 to 500 mA is expected, or nothing for no limit";
        QTest::newRow("soft start not a number")
            << int(ProtectionField::SoftStart) << "soon"
            << "Soft start: a number from 0 to 120 s is expected (decimal separator '.')";
        QTest::newRow("warm-up negative") << int(ProtectionField::WarmUp) << "-1"
                                          << "Warm-up: a number from 0 to 3600 s is expected";
        QTest::newRow("warm-up left empty") << int(ProtectionField::WarmUp) << ""
                                            << "Warm-up: a number from 0 to 3600 s is expected "
                                               "(decimal separator '.')";
    }
    void refusedValues()
    {
        QFETCH(int, intField);
        QFETCH(QString, strText);
        QFETCH(QString, strWarning);
        auto* dialog = qobject_cast<ProtectionDialog*>(form->ShowProtectionDialog());
        QVERIFY(dialog);
        const auto field = static_cast<ProtectionField>(intField);
        dialog->Field(ProtectionField::PaMax)->setText("25");
        dialog->Field(field)->setText(strText);
        QString strShown;
        AnswerNextBox(this, strShown);
        dialog->accept();
        QCOMPARE(strShown, strWarning);
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->focusWidget(), dialog->Field(field));
        QCOMPARE(form->State().protection.dblPaMax, 0.0);
        dialog->reject();
    }

    // The defaults shown, OK applies the values, keeps them, and a new start reads them back;
    // what the command line gave for one start is kept only where the dialog changed it.
    void appliedAndKept()
    {
        auto* dialog = qobject_cast<ProtectionDialog*>(form->ShowProtectionDialog());
        QVERIFY(dialog->isModal() && dialog->isVisible());
        for (ProtectionField field :
             {ProtectionField::PaMax, ProtectionField::Pg2Max, ProtectionField::IaMax})
            QCOMPARE(dialog->Field(field)->text(), QString()); // no limit
        QCOMPARE(dialog->Field(ProtectionField::SoftStart)->text(), QStringLiteral("0"));
        QVERIFY(!dialog->AutoRangeBox()->isChecked());
        QVERIFY(dialog->SafeIdleBox()->isChecked());
        dialog->Field(ProtectionField::PaMax)->setText("25");
        dialog->Field(ProtectionField::Pg2Max)->setText("8");
        dialog->Field(ProtectionField::SoftStart)->setText("4.5");
        dialog->AutoRangeBox()->setChecked(true);
        dialog->SafeIdleBox()->setChecked(false);
        dialog->accept();
        const ProtectionState& p = form->State().protection;
        QCOMPARE(p.dblPaMax, 25.0);
        QCOMPARE(p.dblPg2Max, 8.0);
        QCOMPARE(p.dblIaMax, 0.0);
        QCOMPARE(p.dblSoftStart, 4.5);
        QVERIFY(p.blnAutoRange && !p.blnSafeIdle);
        QVERIFY(form->warnings.isEmpty());

        // The next start: the kept values, with --ia-max and --warm-up over them.
        const CommandLineResult cmd = ParseCommandLine({"--ia-max", "200", "--warm-up=30"});
        QVERIFY(cmd.strError.isEmpty());
        AppSettings next;
        ProtectionState start = StartProtection(next, cmd.options);
        QCOMPARE(start.dblPaMax, 25.0);
        QCOMPARE(start.dblPg2Max, 8.0);
        QCOMPARE(start.dblIaMax, 200.0);
        QCOMPARE(start.dblWarmUp, 30.0);
        QCOMPARE(start.dblSoftStart, 4.5);
        QVERIFY(start.blnAutoRange && !start.blnSafeIdle);
        // OK on that start with only Pa max changed: the one-start values stay out.
        ProtectionState changed = start;
        changed.dblPaMax = 30;
        next.KeepChangedProtection(start, changed);
        const ProtectionState kept = AppSettings().Protection();
        QCOMPARE(kept.dblPaMax, 30.0);
        QCOMPARE(kept.dblIaMax, 0.0);
        QCOMPARE(kept.dblWarmUp, 0.0);
    }

    // The plot's menu and Ctrl+Shift+T open it.
    void opened()
    {
        auto* picScreen = form->Widget(Ctl::picScreen);
        QMenu* menu = form->ShowPlotMenu(picScreen->rect().center());
        QAction* act = nullptr;
        for (QAction* a : menu->actions())
            if (a->text() == QStringLiteral("Protection\u2026"))
                act = a;
        QVERIFY(act);
        act->trigger();
        menu->close();
        auto* dialog = form->findChild<ProtectionDialog*>();
        QVERIFY(dialog && dialog->isVisible());
        dialog->reject();
        QTRY_VERIFY(!form->findChild<ProtectionDialog*>());

        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(form.get(), Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
        QTRY_VERIFY(form->findChild<ProtectionDialog*>());
        form->findChild<ProtectionDialog*>()->reject();
    }

    // The warm-up's countdown takes the place of "Measuring!": its longest text fits the label.
    void countdownFits()
    {
        auto* lbl = qobject_cast<QLabel*>(form->Widget(Ctl::lblInProgress));
        const QFontMetrics metrics(lbl->font());
        QVERIFY2(metrics.horizontalAdvance(QStringLiteral("Wait 3600 s")) <= lbl->width(),
                 qPrintable(QString::number(metrics.horizontalAdvance("Wait 3600 s"))));
    }

    // With Pa max set the hyperbola is drawn over an Ia(Va) plot after DrawPicture; on a grid
    // sweep, or without a limit, the picture is DrawPicture's alone.
    void hyperbolaOverThePlot()
    {
        auto* cboMeasType = qobject_cast<QComboBox*>(form->Widget(Ctl::cboMeasType));
        auto* picScreen = qobject_cast<PlotView*>(form->Widget(Ctl::picScreen));
        const auto Plain = [&] {
            ImageSurface plain(picScreen->size());
            DrawPicture(form->State(), plain);
            return plain.Image();
        };
        ProtectionState p;
        p.dblPaMax = 1; // 5 mA at 200 V
        form->ApplyProtection(p);
        QCOMPARE(picScreen->Image(), Plain()); // type 0 sweeps the grid

        cboMeasType->setCurrentIndex(2);
        form->RedrawPlot();
        ImageSurface expected(picScreen->size());
        DrawPicture(form->State(), expected);
        DrawPowerHyperbola(form->State().axes, expected, 1);
        QVERIFY(picScreen->Image() != Plain());
        QCOMPARE(picScreen->Image(), expected.Image());

        p.dblPaMax = 0;
        form->ApplyProtection(p);
        QCOMPARE(picScreen->Image(), Plain());
    }
};

QTEST_MAIN(TstProtection)
#include "tst_protection.moc"
