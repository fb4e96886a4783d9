#pragma once

#include <QPoint>
#include <functional>

class QAction;
class QWidget;

// The window's commands. Each handler may be empty; its command is then not installed.
struct ShortcutHandlers {
    std::function<void()> openData;        // Ctrl+O
    std::function<void()> saveData;        // Ctrl+S
    std::function<void()> savePlot;        // Ctrl+Shift+S
    std::function<void()> copyPlot;        // Ctrl+Shift+C
    std::function<void()> serialPorts;     // Ctrl+Shift+P
    std::function<void()> analysis;        // Ctrl+Shift+R, Curve Analysis
    std::function<void()> keepInLibrary;   // Ctrl+Shift+K, Keep in Library…
    std::function<void()> library;         // Ctrl+Shift+L, Tube Library
    std::function<void()> curves;          // Ctrl+Shift+V, Curves
    std::function<void()> protection;      // Ctrl+Shift+T, Protection…
    std::function<void()> biasTest;        // Ctrl+Shift+B, Bias Test…
    std::function<void()> lotSession;      // Ctrl+Shift+G, Lot Session…
    std::function<void()> exportCsv;       // no key, Export CSV…
    std::function<void()> exportStoredCsv; // no key, Export Stored CSV…
    std::function<void()> saveSetup;       // no key, Save Set-up…
    std::function<void()> quit;            // Ctrl+Q
    std::function<void()> help;            // F1
    // The plot's context menu at a point of picScreen (Menu key, Shift+F10).
    std::function<void(QPoint)> plotMenu;
};

// The installed commands, one action each, owned by the window; null where the handler was
// empty. The plot's and the port list's menus show these same actions, so that an entry shows
// its key and its text and state are kept in one place.
struct WindowActions {
    QAction* openData = nullptr;
    QAction* saveData = nullptr;
    QAction* savePlot = nullptr;
    QAction* copyPlot = nullptr;
    QAction* serialPorts = nullptr;
    QAction* analysis = nullptr;
    QAction* keepInLibrary = nullptr;
    QAction* library = nullptr;
    QAction* curves = nullptr;
    QAction* protection = nullptr;
    QAction* biasTest = nullptr;
    QAction* lotSession = nullptr;
    QAction* exportCsv = nullptr;
    QAction* exportStoredCsv = nullptr;
    QAction* saveSetup = nullptr;
    QAction* quit = nullptr;
    QAction* help = nullptr;
    QAction* contextMenu = nullptr;
};

// Installs the commands as actions of window, active while the window is. None takes a key
// that an entry field uses for editing. The Menu key and Shift+F10 open the context menu of
// the control that has the focus when it has one of its own (an entry field, the port list),
// otherwise the plot's, at the middle of picScreen.
WindowActions InstallShortcuts(QWidget* window, QWidget* picScreen,
                               const ShortcutHandlers& handlers);
