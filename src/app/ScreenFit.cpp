#include "ScreenFit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>
#include <algorithm>

namespace
{
// The widgets of the window's Tab chain, in order.
QList<QWidget*> FocusChain(QWidget* window)
{
    QList<QWidget*> chain;
    for (QWidget* w = window->nextInFocusChain(); w && w != window; w = w->nextInFocusChain())
        if (w->focusPolicy() & Qt::TabFocus)
            chain << w;
    return chain;
}

// Moves the window's controls onto a page of the window's size inside a new scroll area.
QScrollArea* WrapInScrollArea(QWidget* window)
{
    const QList<QWidget*> chain = FocusChain(window);
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("pageWindow"));
    page->setFixedSize(window->size());
    const QList<QWidget*> children = window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : children) {
        if (w->isWindow())
            continue;
        const bool blnHidden = w->isHidden();
        const QRect rc = w->geometry();
        w->setParent(page);
        w->setGeometry(rc);
        w->setVisible(!blnHidden);
    }

    auto* scroll = new QScrollArea(window);
    scroll->setObjectName(QStringLiteral("scrWindow"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setWidget(page);
    auto* layout = new QVBoxLayout(window);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
    window->setMinimumSize(0, 0);
    window->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);

    // Re-parenting put the moved controls at the chain's end in the order of the frames: the
    // form's order again.
    for (qsizetype i = 1; i < chain.size(); ++i)
        QWidget::setTabOrder(chain[i - 1], chain[i]);
    scroll->show();
    return scroll;
}
} // namespace

bool ExceedsScreen(QSize sizeClient, QSize sizeFrame, QSize sizeAvailable)
{
    const QSize sizeOuter = sizeClient + sizeFrame;
    return sizeOuter.width() > sizeAvailable.width() || sizeOuter.height() > sizeAvailable.height();
}

QScrollArea* FitWindowToScreen(QWidget* window)
{
    const QScreen* scr = window->screen();
    if (!scr)
        return nullptr;
    QSize sizeFrame(0, 0);
    if (window->isVisible())
        sizeFrame = window->frameGeometry().size() - window->geometry().size();
    const QSize sizeAvailable = scr->availableGeometry().size();

    auto* scroll =
        window->findChild<QScrollArea*>(QStringLiteral("scrWindow"), Qt::FindDirectChildrenOnly);
    if (!scroll) {
        if (!ExceedsScreen(window->size(), sizeFrame, sizeAvailable))
            return nullptr;
        scroll = WrapInScrollArea(window);
    }

    // Sized to the available area, less the frame, but no larger than the page and the scroll
    // bars that it then needs.
    const QSize sizePage = scroll->widget()->size();
    const int intBar = scroll->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll);
    const QSize sizeRoom = sizeAvailable - sizeFrame;
    QSize sizeWindow(std::min(sizeRoom.width(), sizePage.width()),
                     std::min(sizeRoom.height(), sizePage.height()));
    if (sizeWindow.width() < sizePage.width())
        sizeWindow.rheight() = std::min(sizeRoom.height(), sizePage.height() + intBar);
    if (sizeWindow.height() < sizePage.height())
        sizeWindow.rwidth() = std::min(sizeRoom.width(), sizePage.width() + intBar);
    if (window->size() != sizeWindow)
        window->setFixedSize(sizeWindow);
    return scroll;
}

void PlaceWindowOnScreen(QWidget* window, std::optional<QPoint> ptKept)
{
    const QSize sizeOuter = window->frameGeometry().size();
    if (ptKept) {
        const QRect rc(*ptKept, sizeOuter);
        for (const QScreen* scr : QGuiApplication::screens()) {
            if (scr->availableGeometry().contains(rc)) {
                window->move(*ptKept);
                return;
            }
        }
    }
    const QScreen* scr = window->screen();
    if (!scr)
        return;
    QRect rc(QPoint(0, 0), sizeOuter);
    rc.moveCenter(scr->availableGeometry().center());
    window->move(rc.topLeft());
}
