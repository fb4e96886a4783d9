#pragma once

#include "AppState.h"
#include "ImageSurface.h"
#include "Ui.h"

#include <QRect>
#include <array>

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

    // Brings the picture up to date with the state and the plot boxes; returns the pixels
    // that may have changed (empty when nothing did).
    QRect Draw(const AppState& st, Ui& ui);
    // Draws the whole picture, whatever changed; returns its rectangle.
    QRect DrawAll(const AppState& st, Ui& ui);
    void Invalidate() { blnKnown = false; }

    const QImage& Image() const { return picture.Image(); }
    ImageSurface& Surface() { return picture; }

private:
    // Everything DrawPicture reads.
    struct Inputs {
        AxisState axes;
        MeasMatrix matrix;
        int intRows = 0; // rows drawn: those before the first row that is not a curve's
        bool blnRecall = false;
        MeasMatrix stored;              // only while recalled
        std::array<bool, 4> blnBoxes{}; // chkGrid, chkIa, chkIs, chkMarker
        QString strNameVar2;
    };
    static Inputs Read(const AppState& st, const Ui& ui);
    // Whether now differs from drawn only by rows measured after drawn.intRows.
    bool OnlyNewRows(const Inputs& now) const;
    // The pixels that the rows after drawn.intRows add to the picture.
    QRect NewRowsRect(const AppState& st) const;

    ImageSurface picture;
    ImageSurface scratch; // the culled drawings, whose rectangles are copied to picture
    Inputs drawn;
    bool blnKnown = false; // picture shows drawn
};
