#pragma once

#include <QString>
#include <array>

// The device behind each entry of the port list, COM1..COM4 ("/dev/ttyUSB0"; empty: none).
using ComDevices = std::array<QString, 4>;
