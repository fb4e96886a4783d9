/*
 * Turns a curve family into a picture. The swept and stepped electrodes pick a row of the
 * measurement type table, that row and the family's points set the axes, and the points go back
 * into a table matrix. Axes, table and plot options then form one plot state, which is painted at
 * the asked size.
 */
#include "ReportPlot.h"

#include "FamilyBuild.h"
#include "FamilyGrid.h"
#include "MeasTypeTable.h"
#include "PlotImage.h"
#include "PlotState.h"

#include <algorithm>
#include <cmath>

namespace
{

// 1, 2 or 5 times a power of ten, at or above dblValue.
double RoundUp(double dblValue)
{
    if (!(dblValue > 0))
        return 1;
    // The decade at or below the value: 42 gives 10 and the result 50, 0.3 gives 0.1 and the
    // result 0.5. The slack of 1e-12 keeps a round value that arithmetic left a hair too high from
    // jumping to the next step.
    const double dblDecade = std::pow(10.0, std::floor(std::log10(dblValue)));
    for (double m : {1.0, 2.0, 5.0, 10.0})
        if (m * dblDecade >= dblValue * (1 - 1e-12))
            return m * dblDecade;
    return 10 * dblDecade;
}

} // namespace

QImage RenderFamilyPlot(const CurveFamily& family, QSize sizePixels, int intDpi)
{
    const MeasTypeRow* type = nullptr;
    for (int t = 0; t < static_cast<int>(MeasTypeRows.size()) && !type; ++t) {
        Electrode swept{}, stepped{};
        if (ElectrodesOfMeasType(t, swept, stepped) && swept == family.swept &&
            stepped == family.stepped)
            type = &MeasTypeRows[static_cast<size_t>(t)];
    }
    if (!type || sizePixels.isEmpty())
        return {};

    AxisState axes;
    axes.intXcol = static_cast<int16_t>(XColumn(*type));
    axes.intCurveCol = static_cast<int16_t>(CurveColumn(*type));
    axes.strXlabel = QString::fromLatin1(type->strXlabel);
    axes.strYlabel = QStringLiteral("Current (mA)");
    double dblXlow = type->dblXmin, dblXhigh = type->dblXmax, dblImax = 0;
    for (const Curve& c : family.curves)
        for (const CurvePoint& p : c.points) {
            // The running value stands first in each min and max below, so a NaN reading loses the
            // comparison and leaves the range as it was.
            const double x = Voltage(p, family.swept);
            dblXlow = std::min(dblXlow, x);
            dblXhigh = std::max(dblXhigh, x);
            dblImax = std::max({dblImax, p.dblIa, p.dblIs});
        }
    axes.dblXmin = axes.dblXlow = dblXlow;
    axes.dblXmax = axes.dblXhigh = dblXhigh > dblXlow ? dblXhigh : dblXlow + 1;
    axes.intXmajor = type->intXmajor;
    axes.intXminor = type->intXminor;
    axes.dblYmin = axes.dblYlow = 0;
    // A largest current of 10 mA asks for 10.5 and so gets an axis up to 20.
    axes.dblYmax = axes.dblYhigh = RoundUp(dblImax * 1.05);
    axes.intYmajor = 10;
    axes.intYminor = 1;

    TableState tables;
    tables.dblMatrix = MatrixFromFamily(family);
    // Every plot box ticked (Is where a screen current was measured) and the stepping
    // variable's name.
    const PlotOptions options{true, true, HasScreenCurrent(family), true,
                              QString::fromLatin1(type->strVar2Name)};

    return RenderPlotImage(PlotState(axes, tables, options), sizePixels, intDpi);
}
