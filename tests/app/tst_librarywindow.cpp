// The window's parts of the tube library: Keep in Library… for a finished run and for an
// opened file, the remembered type and the label counted up, keeping every finished run, the
// Tube Library window's filters, opening a row into the stored slot, removal after a question,
// the selection, and the library's location in the settings.
#include "AppSettings.h"
#include "DataFile.h"
#include "DataFileReader.h"
#include "FakeClock.h"
#include "FakeSerialPort.h"
#include "FamilyBuild.h"
#include "KorenFamily.h"
#include "Library.h"
#include "LibraryKeep.h"
#include "LibraryWindow.h"
#include "ModalAnswer.h"
#include "RunSnapshot.h"
#include "ShownWindow.h"
#include "TestFile.h"
#include "TestWindow.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QInputDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QTableView>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Drives the application's main window through its menu actions and dialogs. Before each test,
// init() builds a window on a new settings file and a new library path, and cleanup() takes them
// down. Tests put tables straight into the window's state instead of running a measurement. The
// answer to a modal dialog is set up before the action that opens it. Results are mostly read back
// through Listed() and Fetched(), which open the store by path, so they show what was written and
// not what the window holds.
MeasMatrix TubeTable(double dblScale = 1)
{
    return MatrixFromFamily(KorenFamily(true, Steps(-3, 0, 1), Steps(40, 400, 40), 0.1, dblScale));
}

// Fills the Keep dialog and presses Keep (or checks what it offers, through check).
void AnswerKeep(QObject* owner, const QString& strType, const QString& strLabel,
                const QString& strNote, bool blnEvery, std::function<void(QDialog*)> check = {})
{
    // Captures by value because the answer runs after AnswerKeep has returned. What check itself
    // captures by reference belongs to the caller and must live until the dialog closes.
    WhenModal(owner, [=](QDialog* d) {
        // Runs before the fields are filled, so that it sees what the dialog offers and not the
        // text put in below.
        if (check)
            check(d);
        // A null string leaves the offered text in place and so accepts it; an empty but non-null
        // string would clear the field. The label follows the same rule.
        if (!strType.isNull())
            d->findChild<QLineEdit*>(QStringLiteral("txtKeepType"))->setText(strType);
        if (!strLabel.isNull())
            d->findChild<QLineEdit*>(QStringLiteral("txtKeepLabel"))->setText(strLabel);
        // Note and check box have no "leave it" value: a null note empties the field, and false
        // clears the box even if it was offered ticked.
        d->findChild<QPlainTextEdit*>(QStringLiteral("txtKeepNote"))->setPlainText(strNote);
        d->findChild<QCheckBox*>(QStringLiteral("chkKeepEvery"))->setChecked(blnEvery);
        d->accept();
    });
}

} // namespace

class TstLibraryWindow : public QObject
{
    Q_OBJECT

    FakeClock clock;
    // One directory for all tests, removed with this object; the case number in the file names
    // keeps the tests apart.
    QTemporaryDir dir;
    // Owned here and deleted by hand. It is null before the first NewForm() and after cleanup(),
    // so the delete in NewForm() is harmless there.
    TestWindow* form = nullptr;
    // The window gets a plain pointer to this, so it has to outlive form.
    std::unique_ptr<AppSettings> settings;
    QString strStore;
    int intCase = 0;

    // Also stands for a restart of the program within a test: the old window goes, and the new one
    // shares only the settings and the store with it. References into the old window's state are
    // invalid afterwards.
    void NewForm()
    {
        delete form;
        form = new TestWindow(std::make_unique<FakeSerialPort>(clock),
                              {QStringLiteral("/dev/fake1"), QString(), QString(), QString()});
        // Settings and library path are handed over before the window loads, so that it starts up
        // with them.
        form->UseSettings(settings.get());
        form->UseLibraryOption(strStore);
        QVERIFY(LoadAndShow(*form));
        // Selects the measurement type that keepRunCountsTheLabel() expects to find again as
        // intMeasType 2 in the kept set-up.
        qobject_cast<QComboBox*>(form->Widget(Ctl::cboMeasType))->setCurrentIndex(2);
    }

