#pragma once

#include "CurveFamily.h"

#include <QImage>
#include <QSize>

// A family's plot outside the window, for reports: the picture Save Plot As gives when the
// family is the current measurement of its type, drawn by DrawPicture through the painter
// surface with the grid, the markers, Ia and (where measured) Is shown. The X axis is the
// type's, widened to the swept range; the Y axis runs from 0 to a round value above the
// largest current.

// Null when no measurement type sweeps and steps the family's electrodes.
QImage RenderFamilyPlot(const CurveFamily& family, QSize sizePixels, int intDpi);
