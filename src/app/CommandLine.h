#pragma once

#include "ComDevices.h"
#include <QString>
#include <QStringList>
#include <array>
#include <optional>

// What the command line asks for.
struct CommandLineOptions {
    ComDevices strDevices;              // the device behind each list entry COM1..COM4
    std::array<bool, 4> blnPortGiven{}; // that entry's device came with --port
    bool blnSimulate = false;           // COM1 is the simulated instrument
    QString strTube;                    // its tube; empty means the simulator's default tube
    bool blnHelp = false;
    bool blnVersion = false;
    QString strDataFile; // a data file to open at start-up, as Open Data does; empty for none
    // The tube protection for this start, over what the settings keep; never kept itself.
    std::optional<double> dblPaMax, dblIaMax, dblSoftStart, dblWarmUp, dblPg2Max;
    bool blnAutoRange = false;
    bool blnNoSafeIdle = false;
    QString strLibrary; // --library: the tube library of this start; empty for the usual one
};

struct CommandLineResult {
    CommandLineOptions options;
    QString strError; // one line naming the bad argument; empty when the line is good
};

// The device that list entry COMn (n = 1..4) stands for without --port.
QString DefaultDevice(int intPort);

// Reads the arguments after the program name:
//   [--port COMn=DEVICE]... [--simulate[=TUBE]] [--pa-max W] [--pg2-max W] [--ia-max MA]
//   [--soft-start S] [--warm-up S] [--auto-range] [--no-safe-idle] [--library LOCATION]
//   [--help] [--version]
//   [FILE.ovd]
// Qt's standard options (-platform NAME, -style NAME, -reverse, ...) are passed over with
// their values, so that QApplication can take them afterwards.
CommandLineResult ParseCommandLine(const QStringList& strArgs);

// The text of --help, for the program named strProgram and the simulator's tubes.
QString UsageText(const QString& strProgram, const QStringList& strTubes);
