/*
 * Checks the text of the data file and the Save command that writes it. The tests fill a
 * MeasMatrix with SetRow and follow one of two paths. The formatting tests call PrintLineInFile or
 * DataFileBytes and compare characters at fixed positions. The saving tests put the dialog's
 * answer into a FakeView, call cmdSave_Click, then compare the file on disk with DataFileBytes and
 * look at the warnings the view collected. Files go into a temporary folder made for the test, and
 * the view and the AppState are built anew in each saving test, so no order between tests is
 * needed.
 */
#include "DataFile.h"
#include "FakeView.h"
#include "FileSizeLimit.h"
#include "MeasRow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace
{

// The three rows of the worked example, all measured.
MeasMatrix ExampleTable()
{
    // SetRow takes the row, the curve number, then Ia, Is, Vf, Vg, Vs and Va. Curve numbers 1, 1,
    // 2 give the points 1, 2, 1.
    MeasMatrix m;
    SetRow(m, 0, 1, 0, 0, 6.3, -2, 100, 0);
    SetRow(m, 1, 1, 12.3456, 0.5678, 6.3, -2, 100, 20);
    SetRow(m, 2, 2, 0, 0, 6.3, -4, 100, 0);
    return m;
}

QByteArray ReadAll(const QString& strPath)
{
    QFile f(strPath);
    // A marker instead of empty bytes, so that a file that is missing is not taken for one that is
    // empty.
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return f.readAll();
}

// Lines of a file without their CR LF; fails the test on a bare LF.
QList<QByteArray> Lines(const QByteArray& bytes)
{
    // The final line feed leaves an empty last item, which is dropped: "a\r\nb\r\n" gives two
    // lines, not three.
    QList<QByteArray> lines = bytes.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QByteArray& l : lines) {
        // One bad line replaces the whole result, so the caller's comparison of counts or texts
        // fails and shows the marker.
        if (!l.endsWith('\r'))
            return {QByteArray("<line without CR LF>")};
        l.chop(1);
    }
    return lines;
}

} // namespace

class TstDataFile : public QObject
{
    Q_OBJECT

private slots:
    void WorkedExample()
    {
        // Written out by hand rather than built, so it pins the layout itself: Va stands before
        // Vs, 12.3456 is cut to 12.34, and the point number restarts with curve 2.
        const QByteArray expected =
            "Point    Curve     Ia (mA)        Is (mA)       Vg (V)          Va (V)         "
            "Vs (V)         Vf (V)\r\n"
            "1        1          0              0             -2              0              "
            "100            6.3 \r\n"
            "2        1          12.34          0.56          -2              20             "
            "100            6.3 \r\n"
            "1        2          0              0             -4              0              "
            "100            6.3 \r\n";
        const QByteArray bytes = DataFileBytes(ExampleTable(), QLocale::c());
        QCOMPARE(bytes, expected);
        const QList<QByteArray> lines = Lines(bytes);
        // Sizes without CR LF. In a data line the last item starts at position 94 and " 6.3 "
        // takes 5 characters, which gives 99; the header is one longer.
        QCOMPARE(lines.at(0).size(), 100);
        QCOMPARE(lines.at(1).size(), 99);
    }

