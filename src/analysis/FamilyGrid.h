#pragma once

#include "CurveFamily.h"

#include <string>
#include <vector>

// The currents a family holds at a point. Ik: the cathode current Ia + Is.
enum class Current { Ia, Is, Ik };

inline double CurrentOf(const CurvePoint& p, Current c)
{
    switch (c) {
    case Current::Ia:
        return p.dblIa;
    case Current::Is:
        return p.dblIs;
    case Current::Ik:
        return p.dblIa + p.dblIs;
    }
    return 0;
}

// True when any point of the family has a screen current.
bool HasScreenCurrent(const CurveFamily& family);

// Number of points of all curves.
int PointCount(const CurveFamily& family);

// A value read from measured points by a local quadratic, its slope, and the spread of each:
// the difference between the estimates from the points on either side. NaN where not known
// (a slope from one point, a spread from two).
struct LocalValue {
    double dblValue = 0;
    double dblSlope = 0;
    double dblSpreadValue = 0;
    double dblSpreadSlope = 0;
};

// Reads nodes t (ascending, distinct) with values y at tq, which must lie within t's range:
// the quadratic through the three nodes nearest tq that enclose it; inside, where two sets of
// three enclose tq, their mean weighted by the distance to the interval's ends, so that the
// reading is continuous; with two nodes the line.
LocalValue LocalQuadratic(const std::vector<double>& t, const std::vector<double>& y, double tq);

// One current of a family as a surface over (swept, stepped): curves ordered by their stepped
// value, points by their swept value, repeated values dropped. Read only where measured: a
// point must lie within the swept range of the curves it is read from and within the stepped
// range of the curves that reach it. Clipped readings are left out.
class FamilyGrid
{
public:
    FamilyGrid(const CurveFamily& family, Current current);

    // The current at swept x and stepped s, its slopes along a curve (dI/dx) and across the
    // curves (dI/ds), and their spreads.
    struct Reading {
        double dblI = 0;
        double dblDx = 0;
        double dblDs = 0;
        double dblSpreadI = 0;
        double dblSpreadDx = 0;
        double dblSpreadDs = 0;
    };
    // False with a message ("The operating point Va 450 V lies outside the measured 20 to
    // 400 V") when (x, s) lies outside what was measured.
    bool At(double x, double s, Reading& r, std::string& strError) const;
    // The current only; false outside what was measured.
    bool ValueAt(double x, double s, double& dblI) const;
    // The width of the measured interval around x along the curve nearest s, and between the
    // two curves around s; NaN where there is none.
    double SweptWidth(double x, double s) const;
    double SteppedWidth(double s) const;
    // Whether (x, s) is a measured point, not one read between them.
    bool IsMeasured(double x, double s) const;

    struct Line {
        double dblStep = 0;
        std::vector<double> x; // ascending
        std::vector<double> i; // mA
    };
    const std::vector<Line>& Lines() const { return lines; }
    Electrode Swept() const { return swept; }
    Electrode Stepped() const { return stepped; }
    bool Empty() const { return lines.empty(); }
    // Swept range over all curves, stepped range over all curves.
    double XLow() const { return dblXLow; }
    double XHigh() const { return dblXHigh; }
    double SLow() const { return dblSLow; }
    double SHigh() const { return dblSHigh; }

private:
    std::vector<Line> lines;
    Electrode swept;
    Electrode stepped;
    double dblXLow = 0, dblXHigh = 0, dblSLow = 0, dblSHigh = 0;
};

// "The operating point Va 450 V lies outside the measured 20 to 400 V"
std::string OutsideMessage(const char* strName, const char* strUnit, double dblValue, double dblLow,
                           double dblHigh);
