#pragma once

#include <QString>

// The labels of a lot's tubes: the first one the user gives, each next one counted up at its
// number by NextLabel of the tube library ("A-001", "A-002", ... "A-999", "A-1000").

// Why strFirst cannot begin a label sequence ("" when it can): it must end in a number, so
// that no two tubes of the lot get one label.
QString LabelSequenceError(const QString& strFirst);