    // Each number item in the Ia column: cut (never rounded) to two decimals, blank or minus
    // sign, shortest text, trailing blank; the Is item starts at position 35 whatever its width.
    void NumberItems_data()
    {
        QTest::addColumn<double>("dblValue");
        QTest::addColumn<QString>("strLocale");
        QTest::addColumn<QByteArray>("item");
        QTest::newRow("cut not rounded") << 12.3456 << "C" << QByteArray(" 12.34 ");
        QTest::newRow("below one") << 0.5678 << "C" << QByteArray(" 0.56 ");
        // The cut goes down to the next lower hundredth, not towards zero: -0.001 becomes -0.01
        // and -2.345 becomes -2.35, while 0.004 becomes 0.
        QTest::newRow("tiny negative floors") << -0.001 << "C" << QByteArray("-0.01 ");
        QTest::newRow("negative cut down") << -2.345 << "C" << QByteArray("-2.35 ");
        QTest::newRow("whole") << 100.0 << "C" << QByteArray(" 100 ");
        QTest::newRow("zero") << 0.0 << "C" << QByteArray(" 0 ");
        // The sign of a negative zero must not reach the file; the item starts with a blank as for
        // 0.
        QTest::newRow("minus zero") << -0.0 << "C" << QByteArray(" 0 ");
        QTest::newRow("tiny positive") << 0.004 << "C" << QByteArray(" 0 ");
        QTest::newRow("wide") << -312.519 << "C" << QByteArray("-312.52 ");
        QTest::newRow("german comma") << 12.3456 << "de_DE" << QByteArray(" 12,34 ");
        QTest::newRow("german negative") << -0.5 << "de_DE" << QByteArray("-0,5 ");
        // The decimal separator of this locale is not ASCII, so the point is expected in its place
        // and the line stays pure ASCII.
        QTest::newRow("non-ascii separator falls back") << 0.25 << "ar_EG" << QByteArray(" 0.25 ");
    }
    void NumberItems()
    {
        QFETCH(double, dblValue);
        QFETCH(QString, strLocale);
        QFETCH(QByteArray, item);
        MeasMatrix m;
        SetRow(m, 0, 1, dblValue, 7, 6.3, -2, 100, 20);
        // The arguments after the table are the point number, the curve number and the row index.
        const QByteArray line = PrintLineInFile(m, 1, 1, 0, QLocale(strLocale));
        QCOMPARE(line.mid(19, item.size()), item);
        // The gap up to position 34 must be blanks. The item " 12.34 " has 7 characters and fills
        // 19 to 25, so 8 blanks follow.
        QCOMPARE(line.mid(19 + item.size(), 34 - 19 - item.size()),
                 QByteArray(34 - 19 - item.size(), ' '));
        QCOMPARE(line.mid(34, 3), QByteArray(" 7 "));
        // A plain char may be signed, and a byte from 0x80 up would then compare as negative; the
        // cast makes the check work.
        for (char c : line)
            QVERIFY2(static_cast<unsigned char>(c) < 0x80, line.constData());
    }

    // Voltages come in the order Vg, Va, Vs, Vf, each at its fixed position.
    void VoltageColumns()
    {
        MeasMatrix m;
        // Four different voltages, so that two swapped columns cannot pass.
        SetRow(m, 0, 3, 1, 2, 3.5, -4.5, 5.5, 6.5);
        const QByteArray line = PrintLineInFile(m, 12, 3, 0, QLocale::c());
        QCOMPARE(line.left(2), QByteArray("12"));
        QCOMPARE(line.mid(9, 1), QByteArray("3"));
        QCOMPARE(line.mid(49, 6), QByteArray("-4.5  "));
        QCOMPARE(line.mid(64, 6), QByteArray(" 6.5  "));
        QCOMPARE(line.mid(79, 6), QByteArray(" 5.5  "));
        // Takes the rest of the line, so it also checks that nothing follows the single trailing
        // blank.
        QCOMPARE(line.mid(94), QByteArray(" 3.5 "));
    }

    // The scan writes the leading measured rows only: pending rows stop it even though they
    // hold planned voltages, and the end marker stops it.
    void Scan_data()
    {
        QTest::addColumn<QList<double>>("curves");
        QTest::addColumn<QByteArray>("expected"); // "point/curve" of every data line
        QTest::newRow("empty table") << QList<double>{} << QByteArray("");
        // A negative curve number marks a pending row. With one in row 0 only the header is
        // written.
        QTest::newRow("first row pending") << QList<double>{-1, -1} << QByteArray("");
        QTest::newRow("aborted run")
            << QList<double>{1, 1, 1, -1, -1, -2} << QByteArray("1/1 2/1 3/1");
        QTest::newRow("aborted in curve two")
            << QList<double>{1, 1, 2, -2, -2} << QByteArray("1/1 2/1 1/2");
        QTest::newRow("three curves") << QList<double>{1, 2, 2, 3} << QByteArray("1/1 1/2 2/2 1/3");
        // The curve number is rounded to the nearest whole before it is printed or compared:
        // 0.9999 and 1.0001 are both curve 1, 2.4 and 1.6 both curve 2, so the point number
        // restarts only once.
        QTest::newRow("near-whole curve numbers")
            << QList<double>{0.9999, 1.0001, 2.4, 1.6} << QByteArray("1/1 2/1 1/2 2/2");
    }
    void Scan()
    {
        QFETCH(QList<double>, curves);
        QFETCH(QByteArray, expected);
        MeasMatrix m;
        // Only the curve number decides whether a row is written; the other values are filler.
        for (int k = 0; k < curves.size(); ++k)
            SetRow(m, k, curves[k], 1, 1, 6.3, -2, 100, 10 * k);
        const QList<QByteArray> lines = Lines(DataFileBytes(m, QLocale::c()));
        QVERIFY(!lines.isEmpty());
        // The header is there even when no row is measured.
        QVERIFY(lines.first().startsWith("Point    Curve"));
        QByteArrayList got;
        // Reads the two numbers from their fixed positions, 0 and 9, and joins them as
        // point/curve.
        for (int n = 1; n < lines.size(); ++n)
            got << lines[n].left(3).trimmed() + '/' + lines[n].mid(9, 2).trimmed();
        QCOMPARE(got.join(' '), expected);
    }

