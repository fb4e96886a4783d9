// Sort into Pairs…, Sort into Quads… and Print Report… of the Tube Library window: the
// selected tubes grouped at the point asked for, the table of the result with a colour per
// group, and the PDF written where the save dialog points.
#include "DataFile.h"
#include "FakeClock.h"
#include "FakeSerialPort.h"
#include "FamilyBuild.h"
#include "KorenFamily.h"
#include "Library.h"
#include "LibrarySort.h"
#include "LibraryTableModel.h"
#include "LibraryWindow.h"
#include "ModalAnswer.h"
#include "ShownWindow.h"
#include "TestWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace
{

// Drives the Tube Library window through grouping, reference marking and reporting, on tubes whose
// curves differ by a known scale, so that the right groups and percentages follow from the scales
// alone. Each test row starts with init, which keeps six such tubes in a store of its own and
// opens the window on it, and ends with cleanup, which deletes the form. The tests select rows by
// label, queue the answer to the sort dialog, press the button, then read the result table, the
// recorded warnings or the written file.
QByteArray TubeFile(double dblScale)
{
    // The grid has a curve at Vg -1 and anode steps of 20 V from 40 to 400 V, so the sorts at 250
    // V fall between two readings and 450 V lies past the last one. Numbers are written in the C
    // locale, so the stored bytes do not change with the machine's settings.
    return DataFileBytes(
        MatrixFromFamily(KorenFamily(true, Steps(-3, 0, 0.5), Steps(40, 400, 20), 0.2, dblScale)),
        QLocale::c());
}

// Fills the sort dialog and presses Sort.
void AnswerSort(QObject* owner, double dblVa, double dblVg, double dblTolerance)
{
    // Call this before the click that opens the dialog: the click does not return until the dialog
    // is closed, so an answer queued after it would come too late. The values are captured by copy
    // because the handler outlives this call.
    WhenModal(owner, [=](QDialog* d) {
        d->findChild<QDoubleSpinBox*>(QStringLiteral("spnSortVa"))->setValue(dblVa);
        d->findChild<QDoubleSpinBox*>(QStringLiteral("spnSortVg"))->setValue(dblVg);
        d->findChild<QDoubleSpinBox*>(QStringLiteral("spnSortTolerance"))->setValue(dblTolerance);
        d->accept();
    });
}

// Fills the sort dialog for a point given by its current and presses Sort.
void AnswerSortAtCurrent(QObject* owner, double dblVa, double dblIa, double dblTolerance,
                         double dblVgToleranceMv)
{
    WhenModal(owner, [=](QDialog* d) {
        d->findChild<QDoubleSpinBox*>(QStringLiteral("spnSortVa"))->setValue(dblVa);
        d->findChild<QComboBox*>(QStringLiteral("cboSortBias"))->setCurrentIndex(1);
        d->findChild<QDoubleSpinBox*>(QStringLiteral("spnSortIa"))->setValue(dblIa);
        d->findChild<QDoubleSpinBox*>(QStringLiteral("spnSortTolerance"))->setValue(dblTolerance);
        d->findChild<QDoubleSpinBox*>(QStringLiteral("spnSortVgTolerance"))
            ->setValue(dblVgToleranceMv);
        d->accept();
    });
}

} // namespace

class TstLibrarySort : public QObject
{
    Q_OBJECT

    FakeClock clock;
    // Holds the stores, reports and page pictures of all rows, and is removed with the test
    // object; file names carry intCase to keep the rows apart.
    QTemporaryDir dir;
    // Owned here through a plain pointer: made in init, deleted in cleanup.
    TestWindow* form = nullptr;
    // Borrowed from the form and not deleted here; it is reset together with the form, since it
    // means nothing after it.
    LibraryWindow* w = nullptr;
    int intCase = 0;

