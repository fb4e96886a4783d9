#include "KeptFamily.h"

#include "CurveFile.h"
#include "Readings.h"

bool ReadKeptFamily(const KeptMeasurement& kept, const std::string& strSource, CurveFamily& family,
                    std::string& strError)
{
    // With the reader that took the bytes when they were added.
    const std::string_view bytes(kept.bytes.constData(), size_t(kept.bytes.size()));
    if (!ReadCurveFileAs(FormatOfName(kept.strFormat.toStdString()), bytes, strSource, family,
                         strError))
        return false;
    family.origin.strFileName = kept.strFileName.toStdString();
    // Kept flags number the file's lines from 1; the family counts its points from 0.
    std::vector<LimitFlag> flags;
    for (const PointFlag& f : kept.flags)
        if (f.intPoint >= 1)
            flags.push_back({size_t(f.intPoint - 1), f.blnIaAtLimit, f.blnIsAtLimit});
    MarkFlaggedReadings(family, flags);
    return true;
}
