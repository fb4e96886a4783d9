#pragma once

#include <QByteArray>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>
#include <optional>

class AppSettings;
class QWidget;

// The gap between the main window and a tool window placed beside it, in pixels.
inline constexpr int ToolWindowGap = 8;

// rc moved to lie inside rcScreen, and made no larger than it.
QRect KeptOnScreen(QRect rc, const QRect& rcScreen);

// The top left corner of a tool window of outer size sizeTool, where rcMain is the main
// window's frame, rcPlot its plot and rcScreen the available area of the main window's screen
// (all in screen coordinates). rcKept is where the tool window was closed, already kept on its
// screen. In order:
//   1. where it was closed, when that leaves the plot free;
//   2. beside the main window, on its right, else on its left, where the screen has room;
//   3. where it was closed, the screen's right or left edge, or below or above the main window
//      (kept on the screen), whichever covers the least of the plot (in that order when they
//      cover the same).
QPoint ToolWindowPlace(const QRect& rcMain, const QRect& rcPlot, QSize sizeTool,
                       const QRect& rcScreen, std::optional<QRect> rcKept);

// Places the top-level window tool before it is shown: its size and place from kept (bytes of
// QWidget::saveGeometry, empty when none were kept), then moved by ToolWindowPlace beside the
// window of plot, keeping plot free where it can.
void PlaceToolWindow(QWidget* tool, const QWidget* plot, const QByteArray& kept);

// A tool window's place and size from one opening to the next and, kept in settings under its
// name, from one start to the next. Place in its showEvent, Keep in its hideEvent.
class ToolWindowPlacement
{
public:
    // settings may be null: then the place lasts as long as the program.
    ToolWindowPlacement(AppSettings* settings, QString strName);

    // Places tool with PlaceToolWindow beside its parent window, keeping avoid (the main
    // window's plot; null for the whole parent) free where it can.
    void Place(QWidget* tool, const QWidget* avoid = nullptr) const;
    void Keep(const QWidget* tool);

private:
    AppSettings* settings;
    QString strName;
    QByteArray kept;
};