    // Labels A to E of type 6N1P scaled 1, 1.04, 1.065, 1.105 and 1.5, and F of another type.
    // Closest first would pair B with C (2.4 %) and leave A and D 10 % apart; the best pairs
    // are A-B (3.9 %) and C-D (3.7 %).
    void KeepLot(const QString& strStore)
    {
        QString strError;
        // The library is closed when this function returns, before the form opens the same store.
        std::unique_ptr<Library> library = Library::Open(strStore, strError);
        // A failing check in a helper leaves only the helper, so init would go on; its count of
        // six rows then stops the test.
        QVERIFY2(library, qPrintable(strError));
        std::vector<KeptMeasurement> items;
        // The scale of F, 1.02, lies between A and B and is nearer to each than they are to each
        // other. Only its type keeps it from spoiling the pair A-B when it is selected too.
        const double dblScales[] = {1.0, 1.04, 1.065, 1.105, 1.5, 1.02};
        for (int n = 0; n < 6; ++n) {
            KeptMeasurement item;
            item.bytes = TubeFile(dblScales[n]);
            item.strType = n < 5 ? QStringLiteral("6N1P") : QStringLiteral("ECC88");
            item.strLabel = QString(QChar(u'A' + n));
            item.measured = QDateTime::currentDateTimeUtc();
            items.push_back(item);
        }
        QVERIFY2(library->Add(items, strError), qPrintable(strError));
    }

    // Selects the rows of the labels given.
    void Select(const QString& strLabels)
    {
        // Rows are found by label, so the tests do not depend on the order in which the table
        // lists them. The label is looked for inside strLabels, which works because each label is
        // a single letter.
        QTableView* table = w->Table();
        table->clearSelection();
        for (int r = 0; r < table->model()->rowCount(); ++r)
            if (strLabels.contains(
                    table->model()->index(r, LibraryTableModel::ColLabel).data().toString()))
                table->selectionModel()->select(table->model()->index(r, 0),
                                                QItemSelectionModel::Select |
                                                    QItemSelectionModel::Rows);
    }

    QPushButton* Button(const char* strName)
    {
        return w->findChild<QPushButton*>(QString::fromLatin1(strName));
    }

    QTableWidget* Result() { return w->findChild<QTableWidget*>(QStringLiteral("tblSortResult")); }

    // Counts the pages of a PDF by having pdftoppm draw one small picture per page and counting
    // the files. Gives -1 when the tool is missing, fails or takes over 30 seconds, which matches
    // no expected count, so the calling test fails.
    int Pages(const QString& strPdf)
    {
        const QString strPdftoppm = QStandardPaths::findExecutable(QStringLiteral("pdftoppm"));
        if (strPdftoppm.isEmpty())
            return -1;
        // The case number in the prefix keeps pictures of an earlier row out of the count, and the
        // hyphen after it keeps case 1 from matching those of case 11.
        const QString strPrefix = dir.filePath(QStringLiteral("page%1-").arg(intCase));
        QProcess p;
        p.start(strPdftoppm, {QStringLiteral("-r"), QStringLiteral("10"), QStringLiteral("-png"),
                              strPdf, strPrefix});
        if (!p.waitForFinished(30000) || p.exitCode() != 0)
            return -1;
        return QDir(dir.path())
            .entryList({QStringLiteral("page%1-*.png").arg(intCase)}, QDir::Files)
            .size();
    }

private slots:
    void init()
    {
        // Raised first, because the store's name and the later report and picture names of this
        // row are built from it.
        ++intCase;
        const QString strStore = dir.filePath(QStringLiteral("lib%1.sqlite").arg(intCase));
        KeepLot(strStore);
        form = new TestWindow(std::make_unique<FakeSerialPort>(clock),
                              {QStringLiteral("/dev/fake1"), QString(), QString(), QString()});
        // The store has to be named before the window is loaded and shown, and filled before that,
        // so that the library view finds the six tubes.
        form->UseLibraryOption(strStore);
        QVERIFY(LoadAndShow(*form));
        form->findChild<QAction*>(QStringLiteral("actTubeLibrary"))->trigger();
        w = form->LibraryView();
        QVERIFY(w);
        QCOMPARE(w->Table()->model()->rowCount(), 6);
    }
    void cleanup()
    {
        delete form;
        form = nullptr;
        w = nullptr;
    }

