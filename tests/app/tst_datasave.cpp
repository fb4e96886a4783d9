// The measured points outside the window: Save Data through the real dialog (the .ovd ending
// added to a name typed without one, an existing file asked about first), Export CSV… of the
// current and the stored measurement from the plot's menu, and of a kept tube from the Tube
// Library window.
#include "CsvFile.h"
#include "CsvReader.h"
#include "DataFile.h"
#include "FakeClock.h"
#include "FakeSerialPort.h"
#include "Library.h"
#include "LibraryWindow.h"
#include "ModalAnswer.h"
#include "PlotMenu.h"
#include "PlotView.h"
#include "ShownWindow.h"
#include "TestWindow.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>

namespace
{

// An unopenable file yields the marker "<missing>", so a comparison fails with a readable text and
// a missing file cannot pass for an empty one.
QByteArray ReadAll(const QString& strPath)
{
    QFile f(strPath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// What a box asks: a message box's text, another dialog's title.
QString BoxText(QDialog* box)
{
    auto* msg = qobject_cast<QMessageBox*>(box);
    return msg ? msg->text() : box->windowTitle();
}

// Hidden files are listed too, so a leftover under a dot name would also break the comparison.
// QDir sorts by name unless told otherwise, so the expected list has to be sorted as well.
QStringList Entries(const QString& strFolder)
{
    return QDir(strFolder).entryList(QDir::Files | QDir::Hidden);
}

} // namespace

class TstDataSave : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        form = new TestWindow(std::make_unique<FakeSerialPort>(clock),
                              {QStringLiteral("/dev/fake1"), QString(), QString(), QString()});
        QVERIFY(LoadAndShow(*form));
        // Two measured curves of three points.
        MeasMatrix& m = form->State().tables.dblMatrix;
        // Row 0 becomes curve 1, Vg -2, Va 50, Ia 2; row 4 becomes curve 2, Vg -4, Va 100, Ia
        // 1.25. Is and Vs are not set here, and the export test expects them as 0.
        for (int r = 0; r < 6; ++r) {
            m(r, ColCurve) = r < 3 ? 1 : 2;
            m(r, ColVg) = r < 3 ? -2 : -4;
            m(r, ColVa) = 50.0 * (r % 3 + 1);
            m(r, ColIa) = 1.25 * (r % 3) + (r < 3 ? 2 : 0);
            m(r, ColVf) = 6.3;
        }
        // A new folder per row lets SaveDataEnding compare the complete listing. Assigning it also
        // removes the folder of the row before.
        tmp = std::make_unique<QTemporaryDir>();
        QVERIFY(tmp->isValid());
    }
    void cleanup()
    {
        delete form;
        form = nullptr;
    }

