#pragma once

#include "AppState.h"
#include "BiasTest.h"
#include "SetupFile.h"

#include <QString>
#include <QStringList>
#include <optional>

// The command line of orvalo-measure:
//   orvalo-measure --port PORT (--setup SETUP.json | --type N --var1 START,STOP,N
//                  --var2 "V1 V2 ..." --const1 X [--const2 Y] --delay S) --out FILE.ovd
//                  [--library LOCATION --keep TYPE [--label L]] [--json]
//                  [--pa-max W] [--pg2-max W] [--ia-max MA] [--soft-start S] [--warm-up S]
//                  [--auto-range] [--no-safe-idle]
//   orvalo-measure --port PORT (--setup SETUP.json | --type N --const1 X [--const2 Y])
//                  --bias-test Va=...,Ia=...[,Vs=...] [--json] [protection]
// An option with a value takes it as the next argument or after "="; each is given once.
// Numbers are written with a decimal point. The protection options are the window's, read by
// the same code; given with --setup they stand over the file's protection.
//
// To add an option: its row in ParseMeasureArguments (MeasureOptions.cpp), what it may be
// combined with in CheckCombination, its line in MeasureUsage and in the manual page.
struct MeasureOptions {
    QString strPort;  // --port: the serial device
    QString strSetup; // --setup: the set-up file
    // The set-up from the options, or read from --setup (ReadMeasureSetup).
    SetupFile setup;
    bool blnType = false, blnVar1 = false, blnVar2 = false, blnConst1 = false, blnConst2 = false,
         blnDelay = false;
    // The protection options given, over the file's or the defaults.
    std::optional<double> dblPaMax, dblPg2Max, dblIaMax, dblSoftStart, dblWarmUp;
    bool blnAutoRange = false;
    bool blnNoSafeIdle = false;
    QString strOut;     // --out
    QString strLibrary; // --library; empty: ORVALO_LIBRARY, the window's setting, the default
    QString strKeep;    // --keep: the tube type it is kept with
    bool blnKeep = false;
    QString strLabel; // --label
    bool blnLabel = false;
    std::optional<BiasSetup> bias; // --bias-test: Va, Ia and Vs
    bool blnJson = false;
    bool blnHelp = false;
    bool blnVersion = false;
};

struct MeasureArguments {
    MeasureOptions options;
    QString strError; // one line naming the bad argument; empty when the line is good
};

// Reads the arguments after the program name (the set-up file is read later, by
// ReadMeasureSetup).
MeasureArguments ParseMeasureArguments(const QStringList& strArgs);

// The set-up of the options: --setup's file read (or the options' fields), the protection
// options put over its protection. False with one line when the file cannot be read or is no
// set-up file.
bool ReadMeasureSetup(MeasureOptions& options, QString& strError);

// The text of --help.
QString MeasureUsage(const QString& strProgram);
