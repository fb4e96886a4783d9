#pragma once

#include <QKeySequence>
#include <QList>
#include <QPoint>
#include <QString>
#include <functional>

class QAction;
class QWidget;

// One keyboard command of the main window.
struct ShortcutCommand {
    QString strName; // the action's object name, e.g. "actSaveData"
    QString strText; // as a menu would show it
    QList<QKeySequence> keys;
    std::function<void()> run;
};

// The window's keyboard commands. Each handler may be empty; its command is then not installed.
struct ShortcutHandlers {
    std::function<void()> openData;      // Ctrl+O
    std::function<void()> saveData;      // Ctrl+S
    std::function<void()> savePlot;      // Ctrl+Shift+S
    std::function<void()> copyPlot;      // Ctrl+Shift+C
    std::function<void()> serialPorts;   // Ctrl+Shift+P
    std::function<void()> analysis;      // Ctrl+Shift+R, Curve Analysis
    std::function<void()> keepInLibrary; // Ctrl+Shift+K, Keep in Library…
    std::function<void()> library;       // Ctrl+Shift+L, Tube Library
    std::function<void()> curves;        // Ctrl+Shift+V, Curves
    std::function<void()> protection;    // Ctrl+Shift+T, Protection…
    std::function<void()> quit;          // Ctrl+Q
    std::function<void()> help;          // F1
    // The plot's context menu at a point of picScreen (Menu key, Shift+F10).
    std::function<void(QPoint)> plotMenu;
};

// The key of "Serial Ports…", shown in the port list's menu too.
QKeySequence SerialPortsKey();
// The key of "Protection…".
QKeySequence ProtectionKey();

// Installs the commands as actions of window, active while the window is. None takes a key
// that an entry field uses for editing. The Menu key and Shift+F10 open the context menu of
// the control that has the focus when it has one of its own (an entry field, the port list),
// otherwise the plot's, at the middle of picScreen.
QList<QAction*> InstallShortcuts(QWidget* window, QWidget* picScreen,
                                 const ShortcutHandlers& handlers);
