#include "PlotImage.h"

#include "DrawPicture.h"
#include "PainterSurface.h"

#include <algorithm>

namespace
{
int DotsPerMeter(int intDpi)
{
    return std::max(1, (intDpi * 10000 + 127) / 254);
}
} // namespace

QImage RenderPlotImage(const PlotState& st, QSize sizePixels, int intDpi)
{
    if (sizePixels.isEmpty())
        return {};
    QImage img(sizePixels, QImage::Format_RGB32);
    if (img.isNull())
        return {};
    img.setDotsPerMeterX(DotsPerMeter(intDpi));
    img.setDotsPerMeterY(DotsPerMeter(intDpi));
    img.fill(QColor::fromRgb(PainterSurface::BackColor));
    {
        PainterSurface surface(&img);
        DrawPicture(st, surface);
        surface.Finish();
    }
    return img;
}
