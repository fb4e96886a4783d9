#pragma once

#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QMenu>
#include <QWidget>

// The plot's context menu as the right button asks for it at (40, 40), menus left over from
// before deleted first; null unless exactly one menu opened.
inline QMenu* OpenPlotMenu(QWidget* picScreen)
{
    for (QMenu* old : picScreen->findChildren<QMenu*>())
        delete old;
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(40, 40),
                            picScreen->mapToGlobal(QPoint(40, 40)));
    QCoreApplication::sendEvent(picScreen, &event);
    const QList<QMenu*> menus = picScreen->findChildren<QMenu*>();
    return menus.size() == 1 ? menus.constFirst() : nullptr;
}
