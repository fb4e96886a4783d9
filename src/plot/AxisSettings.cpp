#include "AxisSettings.h"

#include "NumberText.h"
#include "Rounding.h"

namespace
{

// One axis range with its limits, for the check shared by X and Y.
void CheckRange(AppState& st, Ui& ui, double& dblMin, double& dblMax, double dblLow, double dblHigh,
                QChar chrAxis)
{
    const QString strMin = QStringLiteral("%1min").arg(chrAxis);
    const QString strMax = QStringLiteral("%1max").arg(chrAxis);
    QString strMessage;
    if (dblMin >= dblMax) {
        strMessage = QStringLiteral("%1 has to less than %2").arg(strMin, strMax);
        dblMin = dblLow;
        dblMax = dblHigh;
    } else if (dblMax > dblHigh) {
        strMessage = strMax + QStringLiteral(" has to be less than ") + NumberText(dblHigh);
        dblMax = dblHigh;
    } else if (dblMin < dblLow) {
        strMessage = strMin + QStringLiteral(" has to be larger than ") + NumberText(dblLow);
        dblMin = dblLow;
    } else {
        return;
    }
    ui.ShowWarning(strMessage);
    UpdateGraphFields(st, ui);
}

// Tick counts of one axis: each within 1..10, the minor count looked at only when the major
// count is in range.
void CheckTicks(AppState& st, Ui& ui, int16_t& intMajor, int16_t& intMinor)
{
    QString strMessage;
    if (intMajor < 1) {
        strMessage = QStringLiteral("Major ticks has to be >=1");
        intMajor = 1;
    } else if (intMajor > 10) {
        strMessage = QStringLiteral("Major ticks has to be =<10");
        intMajor = 10;
    } else if (intMinor < 1) {
        strMessage = QStringLiteral("Minor ticks has to be >=1");
        intMinor = 1;
    } else if (intMinor > 10) {
        strMessage = QStringLiteral("Minor ticks has to be =<10");
        intMinor = 10;
    } else {
        return;
    }
    ui.ShowWarning(strMessage);
    UpdateGraphFields(st, ui);
}

struct Preset {
    double dblXmin, dblXmax;
    int16_t intXmajor, intXminor;
    double dblYmin, dblYmax;
    int16_t intYmajor, intYminor;
};

constexpr Preset Presets[3] = {
    {0, 400, 4, 4, 0, 200, 4, 4}, // "400 V / 200 mA"
    {0, 200, 4, 4, 0, 10, 5, 2},  // "200 V / 10 mA"
    {0, 200, 4, 4, 0, 1, 5, 2},   // "200 V / 1 mA"
};

} // namespace

void UpdateGraphFields(const AppState& st, Ui& ui)
{
    ui.SetText(Ctl::txtXmax, NumberText(st.axes.dblXmax));
    ui.SetText(Ctl::txtXmin, NumberText(st.axes.dblXmin));
    ui.SetText(Ctl::txtXmajor, IntText(st.axes.intXmajor));
    ui.SetText(Ctl::txtXminor, IntText(st.axes.intXminor));
    ui.SetText(Ctl::txtYmax, NumberText(st.axes.dblYmax));
    ui.SetText(Ctl::txtYmin, NumberText(st.axes.dblYmin));
    ui.SetText(Ctl::txtYmajor, IntText(st.axes.intYmajor));
    ui.SetText(Ctl::txtYminor, IntText(st.axes.intYminor));
}

void checkXminmax(AppState& st, Ui& ui)
{
    CheckRange(st, ui, st.axes.dblXmin, st.axes.dblXmax, st.axes.dblXlow, st.axes.dblXhigh,
               QLatin1Char('X'));
}

void checkYminmax(AppState& st, Ui& ui)
{
    CheckRange(st, ui, st.axes.dblYmin, st.axes.dblYmax, st.axes.dblYlow, st.axes.dblYhigh,
               QLatin1Char('Y'));
}

void checkXticks(AppState& st, Ui& ui)
{
    CheckTicks(st, ui, st.axes.intXmajor, st.axes.intXminor);
}

void checkYticks(AppState& st, Ui& ui)
{
    CheckTicks(st, ui, st.axes.intYmajor, st.axes.intYminor);
}

void CommitAxisField(AppState& st, Ui& ui, Ctl ctl)
{
    struct Binding {
        const char* strName; // how a warning names the field
        double* pdblValue;   // a range end, or
        int16_t* pintValue;  // a tick count
        void (*check)(AppState&, Ui&);
    };
    Binding b{};
    switch (ctl) {
    case Ctl::txtXmin:
        b = {"Xmin", &st.axes.dblXmin, nullptr, checkXminmax};
        break;
    case Ctl::txtXmax:
        b = {"Xmax", &st.axes.dblXmax, nullptr, checkXminmax};
        break;
    case Ctl::txtXmajor:
        b = {"X major ticks", nullptr, &st.axes.intXmajor, checkXticks};
        break;
    case Ctl::txtXminor:
        b = {"X minor ticks", nullptr, &st.axes.intXminor, checkXticks};
        break;
    case Ctl::txtYmin:
        b = {"Ymin", &st.axes.dblYmin, nullptr, checkYminmax};
        break;
    case Ctl::txtYmax:
        b = {"Ymax", &st.axes.dblYmax, nullptr, checkYminmax};
        break;
    case Ctl::txtYmajor:
        b = {"Y major ticks", nullptr, &st.axes.intYmajor, checkYticks};
        break;
    case Ctl::txtYminor:
        b = {"Y minor ticks", nullptr, &st.axes.intYminor, checkYticks};
        break;
    default:
        return; // not an axis field
    }

    const std::optional<double> dblRead = ReadNumber(ui.Text(ctl));
    const std::optional<int16_t> intRead = dblRead ? ToInt16(*dblRead) : std::nullopt;
    if (!dblRead || (b.pintValue && !intRead)) {
        // Not taken over: the setting stays, the field shows it again, the plot is redrawn.
        ui.ShowWarning(NumberExpectedWarning(QLatin1String(b.strName), b.pintValue != nullptr));
        ui.SetText(ctl, b.pdblValue ? NumberText(*b.pdblValue) : IntText(*b.pintValue));
    } else {
        if (b.pdblValue)
            *b.pdblValue = *dblRead;
        else
            *b.pintValue = *intRead;
        b.check(st, ui);
    }
    ui.DrawPicture();
}

void cmdPreset_Click(AppState& st, Ui& ui, int intPreset)
{
    if (intPreset < 1 || intPreset > 3)
        return; // presets 4 to 6 have no values
    const Preset& p = Presets[intPreset - 1];
    st.axes.dblXmin = p.dblXmin;
    st.axes.dblXmax = p.dblXmax;
    st.axes.intXmajor = p.intXmajor;
    st.axes.intXminor = p.intXminor;
    st.axes.dblYmin = p.dblYmin;
    st.axes.dblYmax = p.dblYmax;
    st.axes.intYmajor = p.intYmajor;
    st.axes.intYminor = p.intYminor;
    checkXticks(st, ui);
    checkYticks(st, ui);
    checkXminmax(st, ui);
    checkYminmax(st, ui);
    UpdateGraphFields(st, ui);
    ui.DrawPicture();
}
