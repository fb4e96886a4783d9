/*
 * Saves a measurement set-up as JSON and brings one back into the window. On the way out,
 * SetupOfWindow gathers the state into a SetupFile and SetupFileBytes writes it. On the way in,
 * ReadSetupFile checks the bytes and yields a SetupFile or an error, without touching the
 * application's state; ApplySetupFile then enters the values through the same field commits the
 * window uses. Reader and writer share the protection table, but the lists of known keys are
 * separate, and a key that is written but not listed makes the file unreadable.
 */
#include "SetupFile.h"

#include "AxisSettings.h"
#include "FieldCommit.h"
#include "FileIo.h"
#include "MeasBoxes.h"
#include "MeasTypeTable.h"
#include "MeasTypes.h"
#include "NumberText.h"
#include "ProtectionFields.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QStringList>
#include <cmath>

namespace
{

// The protection's numbers: their keys and fields.
struct ProtectionKey {
    const char* strKey;
    ProtectionField field;
};
// Both directions loop over this table. A new entry also needs its key in the Keys list of
// TakeProtection, or saved files are refused when read.
const ProtectionKey ProtectionKeys[] = {
    {"pa_max_W", ProtectionField::PaMax},   {"pg2_max_W", ProtectionField::Pg2Max},
    {"ia_max_mA", ProtectionField::IaMax},  {"soft_start_s", ProtectionField::SoftStart},
    {"warm_up_s", ProtectionField::WarmUp},
};

// Every top-level key SetupFileBytes can write has to stand here. The type_name key is accepted
// but its value is not used; the type number decides.
const char* const TopKeys[] = {
    "orvalo_setup", "type",          "type_name",    "var1_start_V", "var1_stop_V",
    "intervals",    "log",           "var2_V",       "const1_V",     "const2_V",
    "delay_s",      "ia_above_20mA", "is_above_5mA", "protection",
};

// Infinity equals its own floor, so the finite test is needed to keep it from the casts to int
// that follow. 3.0 and -4.0 pass, 2.5 does not.
bool WholeNumber(double dblValue)
{
    return std::isfinite(dblValue) && dblValue == std::floor(dblValue);
}

// The keys of o that are not in the list; the first one, or empty.
template <size_t N> QString UnknownKey(const QJsonObject& o, const char* const (&strKeys)[N])
{
    // QJsonObject returns its keys sorted, so with several unknown keys the alphabetically first
    // is reported.
    for (const QString& strKey : o.keys()) {
        bool blnKnown = false;
        for (const char* strKnown : strKeys)
            blnKnown = blnKnown || strKey == QLatin1String(strKnown);
        if (!blnKnown)
            return strKey;
    }
    return {};
}

// Reads the number under strKey of o into dblValue; false with the error when it is missing
// (and required) or no number.
bool TakeNumber(const QJsonObject& o, const char* strKey, bool blnRequired, double& dblValue,
                QString& strError)
{
    const QJsonValue v = o.value(QLatin1String(strKey));
    // Undefined means the key is absent; a JSON null is present and fails the number test below.
    // An absent optional key leaves dblValue as the caller set it.
    if (v.isUndefined()) {
        if (blnRequired)
            strError = QStringLiteral("the set-up has no \"%1\"").arg(QLatin1String(strKey));
        return !blnRequired;
    }
    if (!v.isDouble()) {
        strError = QStringLiteral("\"%1\" is to be a number").arg(QLatin1String(strKey));
        return false;
    }
    dblValue = v.toDouble();
    return true;
}

bool TakeBool(const QJsonObject& o, const char* strKey, bool& blnValue, QString& strError)
{
    const QJsonValue v = o.value(QLatin1String(strKey));
    // Boxes are optional: without the key the value already in blnValue stays.
    if (v.isUndefined())
        return true;
    if (!v.isBool()) {
        strError = QStringLiteral("\"%1\" is to be true or false").arg(QLatin1String(strKey));
        return false;
    }
    blnValue = v.toBool();
    return true;
}

bool TakeProtection(const QJsonValue& v, ProtectionState& protection, QString& strError)
{
    // Without the object, the defaults of ProtectionState stay in force.
    if (v.isUndefined())
        return true;
    if (!v.isObject()) {
        strError = QStringLiteral("\"protection\" is to be an object");
        return false;
    }
    const QJsonObject o = v.toObject();
    static const char* const Keys[] = {"pa_max_W",  "pg2_max_W",  "ia_max_mA", "soft_start_s",
                                       "warm_up_s", "auto_range", "safe_idle"};
    if (const QString strKey = UnknownKey(o, Keys); !strKey.isEmpty()) {
        strError = QStringLiteral("\"protection\" has no key \"%1\"").arg(strKey);
        return false;
    }
    for (const ProtectionKey& k : ProtectionKeys) {
        // Starts from 0 in each round, so a number missing from the object is checked and set as
        // 0, which the message below describes as off.
        double dblValue = 0;
        if (!TakeNumber(o, k.strKey, false, dblValue, strError))
            return false;
        if (!ProtectionValueAllowed(k.field, dblValue)) {
            strError = QStringLiteral("\"%1\": %2 is outside %3 (0: off)")
                           .arg(QLatin1String(k.strKey), NumberText(dblValue, QLocale::c()),
                                ProtectionRangeText(k.field, QLocale::c()));
            return false;
        }
        SetProtectionValue(protection, k.field, dblValue);
    }
    // The first failure ends the chain, so strError holds that one's text.
    return TakeBool(o, "auto_range", protection.blnAutoRange, strError) &&
           TakeBool(o, "safe_idle", protection.blnSafeIdle, strError);
}

} // namespace

