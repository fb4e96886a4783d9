#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

class QCustomPlot;

// The Curves window's plot outside the window: PNG, SVG or PDF at the window's size or a
// size chosen, rendered afresh through QCustomPlot's painter, and the clipboard.

enum class CurvesFormat { Png, Svg, Pdf };

// The save dialog's filters, PNG first.
QString CurvesFilter(CurvesFormat format);
// The typed extension (.png, .svg, .pdf, either case) decides; without one, the chosen filter.
CurvesFormat CurvesFormatOf(const QString& strPath, const QString& strFilter);
// The path with the format's extension added when the name has none.
QString CurvesFilePath(const QString& strPath, CurvesFormat format);

// The file's bytes, rendered in memory; false with the reason when the size is empty or the
// drawing could not be encoded. SVG and PDF are drawings of sizePixels points (lines and
// texts as elements); PNG has sizePixels pixels.
bool CurvesBytes(QCustomPlot* plot, CurvesFormat format, QSize sizePixels, QByteArray& bytes,
                 QString& strError);
// Writes the file whole or not at all: an earlier file of that name stays as it was on failure.
bool WriteCurvesFile(QCustomPlot* plot, const QString& strPath, CurvesFormat format,
                     QSize sizePixels, QString& strError);
// The clipboard receives the plot as an image and as SVG.
void CopyCurves(QCustomPlot* plot, QSize sizePixels);
