/*
 * Keeps one row for each tube it is given, read from the library at the recipe's point, judged
 * against the reference and regrouped after each change. A tube that cannot be read keeps its row
 * with the reason but stays out of the grouping. ReadReference has to come before AddTube or Fill,
 * since a row is judged once, while it is read, and a later reference does not reach the rows
 * already there.
 */
#include "LotTable.h"

#include "KeptLot.h"
#include "Library.h"
#include "LotReading.h"

#include <cmath>

bool LotTable::ReadReference(Library& library, const LotRecipe& recipe, QString& strError)
{
    // Cleared first, so that a failed read or a recipe without a reference does not leave the
    // previous one judging.
    reference.reset();
    if (recipe.intReference <= 0)
        return true;
    KeptChoice c;
    c.intIds = {recipe.intReference};
    c.point = RecipePoint(recipe);
    std::vector<KeptMeasurement> tubes;
    std::vector<TubeReading> results;
    if (!AnalyseKept(library, c, tubes, results, strError))
        return false;
    reference = TypeReferenceReading{tubes.front().intId, tubes.front().strType,
                                     tubes.front().strLabel, results.front().parameters};
    return true;
}

void LotTable::Judge(const LotRecipe& recipe, LotRow& row) const
{
    // The row's reference fields then stay unset, which differs from a tube judged and found
    // outside.
    if (!reference || !row.blnRead)
        return;
    row.against = JudgeAgainst(row.parameters, &*reference, false);
    // In mV: -12.30 V against a reference of -12.25 V gives -50.
    row.dblDeltaVgMv = (row.parameters.dblVg - reference->parameters.dblVg) * 1000;
    // 100 % is the reference's own gm, so a tolerance of 5 accepts 95 to 105. The 1e-9 mV keeps
    // rounding from refusing a tube exactly at the voltage limit. Without a gm percentage the
    // answer stays unset.
    if (row.against.dblGmPercent)
        row.blnWithinReference =
            std::abs(*row.against.dblGmPercent - 100) <= recipe.dblGmTolerance &&
            std::abs(*row.dblDeltaVgMv) <= recipe.dblVgTolerance * 1000 + 1e-9;
}

void LotTable::AddTube(Library& library, const LotRecipe& recipe, const LotSessionTube& tube)
{
    rows.push_back(ReadRow(library, recipe, tube));
    Regroup(recipe);
}

LotRow LotTable::ReadRow(Library& library, const LotRecipe& recipe,
                         const LotSessionTube& tube) const
{
    LotRow row;
    row.intId = tube.intId;
    row.strLabel = tube.strLabel;
    KeptChoice c;
    c.intIds = {tube.intId};
    c.point = RecipePoint(recipe);
    std::vector<KeptMeasurement> tubes;
    std::vector<TubeReading> results;
    std::vector<LotTube> lot;
    // The second call needs the readings of the first, and either one leaves its reason in the
    // row.
    if (AnalyseKept(library, c, tubes, results, row.strWhy) &&
        LotOfReadings(ReadingsOf(results), false, GroupMetric::Point, lot, row.strWhy)) {
        row.blnRead = true;
        row.parameters = results.front().parameters;
        row.tube = lot.front();
    }
    Judge(recipe, row);
    return row;
}

void LotTable::RemoveLast(const LotRecipe& recipe)
{
    if (!rows.empty())
        rows.pop_back();
    Regroup(recipe);
}

void LotTable::Fill(Library& library, const LotSession& session)
{
    rows.clear();
    for (const LotSessionTube& t : session.tubes)
        rows.push_back(ReadRow(library, session.recipe, t));
    // Grouped once after the last row, where AddTube does so for each tube.
    Regroup(session.recipe);
}

void LotTable::Regroup(const LotRecipe& recipe)
{
    std::vector<LotTube> lot;
    // GroupLot numbers tubes by their place in lot, which skips unread rows. With row 1 of 0 to 2
    // unread, intRowOf is {0, 2} and member 1 becomes row 2.
    std::vector<int> intRowOf;
    for (size_t i = 0; i < rows.size(); ++i) {
        rows[i].intGroup = -1;
        if (rows[i].blnRead) {
            lot.push_back(rows[i].tube);
            intRowOf.push_back(static_cast<int>(i));
        }
    }
    grouping = GroupLot(lot, recipe.group, recipe.dblGmTolerance, GroupMetric::Point,
                        recipe.dblVgTolerance);
    for (size_t g = 0; g < grouping.groups.size(); ++g)
        for (int& intMember : grouping.groups[g].intMembers) {
            intMember = intRowOf[static_cast<size_t>(intMember)];
            rows[static_cast<size_t>(intMember)].intGroup = static_cast<int>(g);
        }
    for (int& intUnmatched : grouping.intUnmatched)
        intUnmatched = intRowOf[static_cast<size_t>(intUnmatched)];
}
