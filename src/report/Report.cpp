#include "Report.h"

#include "FamilyGrid.h"
#include "FixedDecimals.h"
#include "NumberText.h"
#include "ReportPlot.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <cmath>
#include <set>

namespace
{

constexpr int PdfDpi = 300;
constexpr int PlotDpi = 192;
// The screen plot's size, drawn at twice its pixels as Save Plot As writes its PNG.
const QSize PlotPixels(1000, 658);

QString Text(const std::string& s)
{
    return QString::fromStdString(s);
}

QString Num(double dblValue)
{
    return std::isfinite(dblValue) ? Text(FormatNumber(dblValue)) : QStringLiteral("-");
}

QString SmallSignalLine(const QString& strCurrent, const SmallSignal& s, bool blnEmission)
{
    if (blnEmission)
        return QStringLiteral("%1 %2 mA, dIa/dVf %3 mA/V")
            .arg(strCurrent, FixedText(s.dblI, 3), FixedText(s.dblEmission, 3));
    return QStringLiteral("%1 %2 mA, gm %3 mA/V, %4")
        .arg(strCurrent, FixedText(s.dblI, 3), FixedText(s.dblGm, 3), Text(RaMuText(s, false)));
}

// Draws the lines from the top of rect down, a line each, and returns the height used.
double DrawLines(QPainter& p, const QRectF& rect, const QStringList& strLines)
{
    const double dblLine = QFontMetricsF(p.font(), p.device()).lineSpacing();
    double y = rect.top();
    for (const QString& s : strLines) {
        const QRectF box(rect.left(), y, rect.width(), rect.bottom() - y);
        const QRectF used = p.boundingRect(box, Qt::TextWordWrap | Qt::AlignLeft, s);
        p.drawText(box, Qt::TextWordWrap | Qt::AlignLeft, s);
        y += std::max(used.height(), dblLine);
    }
    return y - rect.top();
}

// The widths of a table's columns: each its longest text's, and a gap.
std::vector<double> ColumnWidths(const QFontMetricsF& fm, const QStringList& strColumns,
                                 const std::vector<QStringList>& rows)
{
    std::vector<double> dblWidths(static_cast<size_t>(strColumns.size()), 0);
    for (qsizetype c = 0; c < strColumns.size(); ++c) {
        dblWidths[static_cast<size_t>(c)] = fm.horizontalAdvance(strColumns[c]);
        for (const QStringList& r : rows)
            dblWidths[static_cast<size_t>(c)] =
                std::max(dblWidths[static_cast<size_t>(c)], fm.horizontalAdvance(r.value(c)));
    }
    return dblWidths;
}

// One row of a table at y, the head in bold; returns its height.
double DrawRow(QPainter& p, double dblLeft, double y, const std::vector<double>& dblWidths,
               const QStringList& cells, bool blnHead)
{
    QFont f = p.font();
    f.setBold(blnHead);
    p.setFont(f);
    const QFontMetricsF fm(p.font(), p.device());
    const double dblGap = fm.horizontalAdvance(QStringLiteral("   "));
    double x = dblLeft;
    for (size_t c = 0; c < dblWidths.size(); ++c) {
        p.drawText(QPointF(x, y + fm.ascent()), cells.value(static_cast<qsizetype>(c)));
        x += dblWidths[c] + dblGap;
    }
    f.setBold(false);
    p.setFont(f);
    return fm.lineSpacing();
}

QFont Font(double dblPoints, bool blnBold = false)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setPointSizeF(dblPoints);
    f.setBold(blnBold);
    return f;
}

} // namespace

