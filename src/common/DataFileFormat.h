#pragma once

#include "MeasMatrix.h"

#include <array>
#include <cstddef>

// The data file (.ovd), the one description its writer (src/export/DataFile.cpp) and its
// reader (src/analysis/DataFileReader.cpp) share. Plain text, one header line of the items'
// titles, then one line per measured point, curve after curve: the items below in this order,
// each starting at its fixed column (1-based), so every number column is
// DataFileItemWidth wide. Qt-free.
struct DataFileItem {
    const char* strTitle; // in the header line; its words are what the reader expects there
    int intTitleAt;       // column where the title starts
    int intAt;            // column where the item starts in a data line
    int intCol;           // the table column it holds; -1 for the point and curve numbers
    bool blnCurrent;      // a measured current: may be NaN or (-)Infinity
    const char* strName;  // in the reader's messages
};

// The header titles stand at the items' columns, but for Vg's, one to the left: the header
// line has always been written so.
inline constexpr std::array<DataFileItem, 8> DataFileItems = {{
    {"Point", 1, 1, -1, false, "point number"},
    {"Curve", 10, 10, -1, false, "curve number"},
    {"Ia (mA)", 20, 20, ColIa, true, "Ia"},
    {"Is (mA)", 35, 35, ColIs, true, "Is"},
    {"Vg (V)", 49, 50, ColVg, false, "Vg"},
    {"Va (V)", 65, 65, ColVa, false, "Va"},
    {"Vs (V)", 80, 80, ColVs, false, "Vs"},
    {"Vf (V)", 95, 95, ColVf, false, "Vf"},
}};

inline constexpr size_t DataFileItemPoint = 0;
inline constexpr size_t DataFileItemCurve = 1;
inline constexpr size_t DataFileFirstValue = 2; // the items from here on are numbers

// The columns an item has before the next one starts; the last item is open-ended.
constexpr int DataFileItemWidth(size_t i)
{
    return i + 1 < DataFileItems.size() ? DataFileItems[i + 1].intAt - DataFileItems[i].intAt : 0;
}

// Numbers are cut (not rounded) to this many decimals.
inline constexpr int DataFileDecimals = 2;

// Every column is wide enough for its item and its title, and only the numbers name a
// table column.
constexpr bool DataFileItemsInOrder()
{
    for (size_t i = 0; i < DataFileItems.size(); ++i) {
        const DataFileItem& item = DataFileItems[i];
        if ((i + 1 < DataFileItems.size() && DataFileItemWidth(i) < 2) || item.intTitleAt < 1 ||
            (item.intCol >= 0) != (i >= DataFileFirstValue))
            return false;
        if (i > 0 && item.intTitleAt <= DataFileItems[i - 1].intTitleAt)
            return false;
    }
    return true;
}
static_assert(DataFileItemsInOrder());
