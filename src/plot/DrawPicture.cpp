#include "DrawPicture.h"

#include "Decimals.h"
#include "PlotMapping.h"
#include "PrintNumber.h"
#include "Rounding.h"

#include <array>

QRgb lngCurveColor(int k)
{
    using namespace PlotColor;
    static constexpr std::array<QRgb, 10> Colors{Black,   Red,    Green, Blue,  Cyan,
                                                 Magenta, Yellow, Red,   Green, Blue};
    if (k >= 1 && k <= static_cast<int>(Colors.size()))
        return Colors[k - 1];
    return Orange; // eleventh curve: eleven stepping values are allowed, the table has ten
}

namespace
{

using Mapping = int16_t (*)(const PlotState&, int);

enum class MarkerOrder {
    BeforeSegment, // the marker at a point, then the segment that ends there
    AfterSegment,  // the segment, then the marker at its end
};

// The curves of one table: markers and segments in the curve colours, marker interiors in
// rgbFill, in the line style already in force.
void DrawCurves(const PlotState& st, Surface& surface, const MeasMatrix& matrix, Mapping xOf,
                Mapping yOf, QRgb rgbFill, bool blnMarker, MarkerOrder order)
{
    constexpr double Radius = 0.5;
    ForEachCurve(matrix, [&](int k, int r0, int rn) {
        surface.SetForeColor(lngCurveColor(k));
        surface.SetFillStyle(FillStyle::Solid);
        surface.SetFillColor(rgbFill);
        int16_t intX = xOf(st, r0);
        int16_t intY = yOf(st, r0);
        if (blnMarker)
            surface.Circle(intX, intY, Radius);
        for (int r = r0 + 1; r <= rn; ++r) {
            const int16_t intPrevX = intX;
            const int16_t intPrevY = intY;
            intX = xOf(st, r);
            intY = yOf(st, r);
            if (order == MarkerOrder::BeforeSegment) {
                if (blnMarker)
                    surface.Circle(intX, intY, Radius);
                surface.Line(intPrevX, intPrevY, intX, intY);
            } else {
                surface.Line(intPrevX, intPrevY, intX, intY);
                if (blnMarker)
                    surface.Circle(intX, intY, Radius);
            }
        }
        surface.SetForeColor(PlotColor::Black);
    });
}

} // namespace