namespace
{

// The lines of FamilySetupLines for the curves that end short of the sweep's end.
QStringList CutCurveLines(const CurveFamily& family, std::optional<double> dblPlannedEnd,
                          int intPlannedCurves)
{
    // The sweep's direction and end: the set-up's, else the furthest point of any curve.
    double dblFirst = NAN;
    for (const Curve& c : family.curves)
        if (!c.points.empty()) {
            dblFirst = Voltage(c.points.front(), family.swept);
            break;
        }
    double dblEnd = NAN, dblStepSize = 0;
    bool blnRising = true;
    for (const Curve& c : family.curves) {
        if (c.points.size() < 2)
            continue;
        const double dblA = Voltage(c.points.front(), family.swept);
        const double dblB = Voltage(c.points.back(), family.swept);
        blnRising = dblB >= dblA;
        for (size_t k = 1; k < c.points.size(); ++k)
            dblStepSize = std::max(dblStepSize, std::abs(Voltage(c.points[k], family.swept) -
                                                         Voltage(c.points[k - 1], family.swept)));
        if (!std::isfinite(dblEnd) || (blnRising ? dblB > dblEnd : dblB < dblEnd))
            dblEnd = dblB;
    }
    if (dblPlannedEnd)
        dblEnd = *dblPlannedEnd;
    QStringList lines;
    if (!std::isfinite(dblEnd) || !std::isfinite(dblFirst) || dblStepSize <= 0)
        return lines;
    const QString strSwept = QLatin1String(ElectrodeName(family.swept));
    const QString strStepped = QLatin1String(ElectrodeName(family.stepped));
    for (size_t k = 0; k < family.curves.size(); ++k) {
        const Curve& c = family.curves[k];
        if (c.points.empty())
            continue;
        const CurvePoint& last = c.points.back();
        const double dblShort =
            blnRising ? dblEnd - Voltage(last, family.swept) : Voltage(last, family.swept) - dblEnd;
        if (dblShort <= dblStepSize * 0.5)
            continue;
        QString strWhy;
        if (k + 1 == family.curves.size() &&
            static_cast<int>(family.curves.size()) < intPlannedCurves)
            strWhy = QStringLiteral("the run was stopped there");
        else
            strWhy =
                QStringLiteral("the protection ended it at its first point beyond Pa max "
                               "or Ia max (%1 W, Ia %2 mA there)")
                    .arg(FixedText((last.dblVa * last.dblIa + last.dblVs * last.dblIs) / 1000.0, 1),
                         FixedText(last.dblIa, 1));
        lines << QStringLiteral("Curve %1 %2 V ends at %3 %4 V, short of %5 V: %6")
                     .arg(strStepped, Num(c.dblStep), strSwept, Num(Voltage(last, family.swept)),
                          Num(dblEnd), strWhy);
    }
    return lines;
}

} // namespace

QStringList FamilySetupLines(const CurveFamily& family, std::optional<double> dblPlannedEnd,
                             int intPlannedCurves)
{
    QStringList s;
    s << QStringLiteral("%1, %2 curves, %3 points")
             .arg(Text(FamilyKind(family)))
             .arg(family.curves.size())
             .arg(PointCount(family));
    QStringList strSteps;
    for (const Curve& c : family.curves)
        strSteps << Num(c.dblStep);
    if (!strSteps.isEmpty())
        s << QStringLiteral("%1 stepped: %2 V")
                 .arg(QLatin1String(ElectrodeName(family.stepped)),
                      strSteps.join(QStringLiteral(", ")));
    double dblLow = INFINITY, dblHigh = -INFINITY;
    std::set<double> dblVs, dblVf;
    for (const Curve& c : family.curves)
        for (const CurvePoint& p : c.points) {
            dblLow = std::min(dblLow, Voltage(p, family.swept));
            dblHigh = std::max(dblHigh, Voltage(p, family.swept));
            dblVs.insert(p.dblVs);
            dblVf.insert(p.dblVf);
        }
    if (dblHigh >= dblLow)
        s << QStringLiteral("%1 swept from %2 to %3 V")
                 .arg(QLatin1String(ElectrodeName(family.swept)), Num(dblLow), Num(dblHigh));
    auto held = [&](const char* strName, Electrode e, const std::set<double>& values) {
        if (family.swept == e || family.stepped == e || values.empty() ||
            (e == Electrode::Vs &&
             (family.swept == Electrode::VaVs || family.stepped == Electrode::VaVs)))
            return;
        s << (values.size() == 1
                  ? QStringLiteral("%1 held at %2 V")
                        .arg(QLatin1String(strName), Num(*values.begin()))
                  : QStringLiteral("%1 held from %2 to %3 V")
                        .arg(QLatin1String(strName), Num(*values.begin()), Num(*values.rbegin())));
    };
    held("Vs", Electrode::Vs, dblVs);
    held("Vf", Electrode::Vf, dblVf);
    return s + CutCurveLines(family, dblPlannedEnd, intPlannedCurves);
}

QStringList ParameterLines(const Parameters& p)
{
    QStringList s;
    s << QStringLiteral("At Va %1 V, Vg %2 V, Vs %3 V, Vf %4 V")
             .arg(Num(p.dblVa), Num(p.dblVg), Num(p.dblVs), Num(p.dblVf));
    s << SmallSignalLine(QStringLiteral("Ia"), p.anode, p.blnEmission);
    if (p.blnCathode)
        s << SmallSignalLine(QStringLiteral("Ia+Is"), p.cathode, p.blnEmission);
    return s;
}

QString GroupName(GroupSize size, size_t intGroup)
{
    return QStringLiteral("%1 %2")
        .arg(size == GroupSize::Pairs ? QStringLiteral("Pair") : QStringLiteral("Quad"))
        .arg(intGroup + 1);
}

