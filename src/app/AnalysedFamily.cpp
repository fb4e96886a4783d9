#include "AnalysedFamily.h"

#include "CommandString.h"
#include "DataFile.h"
#include "DataFileReader.h"
#include "FamilyBuild.h"
#include "Readings.h"

#include <QLocale>
#include <algorithm>

void UseAppliedVoltages(CurveFamily& family)
{
    AsMeasured(family, AppliedReadback(NeedsWideGridRange(LowestGridVoltage(family))));
}

CurveFamily FamilyAsSaved(const MeasMatrix& m, const std::array<RowSense, MeasMatrix::Rows>* sense,
                          int intMeasType, const std::string& strSource)
{
    CurveFamily family;
    const QByteArray bytes = DataFileBytes(m, QLocale::c());
    std::string strIgnored;
    if (!ReadDataFile(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())),
                      strSource, family, strIgnored))
        return family;
    Electrode swept = Electrode::Va, stepped = Electrode::Vg;
    if (ElectrodesOfMeasType(intMeasType, swept, stepped)) {
        family.swept = swept;
        family.stepped = stepped;
        for (Curve& curve : family.curves)
            if (!curve.points.empty())
                curve.dblStep = Voltage(curve.points.front(), stepped);
    }
    if (sense) {
        // The file holds the leading measured rows in order, one point each; what its reading
        // of equal values marks stays marked, as when the file is opened.
        size_t k = 0;
        for (Curve& curve : family.curves)
            for (CurvePoint& p : curve.points) {
                const RowSense& row = (*sense)[std::min(k++, sense->size() - 1)];
                // At the limit with a current above zero: the top of the range, not cut-off.
                p.blnIaClipped = p.blnIaClipped || (row.blnIaAtLimit && p.dblIa > 0);
                p.blnIsClipped = p.blnIsClipped || (row.blnIsAtLimit && p.dblIs > 0);
            }
    }
    UseAppliedVoltages(family);
    return family;
}
