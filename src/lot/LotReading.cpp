#include "LotReading.h"

#include "FamilyBuild.h"
#include "InstrumentScale.h"
#include "KeptBytes.h"
#include "Readings.h"

uint64_t MeasurementIdentity(const QByteArray& bytes)
{
    return ContentHash(bytes).left(16).toULongLong(nullptr, 16);
}

void UseAppliedVoltages(CurveFamily& family)
{
    AsMeasured(family, AppliedReadback(NeedsWideGridRange(LowestGridVoltage(family))));
}

bool ReadTube(TubeReading& tube, const std::optional<OperatingPoint>& point, QString& strError)
{
    tube.measured = tube.family;
    UseAppliedVoltages(tube.measured);
    if (!point)
        return true;
    tube.blnPoint = true;
    tube.blnAtCurrent = AtCurrent(*point);
    tube.parameters = ParametersAt(tube.measured, *point);
    if (tube.parameters.strError.empty())
        return true;
    strError = QStringLiteral("%1: %2").arg(tube.strName,
                                            QString::fromStdString(tube.parameters.strError));
    return false;
}

bool LotOfReadings(const std::vector<const TubeReading*>& tubes, bool blnCathode,
                   GroupMetric metric, std::vector<LotTube>& lot, QString& strError,
                   const std::optional<CurveRange>& range, const LotFamily& family)
{
    lot.clear();
    for (const TubeReading* t : tubes) {
        const Parameters& p = t->parameters;
        if (p.blnEmission) {
            strError = QStringLiteral("%1: an Ia(Vf) family has no gm to match on").arg(t->strName);
            return false;
        }
        if (blnCathode && !p.blnCathode) {
            strError = QStringLiteral("%1: --cathode matches on Ia + Is, but no screen current "
                                      "was measured")
                           .arg(t->strName);
            return false;
        }
        const SmallSignal& s = blnCathode ? p.cathode : p.anode;
        LotTube tube;
        tube.dblI = s.dblI;
        tube.dblGm = s.dblGm;
        if (t->blnAtCurrent)
            tube.dblVg = p.dblVg;
        tube.intIdentity = t->intIdentity;
        lot.push_back(tube);
    }
    if (metric != GroupMetric::Curve)
        return true;
    const LotFamily read = family ? family : [&](size_t k, CurveFamily& f, QString&) {
        f = tubes[k]->measured;
        f.strSource = tubes[k]->strName.toStdString();
        return true;
    };
    // The sample points from every family (a second pass for the whole curves' currents),
    // then each tube's signature at them.
    LotSampler sampler(blnCathode ? Current::Ik : Current::Ia, range);
    std::string strWhy;
    CurveFamily f;
    for (size_t k = 0; k < tubes.size(); ++k) {
        if (!read(k, f, strError))
            return false;
        if (!sampler.Narrow(f, strWhy)) {
            strError = QString::fromStdString(strWhy);
            return false;
        }
    }
    if (!sampler.Spanned(strWhy)) {
        strError = QString::fromStdString(strWhy);
        return false;
    }
    if (sampler.NeedsTops())
        for (size_t k = 0; k < tubes.size(); ++k) {
            if (!read(k, f, strError))
                return false;
            sampler.Top(f);
        }
    CurveSamples samples;
    if (!sampler.Samples(samples, strWhy)) {
        strError = QString::fromStdString(strWhy);
        return false;
    }
    for (size_t k = 0; k < tubes.size(); ++k) {
        if (!read(k, f, strError))
            return false;
        lot[k].dblCurve = CurveSignature(f, samples);
    }
    return true;
}
