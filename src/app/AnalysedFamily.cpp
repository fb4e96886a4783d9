#include "AnalysedFamily.h"

#include "DataFile.h"
#include "DataFileReader.h"
#include "FamilyBuild.h"
#include "Readings.h"

#include <QLocale>
#include <algorithm>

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
        std::vector<LimitFlag> flags;
        for (size_t k = 0; k < sense->size(); ++k)
            if ((*sense)[k].blnIaAtLimit || (*sense)[k].blnIsAtLimit)
                flags.push_back({k, (*sense)[k].blnIaAtLimit, (*sense)[k].blnIsAtLimit});
        MarkFlaggedReadings(family, flags);
    }
    UseAppliedVoltages(family);
    return family;
}