    // The groups of the table, as labels ("AB CD"), and the unmatched ("E"); each group's
    // rows share a colour of their own, the unmatched have none.
    void SortSelection_data()
    {
        QTest::addColumn<bool>("blnQuads");
        QTest::addColumn<double>("dblTolerance");
        QTest::addColumn<QString>("strGroups");
        QTest::addColumn<QString>("strUnmatched");
        // At 5 % the pairs A-B and C-D fit, while E is some 30 % from D, its nearest neighbour.
        QTest::newRow("pairs 5 %: the best pairs, not the closest first") << false << 5.0 << "AB CD"
                                                                          << "E";
        // The smallest gap of the lot is B to C at 2.4 %, just over this limit, so no pair can
        // form.
        QTest::newRow("pairs 2 %: none close enough") << false << 2.0 << ""
                                                      << "ABCDE";
        // From A to D the spread is 0.105 on a middle of 1.0525, about 10 %: inside 12 % here,
        // outside 5 % in the next row.
        QTest::newRow("quads 12 %") << true << 12.0 << "ABCD"
                                    << "E";
        QTest::newRow("quads 5 %: none close enough") << true << 5.0 << ""
                                                      << "ABCDE";
    }
    void SortSelection()
    {
        QFETCH(bool, blnQuads);
        QFETCH(double, dblTolerance);
        QFETCH(QString, strGroups);
        QFETCH(QString, strUnmatched);
        QPushButton* cmdSort = Button(blnQuads ? "cmdLibQuads" : "cmdLibPairs");
        QVERIFY(cmdSort);
        // One tube cannot form a group, so the button has to stay off.
        Select(QStringLiteral("A"));
        QVERIFY(!cmdSort->isEnabled());
        Select(QStringLiteral("ABCDE")); // F, another type, left out
        QVERIFY(cmdSort->isEnabled());
        AnswerSort(this, 250, -1, dblTolerance);
        cmdSort->click();
        QCOMPARE(form->warnings, QStringList());
        QTableWidget* table = Result();
        QVERIFY(table && table->isVisible());
        // Unmatched tubes keep a row, so the count is that of the selection whatever was grouped.
        QCOMPARE(table->rowCount(), 5);

        QMap<QString, QString> labelsOf; // group -> labels
        QMap<QString, QColor> colourOf;
        QMap<QString, double> dblIaOf; // label -> Ia
        const QLocale locale;
        for (int r = 0; r < table->rowCount(); ++r) {
            const QString strLabel = table->item(r, SortResultView::ColLabel)->text();
            const QString strGroup = table->item(r, SortResultView::ColGroup)->text();
            QCOMPARE(table->item(r, SortResultView::ColType)->text(), QStringLiteral("6N1P"));
            dblIaOf[strLabel] = locale.toDouble(table->item(r, SortResultView::ColIa)->text());
            QVERIFY(locale.toDouble(table->item(r, SortResultView::ColGm)->text()) > 0);
            labelsOf[strGroup] += strLabel;
            const QColor colour = table->item(r, SortResultView::ColGroup)->background().color();
            QCOMPARE(table->item(r, SortResultView::ColId)->background().color(), colour);
            if (strGroup == QLatin1String("Unmatched")) {
                // A default brush still reports a colour, black, so the style is what tells that
                // no colour was set.
                QCOMPARE(table->item(r, SortResultView::ColId)->background().style(), Qt::NoBrush);
                continue;
            }
            QVERIFY2(
                strGroup.startsWith(blnQuads ? QLatin1String("Quad ") : QLatin1String("Pair ")),
                qPrintable(strGroup));
            // The first row of a group must bring a colour not yet in use; its later rows must
            // repeat it.
            if (colourOf.contains(strGroup))
                QCOMPARE(colourOf[strGroup], colour);
            else
                QVERIFY2(!colourOf.values().contains(colour), "two groups of one colour");
            colourOf[strGroup] = colour;
        }
        QStringList groups;
        for (auto g = labelsOf.cbegin(); g != labelsOf.cend(); ++g) {
            QString strMembers = g.value();
            // Members and groups are sorted before comparing, so "DC" and "BA" in the table still
            // read as "AB CD"; only who is grouped with whom counts.
            std::sort(strMembers.begin(), strMembers.end());
            if (g.key() == QLatin1String("Unmatched"))
                QCOMPARE(strMembers, strUnmatched);
            else
                groups << strMembers;
        }
        groups.sort();
        QCOMPARE(groups.join(u' '), strGroups);
        // Each row's current is its own tube's: B is A scaled by 1.04.
        QVERIFY2(qAbs(dblIaOf[QStringLiteral("B")] / dblIaOf[QStringLiteral("A")] - 1.04) < 0.01,
                 qPrintable(QString::number(dblIaOf[QStringLiteral("B")])));
        const QString strNamed = w->findChild<QLabel*>(QStringLiteral("lblSortUnmatched"))->text();
        // E is left unmatched in all four data rows, so this holds for each of them.
        QVERIFY2(strNamed.contains(QLatin1String("(E)")), qPrintable(strNamed));
    }

