/*
 * Checks lot recipes, turns them to and from JSON and keeps a named list of them in one file.
 * RecipeError holds the limits, and RecipeFromJson ends with it, so a recipe from a file meets the
 * same rules as one checked directly. RecipeBook reads the file through RecipeFromJson and adds
 * each recipe with Put, which keeps one recipe a name in sorted order. Put and Remove change only
 * the list in memory; nothing reaches the disk until Write saves the whole list.
 */
#include "LotRecipe.h"

#include "FileIo.h"
#include "InstrumentScale.h"
#include "MeasTypeTable.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QStandardPaths>
#include <algorithm>
#include <cmath>

namespace
{

// The words the file holds for each measure. RecipeFromJson compares against this same function,
// so changing a word here makes recipes already saved with it unreadable.
const char* MeasureName(LotMeasure m)
{
    return m == LotMeasure::Family ? "family" : "bias test";
}

bool Finite(double dbl)
{
    return std::isfinite(dbl);
}

// A number member; absent keeps the default. False where it is there and not a number.
bool Number(const QJsonObject& json, const char* strKey, double& dbl, QString& strError)
{
    const QJsonValue v = json.value(QLatin1String(strKey));
    if (v.isUndefined())
        return true;
    if (!v.isDouble() || !Finite(v.toDouble())) {
        strError = QStringLiteral("\"%1\" is not a number").arg(QLatin1String(strKey));
        return false;
    }
    dbl = v.toDouble();
    return true;
}

} // namespace

OperatingPoint RecipePoint(const LotRecipe& r)
{
    OperatingPoint p;
    p.dblVa = r.dblVa;
    p.dblIa = r.dblIa;
    // A Vs of 0 stands for no screen voltage asked, so the point's own dblVs stays as it was
    // built.
    if (r.dblVs > 0)
        p.dblVs = r.dblVs;
    return p;
}

QString RecipeError(const LotRecipe& r)
{
    if (r.strType.trimmed().isEmpty())
        return QStringLiteral("Give the tube type the lot is kept as");
    const SetPointRange va = SetPointRangeOf(ColVa), vs = SetPointRangeOf(ColVs);
    // The range is tested whole and then negated because comparisons with NaN are false: a NaN Va
    // fails here, while a test for Va <= 0 or Va > limit would let it pass.
    if (!(r.dblVa > 0 && r.dblVa <= va.dblHigh))
        return QStringLiteral("Va lies beyond the instrument's 0 to %1 V").arg(va.dblHigh);
    if (!(r.dblIa > 0 && r.dblIa <= IaFullScaleMa()))
        return QStringLiteral("Ia lies beyond the instrument's 0 to %1 mA")
            .arg(QString::number(IaFullScaleMa(), 'g', 4));
    if (!(r.dblVs >= 0 && r.dblVs <= vs.dblHigh))
        return QStringLiteral("Vs lies beyond the instrument's 0 to %1 V").arg(vs.dblHigh);
    if (!(r.dblGmTolerance > 0 && r.dblGmTolerance <= 100))
        return QStringLiteral("The gm tolerance is a percentage above 0 and at most 100");
    if (!(r.dblVgTolerance > 0 && r.dblVgTolerance <= 100))
        return QStringLiteral("The grid voltage tolerance is millivolts above 0");
    const ProtectionState& p = r.protection;
    // Zero is allowed for all five. Infinity passes dbl >= 0, so Finite has to catch it.
    for (double dbl : {p.dblPaMax, p.dblIaMax, p.dblPg2Max, p.dblSoftStart, p.dblWarmUp})
        if (!(dbl >= 0 && Finite(dbl)))
            return QStringLiteral("The protection's values are numbers of 0 or more");
    if (r.intReference < 0)
        return QStringLiteral("The reference is a kept tube's id");
    return {};
}