std::vector<QString> TubeGroupNames(const LotGrouping& grouping, GroupSize size, size_t intTubes)
{
    std::vector<QString> strGroups(intTubes);
    for (size_t g = 0; g < grouping.groups.size(); ++g)
        for (int m : grouping.groups[g].intMembers)
            strGroups[static_cast<size_t>(m)] = GroupName(size, g);
    for (int m : grouping.intUnmatched)
        strGroups[static_cast<size_t>(m)] = QStringLiteral("Unmatched");
    return strGroups;
}

ReportLot GroupingLot(const LotGrouping& grouping, GroupSize size, double dblTolerance,
                      double dblVgTolerance, const OperatingPoint& point, bool blnCathode,
                      const QStringList& names)
{
    ReportLot lot;
    const QString strI = blnCathode ? QStringLiteral("Ia+Is") : QStringLiteral("Ia");
    const QString strGroups =
        size == GroupSize::Pairs ? QStringLiteral("Pairs") : QStringLiteral("Quads");
    const bool blnAtCurrent = AtCurrent(point);
    const QString strVs =
        point.dblVs ? QStringLiteral(", Vs %1 V").arg(Num(*point.dblVs)) : QString();
    lot.strTitle =
        blnAtCurrent ? QStringLiteral("%1 within %2 % of gm and %3 mV of Vg at Va %4 V, Ia %5 mA%6")
                           .arg(strGroups, Num(dblTolerance), Num(dblVgTolerance * 1000),
                                Num(point.dblVa.value_or(NAN)), Num(*point.dblIa), strVs)
                     : QStringLiteral("%1 within %2 % of %3 and gm at Va %4 V, Vg %5 V%6")
                           .arg(strGroups, Num(dblTolerance), strI, Num(point.dblVa.value_or(NAN)),
                                Num(point.dblVg.value_or(NAN)), strVs);
    const bool blnCurve = !grouping.groups.empty() && std::isfinite(grouping.groups[0].dblCurveRms);
    lot.strColumns << QStringLiteral("Group");
    if (blnAtCurrent)
        lot.strColumns << QStringLiteral("Vg V") << QStringLiteral("dVg mV");
    else
        lot.strColumns << QStringLiteral("d%1 %").arg(strI);
    lot.strColumns << QStringLiteral("dgm %");
    if (blnCurve)
        lot.strColumns << QStringLiteral("Curves V RMS");
    lot.strColumns << QStringLiteral("Tubes");
    int intGroup = 0;
    for (const TubeGroup& g : grouping.groups) {
        QStringList members;
        for (int m : g.intMembers)
            members << names.value(m);
        QStringList r{QString::number(++intGroup)};
        if (blnAtCurrent)
            r << FixedText(g.dblVg, 3) << FixedText(g.dblSpreadVg * 1000, 1);
        else
            r << FixedText(g.dblSpreadI, 2);
        r << FixedText(g.dblSpreadGm, 2);
        if (blnCurve)
            r << FixedText(g.dblCurveRms, 4);
        r << members.join(QStringLiteral(", "));
        lot.rows.push_back(r);
    }
    QStringList unmatched;
    for (int m : grouping.intUnmatched)
        unmatched << names.value(m);
    lot.strNotes << QStringLiteral("%1 of %2 tubes grouped%3.")
                        .arg(grouping.groups.size() * static_cast<size_t>(size))
                        .arg(names.size())
                        .arg(grouping.blnExact ? QString() : QStringLiteral(" (heuristic search)"));
    lot.strNotes << QStringLiteral("Unmatched: %1")
                        .arg(unmatched.isEmpty() ? QStringLiteral("none")
                                                 : unmatched.join(QStringLiteral(", ")));
    return lot;
}

QByteArray ReportPdf(const QString& strTitle, const std::optional<ReportLot>& lot,
                     const std::vector<ReportTube>& tubes, QString& strError)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!ReportPdf(
            buffer, strTitle, lot, tubes.size(),
            [&](size_t k, ReportTube& t, QString&) {
                t = tubes[k];
                return true;
            },
            strError))
        return {};
    return bytes;
}

