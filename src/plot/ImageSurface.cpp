/*
 * Keeps a plot picture in memory by letting the inherited painter draw on a QImage held here. The
 * image must never be replaced or read while that painter is open, so the methods finish painting
 * or detach the device first. The next drawing call reopens a painter on the same image.
 */
#include "ImageSurface.h"

#include <cstring>

namespace
{
constexpr int DotsPerMeter(int intDpi)
{
    // Rounds to the nearest integer: 96 dpi gives 960127 / 254 = 3780 dots per metre.
    return (intDpi * 10000 + 127) / 254;
}
} // namespace

QImage ImageSurface::BlankImage(QSize size)
{
    if (size.isEmpty())
        return {};
    QImage img(size, QImage::Format_RGB32);
    img.setDotsPerMeterX(DotsPerMeter(DotsPerInch));
    img.setDotsPerMeterY(DotsPerMeter(DotsPerInch));
    img.fill(QColor::fromRgb(BackColor));
    return img;
}

ImageSurface::ImageSurface(QSize size) : image(BlankImage(size))
{
    // The base class is built before the image member, so the device can only be handed over here.
    SetDevice(&image);
}

ImageSurface::~ImageSurface()
{
    // The painter must end before the image it paints on goes.
    Finish();
}

const QImage& ImageSurface::Image() const
{
    Finish();
    return image;
}

void ImageSurface::Resize(QSize size)
{
    // Detaching ends the open painter before its image is replaced.
    SetDevice(nullptr);
    image = BlankImage(size);
    SetDevice(&image);
}

void ImageSurface::CopyRect(const QImage& imgSource, const QRect& rect)
{
    Finish();
    const QRect rc = rect & image.rect() & imgSource.rect();
    if (rc.isEmpty() || imgSource.format() != image.format())
        return;
    const size_t intBytes = static_cast<size_t>(rc.width()) * 4; // 32 bits a pixel
    for (int y = rc.top(); y <= rc.bottom(); ++y)
        std::memcpy(image.scanLine(y) + rc.left() * 4, imgSource.constScanLine(y) + rc.left() * 4,
                    intBytes);
}
