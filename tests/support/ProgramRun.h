#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// A command-line program run as a script runs it: its exit status and both outputs.
struct ProgramRun {
    int intExit = -1; // -1 when it crashed or did not end within 30 s
    QByteArray out;
    QByteArray err;
};

inline ProgramRun RunProgram(const QString& strProgram, const QStringList& strArgs)
{
    QProcess p;
    p.start(strProgram, strArgs);
    ProgramRun r;
    if (!p.waitForFinished(30000))
        return r;
    r.intExit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}
