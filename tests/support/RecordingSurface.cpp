/*
 * Setters and Cls first change the current drawing state and then append an entry, so the copy of
 * the state in the entry already holds the new value. Drawing calls append an entry with their
 * arguments and leave the state alone. The queries scan the list from its start, so their results
 * keep drawing order.
 */
#include "RecordingSurface.h"

RecordingSurface::Op& RecordingSurface::Add(OpKind kind)
{
    // The reference holds only until the next Add, which may move the vector's storage, so callers
    // fill the entry in at once.
    Op& op = ops.emplace_back();
    op.kind = kind;
    op.state = current;
    return op;
}

void RecordingSurface::Cls()
{
    // Only the position goes back to 0, 0; colours, styles, font and the entries listed so far
    // stay.
    current.dblCurrentX = 0;
    current.dblCurrentY = 0;
    Add(OpKind::Cls);
}

void RecordingSurface::Scale(double dblLeft, double dblTop, double dblRight, double dblBottom)
{
    // The scale is kept in this entry alone; later coordinates are recorded as given, not
    // converted.
    Op& op = Add(OpKind::Scale);
    op.x1 = dblLeft;
    op.y1 = dblTop;
    op.x2 = dblRight;
    op.y2 = dblBottom;
}

void RecordingSurface::SetForeColor(QRgb rgb)
{
    current.rgbFore = rgb;
    Add(OpKind::SetForeColor).rgb = rgb;
}

void RecordingSurface::SetLineStyle(LineStyle style)
{
    current.lineStyle = style;
    Add(OpKind::SetLineStyle).lineStyle = style;
}

void RecordingSurface::SetFillStyle(FillStyle style)
{
    current.fillStyle = style;
    Add(OpKind::SetFillStyle).fillStyle = style;
}

void RecordingSurface::SetFillColor(QRgb rgb)
{
    current.rgbFill = rgb;
    Add(OpKind::SetFillColor).rgb = rgb;
}

void RecordingSurface::SetFontName(const QString& strName)
{
    current.strFontName = strName;
    Add(OpKind::SetFontName).strText = strName;
}

void RecordingSurface::SetFontSize(double dblPoints)
{
    current.dblFontSize = dblPoints;
    Add(OpKind::SetFontSize).dblValue = dblPoints;
}

void RecordingSurface::Line(double x1, double y1, double x2, double y2)
{
    Op& op = Add(OpKind::Line);
    op.x1 = x1;
    op.y1 = y1;
    op.x2 = x2;
    op.y2 = y2;
}

void RecordingSurface::Line(double x1, double y1, double x2, double y2, QRgb rgb)
{
    // The entry just appended is completed here. The fore colour in its state stays as it was;
    // blnOwnColor makes Color() return rgb instead.
    Line(x1, y1, x2, y2);
    ops.back().rgb = rgb;
    ops.back().blnOwnColor = true;
}

void RecordingSurface::Circle(double x, double y, double dblRadius)
{
    Op& op = Add(OpKind::Circle);
    op.x1 = x;
    op.y1 = y;
    op.dblValue = dblRadius;
}

void RecordingSurface::SetCurrentXY(double x, double y)
{
    current.dblCurrentX = x;
    current.dblCurrentY = y;
    Op& op = Add(OpKind::SetCurrentXY);
    op.x1 = x;
    op.y1 = y;
}

void RecordingSurface::Print(const QString& strText)
{
    // The position does not advance, so two Prints in a row without SetCurrentXY are both found at
    // the same point.
    Add(OpKind::Print).strText = strText;
}

std::vector<RecordingSurface::Op>
RecordingSurface::Where(const std::function<bool(const Op&)>& blnMatch) const
{
    std::vector<Op> out;
    for (const Op& op : ops)
        if (blnMatch(op))
            out.push_back(op);
    return out;
}

std::vector<RecordingSurface::Op> RecordingSurface::Of(OpKind kind) const
{
    return Where([kind](const Op& op) { return op.kind == kind; });
}

int RecordingSurface::Count(OpKind kind) const
{
    int intCount = 0;
    for (const Op& op : ops)
        intCount += op.kind == kind;
    return intCount;
}

QStringList RecordingSurface::Printed() const
{
    QStringList out;
    for (const Op& op : ops)
        if (op.kind == OpKind::Print)
            out << op.strText;
    return out;
}

QStringList RecordingSurface::PrintedAt(double x, double y) const
{
    QStringList out;
    // Coordinates are compared exactly: a position computed as 0.1 + 0.2 is not found under 0.3.
    for (const Op& op : ops)
        if (op.kind == OpKind::Print && op.state.dblCurrentX == x && op.state.dblCurrentY == y)
            out << op.strText;
    return out;
}

const RecordingSurface::Op* RecordingSurface::FindPrint(const QString& strText) const
{
    // The pointer goes into the list, so it is valid only until the next recorded call or Clear.
    for (const Op& op : ops)
        if (op.kind == OpKind::Print && op.strText == strText)
            return &op;
    return nullptr;
}

std::vector<RecordingSurface::Op> RecordingSurface::LinesBetween(double x1, double y1, double x2,
                                                                 double y2) const
{
    // Direction counts: a line drawn from (0, 0) to (200, 0) is not found when asked for from
    // (200, 0) to (0, 0).
    return Where([=](const Op& op) {
        return op.kind == OpKind::Line && op.x1 == x1 && op.y1 == y1 && op.x2 == x2 && op.y2 == y2;
    });
}
