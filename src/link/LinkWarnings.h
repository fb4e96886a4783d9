#pragma once

#include <QString>

// The warnings of the echo protocol, the same from the blocking exchange and the run session.
inline const QString WarnNoEcho =
    QStringLiteral("Error, Orvalo failed to echo character in reasonable time");
inline const QString WarnWrongEcho = QStringLiteral("Error, Orvalo echoed the wrong character");
inline const QString WarnInterrupted =
    QStringLiteral("Error, The result string from the Orvalo was interrupted");

// The protocol's timing and sizes.
inline constexpr double EchoTimeout = 3.0;        // s, for the echo of one character
inline constexpr double ResultCharTimeout = 30.0; // s, for each character of a result
inline constexpr int CommandLength = 18;
inline constexpr int ResultLength = 34;
inline constexpr char EscChar = '\''; // code 39, not the ASCII escape control character