    void Trigger(const char* strAction)
    {
        // Actions are found by object name. QVERIFY2 returns from this helper on a missing name,
        // before act is used.
        QAction* act = form->findChild<QAction*>(QString::fromLatin1(strAction));
        QVERIFY2(act, strAction);
        act->trigger();
    }

    // A store that cannot be opened gives an empty list, just as an empty store does. The tests
    // index the result in the order in which the tubes were added.
    std::vector<KeptSummary> Listed()
    {
        QString strError;
        std::unique_ptr<Library> library = Library::Open(strStore, strError);
        std::vector<KeptSummary> tubes;
        if (library)
            library->List({}, tubes, strError);
        return tubes;
    }

    // Gives a default-constructed item if the store cannot be opened, so the caller's comparisons
    // fail instead of crashing.
    KeptMeasurement Fetched(qint64 intId)
    {
        QString strError;
        std::unique_ptr<Library> library = Library::Open(strStore, strError);
        KeptMeasurement item;
        if (library)
            library->Fetch(intId, item, strError);
        return item;
    }

private slots:
    void init()
    {
        ++intCase;
        strStore = dir.filePath(QStringLiteral("lib%1.sqlite").arg(intCase));
        settings =
            std::make_unique<AppSettings>(dir.filePath(QStringLiteral("s%1.conf").arg(intCase)));
        NewForm();
    }
    void cleanup()
    {
        qDeleteAll(findChildren<QTimer*>()); // answers for dialogs that did not come
        delete form;
        form = nullptr;
        settings.reset();
    }

    // The finished run is kept with the set-up, the flags and the bytes Save Data writes; the
    // type is remembered and the label counted up, in this window and the next start.
    void keepRunCountsTheLabel()
    {
        AppState& st = form->State();
        st.tables.dblMatrix = TubeTable();
        st.tables.rowSense[2].blnIaAtLimit = true;
        st.tables.rowSense[5].blnIsAtLimit = true;
        form->SetChecked(Ctl::chkIa20mA, true);
        TakeRunSnapshot(st); // as the run that measured the table does
        AnswerKeep(this, QStringLiteral("EL34"), QStringLiteral("EL34-07"),
                   QStringLiteral("first of the lot"), false);
        Trigger("actKeepInLibrary");
        QCOMPARE(form->warnings, QStringList());
        std::vector<KeptSummary> tubes = Listed();
        QCOMPARE(tubes.size(), size_t(1));
        const KeptMeasurement kept = Fetched(tubes[0].intId);
        QCOMPARE(kept.bytes, DataFileBytes(st.tables.dblMatrix));
        QCOMPARE(kept.strType, QStringLiteral("EL34"));
        QCOMPARE(kept.strLabel, QStringLiteral("EL34-07"));
        QCOMPARE(kept.strNote, QStringLiteral("first of the lot"));
        QVERIFY(kept.setup.has_value());
        QCOMPARE(kept.setup->intMeasType, 2);
        QCOMPARE(kept.setup->dblVar1Start, st.setup.dblVar1Start);
        QCOMPARE(int(kept.setup->dblVar2.size()), int(st.setup.intVar2Count));
        QVERIFY(kept.setup->blnIa20mA);
        QVERIFY(!kept.setup->blnIs5mA);
        QVERIFY((kept.flags == std::vector<PointFlag>{{3, true, false}, {6, false, true}}));
        QVERIFY(qAbs(kept.measured.secsTo(QDateTime::currentDateTimeUtc())) < 60);

        // The next tube of the lot.
        st.tables.dblMatrix = TubeTable(1.1);
        QString strOffered;
        AnswerKeep(this, QString(), QString(), QString(), false, [&](QDialog* d) {
            strOffered = d->findChild<QLineEdit*>(QStringLiteral("txtKeepType"))->text() +
                         QLatin1Char('|') +
                         d->findChild<QLineEdit*>(QStringLiteral("txtKeepLabel"))->text();
        });
        Trigger("actKeepInLibrary");
        QCOMPARE(strOffered, QStringLiteral("EL34|EL34-08"));
        QCOMPARE(Listed().size(), size_t(2));
        QCOMPARE(Listed()[1].strLabel, QStringLiteral("EL34-08"));

        NewForm();
        form->State().tables.dblMatrix = TubeTable(1.2);
        AnswerKeep(this, QString(), QString(), QString(), false, [&](QDialog* d) {
            strOffered = d->findChild<QLineEdit*>(QStringLiteral("txtKeepType"))->text() +
                         QLatin1Char('|') +
                         d->findChild<QLineEdit*>(QStringLiteral("txtKeepLabel"))->text();
        });
        Trigger("actKeepInLibrary");
        QCOMPARE(strOffered, QStringLiteral("EL34|EL34-09"));
    }

