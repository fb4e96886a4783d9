#pragma once

#include "AppState.h"
#include "Grouping.h"
#include "SmallSignal.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>
#include <vector>

// How a lot is measured and sorted, kept by name: the type every tube is kept as, the
// measurement (the bias test at the point, or the window's family set-up), the protection it
// runs with, the reference the tubes are judged against and the tolerances of the grouping.

enum class LotMeasure { BiasTest, Family };

struct LotRecipe {
    QString strName;
    QString strType;
    LotMeasure measure = LotMeasure::BiasTest;
    // The lot's point: the bias test's target, and where every tube is read and matched (at
    // this anode current). dblVs 0: a triode, no screen voltage held.
    double dblVa = 250;
    double dblIa = 40; // mA
    double dblVs = 0;
    ProtectionState protection;
    qint64 intReference = 0; // the kept tube the lot is judged against; 0: none
    GroupSize group = GroupSize::Pairs;
    double dblGmTolerance = 5;                  // %
    double dblVgTolerance = DefaultVgTolerance; // V
};

// The point the lot is read and matched at: Va and Ia (and Vs where held).
OperatingPoint RecipePoint(const LotRecipe& recipe);

// Why the recipe cannot be used (the first fault in words), or "".
QString RecipeError(const LotRecipe& recipe);

// The recipe as its file keeps it, and back; false with the fault in strError.
QJsonObject RecipeJson(const LotRecipe& recipe);
bool RecipeFromJson(const QJsonObject& json, LotRecipe& recipe, QString& strError);

// The recipes kept by name, in one file of the program's data folder.
class RecipeBook
{
public:
    const std::vector<LotRecipe>& Recipes() const { return recipes; }
    const LotRecipe* Find(const QString& strName) const;
    // In place of the one of that name, or added; the names in order.
    void Put(const LotRecipe& recipe);
    bool Remove(const QString& strName);

    // An absent file is an empty book; a file that cannot be read is an error naming it.
    bool Read(const QString& strPath, QString& strError);
    // Whole or not at all.
    bool Write(const QString& strPath, QString& strError) const;

private:
    std::vector<LotRecipe> recipes;
};

// $XDG_DATA_HOME/Orvalo/lot-recipes.json, beside the default tube library.
QString DefaultRecipeBookPath();
