#include "FieldCommit.h"

#include "AxisSettings.h"
#include "NumberText.h"
#include "Rounding.h"
#include "SetupValidation.h"

#include <algorithm>
#include <array>

namespace
{

enum class FieldKind {
    Number, // a number as typed
    Int16,  // a number rounded to a 16-bit integer, halves to even
    List,   // the stepping list, read by the field's check itself
};

struct Limits {
    double dblLow, dblHigh;
};

struct FieldRow {
    Ctl ctl;
    const char* strName; // how a warning names the field
    Ctl ctlCaption;      // the label whose caption names it instead, unless blank; or Ctl::Count
    FieldKind kind;
    double* (*dblTarget)(AppState&);  // the value the field sets, or
    int16_t* (*intTarget)(AppState&); // the 16-bit value it sets
    Limits (*limits)(const AppState&);
    void (*check)(AppState&, MainView&);
    bool blnRedraw; // the plot is redrawn after the commit
};

// The limits and checks that rows share.
Limits Var1Limits(const AppState& st)
{
    return {st.setup.dblVar1Low, st.setup.dblVar1High};
}
Limits XLimits(const AppState& st)
{
    return {st.axes.dblXlow, st.axes.dblXhigh};
}
Limits YLimits(const AppState& st)
{
    return {st.axes.dblYlow, st.axes.dblYhigh};
}
Limits TickLimits(const AppState&)
{
    return {TicksLow, TicksHigh};
}
void CheckSetup(AppState& st, MainView& view)
{
    CheckMeasFields(st.setup, view);
}
void ReadSteppingList(AppState& st, MainView& view)
{
    ProcessVar2String(st.setup, view);
}
void CheckXRange(AppState& st, MainView& view)
{
    checkXminmax(st.axes, view);
}
void CheckYRange(AppState& st, MainView& view)
{
    checkYminmax(st.axes, view);
}
void CheckXTicks(AppState& st, MainView& view)
{
    checkXticks(st.axes, view);
}
void CheckYTicks(AppState& st, MainView& view)
{
    checkYticks(st.axes, view);
}

// clang-format off
const std::array<FieldRow, 15> Fields{{
    // Set-up: the whole set-up is checked after each commit.
    {Ctl::txtMeasStart, "Start", Ctl::Count, FieldKind::Number,
     [](AppState& st) { return &st.setup.dblVar1Start; }, nullptr, Var1Limits, CheckSetup, false},
    {Ctl::txtMeasStop, "Stop", Ctl::Count, FieldKind::Number,
     [](AppState& st) { return &st.setup.dblVar1Stop; }, nullptr, Var1Limits, CheckSetup, false},
    {Ctl::txtMeasNintv, "Nintervals", Ctl::Count, FieldKind::Int16,
     nullptr, [](AppState& st) { return &st.setup.intNintervals; },
     [](const AppState& st) { return Limits{1, double(st.setup.intNintervalsMax)}; },
     CheckSetup, false},
    {Ctl::txtVar2, "Stepping var", Ctl::Count, FieldKind::List,
     nullptr, nullptr, nullptr, ReadSteppingList, false},
    {Ctl::txtConst1, "Const1", Ctl::lblNameConst1, FieldKind::Number,
     [](AppState& st) { return &st.setup.dblConst1; }, nullptr,
     [](const AppState& st) { return Limits{st.setup.dblConst1Low, st.setup.dblConst1High}; },
     CheckSetup, false},
    {Ctl::txtConst2, "Const2", Ctl::lblNameConst2, FieldKind::Number,
     [](AppState& st) { return &st.setup.dblConst2; }, nullptr,
     [](const AppState& st) { return Limits{st.setup.dblConst2Low, st.setup.dblConst2High}; },
     CheckSetup, false},
    {Ctl::txtDelay, "Delay", Ctl::Count, FieldKind::Int16, // whole seconds, kept as a double
     [](AppState& st) { return &st.setup.dblDelay; }, nullptr,
     [](const AppState& st) { return Limits{st.setup.dblDelayLow, st.setup.dblDelayHigh}; },
     CheckSetup, false},
    // Axes: the axis's range or ticks are checked, then the plot is redrawn.
    {Ctl::txtXmin, "Xmin", Ctl::Count, FieldKind::Number,
     [](AppState& st) { return &st.axes.dblXmin; }, nullptr, XLimits, CheckXRange, true},
    {Ctl::txtXmax, "Xmax", Ctl::Count, FieldKind::Number,
     [](AppState& st) { return &st.axes.dblXmax; }, nullptr, XLimits, CheckXRange, true},
    {Ctl::txtXmajor, "X major ticks", Ctl::Count, FieldKind::Int16,
     nullptr, [](AppState& st) { return &st.axes.intXmajor; }, TickLimits, CheckXTicks, true},
    {Ctl::txtXminor, "X minor ticks", Ctl::Count, FieldKind::Int16,
     nullptr, [](AppState& st) { return &st.axes.intXminor; }, TickLimits, CheckXTicks, true},
    {Ctl::txtYmin, "Ymin", Ctl::Count, FieldKind::Number,
     [](AppState& st) { return &st.axes.dblYmin; }, nullptr, YLimits, CheckYRange, true},
    {Ctl::txtYmax, "Ymax", Ctl::Count, FieldKind::Number,
     [](AppState& st) { return &st.axes.dblYmax; }, nullptr, YLimits, CheckYRange, true},
    {Ctl::txtYmajor, "Y major ticks", Ctl::Count, FieldKind::Int16,
     nullptr, [](AppState& st) { return &st.axes.intYmajor; }, TickLimits, CheckYTicks, true},
    {Ctl::txtYminor, "Y minor ticks", Ctl::Count, FieldKind::Int16,
     nullptr, [](AppState& st) { return &st.axes.intYminor; }, TickLimits, CheckYTicks, true},
}};
// clang-format on

QString FieldName(const MainView& view, const FieldRow& row)
{
    if (row.ctlCaption != Ctl::Count) {
        const QString strCaption = view.Text(row.ctlCaption).trimmed();
        if (!strCaption.isEmpty())
            return strCaption;
    }
    return QString::fromLatin1(row.strName);
}

// The field's value as its text.
QString ValueText(AppState& st, const FieldRow& row)
{
    return row.dblTarget ? NumberText(*row.dblTarget(st)) : IntText(*row.intTarget(st));
}

} // namespace

