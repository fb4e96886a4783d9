/*
 * Has libqrencode turn bytes into a square grid of modules and paints that grid as black
 * rectangles. EncodeQr copies the modules out before it frees the library's symbol, so a QrSymbol
 * stands on its own. A width of 0 carries a failed encoding to DrawQr, which then draws nothing.
 */
#include "QrCode.h"

#include <qrencode.h>

QrSymbol EncodeQr(const QByteArray& text)
{
    QrSymbol symbol;
    // Version 0 lets the library pick the smallest symbol that holds the text at this level.
    QRcode* code = QRcode_encodeData(static_cast<int>(text.size()),
                                     reinterpret_cast<const unsigned char*>(text.constData()), 0,
                                     QR_ECLEVEL_M);
    if (!code)
        return symbol;
    symbol.intWidth = code->width;
    symbol.blnDark.resize(static_cast<size_t>(code->width) * static_cast<size_t>(code->width));
    for (size_t k = 0; k < symbol.blnDark.size(); ++k)
        symbol.blnDark[k] = (code->data[k] & 1) != 0; // bit 0: dark module
    QRcode_free(code);
    return symbol;
}

void DrawQr(QPainter& p, const QRectF& rect, const QrSymbol& symbol)
{
    if (symbol.intWidth <= 0)
        return;
    const double dblSide = std::min(rect.width(), rect.height());
    const double dblModule = dblSide / symbol.intWidth;
    p.save();
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::black);
    // A run of dark modules in a row as one rectangle: no hairline seams between neighbours.
    for (int r = 0; r < symbol.intWidth; ++r)
        for (int c = 0; c < symbol.intWidth;) {
            if (!symbol.Dark(r, c)) {
                ++c;
                continue;
            }
            // A row of dark, dark, light, dark gives two rectangles, over columns 0 to 1 and
            // column 3; c then goes on from the run's end.
            int intEnd = c;
            while (intEnd < symbol.intWidth && symbol.Dark(r, intEnd))
                ++intEnd;
            p.drawRect(QRectF(rect.left() + c * dblModule, rect.top() + r * dblModule,
                              (intEnd - c) * dblModule, dblModule));
            c = intEnd;
        }
    p.restore();
}
