#pragma once

#include "Grouping.h"
#include "KeptReference.h"
#include "LotSession.h"
#include "SmallSignal.h"

#include <QString>
#include <optional>
#include <vector>

class Library;

// The lot as the session window shows it: each kept tube read at the recipe's point from the
// library (as the Tube Library window's sort reads it), judged against the recipe's
// reference, and the best grouping of the tubes that could be read, after every tube.

struct LotRow {
    qint64 intId = 0;
    QString strLabel;
    bool blnRead = false;
    QString strWhy; // why it cannot be read at the point (or is no longer kept)
    Parameters parameters;
    LotTube tube; // as the grouping reads it
    AgainstReference against;
    std::optional<double> dblDeltaVgMv; // its grid voltage less the reference's
    // Its gm and grid voltage within the recipe's tolerances of the reference's.
    std::optional<bool> blnWithinReference;
    int intGroup = -1; // into grouping.groups; -1: in no group
};

class LotTable
{
public:
    // Reads the recipe's reference at its point; without one, nothing is judged. False with
    // why it cannot be read (the tubes are then not judged).
    bool ReadReference(Library& library, const LotRecipe& recipe, QString& strError);
    const std::optional<TypeReferenceReading>& Reference() const { return reference; }

    // The tube read at the recipe's point and added as the last row; the grouping follows.
    void AddTube(Library& library, const LotRecipe& recipe, const LotSessionTube& tube);
    void RemoveLast(const LotRecipe& recipe);
    // All of the session's tubes read again (after a restart).
    void Fill(Library& library, const LotSession& session);

    const std::vector<LotRow>& Rows() const { return rows; }
    // Members are indices into Rows().
    const LotGrouping& Grouping() const { return grouping; }

private:
    LotRow ReadRow(Library& library, const LotRecipe& recipe, const LotSessionTube& tube) const;
    void Judge(const LotRecipe& recipe, LotRow& row) const;
    void Regroup(const LotRecipe& recipe);

    std::optional<TypeReferenceReading> reference;
    std::vector<LotRow> rows;
    LotGrouping grouping;
};