    // At the top curve's own grid voltage, set 0 V and applied a little below: read there, not
    // refused as beyond the curves.
    void SortOnTheTopCurve()
    {
        Select(QStringLiteral("ABCDE"));
        AnswerSort(this, 250, 0, 5);
        Button("cmdLibPairs")->click();
        QCOMPARE(form->warnings, QStringList());
        QVERIFY(Result() && Result()->rowCount() == 5);
    }

    // At a current: every tube at 1.2 mA, each at its own grid voltage (the more current a
    // tube draws at a grid voltage, the more negative the one that gives 1.2 mA), the title
    // naming both tolerances.
    void SortAtACurrent()
    {
        Select(QStringLiteral("ABCDE"));
        AnswerSortAtCurrent(this, 250, 1.2, 5, 100);
        Button("cmdLibPairs")->click();
        QCOMPARE(form->warnings, QStringList());
        QTableWidget* table = Result();
        QVERIFY(table && table->rowCount() == 5);
        const QLocale locale;
        QMap<QString, double> dblVgOf;
        for (int r = 0; r < table->rowCount(); ++r) {
            QVERIFY(qAbs(locale.toDouble(table->item(r, SortResultView::ColIa)->text()) - 1.2) <
                    0.006);
            dblVgOf[table->item(r, SortResultView::ColLabel)->text()] =
                locale.toDouble(table->item(r, SortResultView::ColVg)->text());
        }
        const QList<double> vg = dblVgOf.values(); // A to E, by label
        for (qsizetype k = 1; k < vg.size(); ++k)
            QVERIFY2(vg[k] < vg[k - 1],
                     qPrintable(QStringLiteral("%1 then %2").arg(vg[k - 1]).arg(vg[k])));
        QVERIFY(vg.front() < 0 && vg.front() > -3);
        const QString strTitle = w->findChild<QLabel*>(QStringLiteral("lblSortTitle"))->text();
        QVERIFY2(strTitle.startsWith(QStringLiteral(
                     "Pairs within 5 % of gm and 100 mV of Vg at Va 250 V, Ia 1.2 mA")),
                 qPrintable(strTitle));
    }