    // The same run kept twice is one measurement: the second keep warns, naming the tube
    // that holds it, and keeps nothing.
    void keepSameRunTwice()
    {
        form->State().tables.dblMatrix = TubeTable();
        for (int n = 0; n < 2; ++n) {
            AnswerKeep(this, QStringLiteral("EL34"), QStringLiteral("EL34-07"), QString(), false);
            Trigger("actKeepInLibrary");
        }
        const std::vector<KeptSummary> tubes = Listed();
        QCOMPARE(tubes.size(), size_t(1));
        QCOMPARE(form->warnings,
                 QStringList{QStringLiteral("The tube was not kept in the library: measurement 1: "
                                            "the same bytes are kept already as tube %1")
                                 .arg(tubes[0].intId)});
    }

    // With the option, every finished run is kept under the next label; a run stopped early
    // is not; cancelling keeps nothing.
    void keepEveryFinishedRun()
    {
        AppState& st = form->State();
        st.tables.dblMatrix = TubeTable();
        WhenModal(this, [](QDialog* d) { d->reject(); });
        Trigger("actKeepInLibrary");
        QCOMPARE(Listed().size(), size_t(0));

        AnswerKeep(this, QStringLiteral("6SN7"), QStringLiteral("A-1"), QString(), true);
        Trigger("actKeepInLibrary");
        QCOMPARE(Listed().size(), size_t(1));
        st.tables.dblMatrix = TubeTable(1.1);
        // No dialog answer is set up: with the option on, the run is kept without asking, under
        // A-2 after A-1.
        form->KeepFinishedRun();
        st.tables.dblMatrix = TubeTable(1.2);
        // A negative curve number marks a row as not measured yet; this single row makes the run
        // count as stopped early.
        st.tables.dblMatrix(7, ColCurve) = -st.tables.dblMatrix(7, ColCurve); // still pending
        form->KeepFinishedRun();
        QCOMPARE(form->warnings, QStringList());
        const std::vector<KeptSummary> tubes = Listed();
        // A-1 from the dialog and A-2 from the finished run; the cancelled dialog and the pending
        // run added nothing. The scale of 1.1 shows below which table was kept.
        QCOMPARE(tubes.size(), size_t(2));
        QCOMPARE(tubes[1].strType, QStringLiteral("6SN7"));
        QCOMPARE(tubes[1].strLabel, QStringLiteral("A-2"));
        QCOMPARE(Fetched(tubes[1].intId).bytes, DataFileBytes(TubeTable(1.1)));
    }

    // The option holds for the session it is chosen in, the caption saying so while it is on:
    // at the next start it is off, nothing is kept without the dialog, and the dialog offers
    // it unticked.
    void everyRunForTheSessionOnly()
    {
        AppState& st = form->State();
        const QString strCaption = form->windowTitle();
        st.tables.dblMatrix = TubeTable();
        AnswerKeep(this, QStringLiteral("EL34"), QStringLiteral("EL34-12"), QString(), true);
        Trigger("actKeepInLibrary");
        QCOMPARE(form->windowTitle(), strCaption + QStringLiteral(" – keeping every finished run"));
        st.tables.dblMatrix = TubeTable(1.1);
        form->KeepFinishedRun();
        QCOMPARE(Listed().size(), size_t(2));
        QCOMPARE(Listed()[1].strLabel, QStringLiteral("EL34-13"));

        NewForm(); // the next start, on the same settings
        QCOMPARE(form->windowTitle(), strCaption);
        form->State().tables.dblMatrix = TubeTable(1.2);
        form->KeepFinishedRun();
        QCOMPARE(Listed().size(), size_t(2));
        QString strOffered;
        AnswerKeep(this, QString(), QString(), QString(), false, [&](QDialog* d) {
            strOffered = d->findChild<QLineEdit*>(QStringLiteral("txtKeepLabel"))->text() +
                         (d->findChild<QCheckBox*>(QStringLiteral("chkKeepEvery"))->isChecked()
                              ? QStringLiteral(" every run")
                              : QStringLiteral(" this run"));
        });
        Trigger("actKeepInLibrary");
        QCOMPARE(strOffered, QStringLiteral("EL34-14 this run"));
        QCOMPARE(form->windowTitle(), strCaption);
        QCOMPARE(form->warnings, QStringList());
    }