bool ReportPdf(QIODevice& device, const QString& strTitle, const std::optional<ReportLot>& lot,
               size_t intTubes, const ReportPage& makePage, QString& strError)
{
    const qint64 intStart = device.pos();
    {
        QPdfWriter pdf(&device);
        pdf.setTitle(strTitle);
        pdf.setCreator(QStringLiteral("Orvalo"));
        pdf.setResolution(PdfDpi);
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                                      QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter));
        QPainter p;
        if (!p.begin(&pdf)) {
            strError = QStringLiteral("the PDF could not be started");
            return false;
        }
        const QRectF page(QPointF(0, 0), QSizeF(pdf.width(), pdf.height()));
        bool blnFirst = true;
        auto newPage = [&] {
            if (!blnFirst)
                pdf.newPage();
            blnFirst = false;
        };
        auto heading = [&](const QString& s, double& y) {
            p.setFont(Font(14, true));
            y += DrawLines(p, QRectF(page.left(), y, page.width(), page.bottom() - y), {s});
            y += QFontMetricsF(p.font(), &pdf).lineSpacing() * 0.5;
            p.setFont(Font(10));
        };
        if (lot) {
            newPage();
            double y = page.top();
            heading(strTitle, y);
            const double dblLine = QFontMetricsF(Font(10), &pdf).lineSpacing();
            p.setFont(Font(10));
            if (!lot->strFacts.isEmpty()) {
                y += DrawLines(p, QRectF(page.left(), y, page.width(), page.bottom() - y),
                               lot->strFacts);
                y += dblLine;
            }
            // A table that runs on over further pages, its head repeated on each.
            auto table = [&](const QString& strName, const QStringList& strColumns,
                             const std::vector<QStringList>& rows) {
                if (y + 3 * dblLine > page.bottom()) {
                    newPage();
                    y = page.top();
                }
                p.setFont(Font(11, true));
                y += DrawLines(p, QRectF(page.left(), y, page.width(), page.bottom() - y),
                               {strName});
                p.setFont(Font(10));
                const std::vector<double> dblWidths =
                    ColumnWidths(QFontMetricsF(p.font(), &pdf), strColumns, rows);
                y += DrawRow(p, page.left(), y, dblWidths, strColumns, true);
                for (const QStringList& r : rows) {
                    if (y + dblLine > page.bottom()) {
                        newPage();
                        y = page.top();
                        y += DrawRow(p, page.left(), y, dblWidths, strColumns, true);
                    }
                    y += DrawRow(p, page.left(), y, dblWidths, r, false);
                }
                y += dblLine;
            };
            if (!lot->strColumns.isEmpty())
                table(lot->strTitle, lot->strColumns, lot->rows);
            if (!lot->strNotes.isEmpty()) {
                y += DrawLines(p, QRectF(page.left(), y, page.width(), page.bottom() - y),
                               lot->strNotes);
                y += dblLine;
            }
            if (!lot->strTubeColumns.isEmpty())
                table(lot->strTubesTitle, lot->strTubeColumns, lot->tubeRows);
        }
        for (size_t k = 0; k < intTubes; ++k) {
            ReportTube t;
            if (!makePage(k, t, strError)) {
                p.end();
                return false;
            }
            newPage();
            double y = page.top();
            QString strHead = t.strName;
            const QString strWhat = QStringList({t.strType, t.strLabel})
                                        .filter(QRegularExpression(QStringLiteral(".")))
                                        .join(QStringLiteral(" "));
            if (!strWhat.isEmpty())
                strHead += QStringLiteral(": ") + strWhat;
            heading(strHead, y);
            const QImage plot = RenderFamilyPlot(t.family, PlotPixels, PlotDpi);
            if (!plot.isNull()) {
                const double dblHeight = page.width() * plot.height() / plot.width();
                p.drawImage(QRectF(page.left(), y, page.width(), dblHeight), plot);
                y += dblHeight + QFontMetricsF(p.font(), &pdf).lineSpacing();
            }
            const double dblLine = QFontMetricsF(p.font(), &pdf).lineSpacing();
            auto section = [&](const QString& strName, const QStringList& strLines) {
                if (strLines.isEmpty())
                    return;
                p.setFont(Font(11, true));
                y += DrawLines(p, QRectF(page.left(), y, page.width(), page.bottom() - y),
                               {strName});
                p.setFont(Font(10));
                y +=
                    DrawLines(p, QRectF(page.left(), y, page.width(), page.bottom() - y), strLines);
                y += dblLine * 0.5;
            };
            section(QStringLiteral("Set-up"), t.strSetup);
            section(QStringLiteral("Parameters"), t.strParameters);
            if (!t.strResult.isEmpty())
                section(QStringLiteral("Result"), {t.strResult});
        }
        if (blnFirst) {
            double y = page.top();
            heading(strTitle, y);
            DrawLines(p, QRectF(page.left(), y, page.width(), page.bottom() - y),
                      {QStringLiteral("No tubes.")});
        }
        p.end();
    }
    if (device.pos() <= intStart) {
        strError = QStringLiteral("the PDF came out empty");
        return false;
    }
    return true;
}
