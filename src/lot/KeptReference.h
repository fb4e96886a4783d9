#pragma once

#include "KeptMeasurement.h"
#include "Library.h"
#include "SmallSignal.h"

#include <QString>
#include <QStringList>
#include <map>
#include <optional>
#include <vector>

// The kept tubes against their types' references (Mark as Reference): each reference read at
// the lot's point, and a tube's percentages of it and verdict. The Tube Library window's sort,
// the report, the certificates and the labels all judge through here.

struct TypeReferenceReading {
    qint64 intId = 0;
    QString strType;
    QString strLabel;
    Parameters parameters; // at the point
};

// How a tube is named where its label belongs: the label, else "id 12".
QString LabelOrId(const KeptMeasurement& tube);

// A type as the references key it: EL34 and " el34" are one type.
QString TypeKey(const QString& strType);

// The references of the tubes' types that have one, read at point, by TypeKey. A reference that
// cannot be read there is left out with a line in notes saying why; so is a failed look-up.
std::map<QString, TypeReferenceReading>
KeptTypeReferences(Library& library, const std::vector<KeptMeasurement>& tubes,
                   const std::optional<OperatingPoint>& point, QStringList& notes);

// A tube's current and gm in % of its reference's at the point (Ia, or Ia + Is with
// blnCathode), and the verdict from them; nothing without a reference.
struct AgainstReference {
    std::optional<double> dblIPercent, dblGmPercent;
    QString strVerdict; // "good", "weak", "replace"; empty without a reference
};
AgainstReference JudgeAgainst(const Parameters& tube, const TypeReferenceReading* reference,
                              bool blnCathode);
