#pragma once

#include "PlotState.h"

#include <QImage>
#include <QSize>

// The plot drawn afresh through DrawPicture on a white image of sizePixels at intDpi dots per
// inch; texts follow the resolution, so 192 dpi on twice the screen size gives the picture on
// screen at twice the sharpness. Empty when the size is empty or the image cannot be had.
QImage RenderPlotImage(const PlotState& st, QSize sizePixels, int intDpi);
