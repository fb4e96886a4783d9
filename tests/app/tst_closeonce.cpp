// Ctrl+Q with the analysis window open and its model shown over the plot, as the program runs
// with its event loop: one question, and the application ends. The analysis window closed by
// the application's end redraws the plot without its model; that must not bring the closed
// window back, to be asked about again and left without its instrument.
#include "AnalysisWindow.h"
#include "DataFile.h"
#include "FakeClock.h"
#include "FakeInstrument.h"
#include "FakeSerialPort.h"
#include "FamilyBuild.h"
#include "KorenFamily.h"
#include "ModalAnswer.h"
#include "ModelFitPanel.h"
#include "ShownWindow.h"
#include "TestFile.h"
#include "TestWindow.h"

#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QtTest>

class TstCloseOnce : public QObject
{
    Q_OBJECT

    FakeClock clock;

private slots:
    void quitWithModelShown()
    {
        QTemporaryDir dir;
        const QString strFile = WriteTestFile(dir, "tube.ovd",
                                              DataFileBytes(MatrixFromFamily(KorenFamily(
                                                  true, Steps(-3, 0, 1), Steps(40, 400, 20)))));
        auto fake = std::make_unique<FakeSerialPort>(clock);
        FakeSerialPort* port = fake.get();
        ActLikeInstrument(*port);
        TestWindow form(std::move(fake), {"/dev/fake1", QString(), QString(), QString()});
        QVERIFY(LoadAndShow(form));
        form.OpenDataFile(strFile);
        QTest::mouseClick(form.Widget(Ctl::cmdMeasStart), Qt::LeftButton);
        QCOMPARE(form.State().run.intRunState, RunFilamentOn);
        form.ShowAnalysis();
        AnalysisWindow* analysis = form.Analysis();
        QVERIFY(QTest::qWaitForWindowExposed(analysis));
        analysis->findChild<QComboBox*>("cboSource")->setCurrentIndex(1); // the opened file
        analysis->Model()->Fit();
        QVERIFY2(analysis->Model()->Result().blnConverged,
                 qPrintable(analysis->Model()->Message()));
        analysis->Model()->findChild<QCheckBox*>("chkShowModel")->setChecked(true);
        QVERIFY(!analysis->ModelOverlay().empty());

        QStringList strAsked;
        QTimer answer;
        connect(&answer, &QTimer::timeout, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (box && box->isVisible()) {
                strAsked << box->text();
                ClickButton(box, strAsked.size() == 1 ? "Leave On and Close" : "Cancel");
            }
        });
        answer.start(5);
        const qsizetype intWritten = port->written.size();
        QTimer::singleShot(0, &form,
                           [&] { QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier); });
        bool blnGaveUp = false;
        QTimer::singleShot(5000, qApp, [&] {
            blnGaveUp = true;
            QCoreApplication::exit(1); // ends the loop without asking the windows
        });
        QApplication::exec();
        QVERIFY(!blnGaveUp); // the application ended by itself
        QCOMPARE(strAsked, QStringList{"The filament is on. Switch it off before closing?"});
        QVERIFY(!form.isVisible());
        QCOMPARE(port->written.size(), intWritten); // left on: nothing sent
    }
};

QTEST_MAIN(TstCloseOnce)
#include "tst_closeonce.moc"
