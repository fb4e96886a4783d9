#pragma once

#include "PainterSurface.h"

#include <QImage>
#include <QSize>

// The plot's retained picture: a white image at 96 dots per inch that the window shows and
// that keeps its content until the next rendering.
class ImageSurface final : public PainterSurface
{
public:
    explicit ImageSurface(QSize size);
    ~ImageSurface() override;

    // The picture as drawn so far (the painting in progress is finished first).
    const QImage& Image() const;
    // A new white image of the given size; the drawing state is kept, the picture is not.
    void Resize(QSize size);
    // Takes the pixels of rect from imgSource, a picture of the same size and format.
    void CopyRect(const QImage& imgSource, const QRect& rect);

    static constexpr int DotsPerInch = 96;

private:
    static QImage BlankImage(QSize size);
    QImage image;
};
