#include "PlotView.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPainter>

PlotView::PlotView(QWidget* parent) : QWidget(parent)
{
    // The whole widget is painted in paintEvent: no system background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A click on the plot takes the focus, so an entry field being edited commits first.
    setFocusPolicy(Qt::ClickFocus);
}

void PlotView::SetImage(const QImage& imgPicture)
{
    image = imgPicture;
    update();
}

void PlotView::SetImage(const QImage& imgPicture, const QRect& rectChanged)
{
    image = imgPicture;
    if (!rectChanged.isEmpty())
        update(rectChanged);
}

void PlotView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    painter.fillRect(event->rect(), Qt::white);
    if (!image.isNull())
        painter.drawImage(QPoint(0, 0), image);
}

// A click is a left press and release inside the surface, as a button counts it.
void PlotView::mousePressEvent(QMouseEvent* event)
{
    blnPressed = event->button() == Qt::LeftButton;
    event->accept();
}

void PlotView::mouseReleaseEvent(QMouseEvent* event)
{
    const bool blnClick = blnPressed && event->button() == Qt::LeftButton &&
                          rect().contains(event->position().toPoint());
    blnPressed = false;
    event->accept();
    if (blnClick) {
        emit clicked();
        emit pointClicked(event->position());
    }
}

void PlotView::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
    emit menuRequested(event->pos());
}
