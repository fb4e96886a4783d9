#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// What the library keeps of one measured tube: the data file's exact bytes and what the file
// cannot hold. A file added from disk has no set-up and no overload flags; a run kept from the
// window has both.

// The set-up of the run: the measurement type, Var1 swept from start to stop in intervals
// (linear or logarithmic), one curve per stepping value, both constants, the delay between
// points and both range boxes.
struct KeptSetup {
    int intMeasType = 0;
    double dblVar1Start = 0;
    double dblVar1Stop = 0;
    int intNintervals = 0;
    bool blnLog = false;
    std::vector<double> dblVar2;
    double dblConst1 = 0;
    double dblConst2 = 0;
    double dblDelay = 0;    // s
    bool blnIa20mA = false; // "Ia > 20 mA" ticked
    bool blnIs5mA = false;  // "Is > 5 mA" ticked

    bool operator==(const KeptSetup&) const = default;
};

// A point whose current sat at the converter's limit. intPoint counts the data file's lines
// from 1 (the first line after the header), curve after curve.
struct PointFlag {
    int intPoint = 0;
    bool blnIaAtLimit = false;
    bool blnIsAtLimit = false;

    bool operator==(const PointFlag&) const = default;
};

struct KeptMeasurement {
    qint64 intId = 0; // given by the library when added
    QByteArray bytes; // the file, byte for byte: a .ovd, or another tool's as it came
    QString strType;  // tube type, free text ("EL34")
    QString strLabel; // serial or number within a lot ("EL34-07")
    QString strNote;
    QDateTime measured; // kept in UTC
    std::optional<KeptSetup> setup;
    std::vector<PointFlag> flags; // only the points that have a flag, by intPoint
    QString strProgramVersion;    // the program that measured or added it
    QString strFileName;          // the file it was added from, without its folder; or empty
    QString strFormat; // the kind of file the bytes are as the library read them when added
                       // ("dat", "csv"; empty for this instrument's), filled by Fetch
};

// One row of a listing: what identifies the tube and the shape of its family, read from the
// bytes when it was added.
struct KeptSummary {
    qint64 intId = 0;
    QString strType;
    QString strLabel;
    QString strNote;
    QDateTime measured; // UTC
    QString strSwept;   // "Va", "Vg", "Vs", "Vf", "Va=Vs"
    QString strStepped;
    int intCurves = 0;
    int intPoints = 0;
};

// Which tubes a listing returns: all when empty; a type matches whole and without regard to
// case; the text is looked for in the type, the label and the note.
struct ListFilter {
    QString strType;
    QString strText;
};

// How an add treats bytes the library holds already: refused (one tube, one measurement) unless
// allowed; strDuplicateHint, when given, ends the refusal (the command line's way around it).
struct AddChoice {
    bool blnAllowDuplicate = false;
    QString strDuplicateHint;
};
