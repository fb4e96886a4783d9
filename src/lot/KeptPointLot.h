#pragma once

#include "Grouping.h"
#include "KeptLot.h"

#include <QString>
#include <QStringList>
#include <vector>

// The kept tubes of a choice as the point metric groups them: what it needs of each, its
// current and gm at the point, its id and its name, read one tube at a time, so that a shop's
// stock is grouped without its families in memory.
struct KeptPointLot {
    std::vector<qint64> intIds; // in the choice's order (the ids given, else oldest first)
    QStringList strNames;       // as KeptTubeName names them
    std::vector<LotTube> lot;   // a tube each, in the same order
};

// Reads each tube chosen (c.point needed) as SortKept reads it, keeping only the lot's numbers;
// false with the one line SortKept would give.
bool ReadKeptPointLot(Library& library, const KeptChoice& c, KeptPointLot& lot, QString& strError);