    // The name typed in the real dialog, a file that may be there before, the answer to the
    // overwrite question (empty: no question expected), and the file that ends up written.
    void SaveDataEnding_data()
    {
        QTest::addColumn<QString>("strTyped");
        QTest::addColumn<QString>("strExisting");
        QTest::addColumn<QString>("strAnswer");
        QTest::addColumn<QString>("strWritten"); // empty: nothing written
        QTest::newRow("no ending") << "el34"
                                   << ""
                                   << ""
                                   << "el34.ovd";
        QTest::newRow("ending typed") << "el34.ovd"
                                      << ""
                                      << ""
                                      << "el34.ovd";
        QTest::newRow("another ending kept") << "el34.txt"
                                             << ""
                                             << ""
                                             << "el34.txt";
        QTest::newRow("completed name exists, kept") << "el34"
                                                     << "el34.ovd"
                                                     << "No"
                                                     << "";
        QTest::newRow("completed name exists, replaced") << "el34"
                                                         << "el34.ovd"
                                                         << "Yes"
                                                         << "el34.ovd";
        QTest::newRow("bare name exists, not asked") << "el34"
                                                     << "el34"
                                                     << ""
                                                     << "el34.ovd";
    }
    void SaveDataEnding()
    {
        QFETCH(QString, strTyped);
        QFETCH(QString, strExisting);
        QFETCH(QString, strAnswer);
        QFETCH(QString, strWritten);
        const QByteArray Old("old contents");
        if (!strExisting.isEmpty()) {
            QFile f(tmp->filePath(strExisting));
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(Old);
        }
        form->blnRealDialogs = true;
        bool blnDialog = false;
        QString strQuestion;
        const QPointer<QTimer> answer = WhenModal(this, [&](QDialog* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            QVERIFY(dialog);
            blnDialog = true;
            // The overwrite question, answered as the row says.
            const QPointer<QTimer> question = WhenModal(
                this,
                [&](QDialog* box) {
                    strQuestion = BoxText(box);
                    if (!ClickButton(box, strAnswer))
                        box->reject();
                },
                dialog);
            // The dialog shows the name with the ending it adds to one typed without any.
            const QString strName = QFileInfo(strTyped).suffix().isEmpty()
                                        ? strTyped + QStringLiteral(".ovd")
                                        : strTyped;
            if (!ChooseInFileDialog(dialog, tmp->filePath(strTyped), tmp->filePath(strName)))
                dialog->reject(); // kept after "No": the user cancels
            delete question;
        });
        QTest::mouseClick(form->Widget(Ctl::cmdSave), Qt::LeftButton);
        delete answer; // where no dialog came
        QVERIFY(blnDialog);
        QCOMPARE(form->intSaveAsked, 1);
        QCOMPARE(!strQuestion.isEmpty(), !strAnswer.isEmpty());
        if (!strQuestion.isEmpty())
            QVERIFY2(strQuestion.contains(QStringLiteral("el34.ovd")), qPrintable(strQuestion));
        QVERIFY2(form->warnings.isEmpty(), qPrintable(form->warnings.join('\n')));

        QStringList strFiles = {strExisting, strWritten};
        strFiles.removeAll(QString());
        strFiles.removeDuplicates();
        strFiles.sort();
        QCOMPARE(Entries(tmp->path()), strFiles);
        const QByteArray Data = DataFileBytes(form->State().tables.dblMatrix);
        if (!strWritten.isEmpty())
            QCOMPARE(ReadAll(tmp->filePath(strWritten)), Data);
        if (!strExisting.isEmpty() && strExisting != strWritten)
            QCOMPARE(ReadAll(tmp->filePath(strExisting)), Old);
    }

    // The tube library's files typed in the real dialog, by name, link or a companion still
    // to come: refused in a box before any overwrite question, the dialog left open for
    // another name, and the library as it was.
    void SaveDataRefusesTheLibrary_data()
    {
        QTest::addColumn<QString>("strTyped");
        QTest::addColumn<QString>("strRefusal");
        const QString strOwn = QStringLiteral("the tube library's own file");
        const QString strCompanion = QStringLiteral("one of the tube library's own files");
        QTest::newRow("its file") << "lib.sqlite" << strOwn;
        QTest::newRow("a link to it") << "link.ovd" << strOwn;
        QTest::newRow("its log to come") << "lib.sqlite-wal" << strCompanion;
    }
    void SaveDataRefusesTheLibrary()
    {
        QFETCH(QString, strTyped);
        QFETCH(QString, strRefusal);
        const QString strStore = tmp->filePath(QStringLiteral("lib.sqlite"));
        {
            QString strError;
            std::unique_ptr<Library> library = Library::Open(strStore, strError);
            QVERIFY2(library, qPrintable(strError));
            std::vector<KeptMeasurement> items(1);
            items[0].bytes = DataFileBytes(form->State().tables.dblMatrix, QLocale::c());
            items[0].strType = QStringLiteral("EL34");
            items[0].measured = QDateTime::currentDateTimeUtc();
            QVERIFY2(library->Add(items, strError), qPrintable(strError));
        }
        QVERIFY(QFile::link(strStore, tmp->filePath(QStringLiteral("link.ovd"))));
        const QByteArray Before = ReadAll(strStore);
        const QStringList strBefore = Entries(tmp->path());
        form->UseLibraryOption(strStore);
        form->blnRealDialogs = true;
        QStringList strBoxes;
        bool blnStayedOpen = false;
        const QPointer<QTimer> answer = WhenModal(this, [&](QDialog* d) {
            auto* dialog = qobject_cast<QFileDialog*>(d);
            QVERIFY(dialog);
            const QPointer<QTimer> refusal = WhenModal(
                this,
                [&](QDialog* box) {
                    strBoxes << BoxText(box);
                    box->accept();
                },
                dialog);
            blnStayedOpen = !ChooseInFileDialog(dialog, tmp->filePath(strTyped));
            dialog->reject();
            delete refusal;
        });
        QTest::mouseClick(form->Widget(Ctl::cmdSave), Qt::LeftButton);
        delete answer; // where no dialog came
        QCOMPARE(form->intSaveAsked, 1);
        QCOMPARE(strBoxes, QStringList{QStringLiteral("%1 is %2; give another name")
                                           .arg(tmp->filePath(strTyped), strRefusal)});
        QVERIFY(blnStayedOpen);
        QCOMPARE(form->warnings, QStringList());
        QCOMPARE(ReadAll(strStore), Before);
        QCOMPARE(Entries(tmp->path()), strBefore);
    }

