#pragma once

#include <QPoint>
#include <QSize>
#include <optional>

class QScrollArea;
class QWidget;

// True when a window of client size sizeClient with frame margins sizeFrame (zero before the
// window manager has framed it) is larger than the available area sizeAvailable.
bool ExceedsScreen(QSize sizeClient, QSize sizeFrame, QSize sizeAvailable);

// A fixed-size window that does not fit its screen's available area keeps its controls, their
// places and their Tab order, but on a page inside a scroll area that fills the window, and
// the window takes the size of the available area. A window that fits is left as it is.
// Called again (once the frame is known, or on another screen) it sizes the window anew.
// Returns the scroll area once it is there (also when made by an earlier call), else nullptr.
QScrollArea* FitWindowToScreen(QWidget* window);

// Where the window goes when shown: ptKept (where it was last closed) when the window lies
// wholly inside a screen's available area there, else the middle of its own screen's.
void PlaceWindowOnScreen(QWidget* window, std::optional<QPoint> ptKept);
