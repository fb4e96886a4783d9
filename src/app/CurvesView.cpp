/*
 * Turns mouse and wheel events over the axis rect into new axis ranges and reports them by
 * signals, leaving the replot to the receiver. A press records the pixel, both ranges and the kind
 * of drag; moves then pan against that record or stretch the rubber band, and the release zooms to
 * the band and ends the drag.
 */
#include "CurvesView.h"

#include <QRubberBand>
#include <cmath>

CurvesView::CurvesView(QWidget* parent) : QCustomPlot(parent)
{
    // No interaction of QCustomPlot's own changes a range: each would replot from a timer.
    setInteractions(QCP::Interactions());
    // Without tracking, Qt sends moves only while a button is held, and cursorAt would not follow
    // a free cursor.
    setMouseTracking(true);
    band = new QRubberBand(QRubberBand::Rectangle, this);
}

bool CurvesView::OnLegend(QPointF pt) const
{
    return legend && legend->visible() && legend->outerRect().contains(pt.toPoint());
}

void CurvesView::ZoomAbout(double dblFactor, QPointF ptCenter)
{
    // Written as a negation so that NaN is turned away along with zero and negative factors.
    if (!(dblFactor > 0))
        return;
    xAxis->scaleRange(dblFactor, xAxis->pixelToCoord(ptCenter.x()));
    yAxis->scaleRange(dblFactor, yAxis->pixelToCoord(ptCenter.y()));
    emit viewMoved();
}

void CurvesView::PanBetween(QPointF ptFrom, QPointF ptTo, const QCPRange& xFrom,
                            const QCPRange& yFrom)
{
    // pixelToCoord works with the current range, so the ranges of the press are put back first;
    // otherwise each move would add to a view already shifted. At 2 V per pixel, a drag of 50
    // pixels to the right gives dblDx = -100, and 0 to 400 becomes -100 to 300.
    xAxis->setRange(xFrom);
    yAxis->setRange(yFrom);
    const double dblDx = xAxis->pixelToCoord(ptFrom.x()) - xAxis->pixelToCoord(ptTo.x());
    const double dblDy = yAxis->pixelToCoord(ptFrom.y()) - yAxis->pixelToCoord(ptTo.y());
    xAxis->setRange(xFrom.lower + dblDx, xFrom.upper + dblDx);
    yAxis->setRange(yFrom.lower + dblDy, yFrom.upper + dblDy);
    emit viewMoved();
}

bool CurvesView::ZoomToRect(const QRect& rect)
{
    constexpr int MinPixels = 4;
    const QRect r = rect.normalized();
    if (r.width() < MinPixels || r.height() < MinPixels)
        return false;
    const double dblX0 = xAxis->pixelToCoord(r.left()), dblX1 = xAxis->pixelToCoord(r.right());
    // Pixel rows count downwards, so the bottom edge gives the lower value on an axis that is not
    // reversed.
    const double dblY0 = yAxis->pixelToCoord(r.bottom()), dblY1 = yAxis->pixelToCoord(r.top());
    xAxis->setRange(std::min(dblX0, dblX1), std::max(dblX0, dblX1));
    yAxis->setRange(std::min(dblY0, dblY1), std::max(dblY0, dblY1));
    emit viewMoved();
    return true;
}

void CurvesView::mousePressEvent(QMouseEvent* event)
{
    QCustomPlot::mousePressEvent(event);
    const QPointF pt = event->position();
    // A press here leaves drag at None, so the moves after it neither pan nor zoom.
    if (OnLegend(pt) || !axisRect()->rect().contains(pt.toPoint()))
        return;
    ptPress = pt;
    xPress = xAxis->range();
    yPress = yAxis->range();
    if (event->button() == Qt::RightButton ||
        (event->button() == Qt::LeftButton && (event->modifiers() & Qt::ShiftModifier))) {
        drag = Drag::Zoom;
        band->setGeometry(QRect(pt.toPoint(), QSize()));
        band->show();
    } else if (event->button() == Qt::LeftButton) {
        drag = Drag::Pan;
    }
}

void CurvesView::mouseMoveEvent(QMouseEvent* event)
{
    QCustomPlot::mouseMoveEvent(event);
    const QPointF pt = event->position();
    if (drag == Drag::Pan)
        PanBetween(ptPress, pt, xPress, yPress);
    else if (drag == Drag::Zoom)
        band->setGeometry(QRect(ptPress.toPoint(), pt.toPoint()).normalized());
    if (axisRect()->rect().contains(pt.toPoint()) && !OnLegend(pt))
        emit cursorAt(pt);
    else
        emit cursorLeft();
}

void CurvesView::mouseReleaseEvent(QMouseEvent* event)
{
    QCustomPlot::mouseReleaseEvent(event);
    if (drag == Drag::Zoom) {
        band->hide();
        ZoomToRect(QRect(ptPress.toPoint(), event->position().toPoint()));
    }
    drag = Drag::None;
}

void CurvesView::mouseDoubleClickEvent(QMouseEvent* event)
{
    QCustomPlot::mouseDoubleClickEvent(event);
    if (!OnLegend(event->position()) && axisRect()->rect().contains(event->position().toPoint()))
        emit resetRequested();
}

void CurvesView::wheelEvent(QWheelEvent* event)
{
    const QPointF pt = event->position();
    if (!axisRect()->rect().contains(pt.toPoint()) || OnLegend(pt)) {
        QCustomPlot::wheelEvent(event);
        return;
    }
    // One notch (120) zooms in by 15 %.
    const double dblSteps = event->angleDelta().y() / 120.0;
    if (dblSteps != 0)
        ZoomAbout(std::pow(0.85, dblSteps), pt);
    event->accept();
}

void CurvesView::leaveEvent(QEvent* event)
{
    QCustomPlot::leaveEvent(event);
    emit cursorLeft();
}
