#pragma once

#include <QString>

// The label of the next tube of a lot: the number at the label's end counted up, its zeros
// kept ("EL34-07" -> "EL34-08", "A9" -> "A10", "lot3-099" -> "lot3-100"). A label that does not
// end in a number is kept as it is.
QString NextLabel(const QString& strLabel);
