#pragma once

#include <QString>

// The program's licence, for --version and the About box: the SPDX identifier (as in the
// AppStream metainfo) and what it stands for. The full text is LICENSE in the sources.
inline constexpr char LicenceId[] = "GPL-3.0-or-later";

// "GPL-3.0-or-later (GNU General Public License, version 3 or any later version)"
inline QString LicenceText()
{
    return QStringLiteral("%1 (GNU General Public License, version 3 or any later version)")
        .arg(QLatin1String(LicenceId));
}
