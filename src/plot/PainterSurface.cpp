/*
 * Turns drawing calls in user units into QPainter operations on a device. Each drawing call
 * obtains the painter, which is opened on demand, maps its points to pixels, skips what the cull
 * rectangle excludes and hands over only changed pens, brushes and fonts. The setters merely
 * record state, so they work without a device. Caches for small circles and for the last text
 * avoid repeated work; anything drawn in between invalidates the remembered text. Finish closes
 * the painter and marks the handed-over tools as unset, while the drawing state survives into the
 * next painting.
 */
#include "PainterSurface.h"

#include <QFontMetricsF>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPen>
#include <algorithm>
#include <cmath>

namespace
{

Qt::PenStyle PenStyle(LineStyle style)
{
    switch (style) {
    case LineStyle::Dot:
        return Qt::DotLine;
    case LineStyle::Dash:
        return Qt::DashLine;
    case LineStyle::Solid:
        break;
    }
    return Qt::SolidLine;
}

} // namespace

PainterSurface::PainterSurface(QPaintDevice* pDevice) : pDevice(pDevice) {}

PainterSurface::~PainterSurface()
{
    Finish();
}

// Can be called repeatedly: without an active painter it only clears the flags. They must be
// cleared because a new painter starts with default pen, brush and font.
void PainterSurface::Finish() const
{
    if (painter.isActive())
        painter.end();
    blnPenSet = blnBrushSet = blnFontSet = false;
}

void PainterSurface::SetDevice(QPaintDevice* pNewDevice)
{
    // Runs while the old device is still the current one, before the pointer changes.
    Finish();
    Forget();
    pDevice = pNewDevice;
}

// Callers must accept nullptr, which comes back for a missing device, an empty one, or one on
// which painting cannot begin.
QPainter* PainterSurface::Painter()
{
    if (painter.isActive())
        return &painter;
    if (!pDevice || pDevice->width() <= 0 || pDevice->height() <= 0)
        return nullptr;
    if (!painter.begin(pDevice))
        return nullptr;
    // The device keeps its size while it is painted on.
    dblDeviceW = pDevice->width();
    dblDeviceH = pDevice->height();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    blnPenSet = blnBrushSet = blnFontSet = false;
    blnRaster = pDevice->devType() == QInternal::Image && painter.paintEngine() &&
                painter.paintEngine()->type() == QPaintEngine::Raster;
    // Lines keep their weight on a finer device (an export at twice the size), as the text does.
    const double dblWidth = std::max(1.0, pDevice->logicalDpiX() / 96.0);
    // Cached circles were stroked with the old pen width, so a new width makes them all stale.
    if (dblWidth != dblPenWidth) {
        dblPenWidth = dblWidth;
        sprites.clear();
    }
    return &painter;
}

// Scales linearly from the user edges to the device edges. With a horizontal scale of -20 to 120
// on 700 pixels, x = 50 lands at 70 * 700 / 140 = 350. A vertical scale with top 120 and bottom
// -20 makes both numerator and denominator negative, so larger y values lie higher up.
QPointF PainterSurface::Map(double x, double y) const
{
    if (!blnUserScale || !pDevice)
        return {x, y};
    // Lets bounds be computed before painting begins, when no size has been taken yet or the
    // device may have changed.
    if (!painter.isActive()) {
        dblDeviceW = pDevice->width();
        dblDeviceH = pDevice->height();
    }
    return {(x - dblLeft) * dblDeviceW / (dblRight - dblLeft),
            (y - dblTop) * dblDeviceH / (dblBottom - dblTop)};
}

QPointF PainterSurface::Snap(double x, double y) const
{
    const QPointF pt = Map(x, y);
    // Both 350.0 and 350.9 become 350.5. Flooring rather than truncating keeps this consistent for
    // negative positions too.
    return {std::floor(pt.x()) + 0.5, std::floor(pt.y()) + 0.5};
}

void PainterSurface::UsePen(QRgb rgb)
{
    // Compares the colour passed in, not the foreground, because a line may bring its own colour.
    if (blnPenSet && rgbPen == rgb && penStyle == state.lineStyle)
        return;
    QPen pen(QColor::fromRgb(rgb));
    pen.setWidthF(dblPenWidth); // device pixels whatever the transformation
    pen.setCosmetic(true);
    pen.setStyle(PenStyle(state.lineStyle));
    pen.setCapStyle(Qt::FlatCap);
    painter.setPen(pen);
    rgbPen = rgb;
    penStyle = state.lineStyle;
    blnPenSet = true;
}

void PainterSurface::UseBrush()
{
    if (blnBrushSet && brushStyle == state.fillStyle && rgbBrush == state.rgbFill)
        return;
    if (state.fillStyle == FillStyle::Solid)
        painter.setBrush(QColor::fromRgb(state.rgbFill));
    else
        painter.setBrush(Qt::NoBrush);
    brushStyle = state.fillStyle;
    rgbBrush = state.rgbFill;
    blnBrushSet = true;
}

