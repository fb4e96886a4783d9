#include "PlotPicture.h"

#include "DrawPicture.h"
#include "PlotMapping.h"

namespace
{
constexpr double MarkerRadius = 0.5;    // plot units, as DrawPicture draws them
constexpr double LabelColumnLeft = 104; // plot units: the curve labels start at 105

// The first row that is not part of a curve: the end of what DrawPicture draws.
int DrawnRows(const MeasMatrix& m)
{
    int intRows = 0;
    ForEachCurve(m, [&](int, int, int rn) { intRows = rn + 1; });
    return intRows;
}

bool SameRows(const MeasMatrix& a, const MeasMatrix& b, int intRows)
{
    for (int c = 0; c < MeasMatrix::Cols; ++c)
        for (int r = 0; r < intRows; ++r)
            if (a(r, c) != b(r, c))
                return false;
    return true;
}
} // namespace

PlotPicture::PlotPicture(QSize size) : picture(size), scratch(size) {}

PlotPicture::Inputs PlotPicture::Read(const AppState& st)
{
    Inputs in;
    in.frame.axes = st.axes;
    in.frame.blnRecall = st.tables.blnRecall;
    if (in.frame.blnRecall)
        in.frame.stored = st.tables.dblMatrixStored;
    in.frame.options = st.plot;
    in.matrix = st.tables.dblMatrix;
    in.intRows = DrawnRows(in.matrix);
    return in;
}

bool PlotPicture::OnlyNewRows(const Inputs& now) const
{
    return blnKnown && now.frame == drawn.frame && now.intRows >= drawn.intRows &&
           SameRows(now.matrix, drawn.matrix, drawn.intRows);
}

QRect PlotPicture::NewRowsRect(const AppState& st) const
{
    QRect rect;
    const MeasMatrix& m = st.tables.dblMatrix;
    ForEachCurve(m, [&](int, int r0, int rn) {
        for (int r = std::max(r0, drawn.intRows); r <= rn; ++r) {
            // The marker at r and the segment that ends there, of both currents.
            const int p = r > r0 ? r - 1 : r;
            rect |= picture.PixelBounds(intXscale(st, p), intIascale(st, p), intXscale(st, r),
                                        intIascale(st, r), MarkerRadius);
            rect |= picture.PixelBounds(intXscale(st, p), intIsscale(st, p), intXscale(st, r),
                                        intIsscale(st, r), MarkerRadius);
            // The curve's label is written from its second row on; it shows once unless the
            // text changes from row to row.
            const int intCol = st.axes.intCurveCol;
            if (r == r0 + 1 || (r > r0 && TableValue(m, r, intCol) != TableValue(m, p, intCol)))
                rect |= picture.PixelsRightBelow(LabelColumnLeft, 120);
        }
    });
    return rect & picture.Image().rect();
}

QRect PlotPicture::Draw(const AppState& st)
{
    Inputs now = Read(st);
    if (!OnlyNewRows(now)) {
        DrawPicture(st, picture);
        drawn = std::move(now);
        blnKnown = true;
        return picture.Image().rect();
    }
    if (now.intRows == drawn.intRows)
        return {}; // the picture is already what DrawPicture would paint
    const QRect rect = NewRowsRect(st);
    scratch.SetCullRect(rect);
    DrawPicture(st, scratch);
    scratch.SetCullRect(QRect());
    picture.CopyRect(scratch.Image(), rect);
    drawn = std::move(now);
    return rect;
}

QRect PlotPicture::DrawAll(const AppState& st)
{
    blnKnown = false;
    return Draw(st);
}