    // Export CSV… and Export Stored CSV… from the plot's menu: each its own table, and a
    // warning instead of a dialog while the stored table is empty.
    void ExportCsvFromMenu()
    {
        auto* picScreen = qobject_cast<PlotView*>(form->Widget(Ctl::picScreen));
        const QString strCurrent = tmp->filePath(QStringLiteral("current.csv"));
        form->strSavePath = strCurrent;
        // Comes first, while the stored table is still empty; the path set above must stay unused,
        // which the count of 0 shows.
        Choose(picScreen, QStringLiteral("Export Stored CSV\u2026"));
        QCOMPARE(form->intSaveAsked, 0);
        QCOMPARE(form->warnings,
                 QStringList{"There are no measured points in the stored measurement to export."});

        Choose(picScreen, QStringLiteral("Export CSV\u2026"));
        QCOMPARE(form->intSaveAsked, 1);
        QCOMPARE(form->strAskedFilter, CsvDialogFilter());
        QCOMPARE(ReadAll(strCurrent), CsvBytes(CsvPointsOfTable(form->State().tables.dblMatrix)));
        // The literal text pins header, column order and line ends, which the comparison with
        // CsvBytes alone would not. The point is row 0 from init().
        QVERIFY(ReadAll(strCurrent)
                    .startsWith("point,curve,Ia_mA,Is_mA,Vg_V,Vs_V,Va_V,Vf_V\r\n"
                                "1,1,2,0,-2,0,50,6.3\r\n"));

        // The stored table differs from the current one; its export is its own.
        MeasMatrix& stored = form->State().tables.dblMatrixStored;
        // Two cells are enough for one exported point; the untouched columns come out as 0 and the
        // rows without a curve number are left out.
        stored(0, ColCurve) = 1;
        stored(0, ColIa) = 7.5;
        const QString strStored = tmp->filePath(QStringLiteral("stored.csv"));
        form->strSavePath = strStored;
        Choose(picScreen, QStringLiteral("Export Stored CSV\u2026"));
        // The counters run on through the test: this is the second dialog, and the one warning
        // below is still that of the empty table.
        QCOMPARE(form->intSaveAsked, 2);
        QCOMPARE(ReadAll(strStored), QByteArray("point,curve,Ia_mA,Is_mA,Vg_V,Vs_V,Va_V,Vf_V\r\n"
                                                "1,1,7.5,0,0,0,0,0\r\n"));
        QCOMPARE(form->warnings.size(), 1);
    }