    // Chosen while keeping a data file, the option asks for the type at the first run it keeps
    // (another tube's, perhaps: here a 12AX7 after an EL34 file); the next runs follow that
    // answer without a dialog. Unticked, the caption is as before.
    void everyRunAsksTheTypeFirst()
    {
        const QString strCaption = form->windowTitle();
        const QString strFile = WriteTestFile(dir, QStringLiteral("el34-%1.ovd").arg(intCase),
                                              DataFileBytes(TubeTable(0.9)));
        form->OpenDataFile(strFile);
        AnswerKeep(this, QStringLiteral("EL34"), QStringLiteral("EL34-12"), QString(), true);
        Trigger("actKeepInLibrary");
        QCOMPARE(Listed().size(), size_t(1));

        AppState& st = form->State();
        st.tables.dblMatrix = TubeTable();
        QString strOffered;
        AnswerKeep(this, QStringLiteral("12AX7"), QStringLiteral("V1-01"), QString(), true,
                   [&](QDialog* d) {
                       strOffered =
                           d->findChild<QLineEdit*>(QStringLiteral("txtKeepType"))->text() + '|' +
                           d->findChild<QLineEdit*>(QStringLiteral("txtKeepLabel"))->text() + '|' +
                           d->findChild<QComboBox*>(QStringLiteral("cboKeepWhat"))->currentText();
                   });
        form->KeepFinishedRun();
        QVERIFY2(strOffered.startsWith(QStringLiteral("EL34|EL34-13|The finished run")),
                 qPrintable(strOffered));

        bool blnAsked = false;
        QPointer<QTimer> answer = WhenModal(this, [&](QDialog* d) {
            blnAsked = true;
            d->reject();
        });
        st.tables.dblMatrix = TubeTable(1.1);
        form->KeepFinishedRun();
        QVERIFY(!blnAsked);
        delete answer;
        const std::vector<KeptSummary> tubes = Listed();
        QCOMPARE(tubes.size(), size_t(3));
        QCOMPARE(tubes[1].strType, QStringLiteral("12AX7"));
        QCOMPARE(tubes[1].strLabel, QStringLiteral("V1-01"));
        QCOMPARE(tubes[2].strType, QStringLiteral("12AX7"));
        QCOMPARE(tubes[2].strLabel, QStringLiteral("V1-02"));
        QCOMPARE(Fetched(tubes[2].intId).bytes, DataFileBytes(TubeTable(1.1)));

        st.tables.dblMatrix = TubeTable(1.2);
        AnswerKeep(this, QString(), QString(), QString(), false);
        Trigger("actKeepInLibrary");
        QCOMPARE(form->windowTitle(), strCaption);
        QCOMPARE(form->warnings, QStringList());
    }

    // The data file opened last is offered first and kept byte for byte; with nothing to keep
    // one warning says so.
    void keepOpenedFile()
    {
        Trigger("actKeepInLibrary");
        QCOMPARE(form->warnings.size(), 1);
        QVERIFY(form->warnings[0].startsWith(QStringLiteral("There is nothing to keep")));
        form->warnings.clear();

        // German number format and bare line feeds make the file differ from what writing the
        // table again would give, so the byte comparison fails if the file is re-encoded instead
        // of copied.
        QByteArray bytes = DataFileBytes(TubeTable(0.9), QLocale(QLocale::German));
        bytes.replace("\r\n", "\n");
        const QString strFile = WriteTestFile(dir, QStringLiteral("opened.ovd"), bytes);
        // A current measurement as well, so that the dialog has two things to offer and their
        // order can be checked.
        form->State().tables.dblMatrix = TubeTable();
        form->OpenDataFile(strFile);
        QString strFirst;
        int intChoices = 0;
        AnswerKeep(this, QStringLiteral("EL84"), QStringLiteral("x"), QString(), false,
                   [&](QDialog* d) {
                       auto* cbo = d->findChild<QComboBox*>(QStringLiteral("cboKeepWhat"));
                       strFirst = cbo->currentText();
                       intChoices = cbo->count();
                   });
        Trigger("actKeepInLibrary");
        QCOMPARE(form->warnings, QStringList());
        QCOMPARE(intChoices, 2);
        QCOMPARE(strFirst, QStringLiteral("The data file opened.ovd"));
        const std::vector<KeptSummary> tubes = Listed();
        QCOMPARE(tubes.size(), size_t(1));
        const KeptMeasurement kept = Fetched(tubes[0].intId);
        QCOMPARE(kept.bytes, bytes);
        // An opened file brings no set-up with it, unlike a finished run.
        QVERIFY(!kept.setup.has_value());
    }