    void TwoFullCurves()
    {
        MeasMatrix m;
        // Rows 0 to 10 form curve 1 and rows 11 to 21 curve 2, with Va from 0 to 200 in each.
        for (int k = 0; k < 22; ++k)
            SetRow(m, k, k < 11 ? 1 : 2, 0.1 * k, 0, 6.3, k < 11 ? -1 : -2, 100, 20 * (k % 11));
        const QList<QByteArray> lines = Lines(DataFileBytes(m, QLocale::c()));
        QCOMPARE(lines.size(), 23);
        for (int n = 1; n <= 22; ++n) {
            const int intPoint = (n - 1) % 11 + 1;
            QCOMPARE(lines[n].left(9).trimmed(), QByteArray::number(intPoint));
            QCOMPARE(lines[n].mid(9, 10).trimmed(), QByteArray::number(n <= 11 ? 1 : 2));
        }
    }

    // A full table of 200 measured rows ends at the end marker in row 200.
    void FullTable()
    {
        MeasMatrix m;
        // Fifty rows for each curve: the last row, 199, is point 50 of curve 4.
        for (int k = 0; k < MeasMatrix::MaxPoints; ++k)
            SetRow(m, k, 1 + k / 50, 1, 1, 6.3, -2, 100, k);
        const QList<QByteArray> lines = Lines(DataFileBytes(m, QLocale::c()));
        // The header and 200 rows. One less would mean that the scan stopped before the last row.
        QCOMPARE(lines.size(), 201);
        QVERIFY(lines.last().startsWith("50       4 "));
    }