void PainterSurface::UseFont()
{
    // Two separate conditions: a changed name or size rebuilds the font, while a new painter only
    // needs the existing font again. Either way the metrics are measured anew for the current
    // device.
    if (blnFontDirty) {
        font = QFont(state.strFontName);
        font.setPointSizeF(state.dblFontSize);
        blnFontDirty = false;
        blnFontSet = false;
    }
    if (blnFontSet)
        return;
    painter.setFont(font);
    const QFontMetricsF metrics(font, pDevice);
    dblAscent = metrics.ascent();
    dblHeight = metrics.height();
    blnFontSet = true;
}

// Must cover everything Line and Circle can touch, because culling trusts it. An estimate that is
// too small would leave gaps inside the cull rectangle, while one that is too large only costs
// some extra painting.
QRect PainterSurface::PixelBounds(double x1, double y1, double x2, double y2,
                                  double dblRadius) const
{
    const QPointF ptFrom = Snap(x1, y1);
    const QPointF ptTo = Snap(x2, y2);
    // Antialiased edges reach a pixel beyond the pen; a sprite has a pixel spare all round.
    const double dblReach = std::abs(Map(dblRadius, 0).x() - Map(0, 0).x()) + dblPenWidth + 3;
    const QRectF rect =
        QRectF(ptFrom, ptTo).normalized().adjusted(-dblReach, -dblReach, dblReach, dblReach);
    return rect.toAlignedRect();
}

QRect PainterSurface::PixelsRightBelow(double x, double y) const
{
    const QPointF pt = Map(x, y);
    const int intLeft = int(std::floor(pt.x())) - 2;
    const int intTop = int(std::floor(pt.y())) - 2;
    const int intW = pDevice ? pDevice->width() : 0;
    const int intH = pDevice ? pDevice->height() : 0;
    // The max keeps the corners in order when the position lies beyond the right or bottom edge.
    return QRect(QPoint(intLeft, intTop), QPoint(std::max(intLeft, intW), std::max(intTop, intH)));
}

// Resets the text position and the remembered text even when there is no device to clear. Colours,
// styles, font and scale stay as set.
void PainterSurface::Cls()
{
    state.dblCurrentX = 0;
    state.dblCurrentY = 0;
    Forget();
    if (QPainter* p = Painter()) {
        // With a cull rectangle only its pixels are cleared: they are all that is painted.
        QRect rect(0, 0, pDevice->width(), pDevice->height());
        if (!rectCull.isEmpty())
            rect &= rectCull;
        p->fillRect(rect, QColor::fromRgb(BackColor));
    }
}

void PainterSurface::Scale(double dblNewLeft, double dblNewTop, double dblNewRight,
                           double dblNewBottom)
{
    // Equal edges would make Map divide by zero, so such a call leaves the previous scale in
    // force.
    if (dblNewLeft == dblNewRight || dblNewTop == dblNewBottom)
        return;
    dblLeft = dblNewLeft;
    dblTop = dblNewTop;
    dblRight = dblNewRight;
    dblBottom = dblNewBottom;
    blnUserScale = true;
}

void PainterSurface::SetFontName(const QString& strName)
{
    if (strName != state.strFontName) {
        state.strFontName = strName;
        blnFontDirty = true;
    }
}

void PainterSurface::SetFontSize(double dblPoints)
{
    if (dblPoints > 0 && dblPoints != state.dblFontSize) {
        state.dblFontSize = dblPoints;
        blnFontDirty = true;
    }
}

void PainterSurface::Line(double x1, double y1, double x2, double y2)
{
    Line(x1, y1, x2, y2, state.rgbFore);
}

void PainterSurface::Line(double x1, double y1, double x2, double y2, QRgb rgb)
{
    QPainter* p = Painter();
    if (!p)
        return;
    // Stands before the cull test, so that a skipped line also invalidates the remembered text.
    Forget();
    QPointF ptFrom = Snap(x1, y1);
    QPointF ptTo = Snap(x2, y2);
    if (!rectCull.isEmpty()) {
        if (Culled(PixelBounds(x1, y1, x2, y2, 0)))
            return;
        // A solid line along a pixel row or column is the same in every pixel between its
        // ends: its part that reaches the cull rectangle is enough (frame, ticks, grid).
        if (state.lineStyle == LineStyle::Solid) {
            // The margin keeps the shortened ends outside the visible area. For a cull rectangle
            // covering columns 100 to 199, a line from 0.5 to 699.5 is cut to 97.5 to 202.5.
            // Dashed and dotted lines are left whole, because moving their start would shift the
            // pattern.
            const QRectF rectNear = QRectF(rectCull).adjusted(-2.5, -2.5, 2.5, 2.5);
            auto Clamp = [](double v, double lo, double hi) { return std::clamp(v, lo, hi); };
            if (ptFrom.y() == ptTo.y()) {
                ptFrom.setX(Clamp(ptFrom.x(), rectNear.left(), rectNear.right()));
                ptTo.setX(Clamp(ptTo.x(), rectNear.left(), rectNear.right()));
            } else if (ptFrom.x() == ptTo.x()) {
                ptFrom.setY(Clamp(ptFrom.y(), rectNear.top(), rectNear.bottom()));
                ptTo.setY(Clamp(ptTo.y(), rectNear.top(), rectNear.bottom()));
            }
        }
    }
    UsePen(rgb);
    p->drawLine(ptFrom, ptTo);
}

