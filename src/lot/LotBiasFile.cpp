#include "LotBiasFile.h"

#include "DataFile.h"
#include "MeasMatrix.h"

#include <algorithm>
#include <map>

namespace
{

constexpr double SettledSpan = 10; // s of readings the settled point is the mean of

bool SamePoint(const LotBiasReading& a, const LotBiasReading& b)
{
    return a.dblVa == b.dblVa && a.dblVs == b.dblVs && a.dblVg == b.dblVg && a.dblVf == b.dblVf;
}

// Readings at one point: their sums, for the mean.
struct Merged {
    LotBiasReading sum;
    int intCount = 0;
    void Add(const LotBiasReading& r)
    {
        if (intCount == 0) {
            sum = r;
            sum.dblIa = 0;
            sum.dblIs = 0;
        }
        sum.dblIa += r.dblIa;
        sum.dblIs += r.dblIs;
        sum.blnIaClipped = sum.blnIaClipped || r.blnIaClipped;
        sum.blnIsClipped = sum.blnIsClipped || r.blnIsClipped;
        ++intCount;
    }
};

} // namespace

bool BiasTestFile(const std::vector<LotBiasReading>& readings, QByteArray& bytes,
                  std::vector<PointFlag>& flags, QString& strError)
{
    // The settled point: the last run of readings at one point (the test reads it once a
    // second while it settles; each step around it is one reading).
    size_t intEnd = readings.size();
    size_t intBegin = intEnd;
    while (intEnd > 0) {
        intBegin = intEnd - 1;
        while (intBegin > 0 && SamePoint(readings[intBegin - 1], readings[intEnd - 1]))
            --intBegin;
        if (intEnd - intBegin >= 2)
            break;
        --intEnd;
    }
    if (intEnd == 0) {
        strError = QStringLiteral("the bias test holds no settled reading");
        return false;
    }
    const LotBiasReading& settled = readings[intEnd - 1];
    std::map<double, Merged> byVg;
    for (size_t i = intBegin; i < intEnd; ++i)
        if (readings[i].dblTime >= settled.dblTime - SettledSpan)
            byVg[settled.dblVg].Add(readings[i]);
    for (size_t i = intEnd; i < readings.size(); ++i) {
        const LotBiasReading& r = readings[i];
        if (r.dblVa == settled.dblVa && r.dblVs == settled.dblVs && r.dblVf == settled.dblVf)
            byVg[r.dblVg].Add(r);
    }

    MeasMatrix m;
    flags.clear();
    int k = 0;
    for (const auto& [dblVg, merged] : byVg) {
        const LotBiasReading& s = merged.sum;
        m(k, ColCurve) = 1;
        m(k, ColVa) = s.dblVa;
        m(k, ColVs) = s.dblVs;
        m(k, ColVg) = dblVg;
        m(k, ColVf) = s.dblVf;
        m(k, ColIa) = s.dblIa / merged.intCount;
        m(k, ColIs) = s.dblIs / merged.intCount;
        ++k;
        if (s.blnIaClipped || s.blnIsClipped)
            flags.push_back({k, s.blnIaClipped, s.blnIsClipped});
    }
    m(k, ColCurve) = 0;
    bytes = DataFileBytes(m);
    return true;
}
