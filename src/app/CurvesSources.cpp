/*
 * Gathers the curve families to be plotted from the two tables, the opened files and the kept
 * measurements, and keeps the list of opened files to one entry per path. CollectFamilies appends
 * the sources in a fixed order and makes the names unique only at the end, so that order decides
 * which of two equal names gets a number. The inputs stay unchanged; file and kept families are
 * copied into the result.
 */
#include "CurvesSources.h"

#include "FamilyBuild.h"
#include "PlotFamilies.h"

#include <QFileInfo>
#include <algorithm>

namespace
{
// A family made only of empty curves counts as having no points, and CollectFamilies leaves such a
// table out of its result.
bool HasPoints(const CurveFamily& family)
{
    return std::any_of(family.curves.begin(), family.curves.end(),
                       [](const Curve& c) { return !c.points.empty(); });
}
} // namespace

std::vector<PlotFamily> CollectFamilies(const TableState& tables, int intMeasType,
                                        const std::vector<OpenedFile>& files,
                                        const std::vector<KeptFamily>& kept)
{
    std::vector<PlotFamily> out;
    CurveFamily current = FamilyFromMatrix(tables.dblMatrix, intMeasType, "current");
    if (HasPoints(current))
        out.push_back(
            {FamilySource::Current, "current", QStringLiteral("Current run"), std::move(current)});

    CurveFamily stored = FamilyFromMatrix(tables.dblMatrixStored, intMeasType, "stored");
    // The whole table is compared only with a file whose first point it holds.
    auto firstPointOf = [&](const CurveFamily& family) {
        for (const Curve& c : family.curves)
            if (!c.points.empty()) {
                const CurvePoint& p = c.points.front();
                // Row 0 of the stored table must equal the first point of the first curve that has
                // one, compared exactly. A family without points gives false.
                const MeasMatrix& m = tables.dblMatrixStored;
                return m(0, ColIa) == p.dblIa && m(0, ColIs) == p.dblIs && m(0, ColVa) == p.dblVa &&
                       m(0, ColVg) == p.dblVg;
            }
        return false;
    };
    const bool blnFromFile =
        HasPoints(stored) && std::any_of(files.begin(), files.end(), [&](const OpenedFile& f) {
            // The cheap test comes first, so a whole matrix is built only for a file whose first
            // point matches.
            return firstPointOf(f.family) && MatrixFromFamily(f.family) == tables.dblMatrixStored;
        });
    if (HasPoints(stored) && !blnFromFile)
        out.push_back(
            {FamilySource::Stored, "stored", QStringLiteral("Stored"), std::move(stored)});

    // The key holds the full path, so files of the same name from two folders keep separate keys
    // while their shown names get numbered.
    for (const OpenedFile& f : files)
        out.push_back({FamilySource::File, "file:" + f.strPath.toStdString(),
                       QFileInfo(f.strPath).fileName(), f.family});
    for (const KeptFamily& k : kept) {
        const std::string strName = KeptName(k.strType.toStdString(), k.strLabel.toStdString(),
                                             "Kept " + k.strId.toStdString());
        out.push_back({FamilySource::Kept, "kept:" + k.strId.toStdString(),
                       QString::fromStdString(strName), k.family});
    }

    std::vector<std::string> strNames;
    for (const PlotFamily& p : out)
        strNames.push_back(p.strName.toStdString());
    const std::vector<std::string> strUnique = UniqueNames(strNames);
    for (size_t i = 0; i < out.size(); ++i)
        out[i].strName = QString::fromStdString(strUnique[i]);
    return out;
}

void AddOpenedFile(std::vector<OpenedFile>& files, OpenedFile file)
{
    for (OpenedFile& f : files)
        if (f.strPath == file.strPath) {
            // Replaced in place, so a file opened again keeps its position among the families.
            f = std::move(file);
            return;
        }
    files.push_back(std::move(file));
}