void PainterSurface::Circle(double x, double y, double dblRadius)
{
    QPainter* p = Painter();
    if (!p)
        return;
    Forget();
    // The radius follows the horizontal scale alone, so circles stay round when the axes scale
    // differently. A radius of 0.5 on 140 units across 700 pixels gives 2.5 pixels.
    const double dblPixels = std::abs(Map(dblRadius, 0).x() - Map(0, 0).x());
    const QPointF ptCentre = Snap(x, y);
    if (!rectCull.isEmpty() && Culled(PixelBounds(x, y, x, y, dblRadius)))
        return;
    constexpr double SpriteMaxPixels = 16;
    if (blnRaster && dblPixels <= SpriteMaxPixels) {
        const QImage& img = Sprite(dblPixels);
        const int intHalf = img.width() / 2;
        // Places the sprite's middle pixel on the pixel holding the centre.
        p->drawImage(QPoint(int(std::floor(ptCentre.x())) - intHalf,
                            int(std::floor(ptCentre.y())) - intHalf),
                     img);
        return;
    }
    UsePen(state.rgbFore);
    UseBrush();
    p->drawEllipse(ptCentre, dblPixels, dblPixels);
}

// The returned reference points into the cache and holds only until a later call adds or clears
// entries, so it should be used at once.
const QImage& PainterSurface::Sprite(double dblPixels)
{
    // The fill colour counts only for solid fills; otherwise it is set to 0, so unfilled circles
    // share one sprite whatever colour is set.
    const SpriteKey key{state.rgbFore, state.lineStyle, state.fillStyle,
                        state.fillStyle == FillStyle::Solid ? state.rgbFill : 0, dblPixels};
    for (const auto& [k, img] : sprites)
        if (k == key)
            return img;
    constexpr size_t MaxSprites = 64;
    // Dropping everything bounds the memory, and sprites still needed are simply painted again.
    if (sprites.size() >= MaxSprites)
        sprites.clear();

    // Odd size, the circle centred on the middle pixel's centre, a pixel spare all round.
    const int intHalf = int(std::ceil(dblPixels)) + 2;
    // A radius of 2.5 gives intHalf 5 and an 11-pixel square, whose centre at 5.5 matches the
    // half-pixel positions from Snap.
    QImage img(2 * intHalf + 1, 2 * intHalf + 1, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The inner block ends this painter before the image is moved into the cache.
        QPainter sp(&img);
        sp.setRenderHint(QPainter::Antialiasing, true);
        QPen pen(QColor::fromRgb(state.rgbFore));
        pen.setWidthF(dblPenWidth);
        pen.setCosmetic(true);
        pen.setStyle(PenStyle(state.lineStyle));
        pen.setCapStyle(Qt::FlatCap);
        sp.setPen(pen);
        if (state.fillStyle == FillStyle::Solid)
            sp.setBrush(QColor::fromRgb(state.rgbFill));
        sp.drawEllipse(QPointF(intHalf + 0.5, intHalf + 0.5), dblPixels, dblPixels);
    }
    sprites.emplace_back(key, std::move(img));
    return sprites.back().second;
}

void PainterSurface::SetCurrentXY(double x, double y)
{
    state.dblCurrentX = x;
    state.dblCurrentY = y;
}

void PainterSurface::Print(const QString& strText)
{
    QPainter* p = Painter();
    if (!p || strText.isEmpty())
        return;
    UseFont();
    const QPointF pt = Map(state.dblCurrentX, state.dblCurrentY);
    // Text starts on a whole pixel, which also lets the repeat check compare positions exactly.
    const QPoint ptTopLeft(int(std::floor(pt.x())), int(std::floor(pt.y())));
    if (blnLastPrint && strText == strLastPrint && ptTopLeft == ptLastPrint &&
        state.rgbFore == rgbLastPrint && font == fontLastPrint)
        return; // already there, and nothing drawn over it since
    // A text reaches at most a line height below its top, plus room for glyphs that overhang.
    const QRect rectText(ptTopLeft - QPoint(2, 2),
                         QSize(pDevice->width() - ptTopLeft.x() + 4, int(dblHeight * 1.5) + 4));
    if (rectCull.isEmpty() || !Culled(rectText)) {
        // Text takes the foreground colour; the line style does not apply to it.
        const LineStyle styleInForce = state.lineStyle;
        // UsePen reads the line style from the state, so solid is put there for the call and the
        // style in force restored afterwards.
        state.lineStyle = LineStyle::Solid;
        UsePen(state.rgbFore);
        state.lineStyle = styleInForce;
        p->drawText(QPointF(ptTopLeft.x(), ptTopLeft.y() + dblAscent), strText);
    }
    // Recorded even when the text was culled, so that the repeat check behaves as in a full
    // painting.
    blnLastPrint = true;
    strLastPrint = strText;
    ptLastPrint = ptTopLeft;
    rgbLastPrint = state.rgbFore;
    fontLastPrint = font;
}
