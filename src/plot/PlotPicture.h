#pragma once

#include "AppState.h"
#include "ImageSurface.h"

#include <QRect>

// The plot's retained picture, always what a full DrawPicture of the program state paints.
//
// When all that changed since the last drawing is points measured after the last drawn row,
// only the rectangle those points reach (their markers and segments, and the curve label
// column when a label is written) is drawn again: DrawPicture runs on a second picture with
// that rectangle as its cull rectangle, and the rectangle's pixels are copied over. Anything
// else (axes, plot boxes, stored curves, the stepping variable, a new table) draws it whole.
// Whoever draws on Surface() otherwise calls Invalidate, so the next drawing is whole again.
class PlotPicture
{
public:
    explicit PlotPicture(QSize size);

    // Brings the picture up to date with the state and its plot options; returns the pixels
    // that may have changed (empty when nothing did).
    QRect Draw(const AppState& st);
    // Draws the whole picture, whatever changed; returns its rectangle.
    QRect DrawAll(const AppState& st);
    void Invalidate() { blnKnown = false; }

    const QImage& Image() const { return picture.Image(); }
    ImageSurface& Surface() { return picture; }

private:
    // Everything DrawPicture reads: the current table, and the rest, which a new point leaves
    // as it is and which is compared as one value (what is added to it is compared too).
    struct Frame {
        AxisState axes;
        bool blnRecall = false;
        MeasMatrix stored; // only while recalled
        PlotOptions options;

        bool operator==(const Frame&) const = default;
    };
    struct Inputs {
        Frame frame;
        MeasMatrix matrix;
        int intRows = 0; // rows drawn: those before the first row that is not a curve's
    };
    static Inputs Read(const AppState& st);
    // Whether now differs from drawn only by rows measured after drawn.intRows.
    bool OnlyNewRows(const Inputs& now) const;
    // The pixels that the rows after drawn.intRows add to the picture.
    QRect NewRowsRect(const AppState& st) const;

    ImageSurface picture;
    ImageSurface scratch; // the culled drawings, whose rectangles are copied to picture
    Inputs drawn;
    bool blnKnown = false; // picture shows drawn
};