    // Export CSV… in the Tube Library window: enabled for one selected row; the kept tube's
    // points as its data file holds them (cut to two decimals), not the window's tables.
    void ExportCsvFromLibrary()
    {
        MeasMatrix kept;
        for (int r = 0; r < 4; ++r) {
            kept(r, ColCurve) = r < 2 ? 1 : 2;
            kept(r, ColVa) = 100.0 * (r % 2 + 1);
            kept(r, ColVg) = r < 2 ? -1 : -2;
            kept(r, ColIa) = 1.005 + r; // kept as 1.00, 2.00, ...
            kept(r, ColIs) = -0.25;
            kept(r, ColVs) = 150;
            kept(r, ColVf) = 6.3;
        }
        const QString strStore = tmp->filePath(QStringLiteral("lib.sqlite"));
        {
            QString strError;
            std::unique_ptr<Library> library = Library::Open(strStore, strError);
            QVERIFY2(library, qPrintable(strError));
            std::vector<KeptMeasurement> items(2);
            for (size_t n = 0; n < items.size(); ++n) {
                // Two tubes: the first another measurement, the second the one exported.
                MeasMatrix m = kept;
                if (n == 0)
                    m(0, ColIa) += 3;
                items[n].bytes = DataFileBytes(m, QLocale::c());
                items[n].strType = QStringLiteral("EL34");
                items[n].strLabel = QStringLiteral("L-%1").arg(n);
                items[n].measured = QDateTime::currentDateTimeUtc();
            }
            QVERIFY2(library->Add(items, strError), qPrintable(strError));
        }
        form->UseLibraryOption(strStore);
        form->findChild<QAction*>(QStringLiteral("actTubeLibrary"))->trigger();
        LibraryWindow* w = form->LibraryView();
        QVERIFY(w);
        auto* cmdCsv = w->findChild<QPushButton*>(QStringLiteral("cmdLibExportCsv"));
        QVERIFY(cmdCsv);
        QTableView* table = w->Table();
        QCOMPARE(table->model()->rowCount(), 2);
        QVERIFY(!cmdCsv->isEnabled());
        table->selectAll();
        QVERIFY(!cmdCsv->isEnabled()); // two rows: which one is not clear
        table->clearSelection();
        table->selectRow(1);
        QVERIFY(cmdCsv->isEnabled());

        const QString strPath = tmp->filePath(QStringLiteral("kept.csv"));
        form->strSavePath = strPath;
        cmdCsv->click();
        QCOMPARE(form->warnings, QStringList());
        QCOMPARE(form->strAskedFilter, CsvDialogFilter());
        QList<QStringList> records;
        QVERIFY(ReadCsv(ReadAll(strPath), records));
        QCOMPARE(records.size(), 5);
        QCOMPARE(records[1], (QStringList{"1", "1", "1", "-0.25", "-1", "150", "100", "6.3"}));
        QCOMPARE(records[4], (QStringList{"2", "2", "4", "-0.25", "-2", "150", "200", "6.3"}));
    }

    // A kept tube from another tracer's file exports every point, more than a table holds.
    void ExportCsvOfForeignTube()
    {
        QByteArray bytes = "% Sample: 300B\n";
        for (int c = 0; c < 11; ++c)
            for (int i = 1; i <= 22; ++i)
                bytes += QStringLiteral("%1 0.1 %1 %2 0 %3 0.01 %3 0 0 NA\n")
                             .arg(20 * i)
                             .arg(0.001 * i)
                             .arg(-10 * c)
                             .toLatin1();
        const QString strStore = tmp->filePath(QStringLiteral("foreign.sqlite"));
        {
            QString strError;
            std::unique_ptr<Library> library = Library::Open(strStore, strError);
            QVERIFY2(library, qPrintable(strError));
            std::vector<KeptMeasurement> items(1);
            items[0].bytes = bytes;
            items[0].strType = QStringLiteral("300B");
            items[0].measured = QDateTime::currentDateTimeUtc();
            QVERIFY2(library->Add(items, strError), qPrintable(strError));
        }
        form->UseLibraryOption(strStore);
        form->findChild<QAction*>(QStringLiteral("actTubeLibrary"))->trigger();
        LibraryWindow* w = form->LibraryView();
        QVERIFY(w);
        w->Table()->selectRow(0);
        const QString strPath = tmp->filePath(QStringLiteral("300b.csv"));
        form->strSavePath = strPath;
        w->findChild<QPushButton*>(QStringLiteral("cmdLibExportCsv"))->click();
        QCOMPARE(form->warnings, QStringList());
        QList<QStringList> records;
        QVERIFY(ReadCsv(ReadAll(strPath), records));
        QCOMPARE(records.size(), 1 + 11 * 22);
        QCOMPARE(records.back(), (QStringList{"22", "11", "22", "0", "-100", "0", "440", "0"}));
    }

private:
    // Opens the plot's menu as the right button does and chooses the entry strText.
    void Choose(QWidget* picScreen, const QString& strText)
    {
        QMenu* menu = OpenPlotMenu(picScreen);
        QVERIFY(menu);
        for (QAction* a : menu->actions()) {
            if (a->text() == strText) {
                // Triggering an action from code leaves the popup open, so it is closed by hand.
                a->trigger();
                menu->close();
                return;
            }
        }
        QFAIL(qPrintable(QStringLiteral("no menu entry ") + strText));
    }

    FakeClock clock;
    TestWindow* form = nullptr;
    std::unique_ptr<QTemporaryDir> tmp;
};

// Supplies a main() with a QApplication, which the widgets need. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TstDataSave)
#include "tst_datasave.moc"