    void SaveDialogAndFile()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString strOld = QDir::currentPath();
        // The dialog is expected to open in the current folder. That folder belongs to the whole
        // process, so it is put back before the checks, which return at once when they fail.
        QVERIFY(QDir::setCurrent(dir.path()));
        FakeView view;
        AppState st;
        st.tables.dblMatrix = ExampleTable();
        view.strNextSaveName = dir.filePath("run1.ovd");
        cmdSave_Click(st.tables, view);
        QDir::setCurrent(strOld);
        QCOMPARE(view.strAskedFolder, QDir(dir.path()).absolutePath());
        QCOMPARE(view.strAskedFilter, QStringLiteral("Orvalo datafile (*.ovd)|*.ovd"));
        QVERIFY(view.warnings.isEmpty());
        // Without a locale argument, as the file must hold what DataFileBytes gives by default.
        QCOMPARE(ReadAll(dir.filePath("run1.ovd")), DataFileBytes(st.tables.dblMatrix));
    }

    void CancelWritesNothing()
    {
        QTemporaryDir dir;
        FakeView view;
        AppState st;
        st.tables.dblMatrix = ExampleTable();
        // An empty name is the cancelled dialog, which is no error and gives no warning.
        view.strNextSaveName.clear();
        cmdSave_Click(st.tables, view);
        QVERIFY(view.warnings.isEmpty());
        QVERIFY(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries).isEmpty());
    }

    // A second save to the same name replaces the first file completely, even when shorter;
    // a name without extension is used as typed.
    void ReplaceAndNoExtension()
    {
        QTemporaryDir dir;
        FakeView view;
        AppState st;
        // Thirty rows first and three afterwards: if the old file were only overwritten from its
        // start, its tail would remain and the comparison would fail.
        for (int k = 0; k < 30; ++k)
            SetRow(st.tables.dblMatrix, k, 1, k, 0, 6.3, -2, 100, k);
        view.strNextSaveName = dir.filePath("data");
        cmdSave_Click(st.tables, view);
        st.tables.dblMatrix = ExampleTable();
        cmdSave_Click(st.tables, view);
        QVERIFY(view.warnings.isEmpty());
        QCOMPARE(ReadAll(dir.filePath("data")), DataFileBytes(ExampleTable()));
        // One file with the bare name: no extension was added and nothing else was left beside it.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{"data"});
    }

    // Paths that cannot be written: one warning naming the file, nothing created.
    void UnwritablePath_data()
    {
        QTest::addColumn<QString>("strRelative");
        QTest::newRow("missing folder") << "nofolder/run.ovd";
        QTest::newRow("parent is a file") << "plain.txt/run.ovd";
        // Here the name itself is taken by the folder made below, so the parent exists and only
        // the target is wrong.
        QTest::newRow("target is a folder") << "sub";
    }
    void UnwritablePath()
    {
        QFETCH(QString, strRelative);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("sub"));
        QFile plain(dir.filePath("plain.txt"));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        // Leaves an existing file of no bytes, which the last check tells apart from a missing
        // one.
        plain.close();
        FakeView view;
        AppState st;
        st.tables.dblMatrix = ExampleTable();
        view.strNextSaveName = dir.filePath(strRelative);
        cmdSave_Click(st.tables, view);
        QCOMPARE(view.warnings.size(), 1);
        // The warning shows the path with the separators of the platform, so the expected text is
        // converted too.
        QVERIFY2(view.warnings[0].contains(QDir::toNativeSeparators(view.strNextSaveName)),
                 qPrintable(view.warnings[0]));
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 (QStringList{"plain.txt", "sub"}));
        QCOMPARE(ReadAll(dir.filePath("plain.txt")), QByteArray());
    }

    // The disk fills up while the file is written (a file size limit stands in for it), with a
    // table that fits the write buffer and one beyond it: the earlier file of that name stays
    // as it was, no partial or temporary file is left and the user is told.
    void FullDiskKeepsEarlierFile_data()
    {
        QTest::addColumn<int>("intRows");
        // A line takes 101 bytes with its CR LF and the header 102, so 20 rows make 2122 bytes and
        // 200 rows 20302. The small table may fail only when the buffer is flushed, the large one
        // already during the writing.
        QTest::newRow("within the write buffer") << 20;
        QTest::newRow("beyond the write buffer") << 200;
    }
    void FullDiskKeepsEarlierFile()
    {
        QFETCH(int, intRows);
        QTemporaryDir dir;
        FakeView view;
        AppState st;
        st.tables.dblMatrix = ExampleTable();
        const QString strPath = dir.filePath("run.ovd");
        view.strNextSaveName = strPath;
        // This save must succeed; it makes the earlier file that the failing save has to leave
        // alone.
        cmdSave_Click(st.tables, view);
        const QByteArray earlier = ReadAll(strPath);
        QCOMPARE(earlier, DataFileBytes(ExampleTable()));

        for (int k = 0; k < intRows; ++k)
            SetRow(st.tables.dblMatrix, k, 1, k, 0, 6.3, -2, 100, k);
        {
            // Ten bytes more than the earlier file of 405 bytes, so either new table is too long.
            // The object lives only in this block, and the checks run after it is gone.
            const FileSizeLimit limit(earlier.size() + 10);
            QVERIFY(limit.IsSet());
            cmdSave_Click(st.tables, view);
        }

        QCOMPARE(view.warnings.size(), 1);
        QVERIFY(view.warnings[0].contains(QDir::toNativeSeparators(strPath)));
        QCOMPARE(ReadAll(strPath), earlier);
        // A temporary file left behind by the failed save would show up in this list.
        QCOMPARE(QDir(dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{"run.ovd"});
    }

    // An existing file the user may not write is not replaced behind its back.
    void ReadOnlyFileKept()
    {
        // The superuser may write the file despite its mode, so the refusal could not be seen.
        if (geteuid() == 0)
            QSKIP("file permissions do not bind the superuser");
        QTemporaryDir dir;
        const QString strPath = dir.filePath("locked.ovd");
        QFile f(strPath);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("earlier\r\n");
        f.close();
        // The folder stays writable. Putting a new file in place by renaming needs only the rights
        // of the folder, so the save has to look at the rights of the existing file to refuse.
        QVERIFY(f.setPermissions(QFileDevice::ReadOwner));
        FakeView view;
        AppState st;
        st.tables.dblMatrix = ExampleTable();
        view.strNextSaveName = strPath;
        cmdSave_Click(st.tables, view);
        QCOMPARE(view.warnings.size(), 1);
        QCOMPARE(ReadAll(strPath), QByteArray("earlier\r\n"));
    }
};

// Runs with a QCoreApplication only, so the code reached from these tests must get by without
// windows.
QTEST_GUILESS_MAIN(TstDataFile)
#include "tst_datafile.moc"
