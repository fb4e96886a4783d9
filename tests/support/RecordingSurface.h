#pragma once

#include "Surface.h"

#include <QStringList>
#include <functional>
#include <vector>

// A surface that draws nothing and lists every operation in order, with its arguments and the
// drawing state in force, so tests can check what a rendering drew and how.
class RecordingSurface final : public Surface
{
public:
    enum class OpKind {
        Cls,
        Scale,
        SetForeColor,
        SetLineStyle,
        SetFillStyle,
        SetFillColor,
        SetFontName,
        SetFontSize,
        Line,
        Circle,
        SetCurrentXY,
        Print
    };

    // One operation. Line: x1, y1, x2, y2 and, for a line with its own colour, rgb. Circle:
    // centre x1, y1 and radius dblValue. Scale: left x1, top y1, right x2, bottom y2.
    // SetCurrentXY: x1, y1. SetForeColor, SetFillColor: rgb. SetFontSize: dblValue.
    // SetFontName, Print: strText. SetLineStyle: lineStyle; SetFillStyle: fillStyle.
    struct Op {
        OpKind kind = OpKind::Cls;
        double x1 = 0, y1 = 0, x2 = 0, y2 = 0, dblValue = 0;
        QRgb rgb = 0;
        bool blnOwnColor = false; // a line drawn in a colour of its own
        QString strText;
        LineStyle lineStyle = LineStyle::Solid;
        FillStyle fillStyle = FillStyle::Transparent;
        DrawState state; // in force while the operation ran (a setter's new value included)

        // The colour a line, circle outline or text is drawn in.
        QRgb Color() const { return blnOwnColor ? rgb : state.rgbFore; }
    };

    void Cls() override;
    void Scale(double dblLeft, double dblTop, double dblRight, double dblBottom) override;
    void SetForeColor(QRgb rgb) override;
    void SetLineStyle(LineStyle style) override;
    void SetFillStyle(FillStyle style) override;
    void SetFillColor(QRgb rgb) override;
    void SetFontName(const QString& strName) override;
    QString FontName() const override { return current.strFontName; }
    void SetFontSize(double dblPoints) override;
    double FontSize() const override { return current.dblFontSize; }
    void Line(double x1, double y1, double x2, double y2) override;
    void Line(double x1, double y1, double x2, double y2, QRgb rgb) override;
    void Circle(double x, double y, double dblRadius) override;
    void SetCurrentXY(double x, double y) override;
    void Print(const QString& strText) override;

    // Queries.
    const std::vector<Op>& Ops() const { return ops; }
    const DrawState& State() const { return current; }
    std::vector<Op> Where(const std::function<bool(const Op&)>& blnMatch) const;
    std::vector<Op> Of(OpKind kind) const;
    int Count(OpKind kind) const;
    // Texts written, in order.
    QStringList Printed() const;
    // Texts written with their top-left corner at (x, y), in order.
    QStringList PrintedAt(double x, double y) const;
    // The first Print of the text; nullptr when it was never written.
    const Op* FindPrint(const QString& strText) const;
    // Lines from (x1, y1) to (x2, y2), in order.
    std::vector<Op> LinesBetween(double x1, double y1, double x2, double y2) const;
    // Forgets the operations; the drawing state stays.
    void Clear() { ops.clear(); }

private:
    Op& Add(OpKind kind);
    DrawState current;
    std::vector<Op> ops;
};
