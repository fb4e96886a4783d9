/*
 * Plots the anode currents of several tubes on one pair of axes with the caller's painter. The
 * first tube's electrodes choose the axes, the families that share them give the ranges, and these
 * are widened to whole tick steps. Everything on the axes is then placed through the mappings X
 * and Y, which rest on those ranges. The order of painting matters, as the white boxes behind the
 * curve labels and the legend must cover what was drawn before them.
 */
#include "GroupCurves.h"

#include "FixedDecimals.h"

#include <QFontMetricsF>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

namespace
{

// A step of 1, 2 or 5 times a power of ten that cuts dblSpan into at most intMost parts.
double TickStep(double dblSpan, int intMost)
{
    // Written as a negation so that NaN ends here too; a zero span would send log10 to minus
    // infinity.
    if (!(dblSpan > 0))
        return 1;
    const double dblRaw = dblSpan / intMost;
    const double dblDecade = std::pow(10.0, std::floor(std::log10(dblRaw)));
    // For a span of 300 in at most 8 parts the raw step is 37.5 and the decade 10; 10 and 20 are
    // too small, so 50 is taken, giving 6 parts. The tolerance keeps a raw step a rounding error
    // above 20 from jumping to 50.
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * dblDecade >= dblRaw * (1 - 1e-12))
            return m * dblDecade;
    return 10 * dblDecade;
}

QString Tick(double dblValue)
{
    // Tick values come from repeated addition, so the one at zero can arrive as a tiny remainder;
    // it is shown as a plain 0.
    return QString::fromStdString(FormatNumber(std::abs(dblValue) < 1e-9 ? 0.0 : dblValue));
}

QString AxisName(Electrode e)
{
    switch (e) {
    case Electrode::Va:
        return QStringLiteral("Anode voltage Va (V)");
    case Electrode::Vg:
        return QStringLiteral("Grid voltage Vg (V)");
    case Electrode::Vs:
        return QStringLiteral("Screen voltage Vs (V)");
    case Electrode::Vf:
        return QStringLiteral("Filament voltage Vf (V)");
    case Electrode::VaVs:
        return QStringLiteral("Anode and screen voltage Va = Vs (V)");
    }
    return {};
}

} // namespace

QColor GroupCurveColour(int intTube)
{
    static constexpr std::array<QRgb, 8> Colours = {0x1f4e9c, 0xc0392b, 0x1e8449, 0x7d3c98,
                                                    0xb9770e, 0x117a8b, 0x6e2c00, 0x34495e};
    // The colours repeat after eight tubes: index 8 takes the first one again.
    return QColor::fromRgb(Colours[static_cast<size_t>(intTube) % Colours.size()]);
}

