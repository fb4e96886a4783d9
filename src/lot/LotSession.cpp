/*
 * Moves a lot session between memory, its JSON file and the tube library. Keeping a tube hands it
 * the waiting label and counts that label up; undoing runs backwards, with the library asked first
 * and the session changed after. Saving turns the session into JSON bytes for a whole-file write,
 * and loading takes the same keys back through checks into a local session that replaces the
 * caller's at the very end. Adding and undoing change memory and library but not the session's
 * file, for which WriteSession is a call of its own.
 */
#include "LotSession.h"

#include "FileIo.h"
#include "Library.h"
#include "LotLabel.h"
#include "TubeLabel.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <cmath>
#include <set>

namespace
{

// Must not be 0, because a file without the key reads as 0 and has to be refused. Raising it makes
// every session saved under the old number unreadable.
constexpr int SessionFormat = 1;

// JSON has no NaN or infinity, so such a figure goes out as null. ReadBias turns null back into
// NaN for ra alone.
QJsonValue NumberOrNull(double dbl)
{
    return std::isfinite(dbl) ? QJsonValue(dbl) : QJsonValue();
}

// Stops at the first figure that fails, so b may be half filled on false and must then be dropped.
bool ReadBias(const QJsonObject& json, LotBiasFigures& b)
{
    const auto number = [&json](const char* strKey, double& dbl, bool blnMayBeNull) {
        const QJsonValue v = json.value(QLatin1String(strKey));
        // A missing key reads as undefined, not null, so ra_kOhm has to be present even where its
        // value is unknown.
        if (blnMayBeNull && v.isNull()) {
            dbl = std::nan("");
            return true;
        }
        dbl = v.toDouble();
        return v.isDouble();
    };
    return number("Vg_V", b.dblVg, false) && number("Ia_mA", b.dblIa, false) &&
           number("gm_mA_V", b.dblGm, false) && number("ra_kOhm", b.dblRa, true) &&
           number("settle_s", b.dblSettle, false);
}

} // namespace

void LotSession::AddTube(LotSessionTube tube)
{
    // Whatever label the tube came with is overwritten. The label is taken before it counts up,
    // otherwise one would be skipped.
    tube.strLabel = strNextLabel;
    strNextLabel = NextLabel(strNextLabel);
    tubes.push_back(std::move(tube));
}

std::optional<LotSessionTube> LotSession::TakeLast()
{
    if (tubes.empty())
        return std::nullopt;
    LotSessionTube last = std::move(tubes.back());
    tubes.pop_back();
    // The label comes from the tube itself instead of being counted back, which works because
    // tubes leave from the end only.
    strNextLabel = last.strLabel;
    return last;
}

bool UndoLastTube(Library& library, LotSession& session, LotSessionTube& taken, QString& strError)
{
    if (session.tubes.empty()) {
        strError = QStringLiteral("No tube of this lot is left to undo");
        return false;
    }
    // Read without taking the tube off, so that a refusal by the library leaves the session
    // untouched.
    const qint64 intId = session.tubes.back().intId;
    QString strWhy;
    if (!library.Remove(intId, strWhy)) {
        KeptMeasurement still;
        QString strFetch;
        // A tube that can still be fetched makes the failed removal an error; the message then
        // carries the reason of the removal, not of the fetch.
        if (library.Fetch(intId, still, strFetch)) {
            strError = QStringLiteral("Tube %1 could not be removed from the library: %2")
                           .arg(intId)
                           .arg(strWhy);
            return false;
        }
        // Not there any more: removed meanwhile, so only the session still names it.
    }
    // TakeLast cannot come back empty here, as an empty session was refused at the top.
    taken = *session.TakeLast();
    return true;
}

QByteArray SessionJson(const LotSession& s)
{
    QJsonArray tubes;
    for (const LotSessionTube& t : s.tubes) {
        // A double holds whole numbers exactly up to 2^53, about 9.007e15; the reader accepts ids
        // up to 9e15, just below that.
        QJsonObject o{{"id", static_cast<double>(t.intId)},
                      {"label", t.strLabel},
                      {"measured", t.measured.toUTC().toString(Qt::ISODate)}};
        // The key is left out for a tube without a bias test, and its presence is what the reader
        // goes by.
        if (t.bias)
            o.insert(QStringLiteral("bias_test"),
                     QJsonObject{{"Vg_V", t.bias->dblVg},
                                 {"Ia_mA", t.bias->dblIa},
                                 {"gm_mA_V", t.bias->dblGm},
                                 {"ra_kOhm", NumberOrNull(t.bias->dblRa)},
                                 {"settle_s", t.bias->dblSettle}});
        tubes.append(o);
    }
    // Qt::ISODate writes whole seconds, so a time read back has lost its milliseconds.
    return QJsonDocument(QJsonObject{{"lot_session", SessionFormat},
                                     {"recipe", RecipeJson(s.recipe)},
                                     {"next_label", s.strNextLabel},
                                     {"started", s.started.toUTC().toString(Qt::ISODate)},
                                     {"tubes", tubes}})
        .toJson();
}

