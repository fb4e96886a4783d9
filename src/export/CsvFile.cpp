#include "CsvFile.h"

#include "DataFile.h"
#include "FileIo.h"

#include <QDir>
#include <QLocale>
#include <QStringList>
#include <cmath>

namespace
{

// Shortest text that reads back as the same double, never in exponent form; '.' always.
QString CsvNumber(double dblValue)
{
    if (!std::isfinite(dblValue))
        return QString();
    if (dblValue == 0)
        dblValue = 0; // no "-0"
    return QLocale::c().toString(dblValue, 'f', QLocale::FloatingPointShortest);
}

} // namespace

std::vector<CsvPoint> CsvPointsOfTable(const MeasMatrix& m)
{
    std::vector<CsvPoint> points;
    for (const NumberedRow& r : MeasuredRows(m)) {
        CsvPoint p;
        p.intPoint = r.intPoint;
        p.intCurve = r.intCurve;
        p.dblIa = m(r.intRow, ColIa);
        p.dblIs = m(r.intRow, ColIs);
        p.dblVg = m(r.intRow, ColVg);
        p.dblVs = m(r.intRow, ColVs);
        p.dblVa = m(r.intRow, ColVa);
        p.dblVf = m(r.intRow, ColVf);
        points.push_back(p);
    }
    return points;
}

std::vector<CsvPoint> CsvPointsOfFamily(const CurveFamily& family)
{
    std::vector<CsvPoint> points;
    for (size_t j = 0; j < family.curves.size(); ++j) {
        const std::vector<CurvePoint>& curve = family.curves[j].points;
        for (size_t i = 0; i < curve.size(); ++i) {
            const CurvePoint& c = curve[i];
            points.push_back({static_cast<int>(i + 1), static_cast<int>(j + 1), c.dblIa, c.dblIs,
                              c.dblVg, c.dblVs, c.dblVa, c.dblVf});
        }
    }
    return points;
}

QString CsvField(const QString& strText)
{
    static const QString Special = QStringLiteral(",\"\r\n");
    bool blnQuote = false;
    for (QChar c : strText)
        blnQuote = blnQuote || Special.contains(c);
    if (!blnQuote)
        return strText;
    QString strQuoted = strText;
    strQuoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + strQuoted + QLatin1Char('"');
}

QByteArray CsvBytes(const std::vector<CsvPoint>& points)
{
    static const QStringList Header = {QStringLiteral("point"), QStringLiteral("curve"),
                                       QStringLiteral("Ia_mA"), QStringLiteral("Is_mA"),
                                       QStringLiteral("Vg_V"),  QStringLiteral("Vs_V"),
                                       QStringLiteral("Va_V"),  QStringLiteral("Vf_V")};
    const auto Row = [](const QStringList& fields) {
        QStringList quoted;
        for (const QString& f : fields)
            quoted << CsvField(f);
        return quoted.join(QLatin1Char(',')).toUtf8() + "\r\n";
    };
    QByteArray bytes = Row(Header);
    for (const CsvPoint& p : points) {
        bytes += Row({QString::number(p.intPoint), QString::number(p.intCurve), CsvNumber(p.dblIa),
                      CsvNumber(p.dblIs), CsvNumber(p.dblVg), CsvNumber(p.dblVs),
                      CsvNumber(p.dblVa), CsvNumber(p.dblVf)});
    }
    return bytes;
}

QString CsvDialogFilter()
{
    return QStringLiteral("CSV file (*.csv)|*.csv");
}

void ExportCsv(const MeasMatrix& m, const QString& strWhat, MainView& view)
{
    ExportCsv(CsvPointsOfTable(m), strWhat, view);
}

void ExportCsv(const std::vector<CsvPoint>& points, const QString& strWhat, MainView& view)
{
    if (points.empty()) {
        view.ShowWarning(
            QStringLiteral("There are no measured points in %1 to export.").arg(strWhat));
        return;
    }
    const QString strPath = view.AskSaveFileName(QDir::currentPath(), CsvDialogFilter());
    if (strPath.isEmpty())
        return;
    QString strReason;
    if (!WriteFileAtomically(strPath, CsvBytes(points), strReason)) {
        view.ShowWarning(QStringLiteral("The CSV file %1 could not be saved: %2")
                             .arg(QDir::toNativeSeparators(strPath), strReason));
    }
}