    // Marked references: each row of the type in % of it at the sort's point, a type without
    // one left empty; a new mark shows the result again against it.
    void Reference()
    {
        QPushButton* cmdReference = Button("cmdLibReference");
        QVERIFY(cmdReference);
        // A reference is one tube, so two selected rows must not allow marking.
        Select(QStringLiteral("AB"));
        QVERIFY(!cmdReference->isEnabled());
        Select(QStringLiteral("A"));
        QVERIFY(cmdReference->isEnabled());
        cmdReference->click();
        Select(QStringLiteral("ABEF"));
        AnswerSort(this, 250, -1, 5);
        Button("cmdLibPairs")->click();
        QCOMPARE(form->warnings, QStringList());
        const QLocale locale;
        const auto percents = [&] {
            QMap<QString, QString> of; // label -> "Ia %/gm %", as the cells read
            // The table is looked up at each call, as marking a reference may replace it. Without
            // a table the map stays empty and the check for four entries fails.
            QTableWidget* table = Result();
            for (int r = 0; table && r < table->rowCount(); ++r)
                of[table->item(r, SortResultView::ColLabel)->text()] =
                    table->item(r, SortResultView::ColIaOfReference)->text() + u'/' +
                    table->item(r, SortResultView::ColGmOfReference)->text();
            return of;
        };
        // Scaling a tube's current scales its gm alike, so both halves of the cell must be near
        // the same percentage; an empty half reads as 0 and fails.
        const auto near = [&](const QString& strCell, double dblPercent) {
            const QStringList parts = strCell.split(u'/');
            return parts.size() == 2 && qAbs(locale.toDouble(parts[0]) - dblPercent) < 0.6 &&
                   qAbs(locale.toDouble(parts[1]) - dblPercent) < 0.6;
        };
        QMap<QString, QString> of = percents();
        QCOMPARE(of.size(), 4);
        QVERIFY2(near(of[QStringLiteral("A")], 100), qPrintable(of[QStringLiteral("A")]));
        QVERIFY2(near(of[QStringLiteral("B")], 104), qPrintable(of[QStringLiteral("B")]));
        QVERIFY2(near(of[QStringLiteral("E")], 150), qPrintable(of[QStringLiteral("E")]));
        QCOMPARE(of[QStringLiteral("F")], QStringLiteral("/")); // ECC88 has no reference

        // No dialog answer is queued here: the new mark alone must bring the shown result up to
        // date. With E at 1.5 as the reference, A at 1.0 becomes 66.7 %.
        Select(QStringLiteral("E"));
        cmdReference->click();
        QCOMPARE(form->warnings, QStringList());
        of = percents();
        QVERIFY2(near(of[QStringLiteral("A")], 100 / 1.5), qPrintable(of[QStringLiteral("A")]));
        QVERIFY2(near(of[QStringLiteral("E")], 100), qPrintable(of[QStringLiteral("E")]));
    }

    // A point outside the curves: one warning naming the tube, no table.
    void SortRefused()
    {
        Select(QStringLiteral("AB"));
        AnswerSort(this, 450, -1, 5);
        Button("cmdLibPairs")->click();
        // Both tubes end at 400 V, yet a single warning is expected, naming the first.
        QCOMPARE(form->warnings.size(), 1);
        QVERIFY2(form->warnings[0].contains(QLatin1String("(A): The operating point Va 450 V")),
                 qPrintable(form->warnings[0]));
        QVERIFY(!Result());
    }

    // The report of the selection: the lot's page (with the groups after a sort) and a page per
    // tube; the name asked without an extension gets .pdf; a cancelled dialog writes nothing.
    void PrintReport_data()
    {
        QTest::addColumn<bool>("blnSorted");
        QTest::addColumn<QString>("strAsked");
        QTest::addColumn<QString>("strWritten");
        QTest::addColumn<int>("intPages");
        QTest::newRow("after a sort") << true << "lot"
                                      << "lot.pdf" << 1 + 5;
        QTest::newRow("no sort") << false << "plain.pdf"
                                 << "plain.pdf" << 1 + 5;
    }
    void PrintReport()
    {
        QFETCH(bool, blnSorted);
        QFETCH(QString, strAsked);
        QFETCH(QString, strWritten);
        QFETCH(int, intPages);
        QPushButton* cmdReport = Button("cmdLibReport");
        QVERIFY(cmdReport && !cmdReport->isEnabled());
        Select(QStringLiteral("ABCDE"));
        QVERIFY(cmdReport->isEnabled());
        if (blnSorted) {
            AnswerSort(this, 250, -1, 5);
            Button("cmdLibPairs")->click();
        }
        const QString strPath = dir.filePath(QStringLiteral("%1-%2").arg(intCase).arg(strAsked));
        const QString strPdf = dir.filePath(QStringLiteral("%1-%2").arg(intCase).arg(strWritten));
        form->strSavePath.clear();
        cmdReport->click();
        QVERIFY(!QFileInfo::exists(strPdf));
        form->strSavePath = strPath;
        cmdReport->click();
        QCOMPARE(form->warnings, QStringList());
        QCOMPARE(form->strAskedFilter, QStringLiteral("PDF (*.pdf)"));
        QFile f(strPdf);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QVERIFY(f.read(5) == "%PDF-");
        QCOMPARE(Pages(strPdf), intPages);
    }

