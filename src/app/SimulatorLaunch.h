#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

// The tubes the simulated instrument knows.
QStringList SimulatorTubes();

// Starts the simulated instrument for strTube (empty: the default tube) as a child of parent;
// on success strDevice is the pseudo-terminal to open as COM1. On failure strError says why
// (unknown tube, no pseudo-terminals on this platform, the simulator did not start).
bool LaunchSimulator(const QString& strTube, QObject* parent, QString& strDevice,
                     QString& strError);