bool SessionFromJson(const QByteArray& bytes, LotSession& session, QString& strError)
{
    QJsonParseError parse;
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError) {
        strError = QStringLiteral("%1 at character %2").arg(parse.errorString()).arg(parse.offset);
        return false;
    }
    // A document that holds an array gives an empty object here and is refused by the format check
    // below.
    const QJsonObject root = doc.object();
    if (root.value(QLatin1String("lot_session")).toInt() != SessionFormat) {
        strError = QStringLiteral("it is not a lot session this program wrote");
        return false;
    }
    LotSession s;
    QString strWhy;
    if (!RecipeFromJson(root.value(QLatin1String("recipe")).toObject(), s.recipe, strWhy)) {
        strError = QStringLiteral("its recipe: %1").arg(strWhy);
        return false;
    }
    s.strNextLabel = root.value(QLatin1String("next_label")).toString();
    if (const QString strLabel = LabelSequenceError(s.strNextLabel); !strLabel.isEmpty()) {
        strError = QStringLiteral("its next label: %1").arg(strLabel);
        return false;
    }
    s.started = QDateTime::fromString(root.value(QLatin1String("started")).toString(), Qt::ISODate);
    const QJsonValue list = root.value(QLatin1String("tubes"));
    if (!list.isArray()) {
        strError = QStringLiteral("it holds no list of tubes");
        return false;
    }
    std::set<qint64> seen;
    for (const QJsonValue v : list.toArray()) {
        const QJsonObject o = v.toObject();
        LotSessionTube t;
        // A missing or non-numeric id becomes -1, which the range test below refuses.
        const double dblId = o.value(QLatin1String("id")).toDouble(-1);
        t.intId = static_cast<qint64>(dblId);
        t.strLabel = o.value(QLatin1String("label")).toString();
        t.measured =
            QDateTime::fromString(o.value(QLatin1String("measured")).toString(), Qt::ISODate);
        // The tube's place counted from 1, for the messages; s.tubes grows only at the end of each
        // pass.
        const int intTube = static_cast<int>(s.tubes.size()) + 1;
        // An id of 12 passes, 12.5 fails the floor test and 0 the lower bound. The insert runs
        // only for an id that passed, and gives false when an earlier tube already had it.
        if (!(dblId >= 1 && dblId <= 9e15 && dblId == std::floor(dblId)) ||
            !seen.insert(t.intId).second || t.strLabel.isEmpty()) {
            strError =
                QStringLiteral("its tube %1 has no library id of its own or no label").arg(intTube);
            return false;
        }
        if (o.contains(QLatin1String("bias_test"))) {
            LotBiasFigures b;
            if (!ReadBias(o.value(QLatin1String("bias_test")).toObject(), b)) {
                strError = QStringLiteral("the bias test of its tube %1 (%2) is not complete")
                               .arg(intTube)
                               .arg(t.strLabel);
                return false;
            }
            t.bias = b;
        }
        s.tubes.push_back(std::move(t));
    }
    session = std::move(s);
    return true;
}

bool WriteSession(const QString& strPath, const LotSession& session, QString& strError)
{
    // The result of mkpath is not looked at; the write alone decides what is returned.
    QDir().mkpath(QFileInfo(strPath).absolutePath());
    return WriteFileAtomically(strPath, SessionJson(session), strError);
}

SessionFile ReadSession(const QString& strPath, LotSession& session, QString& strError)
{
    const QFileInfo info(strPath);
    // exists() follows links, so a link whose target is gone would pass for Absent; with isSymLink
    // it goes on to the read instead.
    if (!info.exists() && !info.isSymLink())
        return SessionFile::Absent;
    QByteArray bytes;
    QString strWhy;
    // Whichever of the two steps fails first leaves its reason in strWhy.
    if (!ReadWholeFile(strPath, bytes, strWhy) || !SessionFromJson(bytes, session, strWhy)) {
        strError =
            QStringLiteral("The lot session saved in %1 cannot be read: %2").arg(strPath, strWhy);
        return SessionFile::Damaged;
    }
    return SessionFile::Read;
}

QString DefaultSessionPath()
{
    // GenericDataLocation carries no application name, so the folder is spelled out.
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) +
           QStringLiteral("/Orvalo/lot-session.json");
}
