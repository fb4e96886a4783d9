/*
 * Renders the plot to PNG, SVG or PDF bytes in memory, and from there to a file or the clipboard.
 * CurvesFormatOf and CurvesFilePath settle the format and the final name from what a save dialog
 * returned; WriteCurvesFile then renders through CurvesBytes and writes the result. PNG goes
 * through a pixmap, while the two vector formats share DrawVectorized.
 */
#include "CurvesExport.h"

#include "FileIo.h"

#include <QBuffer>
#include <QClipboard>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <qcustomplot.h>

namespace
{
// Lower case and without the dot: CurvesFormatOf compares it with a lowered suffix, and
// CurvesFilePath puts the dot in front itself.
QString SuffixOf(CurvesFormat format)
{
    switch (format) {
    case CurvesFormat::Svg:
        return QStringLiteral("svg");
    case CurvesFormat::Pdf:
        return QStringLiteral("pdf");
    case CurvesFormat::Png:
        break;
    }
    return QStringLiteral("png");
}

// Vector devices: no cached pixmaps, pens as drawn.
void DrawVectorized(QCustomPlot* plot, QPaintDevice* device, QSize sizePixels)
{
    QCPPainter painter(device);
    painter.setMode(QCPPainter::pmVectorized);
    painter.setMode(QCPPainter::pmNoCaching);
    plot->toPainter(&painter, sizePixels.width(), sizePixels.height());
    // Ended here, so that the device has finished its output before the caller looks at the bytes.
    painter.end();
}
} // namespace

QString CurvesFilter(CurvesFormat format)
{
    switch (format) {
    case CurvesFormat::Svg:
        return QStringLiteral("SVG drawing (*.svg)");
    case CurvesFormat::Pdf:
        return QStringLiteral("PDF document (*.pdf)");
    case CurvesFormat::Png:
        break;
    }
    return QStringLiteral("PNG image (*.png)");
}

CurvesFormat CurvesFormatOf(const QString& strPath, const QString& strFilter)
{
    // The suffix is tried against all formats before the filter is looked at: "a.svg" saved under
    // the PDF filter is SVG, while "a" or "a.dat" under that filter is PDF.
    const QString strSuffix = QFileInfo(strPath).suffix().toLower();
    for (CurvesFormat f : {CurvesFormat::Png, CurvesFormat::Svg, CurvesFormat::Pdf})
        if (strSuffix == SuffixOf(f))
            return f;
    for (CurvesFormat f : {CurvesFormat::Png, CurvesFormat::Svg, CurvesFormat::Pdf})
        if (strFilter == CurvesFilter(f))
            return f;
    return CurvesFormat::Png;
}

QString CurvesFilePath(const QString& strPath, CurvesFormat format)
{
    // "run" as PDF becomes "run.pdf"; a name with another suffix, such as "run.v2", is kept as
    // typed.
    if (strPath.isEmpty() || !QFileInfo(strPath).suffix().isEmpty())
        return strPath;
    return strPath + QLatin1Char('.') + SuffixOf(format);
}

bool CurvesBytes(QCustomPlot* plot, CurvesFormat format, QSize sizePixels, QByteArray& bytes,
                 QString& strError)
{
    bytes.clear();
    if (sizePixels.isEmpty()) {
        strError = QStringLiteral("the plot has no size");
        return false;
    }
    // The buffer writes straight into the caller's array, which therefore holds the result without
    // a copy.
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    switch (format) {
    case CurvesFormat::Png: {
        const QImage img = plot->toPixmap(sizePixels.width(), sizePixels.height(), 1.0).toImage();
        if (img.isNull() || !img.save(&buffer, "PNG")) {
            strError = QStringLiteral("the picture could not be encoded as PNG");
            return false;
        }
        break;
    }
    case CurvesFormat::Svg: {
        QSvgGenerator generator;
        generator.setOutputDevice(&buffer);
        generator.setSize(sizePixels);
        // The view box equals the size, so one unit of the drawing is one pixel of the plot.
        generator.setViewBox(QRect(QPoint(0, 0), sizePixels));
        generator.setTitle(QStringLiteral("Orvalo curves"));
        DrawVectorized(plot, &generator, sizePixels);
        break;
    }
    case CurvesFormat::Pdf: {
        // One page of the plot's size in points, at 72 dots per inch: a pixel is a point.
        QPdfWriter writer(&buffer);
        writer.setCreator(QStringLiteral("Orvalo"));
        writer.setTitle(QStringLiteral("Orvalo curves"));
        writer.setResolution(72);
        writer.setPageLayout(QPageLayout(QPageSize(QSizeF(sizePixels), QPageSize::Point),
                                         QPageLayout::Portrait, QMarginsF()));
        DrawVectorized(plot, &writer, sizePixels);
        break;
    }
    }
    buffer.close();
    if (bytes.isEmpty()) {
        strError = QStringLiteral("the drawing came out empty");
        return false;
    }
    return true;
}

bool WriteCurvesFile(QCustomPlot* plot, const QString& strPath, CurvesFormat format,
                     QSize sizePixels, QString& strError)
{
    strError.clear();
    QByteArray bytes;
    // Rendering comes first and in full, so a drawing that fails never reaches the file.
    if (!CurvesBytes(plot, format, sizePixels, bytes, strError))
        return false;
    return WriteFileAtomically(strPath, bytes, strError);
}

void CopyCurves(QCustomPlot* plot, QSize sizePixels)
{
    if (sizePixels.isEmpty())
        return;
    // The clipboard takes ownership in setMimeData. If the SVG cannot be made, the image is still
    // offered alone.
    auto* data = new QMimeData;
    data->setImageData(plot->toPixmap(sizePixels.width(), sizePixels.height(), 1.0).toImage());
    QByteArray svg;
    QString strError;
    if (CurvesBytes(plot, CurvesFormat::Svg, sizePixels, svg, strError))
        data->setData(QStringLiteral("image/svg+xml"), svg);
    QGuiApplication::clipboard()->setMimeData(data);
}
