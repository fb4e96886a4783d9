#pragma once

#include <QRgb>
#include <QString>

enum class LineStyle { Solid, Dot, Dash }; // Dash: overlays only, never DrawPicture
enum class FillStyle { Solid, Transparent };

// The drawing surface the plot is drawn on, in user coordinates set by Scale.
//
// A new surface starts with foreground black, line style solid, fill style transparent, fill
// colour black, font "MS Sans Serif" 8.25 pt (the window's default font) and the text position
// at the origin. The drawing state belongs to the surface and outlives every rendering.
class Surface
{
public:
    virtual ~Surface() = default;

    // Clears to the background colour; the text position returns to the origin.
    virtual void Cls() = 0;
    // User scale: values at the left, top, right and bottom edges. A scale with equal left and
    // right, or equal top and bottom, is ignored.
    virtual void Scale(double dblLeft, double dblTop, double dblRight, double dblBottom) = 0;

    virtual void SetForeColor(QRgb rgb) = 0;
    virtual void SetLineStyle(LineStyle style) = 0;
    virtual void SetFillStyle(FillStyle style) = 0;
    virtual void SetFillColor(QRgb rgb) = 0;
    virtual void SetFontName(const QString& strName) = 0;
    virtual QString FontName() const = 0;
    virtual void SetFontSize(double dblPoints) = 0;
    virtual double FontSize() const = 0;

    // Straight line in the foreground colour and line style in force.
    virtual void Line(double x1, double y1, double x2, double y2) = 0;
    // Straight line in the given colour (line style in force); the foreground is unchanged.
    virtual void Line(double x1, double y1, double x2, double y2, QRgb rgb) = 0;
    // True circle of radius dblRadius (horizontal units), outlined in the foreground colour
    // and line style, filled with the fill colour when the fill style is solid.
    virtual void Circle(double x, double y, double dblRadius) = 0;

    // Text with its top-left corner at the current text position, in the foreground colour and
    // the font in force. Print leaves the text position where it was.
    virtual void SetCurrentXY(double x, double y) = 0;
    virtual void Print(const QString& strText) = 0;
};

// The colours the plot uses.
namespace PlotColor
{
constexpr QRgb Black = 0xFF000000;
constexpr QRgb White = 0xFFFFFFFF;
constexpr QRgb Red = 0xFFFF0000;
constexpr QRgb Green = 0xFF00FF00;
constexpr QRgb Blue = 0xFF0000FF;
constexpr QRgb Cyan = 0xFF00FFFF;
constexpr QRgb Magenta = 0xFFFF00FF;
constexpr QRgb Yellow = 0xFFFFFF00;
constexpr QRgb Orange = 0xFFFF8000;
} // namespace PlotColor

// The surface's font at start: the window's default text font.
inline const QString DefaultFontName = QStringLiteral("MS Sans Serif");
constexpr double DefaultFontSize = 8.25;

// A surface's drawing state, as it stands when a surface is made.
struct DrawState {
    QRgb rgbFore = PlotColor::Black;
    LineStyle lineStyle = LineStyle::Solid;
    FillStyle fillStyle = FillStyle::Transparent;
    QRgb rgbFill = PlotColor::Black;
    QString strFontName = DefaultFontName;
    double dblFontSize = DefaultFontSize;
    double dblCurrentX = 0, dblCurrentY = 0;
    bool operator==(const DrawState&) const = default;
};
