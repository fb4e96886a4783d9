#include "KeptFamily.h"

#include "DataFileReader.h"
#include "Readings.h"

bool ReadKeptFamily(const KeptMeasurement& kept, const std::string& strSource, CurveFamily& family,
                    std::string& strError)
{
    if (!ReadDataFile(std::string_view(kept.bytes.constData(), size_t(kept.bytes.size())),
                      strSource, family, strError))
        return false;
    // Kept flags number the file's lines from 1; the family counts its points from 0.
    std::vector<LimitFlag> flags;
    for (const PointFlag& f : kept.flags)
        if (f.intPoint >= 1)
            flags.push_back({size_t(f.intPoint - 1), f.blnIaAtLimit, f.blnIsAtLimit});
    MarkFlaggedReadings(family, flags);
    return true;
}
