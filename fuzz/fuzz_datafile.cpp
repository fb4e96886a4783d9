// Fuzz entry for the curve file readers: ReadCurveFile takes any bytes at all, of whichever
// kind they look. A refused file gives one line naming a line of the file; an accepted one a
// family the analysis can read, the same with LF and CR LF line ends, that compares with
// itself without a difference once its sweeps are in order.

#include "CurveFile.h"
#include "FamilyGrid.h"
#include "Matching.h"
#include "MeasMatrix.h"
#include "SmallSignal.h"
#include "SweepOrder.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace
{

void Check(bool blnHolds, const char* what)
{
    if (!blnHolds) {
        std::fprintf(stderr, "fuzz_datafile: %s\n", what);
        std::abort();
    }
}

bool SameFamily(const CurveFamily& a, const CurveFamily& b)
{
    if (a.swept != b.swept || a.stepped != b.stepped || a.curves.size() != b.curves.size())
        return false;
    for (size_t c = 0; c < a.curves.size(); ++c) {
        if (a.curves[c].points.size() != b.curves[c].points.size())
            return false;
        for (size_t i = 0; i < a.curves[c].points.size(); ++i) {
            const CurvePoint& p = a.curves[c].points[i];
            const CurvePoint& q = b.curves[c].points[i];
            if (p.dblVa != q.dblVa || p.dblVg != q.dblVg || p.dblVs != q.dblVs ||
                p.dblVf != q.dblVf)
                return false;
        }
    }
    return true;
}

// Each voltage swept once per curve and each step once: the grid then keeps every point.
bool EveryPointKept(const CurveFamily& f)
{
    std::vector<double> steps;
    for (const Curve& c : f.curves) {
        steps.push_back(c.dblStep);
        std::vector<double> x;
        for (const CurvePoint& p : c.points)
            x.push_back(Voltage(p, f.swept));
        std::sort(x.begin(), x.end());
        if (std::adjacent_find(x.begin(), x.end()) != x.end())
            return false;
    }
    std::sort(steps.begin(), steps.end());
    return std::adjacent_find(steps.begin(), steps.end()) == steps.end();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    CurveFamily f;
    std::string strError;
    if (!ReadCurveFile(bytes, "fuzz", f, strError)) {
        Check(strError.rfind("line ", 0) == 0, "message does not name a line");
        Check(strError.find('\n') == std::string::npos, "message of more than one line");
        Check(f.curves.empty() && f.strSource.empty(), "refused file changed the family");
        return 0;
    }
    Check(strError.empty(), "accepted file with a message");
    Check(f.swept != f.stepped, "swept and stepped the same");
    Check(IsForeign(f) || PointCount(f) <= MeasMatrix::MaxPoints, "more points than a table holds");
    for (const Curve& c : f.curves) {
        Check(!c.points.empty(), "empty curve");
        for (const CurvePoint& p : c.points)
            Check(std::isfinite(p.dblVa) && std::isfinite(p.dblVg) && std::isfinite(p.dblVs) &&
                      std::isfinite(p.dblVf),
                  "voltage not finite");
    }

    // The same file with CR LF line ends reads the same.
    if (bytes.find('\r') == std::string::npos) {
        std::string crlf;
        for (char ch : bytes)
            crlf += ch == '\n' ? std::string("\r\n") : std::string(1, ch);
        CurveFamily g;
        std::string strOther;
        Check(ReadCurveFile(crlf, "fuzz", g, strOther), "CR LF refused where LF was read");
        Check(SameFamily(f, g), "CR LF read otherwise");
    }

    // The analysis reads the family, its sweeps in order, at its first point and compares it
    // with itself.
    OrderSweeps(f);
    if (!f.curves.empty()) {
        const CurvePoint& p = f.curves.front().points.front();
        OperatingPoint point;
        point.dblVa = p.dblVa;
        point.dblVg = p.dblVg;
        point.dblVf = p.dblVf;
        if (f.swept == Electrode::Vf)
            point.dblVa.reset();
        const Parameters par = ParametersAt(f, point);
        Check(par.strError.find('\n') == std::string::npos, "parameter message of two lines");
        const Comparison c = CompareFamilies(f, f, std::nullopt);
        if (c.strError.empty() && EveryPointKept(f))
            Check(c.ia.dblMax == 0, "a family differs from itself");
    }
    return 0;
}