QJsonObject RecipeJson(const LotRecipe& r)
{
    QJsonObject protection{
        {"pa_max_W", r.protection.dblPaMax},    {"ia_max_mA", r.protection.dblIaMax},
        {"pg2_max_W", r.protection.dblPg2Max},  {"soft_start_s", r.protection.dblSoftStart},
        {"warm_up_s", r.protection.dblWarmUp},  {"auto_range", r.protection.blnAutoRange},
        {"safe_idle", r.protection.blnSafeIdle}};
    // The grid voltage tolerance is held in volts and written in millivolts, 0.25 V as 250;
    // RecipeFromJson divides it back.
    return QJsonObject{{"name", r.strName},
                       {"type", r.strType},
                       {"measure", QLatin1String(MeasureName(r.measure))},
                       {"Va_V", r.dblVa},
                       {"Ia_mA", r.dblIa},
                       {"Vs_V", r.dblVs},
                       {"protection", protection},
                       {"reference_id", static_cast<double>(r.intReference)},
                       {"group", r.group == GroupSize::Quads ? "quads" : "pairs"},
                       {"gm_tolerance_pct", r.dblGmTolerance},
                       {"vg_tolerance_mV", r.dblVgTolerance * 1000}};
}

bool RecipeFromJson(const QJsonObject& json, LotRecipe& recipe, QString& strError)
{
    // Filled apart and copied to recipe only at the end, so a failure leaves the caller's recipe
    // as it was. It also supplies the defaults for absent numbers.
    LotRecipe r;
    r.strName = json.value(QLatin1String("name")).toString();
    r.strType = json.value(QLatin1String("type")).toString();
    // measure and group have no default: an absent member reads as an empty string and is refused.
    const QString strMeasure = json.value(QLatin1String("measure")).toString();
    if (strMeasure == QLatin1String(MeasureName(LotMeasure::Family)))
        r.measure = LotMeasure::Family;
    else if (strMeasure == QLatin1String(MeasureName(LotMeasure::BiasTest)))
        r.measure = LotMeasure::BiasTest;
    else {
        strError = QStringLiteral("\"measure\" is neither \"bias test\" nor \"family\"");
        return false;
    }
    const QString strGroup = json.value(QLatin1String("group")).toString();
    if (strGroup != QLatin1String("pairs") && strGroup != QLatin1String("quads")) {
        strError = QStringLiteral("\"group\" is neither \"pairs\" nor \"quads\"");
        return false;
    }
    r.group = strGroup == QLatin1String("quads") ? GroupSize::Quads : GroupSize::Pairs;
    // Starts from the default in millivolts, so an absent member comes back to the same tolerance
    // after the division below.
    double dblReference = 0, dblVgMv = r.dblVgTolerance * 1000;
    const QJsonObject p = json.value(QLatin1String("protection")).toObject();
    if (!Number(json, "Va_V", r.dblVa, strError) || !Number(json, "Ia_mA", r.dblIa, strError) ||
        !Number(json, "Vs_V", r.dblVs, strError) ||
        !Number(json, "reference_id", dblReference, strError) ||
        !Number(json, "gm_tolerance_pct", r.dblGmTolerance, strError) ||
        !Number(json, "vg_tolerance_mV", dblVgMv, strError) ||
        !Number(p, "pa_max_W", r.protection.dblPaMax, strError) ||
        !Number(p, "ia_max_mA", r.protection.dblIaMax, strError) ||
        !Number(p, "pg2_max_W", r.protection.dblPg2Max, strError) ||
        !Number(p, "soft_start_s", r.protection.dblSoftStart, strError) ||
        !Number(p, "warm_up_s", r.protection.dblWarmUp, strError))
        return false;
    r.protection.blnAutoRange = p.value(QLatin1String("auto_range")).toBool(false);
    r.protection.blnSafeIdle = p.value(QLatin1String("safe_idle")).toBool(true);
    // JSON numbers are doubles, which hold whole numbers exactly up to 2^53, about 9.007e15. The
    // limit stays below that, so the cast to qint64 is exact. 12.5 is refused here, -3 by
    // RecipeError.
    if (dblReference != std::floor(dblReference) || std::abs(dblReference) > 9e15) {
        strError = QStringLiteral("\"reference_id\" is not a tube's id");
        return false;
    }
    r.intReference = static_cast<qint64>(dblReference);
    r.dblVgTolerance = dblVgMv / 1000;
    if (const QString strWhy = RecipeError(r); !strWhy.isEmpty()) {
        strError = strWhy;
        return false;
    }
    recipe = r;
    return true;
}

