/*
 * Reads kept tubes one at a time down to the figures the point metric groups by, with one shared
 * step fed either by the ids given or by the library's own walk over a type.
 */
#include "KeptPointLot.h"

#include "KeptFamily.h"
#include "LotReading.h"

bool ReadKeptPointLot(Library& library, const KeptChoice& c, KeptPointLot& lot, QString& strError)
{
    lot = {};
    const auto read = [&](const KeptMeasurement& t, QString& strWhy) {
        TubeReading a;
        a.strName = KeptTubeName(t);
        a.intIdentity = MeasurementIdentity(t.bytes);
        std::string strBad;
        if (!ReadKeptFamily(t, a.strName.toStdString(), a.family, strBad)) {
            strWhy = QStringLiteral("%1: %2").arg(a.strName, QString::fromStdString(strBad));
            return false;
        }
        // The reading is made into a lot of its own, whose single entry is moved out. The three
        // lists grow together, and only after both calls succeed, so their indices agree.
        std::vector<LotTube> one;
        if (!ReadTube(a, c.point, strWhy) ||
            !LotOfReadings({&a}, c.blnCathode, GroupMetric::Point, one, strWhy))
            return false;
        lot.intIds.push_back(t.intId);
        lot.strNames << a.strName;
        lot.lot.push_back(std::move(one.front()));
        return true;
    };
    if (!c.intIds.empty()) {
        for (qint64 intId : c.intIds) {
            KeptMeasurement t;
            if (!library.Fetch(intId, t, strError) || !read(t, strError))
                return false;
        }
        return true;
    }
    ListFilter filter;
    filter.strType = c.strType;
    if (!library.EachTube(filter, read, strError))
        return false;
    // A walk that met no tube ends without an error, so the empty case is caught here.
    if (lot.intIds.empty()) {
        strError = c.blnType ? QStringLiteral("no tube of type %1 is kept").arg(c.strType)
                             : QStringLiteral("no tube is kept");
        return false;
    }
    return true;
}
