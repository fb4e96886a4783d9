#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// Options of the command-line programs, given as "--name VALUE" or "--name=VALUE".

// strArg is the option strName itself or strName with "=" and a value ("--point", "--point=…",
// but not "--pointer").
bool IsOption(const QString& strArg, const QString& strName);

// The value of the option at strArgs[i]: after "=" in the same argument, else the next argument
// (i then moves on to it). False with "NAME needs a value" when there is none.
bool TakeValue(const QStringList& strArgs, qsizetype& i, const QString& strName, QString& strValue,
               QString& strError);

// A number as scripts write it: C locale, no group separators, finite.
std::optional<double> ScriptNumber(const QString& strText);
