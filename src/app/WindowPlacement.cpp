#include "WindowPlacement.h"

#include "AppSettings.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <vector>

namespace
{
// How much of rcPlot the rectangle at pt of size sz covers, in square pixels.
long long Covered(QPoint pt, QSize sz, const QRect& rcPlot)
{
    const QRect rc = QRect(pt, sz).intersected(rcPlot);
    return rc.isEmpty() ? 0 : static_cast<long long>(rc.width()) * rc.height();
}

// The top edge for a window of height intHeight level with intTop, kept on the screen.
int TopOnScreen(int intTop, int intHeight, const QRect& rcScreen)
{
    const int intLowest = std::max(rcScreen.top(), rcScreen.bottom() + 1 - intHeight);
    return std::clamp(intTop, rcScreen.top(), intLowest);
}
} // namespace

QRect KeptOnScreen(QRect rc, const QRect& rcScreen)
{
    rc.setWidth(std::min(rc.width(), rcScreen.width()));
    rc.setHeight(std::min(rc.height(), rcScreen.height()));
    rc.moveLeft(std::clamp(rc.left(), rcScreen.left(), rcScreen.right() + 1 - rc.width()));
    rc.moveTop(std::clamp(rc.top(), rcScreen.top(), rcScreen.bottom() + 1 - rc.height()));
    return rc;
}

QPoint ToolWindowPlace(const QRect& rcMain, const QRect& rcPlot, QSize sizeTool,
                       const QRect& rcScreen, std::optional<QRect> rcKept)
{
    if (rcKept && !rcKept->intersects(rcPlot))
        return rcKept->topLeft();

    const int intTop = TopOnScreen(rcMain.top(), sizeTool.height(), rcScreen);
    const int intRight = rcMain.right() + 1 + ToolWindowGap;
    if (intRight + sizeTool.width() - 1 <= rcScreen.right())
        return {intRight, intTop};
    const int intBeside = rcMain.left() - ToolWindowGap - sizeTool.width();
    if (intBeside >= rcScreen.left())
        return {intBeside, intTop};

    // No room on either side: the place that hides the least of the plot.
    std::vector<QPoint> places;
    if (rcKept)
        places.push_back(rcKept->topLeft());
    const int intWidth = std::min(sizeTool.width(), rcScreen.width());
    places.emplace_back(rcScreen.right() + 1 - intWidth, intTop);
    places.emplace_back(rcScreen.left(), intTop);
    const int intLeft = std::clamp(rcMain.left(), rcScreen.left(),
                                   std::max(rcScreen.left(), rcScreen.right() + 1 - intWidth));
    places.emplace_back(
        intLeft, TopOnScreen(rcMain.bottom() + 1 + ToolWindowGap, sizeTool.height(), rcScreen));
    places.emplace_back(intLeft, TopOnScreen(rcMain.top() - ToolWindowGap - sizeTool.height(),
                                             sizeTool.height(), rcScreen));
    return *std::min_element(places.begin(), places.end(), [&](QPoint a, QPoint b) {
        return Covered(a, sizeTool, rcPlot) < Covered(b, sizeTool, rcPlot);
    });
}

void PlaceToolWindow(QWidget* tool, const QWidget* plot, const QByteArray& kept)
{
    std::optional<QRect> rcKept;
    if (!kept.isEmpty() && tool->restoreGeometry(kept)) {
        const QRect rc = tool->frameGeometry();
        const QScreen* scr = QGuiApplication::screenAt(rc.center());
        if (!scr)
            scr = plot ? plot->screen() : tool->screen();
        if (scr) {
            rcKept = KeptOnScreen(rc, scr->availableGeometry());
            if (rcKept->size() != rc.size())
                tool->resize(tool->size() - (rc.size() - rcKept->size()));
        }
    }
    const QScreen* scr = plot ? plot->window()->screen() : nullptr;
    if (!scr) {
        if (rcKept)
            tool->move(rcKept->topLeft());
        return;
    }
    // From the window's geometry, as the frames are: the native window may not have reached a
    // place just given to it, which mapToGlobal would read.
    const QWidget* main = plot->window();
    const QRect rcPlot(main->geometry().topLeft() + plot->mapTo(main, QPoint(0, 0)), plot->size());
    tool->move(ToolWindowPlace(main->frameGeometry(), rcPlot, tool->frameGeometry().size(),
                               scr->availableGeometry(), rcKept));
}

ToolWindowPlacement::ToolWindowPlacement(AppSettings* appSettings, QString name)
    : settings(appSettings), strName(std::move(name)),
      kept(settings ? settings->ToolGeometry(strName) : QByteArray())
{
}

void ToolWindowPlacement::Place(QWidget* tool, const QWidget* avoid) const
{
    PlaceToolWindow(tool, avoid ? avoid : tool->parentWidget(), kept);
}

void ToolWindowPlacement::Keep(const QWidget* tool)
{
    kept = tool->saveGeometry();
    if (settings)
        settings->SetToolGeometry(strName, kept);
}