void DrawPicture(const PlotState& st, Surface& surface)
{
    using namespace PlotColor;
    const bool blnGrid = st.options.blnGrid;
    const bool blnIa = st.options.blnIa;
    const bool blnIs = st.options.blnIs;
    const bool blnMarker = st.options.blnMarker;

    // 1-3: surface cleared, user scale with y growing upward.
    surface.Cls();
    surface.Scale(PictureUnitLow, PictureUnitHigh, PictureUnitHigh, PictureUnitLow);
    // Whatever drew on the surface before, the plot starts black, solid and in the window's
    // font (the size stays the surface's own).
    surface.SetForeColor(Black);
    surface.SetLineStyle(LineStyle::Solid);
    surface.SetFontName(DefaultFontName);

    // 4: frame.
    surface.Line(0, 0, 100, 0);
    surface.Line(0, 0, 0, 100);
    surface.Line(100, 0, 100, 100);
    surface.Line(0, 100, 100, 100);

    const int intXmajor = st.axes.intXmajor;
    const int intXminor = st.axes.intXminor;
    const int intYmajor = st.axes.intYmajor;
    const int intYminor = st.axes.intYminor;
    auto XPos = [&](int n) { return 100.0 / intXmajor * n; };
    auto YPos = [&](int n) { return 100.0 / intYmajor * n; };

    // 5-6: X ticks; major ones cross the bottom edge, minor ones stay inside. Tick counts
    // below 1 (settings not filled in yet) give no ticks, labels or grid lines on that axis.
    for (int n = 0; n <= intXmajor && intXmajor >= 1; ++n)
        surface.Line(XPos(n), -2, XPos(n), 2);
    for (int n = 0; n <= intXmajor - 1; ++n)
        for (int m = 1; m <= intXminor - 1; ++m) {
            const double x = XPos(n) + 100.0 / (intXminor * intXmajor) * m;
            surface.Line(x, 0, x, 2);
        }

    // 7-8: X title and labels, whole volts rounded half to even.
    surface.SetCurrentXY(40, -10);
    surface.Print(st.axes.strXlabel);
    for (int n = 0; n <= intXmajor && intXmajor >= 1; ++n) {
        surface.SetCurrentXY(XPos(n) - 3, -3);
        const double dblLabel =
            ((st.axes.dblXmax - st.axes.dblXmin) * n) / intXmajor + st.axes.dblXmin;
        surface.Print(PrintNumberText(RoundHalfEven(dblLabel)));
    }

    // 9-10: Y ticks; minor ones a whole number of units above their major tick.
    for (int n = 0; n <= intYmajor && intYmajor >= 1; ++n)
        surface.Line(-2, YPos(n), 2, YPos(n));
    for (int n = 0; n <= intYmajor - 1; ++n)
        for (int m = 1; m <= intYminor - 1; ++m) {
            const double d = RoundHalfEven(100.0 / (intYmajor * intYminor) * m);
            surface.Line(0, YPos(n) + d, 1, YPos(n) + d);
        }

    // 11-12: Y title and labels with their fractions.
    surface.SetCurrentXY(-10, 110);
    surface.Print(st.axes.strYlabel);
    for (int n = 0; n <= intYmajor && intYmajor >= 1; ++n) {
        surface.SetCurrentXY(-10, YPos(n) + 2);
        surface.Print(PrintNumberText(((st.axes.dblYmax - st.axes.dblYmin) * n) / intYmajor +
                                      st.axes.dblYmin));
    }

    // 13: grid inside the frame, green per line.
    if (blnGrid) {
        for (int n = 1; n <= intXmajor - 1; ++n)
            surface.Line(XPos(n), 0, XPos(n), 100, Green);
        for (int n = 1; n <= intYmajor - 1; ++n)
            surface.Line(0, YPos(n), 100, YPos(n), Green);
    }

    // 14-15: keys.
    if (blnIa) {
        surface.SetCurrentXY(15, 110);
        surface.Print(QStringLiteral("Ia"));
        surface.Line(20, 107, 30, 107);
    }
    if (blnIs) {
        surface.SetCurrentXY(35, 110);
        surface.Print(QStringLiteral("Is"));
        surface.SetLineStyle(LineStyle::Dot);
        surface.Line(40, 107, 50, 107);
        surface.SetLineStyle(LineStyle::Solid);
    }

    // 16: title in its own font, then the surface's font and size again.
    surface.SetCurrentXY(64, 113);
    surface.SetFontName(QStringLiteral("Comic Sans Ms"));
    const double dblFontSize = surface.FontSize();
    surface.SetFontSize(12);
    surface.SetForeColor(Blue);
    surface.Print(QStringLiteral("Orvalo V1.0"));
    surface.SetFontName(DefaultFontName);
    surface.SetFontSize(dblFontSize);
    surface.SetForeColor(Black);

    // 17-18: the stepping variable's name and one label per curve, written again for every
    // row of the curve after its first.
    surface.SetCurrentXY(105, 110);
    surface.Print(st.options.strNameVar2);
    ForEachCurve(st.tables.dblMatrix, [&](int k, int r0, int rn) {
        double dblLabel = 0;
        QString strLabel; // the text of dblLabel, made once for the rows that share it
        for (int r = r0 + 1; r <= rn; ++r) {
            const double dblValue =
                Decimals(TableValue(st.tables.dblMatrix, r, st.axes.intCurveCol), 1);
            if (strLabel.isNull() || dblValue != dblLabel) {
                dblLabel = dblValue;
                strLabel = PrintNumberText(dblValue);
            }
            surface.SetCurrentXY(105, 105 - 7 * k);
            surface.SetForeColor(lngCurveColor(k));
            surface.Print(strLabel);
            surface.SetForeColor(Black);
        }
    });

    // 19-20: current curves, white markers; Is dotted with each marker after its segment.
    if (blnIa)
        DrawCurves(st, surface, st.tables.dblMatrix, intXscale, intIascale, White, blnMarker,
                   MarkerOrder::BeforeSegment);
    if (blnIs) {
        surface.SetLineStyle(LineStyle::Dot);
        DrawCurves(st, surface, st.tables.dblMatrix, intXscale, intIsscale, White, blnMarker,
                   MarkerOrder::AfterSegment);
        surface.SetLineStyle(LineStyle::Solid);
    }

    // 21: stored curves on top, black markers, horizontal positions from the stored table.
    if (!st.tables.blnRecall)
        return;
    if (blnIa) {
        surface.SetLineStyle(LineStyle::Solid);
        DrawCurves(st, surface, st.tables.dblMatrixStored, intXscaleS, intIascaleS, Black,
                   blnMarker, MarkerOrder::BeforeSegment);
        surface.SetLineStyle(LineStyle::Solid);
    }
    if (blnIs) {
        surface.SetLineStyle(LineStyle::Dot);
        DrawCurves(st, surface, st.tables.dblMatrixStored, intXscaleS, intIsscaleS, Black,
                   blnMarker, MarkerOrder::BeforeSegment);
        surface.SetLineStyle(LineStyle::Solid);
    }
}
