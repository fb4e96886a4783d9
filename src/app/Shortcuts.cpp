#include "Shortcuts.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QLineEdit>
#include <QWidget>

namespace
{
// The Menu key and Shift+F10: the focused control's own menu, or the plot's.
void OpenContextMenu(QWidget* window, QWidget* picScreen,
                     const std::function<void(QPoint)>& plotMenu)
{
    QWidget* w = QApplication::focusWidget();
    if (w && w->window() == window && w != picScreen &&
        (qobject_cast<QLineEdit*>(w) || w->contextMenuPolicy() == Qt::CustomContextMenu)) {
        QPoint pt = w->rect().center();
        if (auto* txt = qobject_cast<QLineEdit*>(w))
            pt = txt->inputMethodQuery(Qt::ImCursorRectangle).toRect().center();
        QContextMenuEvent event(QContextMenuEvent::Keyboard, pt, w->mapToGlobal(pt));
        QCoreApplication::sendEvent(w, &event);
        return;
    }
    plotMenu(picScreen->rect().center());
}
} // namespace

QKeySequence SerialPortsKey()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P);
}

QKeySequence ProtectionKey()
{
    return QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T);
}

QList<QAction*> InstallShortcuts(QWidget* window, QWidget* picScreen, const ShortcutHandlers& h)
{
    std::function<void()> menu;
    if (h.plotMenu)
        menu = [window, picScreen, plotMenu = h.plotMenu] {
            OpenContextMenu(window, picScreen, plotMenu);
        };
    const QList<ShortcutCommand> commands = {
        {QStringLiteral("actOpenData"),
         QStringLiteral("Open Data\u2026"),
         {QKeySequence(Qt::CTRL | Qt::Key_O)},
         h.openData},
        {QStringLiteral("actSaveData"),
         QStringLiteral("Save Data\u2026"),
         {QKeySequence(Qt::CTRL | Qt::Key_S)},
         h.saveData},
        {QStringLiteral("actSavePlot"),
         QStringLiteral("Save Plot As\u2026"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
         h.savePlot},
        {QStringLiteral("actCopyPlot"),
         QStringLiteral("Copy Plot"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
         h.copyPlot},
        {QStringLiteral("actSerialPorts"),
         QStringLiteral("Serial Ports\u2026"),
         {SerialPortsKey()},
         h.serialPorts},
        {QStringLiteral("actCurveAnalysis"),
         QStringLiteral("Curve Analysis"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
         h.analysis},
        {QStringLiteral("actCurves"),
         QStringLiteral("Curves"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
         h.curves},
        {QStringLiteral("actKeepInLibrary"),
         QStringLiteral("Keep in Library\u2026"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K)},
         h.keepInLibrary},
        {QStringLiteral("actTubeLibrary"),
         QStringLiteral("Tube Library"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
         h.library},
        {QStringLiteral("actProtection"),
         QStringLiteral("Protection\u2026"),
         {ProtectionKey()},
         h.protection},
        {QStringLiteral("actQuit"),
         QStringLiteral("Quit"),
         {QKeySequence(Qt::CTRL | Qt::Key_Q)},
         h.quit},
        {QStringLiteral("actHelp"), QStringLiteral("Help"), {QKeySequence(Qt::Key_F1)}, h.help},
        {QStringLiteral("actContextMenu"),
         QStringLiteral("Context Menu"),
         {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)},
         menu},
    };
    QList<QAction*> actions;
    for (const ShortcutCommand& c : commands) {
        if (!c.run)
            continue;
        auto* act = new QAction(c.strText, window);
        act->setObjectName(c.strName);
        act->setShortcuts(c.keys);
        act->setShortcutContext(Qt::WindowShortcut);
        QObject::connect(act, &QAction::triggered, window, c.run);
        window->addAction(act);
        actions << act;
    }
    return actions;
}
