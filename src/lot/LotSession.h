#pragma once

#include "LotRecipe.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

class Library;

// A lot being sorted: its recipe, the tubes kept so far (their library ids and labels) and the
// label the next one gets. Saved after every tube, so that it survives the program's end.

// What the bias test gave for a tube, shown with it (the kept measurement holds its readings).
struct LotBiasFigures {
    double dblVg = 0;     // V
    double dblIa = 0;     // mA
    double dblGm = 0;     // mA/V
    double dblRa = 0;     // kOhm; NaN where only a bound is known
    double dblSettle = 0; // s
};

struct LotSessionTube {
    qint64 intId = 0;
    QString strLabel;
    QDateTime measured; // UTC
    std::optional<LotBiasFigures> bias;
};

struct LotSession {
    LotRecipe recipe;
    QString strNextLabel;
    std::vector<LotSessionTube> tubes; // in the order measured
    QDateTime started;                 // UTC

    // The tube just kept, labelled with strNextLabel, which then counts up.
    void AddTube(LotSessionTube tube);
    // The last tube taken off the session, its label the next one again; none when empty.
    std::optional<LotSessionTube> TakeLast();
};

// Undo: the last tube removed from the library and then from the session (its label the next
// again). A tube the library no longer holds (removed in the Tube Library window) leaves the
// session all the same; any other failure leaves both as they were. taken: the tube undone.
bool UndoLastTube(Library& library, LotSession& session, LotSessionTube& taken, QString& strError);

// The session as its file holds it, and back; false with what is wrong in strError.
QByteArray SessionJson(const LotSession& session);
bool SessionFromJson(const QByteArray& bytes, LotSession& session, QString& strError);

// Written whole or not at all (the folder made where it is missing).
bool WriteSession(const QString& strPath, const LotSession& session, QString& strError);

enum class SessionFile { Absent, Read, Damaged };
// Absent: no session was left; Damaged: strError says why the file cannot be read (session is
// then left as it was).
SessionFile ReadSession(const QString& strPath, LotSession& session, QString& strError);

// $XDG_DATA_HOME/Orvalo/lot-session.json, beside the default tube library.
QString DefaultSessionPath();
