#pragma once

#include "Surface.h"

#include <QFont>
#include <QImage>
#include <QPainter>
#include <vector>

class QPaintDevice;

// A surface that paints with QPainter onto any paint device (an image, an SVG generator, a
// printer). The user scale maps onto the whole device; lines and circles are antialiased and
// their points sit on pixel centres, so frame and grid lines stay one pixel sharp. Text sizes
// follow the device's resolution.
//
// One painter stays open from the first drawing until Finish, so a whole rendering shares it;
// pen, brush and font are handed to it only when they change. On images, small circles are
// painted once per look and then copied (their centres sit on pixel centres, so every copy is
// the circle as it would be drawn), and a text written again at the
// same place in the same font and colour, with nothing drawn in between, is not painted twice
// (antialiased edges would darken with every pass).
//
// A cull rectangle limits the painting to what may reach it: an element whose pixels all lie
// outside is skipped but counts as painted (a text after it is painted again), so every pixel
// inside the rectangle comes out exactly as in a painting of everything.
class PainterSurface : public Surface
{
public:
    // Paints onto pDevice, which must outlive the painting (nullptr: nothing is drawn until a
    // device is set).
    explicit PainterSurface(QPaintDevice* pDevice = nullptr);
    ~PainterSurface() override;
    PainterSurface(const PainterSurface&) = delete;
    PainterSurface& operator=(const PainterSurface&) = delete;

    // Ends the painting in progress, so the device holds the complete picture (an SVG
    // generator writes its file here). The next drawing opens a new painter.
    void Finish() const;

    void Cls() override;
    void Scale(double dblLeft, double dblTop, double dblRight, double dblBottom) override;
    void SetForeColor(QRgb rgb) override { state.rgbFore = rgb; }
    void SetLineStyle(LineStyle style) override { state.lineStyle = style; }
    void SetFillStyle(FillStyle style) override { state.fillStyle = style; }
    void SetFillColor(QRgb rgb) override { state.rgbFill = rgb; }
    void SetFontName(const QString& strName) override;
    QString FontName() const override { return state.strFontName; }
    void SetFontSize(double dblPoints) override;
    double FontSize() const override { return state.dblFontSize; }
    void Line(double x1, double y1, double x2, double y2) override;
    void Line(double x1, double y1, double x2, double y2, QRgb rgb) override;
    void Circle(double x, double y, double dblRadius) override;
    void SetCurrentXY(double x, double y) override;
    void Print(const QString& strText) override;

    // Elements wholly outside rectPixels are not painted; an empty rectangle paints all.
    void SetCullRect(const QRect& rectPixels) { rectCull = rectPixels; }
    // The device pixels a segment from (x1, y1) to (x2, y2) in user units may touch with the
    // pen in force, including circles of dblRadius (horizontal units) at its ends.
    QRect PixelBounds(double x1, double y1, double x2, double y2, double dblRadius) const;
    // The device pixels at or right of x and at or below y (user units), a text's room.
    QRect PixelsRightBelow(double x, double y) const;

    // The background colour Cls paints.
    static constexpr QRgb BackColor = PlotColor::White;

protected:
    // Finishes painting on the old device and paints on pDevice from now on.
    void SetDevice(QPaintDevice* pDevice);

private:
    // The open painter, begun on first use; nullptr when the device cannot be painted on.
    QPainter* Painter();
    void UsePen(QRgb rgb);
    void UseBrush();
    void UseFont();
    QPointF Map(double x, double y) const;  // user units to device pixels, unsnapped
    QPointF Snap(double x, double y) const; // user units to the centre of their pixel
    void Forget() { blnLastPrint = false; } // something was drawn: a text may be covered
    const QImage& Sprite(double dblPixels); // the circle in the look in force, from the cache
    bool Culled(const QRect& rectPixels) const
    {
        return !rectCull.isEmpty() && !rectCull.intersects(rectPixels);
    }

    QPaintDevice* pDevice = nullptr;
    mutable QPainter painter;
    mutable double dblDeviceW = 0, dblDeviceH = 0; // pixels, taken when painting begins

    // Drawing state.
    DrawState state;
    // User scale; until Scale is called, one unit is one pixel from the top-left corner.
    double dblLeft = 0, dblTop = 0, dblRight = 0, dblBottom = 0;
    bool blnUserScale = false;
    QRect rectCull; // device pixels; empty: everything is painted

    // What the open painter has been given, so unchanged state is not handed over again.
    mutable bool blnPenSet = false, blnBrushSet = false, blnFontSet = false;
    QRgb rgbPen = 0;
    LineStyle penStyle = LineStyle::Solid;
    FillStyle brushStyle = FillStyle::Transparent;
    QRgb rgbBrush = 0;
    QFont font;
    bool blnFontDirty = true;
    double dblAscent = 0;   // of the font in force, in device pixels
    double dblHeight = 0;   // line height of the font in force, in device pixels
    bool blnRaster = false; // the painter paints into an image: sprites may be used
    double dblPenWidth = 1; // device pixels: one at 96 dpi, more on finer devices

    // Circles already painted, by look.
    struct SpriteKey {
        QRgb rgbFore;
        LineStyle lineStyle;
        FillStyle fillStyle;
        QRgb rgbFill;
        double dblPixels;
        bool operator==(const SpriteKey&) const = default;
    };
    std::vector<std::pair<SpriteKey, QImage>> sprites;

    // The last text painted, while nothing else has been drawn since.
    bool blnLastPrint = false;
    QString strLastPrint;
    QPoint ptLastPrint;
    QRgb rgbLastPrint = 0;
    QFont fontLastPrint;
};
