#pragma once

#include <QByteArray>
#include <QPainter>
#include <QRectF>
#include <vector>

// A QR code symbol of a short text (a box label's tube and library id), encoded by libqrencode
// in byte mode at error correction level M, and drawn as dark squares on the page.

struct QrSymbol {
    int intWidth = 0;          // modules a side, 0 when the text could not be encoded
    std::vector<bool> blnDark; // row after row, intWidth * intWidth
    bool Dark(int intRow, int intColumn) const
    {
        return blnDark[static_cast<size_t>(intRow * intWidth + intColumn)];
    }
};

QrSymbol EncodeQr(const QByteArray& text);

// The symbol's modules as dark squares filling rect (square; its side is the smaller of rect's
// two), with no quiet zone of its own: the caller leaves 4 modules' margin around it.
void DrawQr(QPainter& p, const QRectF& rect, const QrSymbol& symbol);
