// The CSV of Export CSV… and orvalo-analyse --csv: the header, the numbering of the data
// file, '.' decimals under a decimal-comma locale, RFC 4180 quoting, read back with an
// independent CSV reader; the export's refusals and failures.
#include "CsvFile.h"
#include "CsvReader.h"
#include "FakeView.h"
#include "MeasRow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <clocale>
#include <cmath>
#include <limits>

namespace
{

// The first record must equal this list. From index 2 on it is also the order of the array cols in
// ReadBackUnderCommaLocale, so the two change together.
const QStringList Header = {"point", "curve", "Ia_mA", "Is_mA", "Vg_V", "Vs_V", "Va_V", "Vf_V"};

// Two curves of two and one point, then a pending point that is not exported.
MeasMatrix Table()
{
    // SetRow takes the row, the curve number, then Ia, Is, Vf, Vg, Vs and Va, which is not the
    // column order of the file.
    MeasMatrix m;
    SetRow(m, 0, 1, 12.3456789, 0.5, 6.3, -2, 100, 20);
    SetRow(m, 1, 1, 1e-7, -0.0, 6.3, -2, 100, 1234567.25);
    SetRow(m, 2, 2, std::numeric_limits<double>::quiet_NaN(), 0.25, 6.3, -4.5, 100, 20);
    // The negative curve number marks the row as pending, so the file must end with the row before
    // it.
    SetRow(m, 3, -2, 9, 9, 6.3, -4.5, 100, 40);
    return m;
}

double Number(const QString& strField, bool* blnOk)
{
    // The C locale is named outright, so parsing does not follow whatever default locale a test
    // has set.
    return QLocale::c().toDouble(strField, blnOk);
}

} // namespace

// Qt Test runs a slot once for each row of the slot with the same name plus _data; a QFETCH must
// repeat the name and type of its column.
class TstCsvFile : public QObject
{
    Q_OBJECT

private slots:
    void Quoting_data()
    {
        QTest::addColumn<QString>("strText");
        QTest::addColumn<QString>("strField");
        QTest::newRow("plain") << "12.5"
                               << "12.5";
        QTest::newRow("empty") << ""
                               << "";
        QTest::newRow("comma") << "1,5"
                               << "\"1,5\"";
        // An inner quote is doubled and the whole field is then enclosed, so the 8 characters of
        // the text become 12.
        QTest::newRow("quote") << "say \"hi\""
                               << "\"say \"\"hi\"\"\"";
        QTest::newRow("line feed") << "a\nb"
                                   << "\"a\nb\"";
        QTest::newRow("carriage return") << "a\rb"
                                         << "\"a\rb\"";
        QTest::newRow("blank kept") << " a "
                                    << " a ";
    }
    void Quoting()
    {
        QFETCH(QString, strText);
        QFETCH(QString, strField);
        QCOMPARE(CsvField(strText), strField);
        // What is quoted reads back as it was.
        QList<QStringList> records;
        // The second field x shows that the first one ended where it should: 1,5 is written as
        // "1,5",x and must give two fields, not three.
        QVERIFY(ReadCsv((CsvField(strText) + QStringLiteral(",x\r\n")).toUtf8(), records));
        QCOMPARE(records, (QList<QStringList>{{strText, QStringLiteral("x")}}));
    }

