/*
 * Turns a pixel of the plot's picture into axis values, finds the drawn point nearest to it and
 * shows both as a tooltip. The event filter hands the pointer position to the readout function it
 * was constructed with, and shows or hides the tooltip by what comes back. PlotPixelOf and
 * PlotValueAt are inverse mappings over the same scale constants, so a change to one needs the
 * matching change in the other. The nearest point is sought in pixels; its values are then read
 * from its table row.
 */
#include "CursorReadout.h"

#include "DrawPicture.h"
#include "PlotMapping.h"

#include <QEvent>
#include <QMouseEvent>
#include <QToolTip>
#include <QWidget>
#include <cmath>

namespace
{

constexpr double ScaleLow = PictureUnitLow;
constexpr double ScaleSpan = PictureUnitHigh - PictureUnitLow;
constexpr double NearPixels = 5; // a point this close to the pointer is read out

// Three significant digits for a reading of the axes, two decimals at most for a measured
// value; the minus sign as typeset.
QString AxisNumber(double dblValue)
{
    // The 'g' format turns to an exponent for large values: 1234 gives "1.23e+03", so it is
    // written again without decimals as "1234".
    QString s = QString::number(dblValue, 'g', 3);
    if (s.contains(QLatin1Char('e')))
        s = QString::number(dblValue, 'f', 0);
    return s.replace(QLatin1Char('-'), QChar(0x2212));
}

QString MeasuredNumber(double dblValue)
{
    // 50.10 becomes "50.1" and 220.00 becomes "220": the chopping stops once the decimal point is
    // gone, so zeros in front of it stay. A small negative such as -0.004 ends as "-0" and is
    // shown as "0".
    QString s = QString::number(dblValue, 'f', 2);
    while (s.contains(QLatin1Char('.')) && (s.endsWith(QLatin1Char('0')) || s.endsWith('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s.replace(QLatin1Char('-'), QChar(0x2212));
}

QString ColumnName(int intCol, const QString& strCaption)
{
    if (!strCaption.trimmed().isEmpty())
        return strCaption.trimmed();
    switch (intCol) {
    case ColVa:
        return QStringLiteral("Va");
    case ColVg:
        return QStringLiteral("Vgs");
    case ColVf:
        return QStringLiteral("Vf");
    default:
        return QStringLiteral("V");
    }
}

struct NearPoint {
    // Starts as the search limit and shrinks with each hit, so one comparison tests both for close
    // enough and for closer than the last hit.
    double dblDistance = NearPixels;
    bool blnFound = false;
    bool blnStored = false;
    int intCurve = 0;
    int intPoint = 0;
    int intRow = 0;
};

} // namespace

QPointF PlotPixelOf(double dblUnitX, double dblUnitY, QSize sizePixels)
{
    // With 140 units over 700 pixels, unit 0 lies at pixel 100 and unit 100 at pixel 600. Y is
    // turned round because pixels count downwards: over 700 pixels of height, unit 0 lies at pixel
    // 600.
    return {(dblUnitX - ScaleLow) * sizePixels.width() / ScaleSpan,
            (ScaleLow + ScaleSpan - dblUnitY) * sizePixels.height() / ScaleSpan};
}

std::optional<QPointF> PlotValueAt(const AxisState& axes, QPointF pt, QSize sizePixels)
{
    // An empty size would divide by zero below.
    if (sizePixels.isEmpty())
        return std::nullopt;
    // The inverse of PlotPixelOf: pixel 350 of 700 is unit 50, which on an axis from 0 to 300 V
    // reads 150 V.
    const double u = pt.x() * ScaleSpan / sizePixels.width() + ScaleLow;
    const double v = ScaleLow + ScaleSpan - pt.y() * ScaleSpan / sizePixels.height();
    if (u < 0 || u > 100 || v < 0 || v > 100)
        return std::nullopt;
    return QPointF(axes.dblXmin + u / 100 * (axes.dblXmax - axes.dblXmin),
                   axes.dblYmin + v / 100 * (axes.dblYmax - axes.dblYmin));
}

QString CursorReadoutText(const AppState& st, const MainView& view, QPointF pt, QSize sizePixels)
{
    // Outside the axes there is no axis value to read, but a point drawn on an axis (the
    // sweep's last point at Xmax, say) is still read out from a few pixels beyond it.
    const std::optional<QPointF> value = PlotValueAt(st.axes, pt, sizePixels);
    const bool blnIa = st.plot.blnIa;
    const bool blnIs = st.plot.blnIs;
    const QString strX = ColumnName(st.axes.intXcol, view.Text(Ctl::lblNameVar1));
    const QString strStep = ColumnName(st.axes.intCurveCol, st.plot.strNameVar2);
    const QString strY = (!blnIa && blnIs) ? QStringLiteral("Is") : QStringLiteral("Ia");
    QString strText;
    if (value)
        strText = QStringLiteral("%1 %2 V, %3 %4 mA")
                      .arg(strX, AxisNumber(value->x()), strY, AxisNumber(value->y()));

    // The drawn point nearest the pointer, on the current curves and the recalled ones.
    NearPoint near;
    // Goes through a table row by row and keeps the best hit in near. Equal distances go to the
    // later candidate, so a recalled point wins over a current one at the same place, and Is over
    // Ia of the same row.
    auto scan = [&](const MeasMatrix& m, bool blnStored) {
        ForEachCurve(m, [&](int k, int r0, int rn) {
            for (int r = r0; r <= rn; ++r) {
                const int16_t intX = blnStored ? intXscaleS(st, r) : intXscale(st, r);
                for (bool blnScreen : {false, true}) {
                    if (blnScreen ? !blnIs : !blnIa)
                        continue;
                    const int16_t intY = blnScreen
                                             ? (blnStored ? intIsscaleS(st, r) : intIsscale(st, r))
                                             : (blnStored ? intIascaleS(st, r) : intIascale(st, r));
                    const QPointF px = PlotPixelOf(intX, intY, sizePixels);
                    const double d = std::hypot(px.x() - pt.x(), px.y() - pt.y());
                    if (d <= near.dblDistance) {
                        // The point number counts from one within its curve; the row itself is
                        // kept as well, to read the table afterwards.
                        near = {d, true, blnStored, k, r - r0 + 1, r};
                    }
                }
            }
        });
    };
    scan(st.tables.dblMatrix, false);
    if (st.tables.blnRecall)
        scan(st.tables.dblMatrixStored, true);
    if (near.blnFound) {
        // The row number is valid only in the table the hit came from. Both currents are given,
        // whichever of them was hit.
        const MeasMatrix& m = near.blnStored ? st.tables.dblMatrixStored : st.tables.dblMatrix;
        const int r = near.intRow;
        if (!strText.isEmpty())
            strText += QLatin1Char('\n');
        strText += QStringLiteral("%1curve %2, %3 %4 V, point %5: %6 %7 V, Ia %8 mA, Is %9 mA")
                       .arg(near.blnStored ? QStringLiteral("stored ") : QString())
                       .arg(near.intCurve)
                       .arg(strStep, MeasuredNumber(TableValue(m, r, st.axes.intCurveCol)))
                       .arg(near.intPoint)
                       .arg(strX, MeasuredNumber(TableValue(m, r, st.axes.intXcol)),
                            MeasuredNumber(m(r, ColIa)), MeasuredNumber(m(r, ColIs)));
    }
    return strText;
}

CursorReadout::CursorReadout(QWidget* w, std::function<QString(QPointF)> text)
    : QObject(w), widget(w), readout(std::move(text))
{
    // Without tracking, a widget receives move events only while a mouse button is held.
    widget->setMouseTracking(true);
    widget->installEventFilter(this);
}

bool CursorReadout::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != widget)
        return false;
    if (event->type() == QEvent::MouseMove || event->type() == QEvent::ToolTip) {
        const QPointF pt = event->type() == QEvent::MouseMove
                               ? static_cast<QMouseEvent*>(event)->position()
                               : QPointF(static_cast<QHelpEvent*>(event)->pos());
        const QString strText = readout(pt);
        if (strText.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(widget->mapToGlobal(pt.toPoint()), strText, widget);
        // A tooltip event ends here, so that the widget's own tooltip does not replace the
        // readout; a move goes on to the widget.
        return event->type() == QEvent::ToolTip;
    } else if (event->type() == QEvent::Leave) {
        QToolTip::hideText();
    }
    return false;
}
