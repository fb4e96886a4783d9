#pragma once

#include <qcustomplot.h>

#include <QPoint>

class QRubberBand;

// The Curves window's plot: QCustomPlot with the window's own ways of moving the view, so that
// every change of range is painted when the window's pacing allows and never from a timer of
// the plot's own. The wheel zooms about the cursor, a drag with the left button pans, a drag
// with the right button (or with Shift) zooms to the rectangle drawn, a double click asks for
// the view to be reset. Clicks on the legend reach QCustomPlot's legend signals as usual.
class CurvesView : public QCustomPlot
{
    Q_OBJECT
public:
    explicit CurvesView(QWidget* parent = nullptr);

    // Zooms both axes by dblFactor (below 1 zooms in) about the pixel ptCenter.
    void ZoomAbout(double dblFactor, QPointF ptCenter);
    // Moves the view by the drag from ptFrom to ptTo, in pixels, against ranges rangesFrom.
    void PanBetween(QPointF ptFrom, QPointF ptTo, const QCPRange& xFrom, const QCPRange& yFrom);
    // Shows the rectangle rect of pixels; one smaller than a few pixels is taken for a click.
    bool ZoomToRect(const QRect& rect);

signals:
    // The ranges were changed by the user: the window paints the plot again.
    void viewMoved();
    void resetRequested();
    // The cursor over the axis rect at pt, or gone from it.
    void cursorAt(QPointF pt);
    void cursorLeft();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    bool OnLegend(QPointF pt) const;
    enum class Drag { None, Pan, Zoom };
    Drag drag = Drag::None;
    QPointF ptPress;
    QCPRange xPress, yPress;
    QRubberBand* band = nullptr;
};
