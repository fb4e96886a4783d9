#pragma once

#include "CurveFamily.h"

#include <QPainter>
#include <QRectF>
#include <QString>
#include <optional>
#include <vector>

// The anode current curves of a matched group drawn over one another on a certificate: a
// colour a tube, named in a legend by its label, each tube's operating point marked, on axes of
// round numbers that hold every curve. Drawn straight onto the page (vector, sharp at any
// print size). Families whose swept and stepped electrodes differ from the first one's are left
// out, as they have no axes in common.

struct GroupCurve {
    QString strName; // the label in the legend
    CurveFamily family;
    std::optional<double> dblPointX; // the operating point: swept voltage, V
    double dblPointIa = 0;           // and current, mA
};

// The colours of the tubes, in order: dark and far apart, so four stay apart in print.
QColor GroupCurveColour(int intTube);

// Draws into rect (device units of p); returns false, drawing nothing, when no family has a
// point to draw.
bool DrawGroupCurves(QPainter& p, const QRectF& rect, const std::vector<GroupCurve>& tubes);