// The pointer leads into recipes, so a later Put, Remove or Read can leave it dangling.
const LotRecipe* RecipeBook::Find(const QString& strName) const
{
    for (const LotRecipe& r : recipes)
        if (r.strName == strName)
            return &r;
    return nullptr;
}

void RecipeBook::Put(const LotRecipe& recipe)
{
    // A replaced recipe keeps its name and so its place, and no sort is needed.
    for (LotRecipe& r : recipes)
        if (r.strName == recipe.strName) {
            r = recipe;
            return;
        }
    recipes.push_back(recipe);
    std::stable_sort(recipes.begin(), recipes.end(), [](const LotRecipe& a, const LotRecipe& b) {
        return QString::localeAwareCompare(a.strName, b.strName) < 0;
    });
}

bool RecipeBook::Remove(const QString& strName)
{
    const auto it = std::find_if(recipes.begin(), recipes.end(),
                                 [&](const LotRecipe& r) { return r.strName == strName; });
    if (it == recipes.end())
        return false;
    recipes.erase(it);
    return true;
}

bool RecipeBook::Read(const QString& strPath, QString& strError)
{
    // Cleared first, so each failure below leaves an empty book; a Write after one would replace
    // the file's recipes with an empty list.
    recipes.clear();
    // No file yet means an empty book, not an error. exists() follows links and is false for a
    // dangling one, which therefore goes on to the read instead of passing as empty.
    if (!QFileInfo::exists(strPath) && !QFileInfo(strPath).isSymLink())
        return true;
    QByteArray bytes;
    if (!ReadWholeFile(strPath, bytes, strError)) {
        strError =
            QStringLiteral("The lot recipes in %1 cannot be read: %2").arg(strPath, strError);
        return false;
    }
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    const QJsonValue list = doc.object().value(QLatin1String("recipes"));
    if (parse.error != QJsonParseError::NoError || !list.isArray()) {
        strError = QStringLiteral("The lot recipes in %1 cannot be read: %2")
                       .arg(strPath, parse.error != QJsonParseError::NoError
                                         ? parse.errorString()
                                         : QStringLiteral("it holds no list of recipes"));
        return false;
    }
    for (const QJsonValue v : list.toArray()) {
        LotRecipe r;
        QString strWhy;
        // One bad recipe refuses the whole file. strWhy stays empty when the recipe itself passed
        // and only its name is missing.
        if (!RecipeFromJson(v.toObject(), r, strWhy) || r.strName.isEmpty()) {
            recipes.clear();
            strError = QStringLiteral("The lot recipes in %1 cannot be read: recipe \"%2\": %3")
                           .arg(strPath, v.toObject().value(QLatin1String("name")).toString(),
                                strWhy.isEmpty() ? QStringLiteral("it has no name") : strWhy);
            return false;
        }
        // Of two recipes with one name, the later in the file wins.
        Put(r);
    }
    return true;
}

bool RecipeBook::Write(const QString& strPath, QString& strError) const
{
    QJsonArray list;
    QDir().mkpath(QFileInfo(strPath).absolutePath());
    for (const LotRecipe& r : recipes)
        list.append(RecipeJson(r));
    return WriteFileAtomically(strPath, QJsonDocument(QJsonObject{{"recipes", list}}).toJson(),
                               strError);
}

QString DefaultRecipeBookPath()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Orvalo/lot-recipes.json");
}
