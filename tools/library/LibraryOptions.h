#pragma once

#include <QString>
#include <QStringList>

// The command line of orvalo-library:
//   orvalo-library [--library LOCATION] add FILE.ovd... --type TYPE [--label TEXT]
//                  [--note TEXT] [--json]
//   orvalo-library [--library LOCATION] list [--type TYPE] [--json]
//   orvalo-library [--library LOCATION] export ID OUT.ovd
//   orvalo-library [--library LOCATION] remove ID
// Options may stand before or after the verb; an option with a value takes it as the next
// argument or after "=" (--type=EL34); "--" ends the options.
//
// To add a verb: a value of LibraryVerb, its name in VerbNames (LibraryOptions.cpp), what it
// takes in CheckVerb, a branch in RunLibraryCommand (LibraryCommand.cpp) and its usage lines.
enum class LibraryVerb { None, Add, List, Export, Remove };

struct LibraryOptions {
    LibraryVerb verb = LibraryVerb::None;
    QString strLibrary; // --library; empty: ORVALO_LIBRARY, the window's setting, the default
    QString strType;    // --type
    bool blnType = false;
    QString strLabel; // --label
    bool blnLabel = false;
    QString strNote; // --note
    bool blnNote = false;
    bool blnJson = false;
    bool blnHelp = false;
    bool blnVersion = false;
    QStringList strOperands; // after the verb: files, or the id and the file
    qint64 intId = 0;        // export, remove
};

struct LibraryArguments {
    LibraryOptions options;
    QString strError; // one line naming the bad argument; empty when the line is good
};

// Reads the arguments after the program name.
LibraryArguments ParseLibraryArguments(const QStringList& strArgs);

// The text of --help.
QString LibraryUsage(const QString& strProgram);
