#include "Shortcuts.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeySequence>
#include <QLineEdit>
#include <QList>
#include <QString>
#include <QWidget>

namespace
{
// One command of the main window.
struct ShortcutCommand {
    QAction* WindowActions::*slot; // where its action is handed back
    QString strName;               // the action's object name, e.g. "actSaveData"
    QString strText;               // as a menu shows it
    QList<QKeySequence> keys;      // none for a command that only a menu offers
    std::function<void()> run;
};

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

WindowActions InstallShortcuts(QWidget* window, QWidget* picScreen, const ShortcutHandlers& h)
{
    std::function<void()> menu;
    if (h.plotMenu)
        menu = [window, picScreen, plotMenu = h.plotMenu] {
            OpenContextMenu(window, picScreen, plotMenu);
        };
    WindowActions acts;
    const QList<ShortcutCommand> commands = {
        {&WindowActions::openData,
         QStringLiteral("actOpenData"),
         QStringLiteral("Open Data\u2026"),
         {QKeySequence(Qt::CTRL | Qt::Key_O)},
         h.openData},
        {&WindowActions::saveData,
         QStringLiteral("actSaveData"),
         QStringLiteral("Save Data\u2026"),
         {QKeySequence(Qt::CTRL | Qt::Key_S)},
         h.saveData},
        {&WindowActions::savePlot,
         QStringLiteral("actSavePlot"),
         QStringLiteral("Save Plot As\u2026"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S)},
         h.savePlot},
        {&WindowActions::copyPlot,
         QStringLiteral("actCopyPlot"),
         QStringLiteral("Copy Plot"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
         h.copyPlot},
        {&WindowActions::serialPorts,
         QStringLiteral("actSerialPorts"),
         QStringLiteral("Serial Ports\u2026"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_P)},
         h.serialPorts},
        {&WindowActions::analysis,
         QStringLiteral("actCurveAnalysis"),
         QStringLiteral("Curve Analysis"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_R)},
         h.analysis},
        {&WindowActions::curves,
         QStringLiteral("actCurves"),
         QStringLiteral("Curves"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V)},
         h.curves},
        {&WindowActions::keepInLibrary,
         QStringLiteral("actKeepInLibrary"),
         QStringLiteral("Keep in Library\u2026"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_K)},
         h.keepInLibrary},
        {&WindowActions::library,
         QStringLiteral("actTubeLibrary"),
         QStringLiteral("Tube Library"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_L)},
         h.library},
        {&WindowActions::protection,
         QStringLiteral("actProtection"),
         QStringLiteral("Protection\u2026"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_T)},
         h.protection},
        {&WindowActions::biasTest,
         QStringLiteral("actBiasTest"),
         QStringLiteral("Bias Test\u2026"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_B)},
         h.biasTest},
        {&WindowActions::lotSession,
         QStringLiteral("actLotSession"),
         QStringLiteral("Lot Session\u2026"),
         {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_G)},
         h.lotSession},
        {&WindowActions::exportCsv,
         QStringLiteral("actExportCsv"),
         QStringLiteral("Export CSV\u2026"),
         {},
         h.exportCsv},
        {&WindowActions::exportStoredCsv,
         QStringLiteral("actExportStoredCsv"),
         QStringLiteral("Export Stored CSV\u2026"),
         {},
         h.exportStoredCsv},
        {&WindowActions::saveSetup,
         QStringLiteral("actSaveSetup"),
         QStringLiteral("Save Set-up\u2026"),
         {},
         h.saveSetup},
        {&WindowActions::quit,
         QStringLiteral("actQuit"),
         QStringLiteral("Quit"),
         {QKeySequence(Qt::CTRL | Qt::Key_Q)},
         h.quit},
        {&WindowActions::help,
         QStringLiteral("actHelp"),
         QStringLiteral("Help"),
         {QKeySequence(Qt::Key_F1)},
         h.help},
        {&WindowActions::contextMenu,
         QStringLiteral("actContextMenu"),
         QStringLiteral("Context Menu"),
         {QKeySequence(Qt::Key_Menu), QKeySequence(Qt::SHIFT | Qt::Key_F10)},
         menu},
    };
    for (const ShortcutCommand& c : commands) {
        if (!c.run)
            continue;
        auto* act = new QAction(c.strText, window);
        act->setObjectName(c.strName);
        act->setShortcuts(c.keys);
        act->setShortcutContext(Qt::WindowShortcut);
        act->setShortcutVisibleInContextMenu(true); // the menus that offer it show its key
        QObject::connect(act, &QAction::triggered, window, c.run);
        window->addAction(act);
        acts.*c.slot = act;
    }
    return acts;
}
