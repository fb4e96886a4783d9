#pragma once

#include <QByteArray>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <csignal>
#include <sys/resource.h>

// A command-line program run as a script runs it: its exit status and both outputs.
struct ProgramRun {
    int intExit = -1; // -1 when it crashed or did not end within 30 s
    QByteArray out;
    QByteArray err;
};

// Waits up to 30 s for a started program to end and returns its exit status and outputs.
inline ProgramRun WaitProgram(QProcess& p)
{
    ProgramRun r;
    if (!p.waitForFinished(30000))
        return r;
    r.intExit = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

// intFileSizeLimit, when not 0, is the largest file the program may write (a full disk).
inline ProgramRun RunProgram(const QString& strProgram, const QStringList& strArgs,
                             rlim_t intFileSizeLimit = 0)
{
    QProcess p;
    if (intFileSizeLimit != 0)
        p.setChildProcessModifier([intFileSizeLimit] {
            std::signal(SIGXFSZ, SIG_IGN);
            rlimit small{};
            getrlimit(RLIMIT_FSIZE, &small);
            small.rlim_cur = intFileSizeLimit;
            setrlimit(RLIMIT_FSIZE, &small);
        });
    p.start(strProgram, strArgs);
    return WaitProgram(p);
}

// This run's environment with HOME at strHome and none of the user's folders or library
// (XDG_DATA_HOME, XDG_CONFIG_HOME, ORVALO_LIBRARY): a program started in it finds only what the
// test puts there.
inline QProcessEnvironment EnvironmentAtHome(const QString& strHome)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("HOME"), strHome);
    env.remove(QStringLiteral("XDG_DATA_HOME"));
    env.remove(QStringLiteral("XDG_CONFIG_HOME"));
    env.remove(QStringLiteral("ORVALO_LIBRARY"));
    return env;
}