    // Type and text filters; a row opened into the stored slot; removal after a question, of
    // the rows selected.
    void libraryWindow()
    {
        {
            // The inner block closes this library before the window opens the same store.
            QString strError;
            std::unique_ptr<Library> library = Library::Open(strStore, strError);
            QVERIFY2(library, qPrintable(strError));
            std::vector<KeptMeasurement> items;
            const char* types[] = {"EL34", "el34", "6L6", "EL34"};
            for (int n = 0; n < 4; ++n) {
                KeptMeasurement item;
                // Each tube has its own scale, 1.0 to 1.3, so a table can be traced to its row:
                // row 2 is 1.2.
                item.bytes = DataFileBytes(TubeTable(1 + 0.1 * n));
                item.strType = QString::fromLatin1(types[n]);
                item.strLabel = QStringLiteral("L-%1").arg(n);
                // The note of L-2 names L-1, so a text search for L-1 has to find two tubes, one
                // by label and one by note.
                item.strNote = n == 2 ? QStringLiteral("matched with L-1") : QString();
                item.measured = QDateTime::currentDateTimeUtc();
                items.push_back(item);
            }
            QVERIFY2(library->Add(items, strError), qPrintable(strError));
        }
        Trigger("actTubeLibrary");
        LibraryWindow* w = form->LibraryView();
        QVERIFY(w && w->isVisible());
        QCOMPARE(form->warnings, QStringList());
        QTableView* table = w->Table();
        QCOMPARE(table->model()->rowCount(), 4);
        auto* cboType = w->findChild<QComboBox*>(QStringLiteral("cboLibType"));
        QCOMPARE(cboType->count(), 3); // all, 6L6, EL34 (in any case)
        w->SetTypeFilter(QStringLiteral("EL34"));
        QCOMPARE(table->model()->rowCount(), 3);
        // Both filters apply together and case does not matter: L-1 matches, while L-2, which
        // matches by its note, is a 6L6 and stays hidden.
        w->SetTextFilter(QStringLiteral("l-1"));
        QCOMPARE(table->model()->rowCount(), 1);
        w->SetTypeFilter(QString());
        QCOMPARE(table->model()->rowCount(), 2); // L-1 and the note of L-2
        // With both filters off, row numbers are again the order of adding, which the steps below
        // count on.
        w->SetTextFilter(QString());

        // Row 2 into the stored slot.
        table->setCurrentIndex(table->model()->index(2, 0));
        QVERIFY(form->State().tables.dblMatrixStored != TubeTable(1.2));
        QTest::keyClick(table, Qt::Key_Return);
        QCOMPARE(form->warnings, QStringList());
        QVERIFY(form->State().tables.blnRecall);
        CurveFamily family;
        std::string strWhy;
        // The expected table takes the same way as the kept one, written to bytes and read back,
        // so that any rounding in the file format affects both sides alike.
        QVERIFY(ReadDataFile(DataFileBytes(TubeTable(1.2)).toStdString(), "", family, strWhy));
        QVERIFY(form->State().tables.dblMatrixStored == MatrixFromFamily(family));

        // Rows 3 and 1 selected: listed in the order shown; No keeps them, Yes removes them.
        table->clearSelection();
        // Row 3 is selected before row 1 so that the order of selecting differs from the order
        // shown. Select without Clear adds to the selection.
        table->selectionModel()->select(table->model()->index(3, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        table->selectionModel()->select(table->model()->index(1, 0),
                                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        const std::vector<KeptSummary> all = Listed();
        QCOMPARE(w->SelectedIds(), (std::vector<qint64>{all[1].intId, all[3].intId}));
        QString strQuestion;
        WhenModal(this, [&](QDialog* d) {
            strQuestion = qobject_cast<QMessageBox*>(d)->text();
            ClickButton(d, QStringLiteral("No"));
        });
        w->RemoveSelected();
        QCOMPARE(
            strQuestion,
            QStringLiteral("Remove these 2 tubes from the library? Their measurements are lost."));
        QCOMPARE(Listed().size(), size_t(4));
        // The selection has to survive the No above, since the second call removes the same two
        // rows without selecting them again.
        WhenModal(this, [](QDialog* d) { ClickButton(d, QStringLiteral("Yes")); });
        w->RemoveSelected();
        const std::vector<KeptSummary> left = Listed();
        QCOMPARE(left.size(), size_t(2));
        QCOMPARE(left[0].strLabel, QStringLiteral("L-0"));
        QCOMPARE(left[1].strLabel, QStringLiteral("L-2"));
        // The open window has to follow the removal itself; nothing here refreshes it.
        QCOMPARE(table->model()->rowCount(), 2);
    }

    // The location chosen in the window is kept in the settings, unless it would keep a
    // password; a store that is not a library gives one warning.
    void location()
    {
        strStore.clear(); // no --library: the setting decides
        NewForm();
        // With neither option nor setting, the library falls back to a default place. This moves
        // the user data directory into the test's own, and must be set before the library window
        // opens.
        qputenv("XDG_DATA_HOME", QFile::encodeName(dir.filePath(QStringLiteral("data"))));
        const QString strChosen = dir.filePath(QStringLiteral("chosen%1.sqlite").arg(intCase));
        Trigger("actTubeLibrary");
        LibraryWindow* w = form->LibraryView();
        QCOMPARE(form->warnings, QStringList());
        WhenModal(this, [](QDialog* d) {
            qobject_cast<QInputDialog*>(d)->setTextValue(
                QStringLiteral("postgresql://bench:secret@db/tubes"));
            d->accept();
        });
        w->ChangeLocation();
        // The refusal shows the address with the password taken out, and the setting stays empty.
        QCOMPARE(form->warnings.size(), 1);
        QVERIFY(form->warnings[0].contains(QLatin1String("postgresql://bench@db/tubes")));
        QVERIFY(!form->warnings[0].contains(QLatin1String("secret")));
        QCOMPARE(settings->LibraryLocation(), QString());
        form->warnings.clear();

        WhenModal(this, [&](QDialog* d) {
            qobject_cast<QInputDialog*>(d)->setTextValue(strChosen);
            d->accept();
        });
        w->ChangeLocation();
        QCOMPARE(form->warnings, QStringList());
        QCOMPARE(settings->LibraryLocation(), strChosen);
        // The file did not exist before, so choosing a new path creates the store there.
        QVERIFY(QFileInfo::exists(strChosen));
        QVERIFY(
            w->findChild<QLabel*>(QStringLiteral("lblLibLocation"))->text().contains(strChosen));

        // A file that exists but holds plain text, to be refused without being changed into a
        // library.
        const QString strForeign =
            WriteTestFile(dir, QStringLiteral("notes%1.txt").arg(intCase), "not a library\n");
        WhenModal(this, [&](QDialog* d) {
            qobject_cast<QInputDialog*>(d)->setTextValue(strForeign);
            d->accept();
        });
        w->ChangeLocation();
        QCOMPARE(form->warnings,
                 QStringList{QStringLiteral("The tube library cannot be read: %1 is not a tube "
                                            "library; it was left as it is")
                                 .arg(strForeign)});
        // After the failed change the table is empty and does not go on showing tubes of the
        // earlier store.
        QCOMPARE(w->Table()->model()->rowCount(), 0);
    }
};

// The class with Q_OBJECT is defined in a .cpp file, so its moc output has to be included after
// it; without that the meta-object code is missing at link time.
QTEST_MAIN(TstLibraryWindow)
#include "tst_librarywindow.moc"
