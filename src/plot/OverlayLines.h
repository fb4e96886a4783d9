#pragma once

#include "AppState.h"
#include "Surface.h"

#include <vector>

// Straight lines and marks drawn over the finished plot in a pass after DrawPicture, as the
// overlay curves are: a stage's load lines and its operating point on an Ia(Va) plot. Each
// line is cut where it leaves the axes, so that its slope on the plot is its own.

struct OverlaySegment {
    double dblX1 = 0, dblY1 = 0, dblX2 = 0, dblY2 = 0; // in the axes' units (V, mA)
    QRgb rgb = 0xFF000000;
    LineStyle style = LineStyle::Solid;
};

struct OverlayMark {
    double dblX = 0, dblY = 0; // in the axes' units
    QRgb rgb = 0xFF000000;
};

struct OverlayLines {
    std::vector<OverlaySegment> segments;
    std::vector<OverlayMark> marks;
    bool Empty() const { return segments.empty() && marks.empty(); }
};

// The part of the segment inside the axes' rectangle, or false when none of it is.
bool ClipToAxes(const AxisState& axes, OverlaySegment& segment);

// Draws the segments as clipped and each mark inside the axes as a small filled circle. The
// surface is left with foreground and fill colour black, line style solid and fill style
// transparent.
void DrawOverlayLines(const AxisState& axes, Surface& surface, const OverlayLines& lines);