bool TypeUsesConst2(int intMeasType)
{
    // An unknown type has no row and counts as not using Const2.
    const MeasTypeRow* row = MeasTypeOf(intMeasType);
    return row && (row->va == SetFrom::Const2 || row->vg == SetFrom::Const2 ||
                   row->vs == SetFrom::Const2 || row->vf == SetFrom::Const2);
}

SetupFile SetupOfWindow(const SetupState& setup, const MeasOptions& meas,
                        const ProtectionState& protection)
{
    SetupFile f;
    f.intMeasType = setup.intMeasType;
    f.dblVar1Start = setup.dblVar1Start;
    f.dblVar1Stop = setup.dblVar1Stop;
    f.intNintervals = setup.intNintervals;
    f.blnLog = meas.blnLog;
    // Only the stepping values in use are copied, so the count must not exceed the array's size.
    f.dblVar2.assign(setup.dblVar2.begin(), setup.dblVar2.begin() + setup.intVar2Count);
    f.dblConst1 = setup.dblConst1;
    // Left empty for a type without Const2, because ReadSetupFile refuses const2_V for such a
    // type.
    if (TypeUsesConst2(setup.intMeasType))
        f.dblConst2 = setup.dblConst2;
    f.dblDelay = setup.dblDelay;
    f.blnIaHigh = meas.blnIaHigh;
    f.blnIsHigh = meas.blnIsHigh;
    f.protection = protection;
    return f;
}

QByteArray SetupFileBytes(const SetupFile& f)
{
    QJsonObject o;
    o[QStringLiteral("orvalo_setup")] = SetupFileFormat;
    // The file counts types from 1, the program from 0: index 2 is written as 3, and ReadSetupFile
    // subtracts 1 again.
    o[QStringLiteral("type")] = f.intMeasType + 1;
    // Written for people who open the file; simplified trims the entry and reduces runs of spaces
    // to one.
    if (const MeasTypeRow* row = MeasTypeOf(f.intMeasType))
        o[QStringLiteral("type_name")] = QString::fromLatin1(row->strEntry).simplified();
    o[QStringLiteral("var1_start_V")] = f.dblVar1Start;
    o[QStringLiteral("var1_stop_V")] = f.dblVar1Stop;
    o[QStringLiteral("intervals")] = f.intNintervals;
    o[QStringLiteral("log")] = f.blnLog;
    QJsonArray var2;
    for (const double dblValue : f.dblVar2)
        var2.append(dblValue);
    o[QStringLiteral("var2_V")] = var2;
    o[QStringLiteral("const1_V")] = f.dblConst1;
    if (f.dblConst2)
        o[QStringLiteral("const2_V")] = *f.dblConst2;
    o[QStringLiteral("delay_s")] = f.dblDelay;
    o[QStringLiteral("ia_above_20mA")] = f.blnIaHigh;
    o[QStringLiteral("is_above_5mA")] = f.blnIsHigh;
    QJsonObject p;
    for (const ProtectionKey& k : ProtectionKeys)
        p[QLatin1String(k.strKey)] = ProtectionValue(f.protection, k.field);
    p[QStringLiteral("auto_range")] = f.protection.blnAutoRange;
    p[QStringLiteral("safe_idle")] = f.protection.blnSafeIdle;
    o[QStringLiteral("protection")] = p;
    return QJsonDocument(o).toJson(QJsonDocument::Indented);
}

