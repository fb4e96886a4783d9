#include "DataFile.h"

#include "DataFileFormat.h"
#include "Decimals.h"
#include "FileIo.h"
#include "NumberText.h"

#include <QDir>
#include <cmath>

namespace
{

// Fills the line with blanks up to the item's start position. An item that ran past the
// start already is followed directly (number items end with their own blank).
void TabTo(QByteArray& line, int intPos)
{
    while (line.size() < intPos - 1)
        line += ' ';
}

// The header line: each title at its column.
QByteArray MakeHeaderLine()
{
    QByteArray line;
    for (const DataFileItem& item : DataFileItems) {
        TabTo(line, item.intTitleAt);
        line += item.strTitle;
    }
    return line;
}

const QByteArray HeaderLine = MakeHeaderLine();

// The file is single-byte ASCII: a locale whose decimal separator is not one ASCII character
// falls back to the point rather than writing bytes other programs cannot read.
QLocale AsciiLocale(const QLocale& locale)
{
    const QString strPoint = locale.decimalPoint();
    if (strPoint.size() == 1 && strPoint.at(0).unicode() < 0x80)
        return locale;
    return QLocale::c();
}

// Blank or minus sign, the magnitude cut to two decimals, one blank.
QByteArray NumberItem(double dblValue, const QLocale& locale)
{
    const double dblCut = Decimals(dblValue, DataFileDecimals);
    QByteArray item(1, dblCut < 0 ? '-' : ' ');
    item += NumberText(std::fabs(dblCut), locale).toLatin1();
    item += ' ';
    return item;
}

} // namespace

QByteArray PrintLineInFile(const MeasMatrix& m, int i, int j, int k, const QLocale& locale)
{
    const QLocale numbers = AsciiLocale(locale);
    QByteArray line;
    for (size_t n = 0; n < DataFileItems.size(); ++n) {
        const DataFileItem& item = DataFileItems[n];
        TabTo(line, item.intAt);
        if (n == DataFileItemPoint)
            line += QByteArray::number(i);
        else if (n == DataFileItemCurve)
            line += QByteArray::number(j);
        else
            line += NumberItem(m(k, item.intCol), numbers);
    }
    return line;
}

std::vector<NumberedRow> MeasuredRows(const MeasMatrix& m)
{
    std::vector<NumberedRow> rows;
    int intCurve = 0;
    int intPoint = 0;
    for (int k = 0; k < MeasMatrix::Rows && m.Curve(k) > 0; ++k) {
        if (k == 0 || m.Curve(k) != m.Curve(k - 1)) {
            ++intCurve;
            intPoint = 1;
        } else {
            ++intPoint;
        }
        rows.push_back({k, intPoint, intCurve});
    }
    return rows;
}

QByteArray DataFileBytes(const MeasMatrix& m, const QLocale& locale)
{
    static const QByteArray CrLf = QByteArrayLiteral("\r\n");
    QByteArray bytes = HeaderLine + CrLf;
    for (const NumberedRow& r : MeasuredRows(m))
        bytes += PrintLineInFile(m, r.intPoint, r.intCurve, r.intRow, locale) + CrLf;
    return bytes;
}

QString DataFileDialogFilter()
{
    return QStringLiteral("Orvalo datafile (*.ovd)|*.ovd");
}

void cmdSave_Click(const TableState& tables, MainView& view)
{
    const QString strPath = view.AskSaveFileName(QDir::currentPath(), DataFileDialogFilter());
    if (strPath.isEmpty())
        return;

    // A failed save leaves an earlier file of that name untouched and never a partial one.
    QString strReason;
    if (!WriteFileAtomically(strPath, DataFileBytes(tables.dblMatrix), strReason)) {
        view.ShowWarning(QStringLiteral("The data file %1 could not be saved: %2")
                             .arg(QDir::toNativeSeparators(strPath), strReason));
    }
}