    // From the sort's result: a certificate a pair, and a label a tube on the sheet chosen
    // beside the button (the A4 sheet holds all five, the roll one a page).
    void PrintCertificatesAndLabels_data()
    {
        QTest::addColumn<QString>("strButton");
        QTest::addColumn<int>("intSheet");
        QTest::addColumn<int>("intPages");
        QTest::newRow("certificates") << "cmdSortCertificates" << 0 << 2;
        QTest::newRow("labels on A4") << "cmdSortLabels" << 0 << 1;
        QTest::newRow("labels on the roll") << "cmdSortLabels" << 1 << 5;
    }
    void PrintCertificatesAndLabels()
    {
        QFETCH(QString, strButton);
        QFETCH(int, intSheet);
        QFETCH(int, intPages);
        Select(QStringLiteral("ABCDE"));
        AnswerSort(this, 250, -1, 5);
        Button("cmdLibPairs")->click();
        QVERIFY(Result());
        auto* cboSheet = w->findChild<QComboBox*>(QStringLiteral("cboLabelSheet"));
        QVERIFY(cboSheet);
        cboSheet->setCurrentIndex(intSheet);
        const QString strPdf = dir.filePath(QStringLiteral("%1-print.pdf").arg(intCase));
        form->strSavePath = strPdf;
        QPushButton* cmdPrint = w->findChild<QPushButton*>(strButton);
        QVERIFY(cmdPrint);
        cmdPrint->click();
        QCOMPARE(form->warnings, QStringList());
        QCOMPARE(Pages(strPdf), intPages);
        // The library's own file is refused as for the report.
        form->strSavePath = dir.filePath(QStringLiteral("lib%1.sqlite").arg(intCase));
        cmdPrint->click();
        QCOMPARE(form->warnings.size(), 1);
        QVERIFY2(form->warnings[0].contains(QLatin1String("the tube library's own file")),
                 qPrintable(form->warnings[0]));
    }

    // The library's own file, by its name, through a link or as SQLite's log beside it, is
    // refused as the report's target and left as it was.
    void ReportRefusesTheLibrary_data()
    {
        QTest::addColumn<QString>("strTarget"); // "store", "link" or "log"
        QTest::newRow("the library file") << "store";
        QTest::newRow("a link to it") << "link";
        QTest::newRow("its write-ahead log") << "log";
    }
    void ReportRefusesTheLibrary()
    {
        QFETCH(QString, strTarget);
        const QString strStore = dir.filePath(QStringLiteral("lib%1.sqlite").arg(intCase));
        QFile store(strStore);
        QVERIFY(store.open(QIODevice::ReadOnly));
        const QByteArray before = store.readAll();
        // Closed so that the same object can be opened again after the refusal, as opening an open
        // QFile fails.
        store.close();
        QString strPath = strStore;
        if (strTarget == "link") {
            // The link ends in .pdf, so its name gives no hint of the library; the target has to
            // be followed to tell.
            strPath = dir.filePath(QStringLiteral("report%1.pdf").arg(intCase));
            QVERIFY(QFile::link(strStore, strPath));
        } else if (strTarget == "log") {
            strPath += QStringLiteral("-wal");
        }
        // Changes to a SQLite store may still sit in its log, so the log is compared as well as
        // the store. A missing log reads as empty bytes, both here and afterwards.
        const QByteArray log = [&] {
            QFile f(strStore + QStringLiteral("-wal"));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        Select(QStringLiteral("AB"));
        form->strSavePath = strPath;
        Button("cmdLibReport")->click();
        QCOMPARE(form->warnings.size(), 1);
        QVERIFY2(form->warnings[0].contains(QLatin1String("the tube library's own file")),
                 qPrintable(form->warnings[0]));
        QVERIFY(store.open(QIODevice::ReadOnly));
        QCOMPARE(store.readAll(), before);
        QFile f(strStore + QStringLiteral("-wal"));
        QCOMPARE(f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray(), log);
        // Reads the list again after the refusal, to show that the library still opens and holds
        // its six tubes.
        w->Refresh();
        QCOMPARE(w->Table()->model()->rowCount(), 6);
    }
};

// The moc output is included below because the Q_OBJECT class is defined in this source and not in
// a header.
QTEST_MAIN(TstLibrarySort)
#include "tst_librarysort.moc"