// Stops at the first fault and returns nothing, with its reason in strError. The order matters:
// syntax, format mark and unknown keys come before any value is read, and the type before the
// fields, because it decides whether Const2 is required.
std::optional<SetupFile> ReadSetupFile(const QByteArray& bytes, QString& strError)
{
    QJsonParseError parse{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parse);
    if (parse.error != QJsonParseError::NoError) {
        strError =
            QStringLiteral("not JSON: %1 at byte %2").arg(parse.errorString()).arg(parse.offset);
        return std::nullopt;
    }
    const QJsonObject o = doc.object();
    // A missing or non-numeric mark reads as 0 here, and a top level that is not an object is
    // refused by the first test.
    if (!doc.isObject() || o.value(QStringLiteral("orvalo_setup")).toDouble() != SetupFileFormat) {
        strError = QStringLiteral("not a set-up file (\"orvalo_setup\": %1 is missing)")
                       .arg(SetupFileFormat);
        return std::nullopt;
    }
    // Refusing unknown keys brings out misspellings: a "logg" would otherwise be skipped and the
    // log box left at its default without a word.
    if (const QString strKey = UnknownKey(o, TopKeys); !strKey.isEmpty()) {
        strError = QStringLiteral("the set-up has no key \"%1\"").arg(strKey);
        return std::nullopt;
    }

    SetupFile f;
    double dblType = 0, dblIntervals = 0;
    if (!TakeNumber(o, "type", true, dblType, strError))
        return std::nullopt;
    // The whole-number test comes first, as the cast alone would turn 1.5 into type 1.
    if (!WholeNumber(dblType) || !MeasTypeOf(int(dblType) - 1)) {
        strError = QStringLiteral("\"type\": a measurement type from 1 to %1 is expected")
                       .arg(MeasTypeCount);
        return std::nullopt;
    }
    f.intMeasType = int(dblType) - 1;
    const bool blnConst2 = TypeUsesConst2(f.intMeasType);
    double dblConst2 = 0;
    // The calls run in this order and stop at the first error. const2_V is required only when the
    // type uses it; when it is optional and absent, dblConst2 stays 0 and is not taken over below.
    if (!TakeNumber(o, "var1_start_V", true, f.dblVar1Start, strError) ||
        !TakeNumber(o, "var1_stop_V", true, f.dblVar1Stop, strError) ||
        !TakeNumber(o, "intervals", true, dblIntervals, strError) ||
        !TakeNumber(o, "const1_V", true, f.dblConst1, strError) ||
        !TakeNumber(o, "const2_V", blnConst2, dblConst2, strError) ||
        !TakeNumber(o, "delay_s", true, f.dblDelay, strError) ||
        !TakeBool(o, "log", f.blnLog, strError) ||
        !TakeBool(o, "ia_above_20mA", f.blnIaHigh, strError) ||
        !TakeBool(o, "is_above_5mA", f.blnIsHigh, strError) ||
        !TakeProtection(o.value(QStringLiteral("protection")), f.protection, strError))
        return std::nullopt;
    // The size is checked before the cast to int; whole numbers from -32767 to 32767 pass.
    if (!WholeNumber(dblIntervals) || std::fabs(dblIntervals) > 32767) {
        strError = QStringLiteral("\"intervals\" is to be a whole number");
        return std::nullopt;
    }
    f.intNintervals = int(dblIntervals);
    if (!WholeNumber(f.dblDelay)) {
        strError = QStringLiteral("\"delay_s\" is to be a whole number of seconds");
        return std::nullopt;
    }
    // Asks for the key rather than the value, since 0 is a valid Const2. TakeNumber has already
    // made sure that it is a number.
    if (o.contains(QStringLiteral("const2_V"))) {
        if (!blnConst2) {
            strError =
                QStringLiteral("\"const2_V\": type %1 has no Const2 field").arg(f.intMeasType + 1);
            return std::nullopt;
        }
        f.dblConst2 = dblConst2;
    }
    const QJsonValue var2 = o.value(QStringLiteral("var2_V"));
    if (var2.isUndefined()) {
        strError = QStringLiteral("the set-up has no \"var2_V\"");
        return std::nullopt;
    }
    // toArray gives an empty array for anything that is not a list, so the isArray test does not
    // depend on it.
    const QJsonArray values = var2.toArray();
    if (!var2.isArray() || values.isEmpty()) {
        strError = QStringLiteral("\"var2_V\" is to be a list of the stepping values");
        return std::nullopt;
    }
    for (const QJsonValue& v : values) {
        if (!v.isDouble()) {
            strError = QStringLiteral("\"var2_V\" is to hold numbers only");
            return std::nullopt;
        }
        f.dblVar2.push_back(v.toDouble());
    }
    return f;
}