const std::vector<Ctl>& EntryFields()
{
    static const std::vector<Ctl> ctls = [] {
        std::vector<Ctl> out;
        for (const FieldRow& row : Fields)
            out.push_back(row.ctl);
        return out;
    }();
    return ctls;
}

void CommitField(AppState& st, MainView& view, Ctl ctl)
{
    const auto it = std::find_if(Fields.begin(), Fields.end(),
                                 [ctl](const FieldRow& row) { return row.ctl == ctl; });
    if (it == Fields.end())
        return;
    const FieldRow& row = *it;
    if (row.kind == FieldKind::List) {
        row.check(st, view);
        return;
    }

    const std::optional<double> dblRead = ReadNumber(view.Text(ctl));
    const std::optional<int16_t> intRead = dblRead ? ToInt16(*dblRead) : std::nullopt;
    if (!dblRead || (row.kind == FieldKind::Int16 && !intRead)) {
        const Limits limits = row.limits(st);
        view.ShowWarning(NumberExpectedWarning(FieldName(view, row), limits.dblLow, limits.dblHigh,
                                               row.kind == FieldKind::Int16));
        view.SetText(ctl, ValueText(st, row));
    } else {
        if (row.intTarget)
            *row.intTarget(st) = *intRead;
        else
            *row.dblTarget(st) = row.kind == FieldKind::Int16 ? *intRead : *dblRead;
        row.check(st, view);
    }
    if (row.blnRedraw)
        view.RedrawPlot();
}