bool DrawGroupCurves(QPainter& p, const QRectF& rect, const std::vector<GroupCurve>& tubes)
{
    if (tubes.empty())
        return false;
    const Electrode swept = tubes.front().family.swept;
    const Electrode stepped = tubes.front().family.stepped;
    auto drawn = [&](const GroupCurve& t) {
        return t.family.swept == swept && t.family.stepped == stepped;
    };
    // The voltage limits start inverted so that the first point sets both. The current starts at
    // 0, as the vertical axis begins there.
    double dblXlow = INFINITY, dblXhigh = -INFINITY, dblImax = 0;
    for (const GroupCurve& t : tubes) {
        if (!drawn(t))
            continue;
        for (const Curve& c : t.family.curves)
            for (const CurvePoint& pt : c.points) {
                dblXlow = std::min(dblXlow, Voltage(pt, swept));
                dblXhigh = std::max(dblXhigh, Voltage(pt, swept));
                dblImax = std::max(dblImax, pt.dblIa);
            }
    }
    // A single voltage or no positive current would make X or Y divide by zero. The test comes
    // before anything is painted or saved, so a false return leaves the painter as it was.
    if (!(dblXhigh > dblXlow) || !(dblImax > 0))
        return false;
    const double dblXstep = TickStep(dblXhigh - dblXlow, 8);
    // Both limits move outward to a tick: a sweep from -37 to 0 V has a step of 5 and gets an axis
    // from -40 to 0. The 1e-9 keeps a limit already on a tick from moving a whole step further
    // through rounding.
    const double dblX0 = std::floor(dblXlow / dblXstep + 1e-9) * dblXstep;
    const double dblX1 = std::ceil(dblXhigh / dblXstep - 1e-9) * dblXstep;
    // Five percent of headroom above the highest current: 100 mA becomes 105, the step 20 and the
    // axis top 120.
    const double dblYstep = TickStep(dblImax * 1.05, 8);
    const double dblY1 = std::ceil(dblImax * 1.05 / dblYstep - 1e-9) * dblYstep;

    p.save();
    // Measured for the painter's device, so that the text sizes are in the same units as rect.
    const QFontMetricsF fm(p.font(), p.device());
    const double dblLine = fm.lineSpacing();
    const double dblTickWidth = fm.horizontalAdvance(Tick(dblY1)) + fm.horizontalAdvance('0');
    // On the left there is room for the widest tick and the turned axis name, below it 2.5 lines
    // for the tick values and the name of the swept voltage.
    const QRectF plot(rect.left() + dblTickWidth + dblLine * 1.5, rect.top() + dblLine * 0.5,
                      rect.width() - dblTickWidth - dblLine * 2.0, rect.height() - dblLine * 3.0);
    auto X = [&](double v) { return plot.left() + (v - dblX0) / (dblX1 - dblX0) * plot.width(); };
    // Device y grows downwards, so currents are counted up from the bottom edge.
    auto Y = [&](double i) { return plot.bottom() - i / dblY1 * plot.height(); };
    const double dblPen = std::max(1.0, plot.width() / 600.0);

    // Grid and ticks.
    p.setPen(QPen(QColor(210, 210, 210), dblPen * 0.6));
    // The small allowance keeps the last line when the summed steps end slightly above the limit.
    for (double v = dblX0; v <= dblX1 + dblXstep * 1e-6; v += dblXstep)
        p.drawLine(QPointF(X(v), plot.top()), QPointF(X(v), plot.bottom()));
    for (double i = 0; i <= dblY1 + dblYstep * 1e-6; i += dblYstep)
        p.drawLine(QPointF(plot.left(), Y(i)), QPointF(plot.right(), Y(i)));
    p.setPen(QPen(Qt::black, dblPen));
    p.setBrush(Qt::NoBrush);
    p.drawRect(plot);
    for (double v = dblX0; v <= dblX1 + dblXstep * 1e-6; v += dblXstep) {
        const QString s = Tick(v);
        p.drawText(QPointF(X(v) - fm.horizontalAdvance(s) / 2, plot.bottom() + fm.ascent() * 1.2),
                   s);
    }
    for (double i = 0; i <= dblY1 + dblYstep * 1e-6; i += dblYstep) {
        const QString s = Tick(i);
        p.drawText(QPointF(plot.left() - fm.horizontalAdvance(s) - fm.horizontalAdvance('0') / 2,
                           Y(i) + fm.ascent() / 2 - fm.descent() / 2),
                   s);
    }
    const QString strX = AxisName(swept);
    p.drawText(
        QPointF(plot.center().x() - fm.horizontalAdvance(strX) / 2, plot.bottom() + dblLine * 2.3),
        strX);
    // A save of its own, so that the turned axes end with this text and the curves are drawn in
    // page coordinates again.
    p.save();
    p.translate(rect.left() + fm.ascent(), plot.center().y());
    p.rotate(-90);
    const QString strY = QStringLiteral("Anode current Ia (mA)");
    p.drawText(QPointF(-fm.horizontalAdvance(strY) / 2, 0), strY);
    p.restore();

    // The curves, clipped to the plot; each curve's stepped value at the end of the first
    // tube's.
    p.setClipRect(plot);
    int intTube = 0;
    for (const GroupCurve& t : tubes) {
        // The colour index moves on before the skip, so a tube left out still uses up its colour
        // and the others match the legend, which lists every tube.
        const QColor colour = GroupCurveColour(intTube++);
        if (!drawn(t))
            continue;
        p.setPen(QPen(colour, dblPen * 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        for (const Curve& c : t.family.curves) {
            QPainterPath path;
            for (const CurvePoint& pt : c.points) {
                const QPointF at(X(Voltage(pt, swept)), Y(pt.dblIa));
                if (path.elementCount() == 0)
                    path.moveTo(at);
                else
                    path.lineTo(at);
            }
            p.drawPath(path);
        }
        if (t.dblPointX) {
            p.setBrush(colour);
            const double dblR = dblLine * 0.22;
            p.drawEllipse(QPointF(X(*t.dblPointX), Y(t.dblPointIa)), dblR, dblR);
            p.setBrush(Qt::NoBrush);
        }
    }
    p.setPen(QPen(Qt::black, dblPen));
    // The first tube alone is labelled, as one label a curve for each tube would pile up.
    for (const Curve& c : tubes.front().family.curves) {
        if (c.points.empty())
            continue;
        const CurvePoint& last = c.points.back();
        const QString s =
            QStringLiteral("%1 %2 V").arg(QLatin1String(ElectrodeName(stepped)), Tick(c.dblStep));
        double x = X(Voltage(last, swept)) + fm.horizontalAdvance('0') * 0.4;
        // A curve that ends at the right border would have its label cut by the clip, so the text
        // is moved left to end inside the plot.
        x = std::min(x, plot.right() - fm.horizontalAdvance(s) - dblPen * 4);
        // Above the curve's end, on white so that the curves under it do not cross it.
        const QPointF at(x, Y(last.dblIa) - fm.descent() - dblPen * 6);
        p.fillRect(QRectF(at.x() - dblPen * 2, at.y() - fm.ascent(),
                          fm.horizontalAdvance(s) + dblPen * 4, fm.ascent() + fm.descent()),
                   Qt::white);
        p.drawText(at, s);
    }
    p.setClipping(false);

    // The legend, top left inside the plot, on white.
    double dblWidest = 0;
    for (const GroupCurve& t : tubes)
        dblWidest = std::max(dblWidest, fm.horizontalAdvance(t.strName));
    const double dblSwatch = dblLine * 1.6;
    const QRectF legend(plot.left() + dblLine * 0.5, plot.top() + dblLine * 0.5,
                        dblSwatch + dblWidest + dblLine * 1.2,
                        dblLine * (static_cast<double>(tubes.size()) + 0.6));
    p.setPen(QPen(Qt::black, dblPen * 0.6));
    p.setBrush(Qt::white);
    p.drawRect(legend);
    intTube = 0;
    for (const GroupCurve& t : tubes) {
        // Baselines lie at 0.8, 1.8 and so on; four tubes make a box of 4.6 lines with the last
        // baseline at 3.8.
        const double y = legend.top() + dblLine * (intTube + 0.8);
        p.setPen(QPen(GroupCurveColour(intTube), dblPen * 2.4));
        p.drawLine(QPointF(legend.left() + dblLine * 0.4, y - fm.ascent() / 3),
                   QPointF(legend.left() + dblLine * 0.4 + dblSwatch, y - fm.ascent() / 3));
        p.setPen(Qt::black);
        p.drawText(QPointF(legend.left() + dblLine * 0.8 + dblSwatch, y), t.strName);
        ++intTube;
    }
    p.restore();
    return true;
}