// Returns the first warning of the final pass, or an empty string when there was none. A warning
// does not undo anything: the other fields, the boxes and the protection are still applied. Only
// an unknown type returns before the state is touched.
QString ApplySetupFile(AppState& st, MainView& view, const SetupFile& f)
{
    if (!MeasTypeOf(f.intMeasType))
        return QStringLiteral("no measurement type %1").arg(f.intMeasType + 1);
    st.setup.intMeasType = static_cast<int16_t>(f.intMeasType);
    // The type is selected before the fields are filled, so that they are committed under the new
    // type.
    SelectMeas(st, view);

    QStringList strVar2;
    for (const double dblValue : f.dblVar2)
        strVar2 << NumberText(dblValue);
    struct Entry {
        Ctl ctl;
        QString strText;
    };
    // The entries are committed in this order, which also decides which warning comes first. The
    // stepping values go into one field, separated by spaces.
    std::vector<Entry> entries = {
        {Ctl::txtMeasStart, NumberText(f.dblVar1Start)},
        {Ctl::txtMeasStop, NumberText(f.dblVar1Stop)},
        {Ctl::txtMeasNintv, IntText(f.intNintervals)},
        {Ctl::txtVar2, strVar2.join(QLatin1Char(' '))},
        {Ctl::txtConst1, NumberText(f.dblConst1)},
        {Ctl::txtDelay, NumberText(f.dblDelay)},
    };
    // Without a Const2 in the file its field is not written or committed here.
    if (f.dblConst2)
        entries.push_back({Ctl::txtConst2, NumberText(*f.dblConst2)});

    // What the checks say while the fields are committed, in their order.
    class Listening final : public MainView
    {
    public:
        // Passes calls on to the real view, except that warnings are collected and no file name is
        // asked for. CommitField can thus work on the real fields without a warning box for each
        // complaint.
        explicit Listening(MainView& view) : view(view) {}
        void ShowWarning(const QString& strMessage) override { strWarnings << strMessage; }
        void ShowNotice(const QString& strMessage) override { view.ShowNotice(strMessage); }
        QString Text(Ctl ctl) const override { return view.Text(ctl); }
        void SetText(Ctl ctl, const QString& strText) override { view.SetText(ctl, strText); }
        bool IsVisible(Ctl ctl) const override { return view.IsVisible(ctl); }
        void SetVisible(Ctl ctl, bool blnVisible) override { view.SetVisible(ctl, blnVisible); }
        void SetEnabled(Ctl ctl, bool blnEnabled) override { view.SetEnabled(ctl, blnEnabled); }
        void SetChecked(Ctl ctl, bool blnChecked) override { view.SetChecked(ctl, blnChecked); }
        int ListIndex(Ctl ctl) const override { return view.ListIndex(ctl); }
        void RepaintNow(Ctl ctl) override { view.RepaintNow(ctl); }
        void RedrawPlot() override { view.RedrawPlot(); }
        QString AskSaveFileName(const QString&, const QString&) override { return {}; }

        MainView& view;
        QStringList strWarnings;
    };
    Listening listening(view);
    // In the first pass a field may be checked against neighbours that still hold the previous
    // set-up, for example a new start against the old stop. Its warnings are therefore dropped; in
    // the second pass all entries have been entered once, and only its warnings count. The texts
    // are written again too, in case a first commit changed them.
    for (int intPass = 0; intPass < 2; ++intPass) {
        listening.strWarnings.clear();
        for (const Entry& e : entries) {
            listening.SetText(e.ctl, e.strText);
            CommitField(st, listening, e.ctl);
        }
    }
    SetMeasBox(st.meas, view, Ctl::chkMeasLog, f.blnLog);
    SetMeasBox(st.meas, view, Ctl::chkIa20mA, f.blnIaHigh);
    SetMeasBox(st.meas, view, Ctl::chkIs5mA, f.blnIsHigh);
    // Replaced as a whole, so limits missing from the file do not keep their earlier values.
    st.protection = f.protection;
    return listening.strWarnings.isEmpty() ? QString() : listening.strWarnings.first();
}

QString SetupFileDialogFilter()
{
    return QStringLiteral("Orvalo set-up (*.json)|*.json");
}

void SaveSetup(const AppState& st, MainView& view)
{
    // An empty path means no file was chosen, and nothing is written.
    const QString strPath = view.AskSaveFileName(QDir::currentPath(), SetupFileDialogFilter());
    if (strPath.isEmpty())
        return;
    QString strReason;
    // The values come from the state, so text typed into a field but not yet committed is not
    // saved. Success is silent; a failure shows the reason.
    if (!WriteFileAtomically(
            strPath, SetupFileBytes(SetupOfWindow(st.setup, st.meas, st.protection)), strReason))
        view.ShowWarning(QStringLiteral("The set-up file %1 could not be saved: %2")
                             .arg(QDir::toNativeSeparators(strPath), strReason));
}