    // Under a decimal-comma locale, in Qt's default and the C library's, the file still has
    // '.' decimals and every value reads back exactly.
    void ReadBackUnderCommaLocale()
    {
        const bool blnComma = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
        // A machine without the locale skips the test, but with CI set to true it goes on to the
        // check below and fails, so the case cannot drop out unnoticed there.
        if (!blnComma && qEnvironmentVariable("CI") != QLatin1String("true"))
            QSKIP("the locale de_DE.UTF-8 is not generated (scripts/install-deps does it)");
        QVERIFY2(blnComma, "the locale de_DE.UTF-8 is not generated");
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        const MeasMatrix m = Table();
        // Only the formatting runs under the comma locale. Both locales are set to C before the
        // next check, because a failing check returns at once and would leave them changed for the
        // later tests.
        const QByteArray bytes = CsvBytes(CsvPointsOfTable(m));
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(QLocale::c());

        QVERIFY(bytes.endsWith("\r\n"));
        // Equal counts mean that no line feed stands without its carriage return.
        QCOMPARE(bytes.count("\r\n"), bytes.count('\n'));
        QList<QStringList> records;
        QVERIFY(ReadCsv(bytes, records));
        // The header and the three measured rows; the pending fourth row is left out.
        QCOMPARE(records.size(), 4);
        QCOMPARE(records[0], Header);
        const int intRows[3] = {0, 1, 2};
        // Point, then curve: the point number starts again at 1 when the curve changes.
        const QStringList strNumbering[3] = {{"1", "1"}, {"2", "1"}, {"1", "2"}};
        for (int r = 0; r < 3; ++r) {
            const QStringList& rec = records[r + 1];
            QCOMPARE(rec.size(), Header.size());
            QCOMPARE(rec.mid(0, 2), strNumbering[r]);
            const int cols[6] = {ColIa, ColIs, ColVg, ColVs, ColVa, ColVf};
            for (int c = 0; c < 6; ++c) {
                const double dblWant = m(intRows[r], cols[c]);
                const QString& strField = rec[c + 2];
                // Checked on the text, since a number in exponent form would parse to the right
                // value and pass the comparison below.
                QVERIFY2(!strField.contains(QLatin1Char('e')) &&
                             !strField.contains(QLatin1Char('E')),
                         qPrintable(strField));
                if (std::isnan(dblWant)) {
                    QCOMPARE(strField, QString()); // no number to vouch for
                    continue;
                }
                bool blnOk = false;
                // The comparison takes 0 and -0 as equal, which is why the sign is checked on the
                // text after the loop.
                QCOMPARE(Number(strField, &blnOk), dblWant);
                QVERIFY2(blnOk, qPrintable(strField));
            }
        }
        QCOMPARE(records[1][2], QStringLiteral("12.3456789"));
        QCOMPARE(records[2][3], QStringLiteral("0")); // not "-0"
        QCOMPARE(records[2][2], QStringLiteral("0.0000001"));
        QCOMPARE(records[2][6], QStringLiteral("1234567.25")); // no group separator
    }

    void EmptyTable()
    {
        // A table without rows still gives the header line with its CR LF.
        QCOMPARE(CsvBytes(CsvPointsOfTable(MeasMatrix())),
                 QByteArray("point,curve,Ia_mA,Is_mA,Vg_V,Vs_V,Va_V,Vf_V\r\n"));
    }

    void Export_data()
    {
        QTest::addColumn<bool>("blnEmpty");
        QTest::addColumn<QString>("strName");    // answer of the dialog, in the temporary folder
        QTest::addColumn<QString>("strWarning"); // start of the one warning; empty for none
        QTest::newRow("written") << false << "a.csv"
                                 << "";
        QTest::newRow("cancelled") << false << ""
                                   << "";
        QTest::newRow("empty table") << true << "a.csv"
                                     << "There are no measured points in the stored measurement";
        // The folder gone is not created in the temporary folder, so the file cannot be opened for
        // writing.
        QTest::newRow("missing folder") << false << "gone/a.csv"
                                        << "The CSV file ";
    }
    void Export()
    {
        QFETCH(bool, blnEmpty);
        QFETCH(QString, strName);
        QFETCH(QString, strWarning);
        QTemporaryDir dir;
        FakeView view;
        // An empty name plays the user who cancels the dialog.
        view.strNextSaveName = strName.isEmpty() ? QString() : dir.filePath(strName);
        const MeasMatrix m = blnEmpty ? MeasMatrix() : Table();
        // The second argument is the name of the source as it appears in the warning about an
        // empty table.
        ExportCsv(m, QStringLiteral("the stored measurement"), view);
        // The dialog is not opened for an empty table.
        QCOMPARE(view.strAskedFilter, blnEmpty ? QString() : CsvDialogFilter());
        if (strWarning.isEmpty()) {
            QCOMPARE(view.warnings, QStringList());
        } else {
            QCOMPARE(view.warnings.size(), 1);
            QVERIFY2(view.warnings[0].startsWith(strWarning), qPrintable(view.warnings[0]));
        }
        const bool blnWritten = strWarning.isEmpty() && !strName.isEmpty();
        QFile f(dir.filePath(strName));
        // For the cancelled row filePath gives the temporary folder itself, which exists, so the
        // name has to be tested as well.
        QCOMPARE(f.exists() && !strName.isEmpty(), blnWritten);
        if (blnWritten) {
            QVERIFY(f.open(QIODevice::ReadOnly));
            QCOMPARE(f.readAll(), CsvBytes(CsvPointsOfTable(m)));
        }
    }
};

QTEST_MAIN(TstCsvFile)
#include "tst_csvfile.moc"
