#pragma once

#include "AppState.h"
#include "MainView.h"

#include <QObject>
#include <QPointF>
#include <QSize>
#include <QString>
#include <functional>
#include <optional>

class QWidget;

// The plot's user scale (DrawPicture): -20 .. 120 plot units across and down the picture, the
// axes from 0 to 100.
QPointF PlotPixelOf(double dblUnitX, double dblUnitY, QSize sizePixels);

// The axis values (X in volts, Y in mA) under pixel pt of a picture of sizePixels; nothing
// outside the axes' frame.
std::optional<QPointF> PlotValueAt(const AxisState& axes, QPointF pt, QSize sizePixels);

// The readout under pixel pt: the axis values ("Va 212 V, Ia 48.3 mA") and, within a few
// pixels of a point drawn, that point ("curve 3, Vgs −12 V, point 11: Va 220 V, Ia 50.12 mA,
// Is 6.01 mA"; "stored curve 2, ..." for a recalled one). The names are the captions of the
// swept and the stepped field; Y is Is when only I screen is drawn. Outside the frame, the point
// alone, or nothing.
QString CursorReadoutText(const AppState& st, const MainView& view, QPointF pt, QSize sizePixels);

// Shows the readout as a tooltip that follows the pointer over a widget, and hides it when the
// pointer leaves. Reads only: nothing is drawn into the plot's picture.
class CursorReadout : public QObject
{
    Q_OBJECT
public:
    CursorReadout(QWidget* widget, std::function<QString(QPointF)> readout);
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* widget;
    std::function<QString(QPointF)> readout;
};
