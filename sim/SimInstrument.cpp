#include "SimInstrument.h"

#include "SimScale.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{

// Longest transcript kept; older commands are dropped in halves.
constexpr size_t TranscriptLimit = 100000;

int ClipCode(int intCode, bool& blnClipped)
{
    if (intCode < 0 || intCode > SimScale::CodeMax) {
        blnClipped = true;
        return std::clamp(intCode, 0, SimScale::CodeMax);
    }
    return intCode;
}

std::string Hex2(int intValue)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%02X", intValue & 0xFF);
    return buf;
}

int FixedReading(double dblVolts, double dblGain)
{
    return static_cast<int>(std::lround(1024.0 * ((dblVolts - 5.0) / dblGain + 1.0)));
}

std::string Printable(const std::string& strText)
{
    std::string strOut;
    for (unsigned char c : strText) {
        if (c >= 0x20 && c < 0x7F && c != '\\' && c != '"') {
            strOut += static_cast<char>(c);
        } else {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\x%02X", c);
            strOut += buf;
        }
    }
    return strOut;
}

} // namespace

bool ReadHex4(const std::string& strField, int& intValue)
{
    if (strField.size() != 4)
        return false;
    int intRaw = 0;
    for (char c : strField) {
        int intDigit;
        if (c >= '0' && c <= '9')
            intDigit = c - '0';
        else if (c >= 'A' && c <= 'F')
            intDigit = c - 'A' + 10;
        else if (c >= 'a' && c <= 'f')
            intDigit = c - 'a' + 10;
        else
            return false;
        intRaw = intRaw * 16 + intDigit;
    }
    intValue = intRaw >= 0x8000 ? intRaw - 0x10000 : intRaw;
    return true;
}

std::string Hex4(int intValue)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "%04X", intValue & 0xFFFF);
    return buf;
}

double SimSettings::VaVolts() const
{
    return intVaCode * SimScale::VoltsPerVaCode;
}

double SimSettings::VsVolts() const
{
    return intVsCode * SimScale::VoltsPerVaCode;
}

double SimSettings::VgVolts() const
{
    const double dblR =
        (intRelais & SimScale::RelaisGridNarrow) ? SimScale::GridRNarrow : SimScale::GridRWide;
    return (intVgCode - SimScale::GridOffset(dblR)) / SimScale::GridGain(dblR);
}

double SimSettings::VfVolts() const
{
    return std::sqrt(intVfCode * SimScale::FilamentFullScale / 1024.0);
}

SimInstrument::SimInstrument(const SimOptions& optionsIn)
    : options(optionsIn), spread(DrawSpread(optionsIn.dblTolerancePct, optionsIn.intSeed)),
      tube(IndividualTube(
          FindTube(optionsIn.strTube) ? *FindTube(optionsIn.strTube) : TubeTable.front(), spread)),
      rating(FindRating(tube.strName)), heater(rating), random(optionsIn.intSeed)
{
}

std::string SimInstrument::Receive(char c, double dblMs)
{
    std::string strOut;
    if (c == EscapeChar) {
        if (!strPending.empty())
            commands.back().strNote = "dropped by the escape character";
        strPending.clear();
        settings = SimSettings{};
        heater.Apply(0.0, dblMs);
        intClippedMask = 0;
        SimCommandRecord record;
        record.strReceived = std::string(1, c);
        record.strNote = "escape: supplies, filament and relays off";
        record.dblStartMs = dblMs;
        commands.push_back(record);
        dblLastMs = dblMs;
        return strOut;
    }
    if (!strPending.empty() && options.intResyncMs > 0 && dblMs - dblLastMs > options.intResyncMs) {
        commands.back().strNote = "dropped: incomplete";
        strPending.clear();
    }
    if (strPending.empty()) {
        if (commands.size() >= TranscriptLimit)
            commands.erase(commands.begin(), commands.begin() + TranscriptLimit / 2);
        SimCommandRecord record;
        record.intNumber = ++intCommandCount;
        record.dblStartMs = dblMs;
        commands.push_back(record);
    }
    SimCommandRecord& record = commands.back();
    strPending += c;
    record.strReceived += c;
    const int intChar = static_cast<int>(strPending.size());
    const int intCommand = record.intNumber;

    if (options.intNoEchoCommand > 0 &&
        (intCommand > options.intNoEchoCommand ||
         (intCommand == options.intNoEchoCommand && intChar >= options.intNoEchoChar)))
        blnMute = true;
    char chrEcho = c;
    if (intCommand == options.intWrongEchoCommand && intChar == options.intWrongEchoChar)
        chrEcho = static_cast<char>(c ^ 0x01);
    const bool blnLost =
        intCommand == options.intLoseEchoCommand && intChar == options.intLoseEchoChar;
    if (!blnMute && !blnLost)
        strOut += chrEcho;

    if (intChar == CommandLength) {
        dblExecMs = dblMs;
        Execute(record, strOut);
        strPending.clear();
    }
    record.strSent += strOut;
    dblLastMs = dblMs;
    return strOut;
}

void SimInstrument::NoteSent(double dblMs)
{
    dblLastMs = std::max(dblLastMs, dblMs);
}

void SimInstrument::Execute(SimCommandRecord& record, std::string& strOut)
{
    const std::string strCode = strPending.substr(0, 2);
    int intField[4];
    for (int k = 0; k < 4; ++k) {
        if (!ReadHex4(strPending.substr(2 + 4 * k, 4), intField[k])) {
            record.strNote = "ignored: a field is not four hexadecimal digits";
            return;
        }
    }
    const int intVfBefore = settings.intVfCode;
    if (strCode == "10" || strCode == "20") {
        bool blnVa = false, blnVs = false, blnVg = false, blnVf = false;
        settings.intVaCode = ClipCode(intField[0], blnVa);
        settings.intVsCode = ClipCode(intField[1], blnVs);
        settings.intVgCode = ClipCode(intField[2], blnVg);
        settings.intVfCode = ClipCode(intField[3], blnVf);
        intClippedMask = (blnVa ? 1 : 0) | (blnVs ? 2 : 0) | (blnVg ? 4 : 0) | (blnVf ? 8 : 0);
        if (strCode == "20") {
            record.strNote = "set voltages";
            NoteHeater(record, intVfBefore);
            NoteDissipation(record);
            return;
        }
        std::string strResult = ComposeResult();
        if (options.intGarbleResultCommand == record.intNumber)
            strResult[6] = 'G'; // in the second field
        record.strNote = "measure, result " + strResult;
        NoteHeater(record, intVfBefore);
        NoteDissipation(record);
        if (options.intCutResultAfter >= 0 &&
            (options.intCutResultCommand == 0 || options.intCutResultCommand == record.intNumber) &&
            options.intCutResultAfter < ResultLength) {
            strResult.resize(static_cast<size_t>(options.intCutResultAfter));
            record.strNote += ", cut after " + std::to_string(options.intCutResultAfter);
        }
        if (!blnMute)
            strOut += strResult;
        return;
    }
    if (strCode.size() == 2 && strCode[0] == '3' && strCode[1] >= '0' && strCode[1] <= '7') {
        settings.intRelais = strCode[1] - '0';
        record.strNote = "relays " + std::to_string(settings.intRelais);
        return;
    }
    if (strCode == "40") {
        bool blnVf = false;
        settings.intVfCode = ClipCode(intField[3], blnVf);
        intClippedMask = (intClippedMask & ~8) | (blnVf ? 8 : 0);
        record.strNote = settings.FilamentOn() ? "filament on" : "filament off";
        NoteHeater(record, intVfBefore);
        if (options.blnLot && settings.FilamentOn() && intVfBefore == 0 && blnFilamentWasOn)
            NextTube(record);
        blnFilamentWasOn = blnFilamentWasOn || settings.FilamentOn();
        return;
    }
    record.strNote = "ignored: unknown command code";
}

void SimInstrument::NoteHeater(SimCommandRecord& record, int intVfCodeBefore)
{
    if (settings.intVfCode == intVfCodeBefore)
        return;
    const double dblVolts = settings.VfVolts();
    const double dblAmps = heater.Apply(dblVolts, dblExecMs);
    char buf[128];
    std::snprintf(buf, sizeof buf, ", heater %.2f V %.2f A", dblVolts, dblAmps);
    record.strNote += buf;
    // A current well above the rated one is the inrush of a heater that is still cold.
    if (dblAmps > 1.2 * heater.RatedCurrent()) {
        std::snprintf(buf, sizeof buf, " (inrush: %.1f x its rated %.2f A)",
                      dblAmps / heater.RatedCurrent(), heater.RatedCurrent());
        record.strNote += buf;
    }
}

void SimInstrument::NextTube(SimCommandRecord& record)
{
    ++intLotTube;
    const uint32_t intSeed = options.intSeed + static_cast<uint32_t>(intLotTube);
    spread = DrawSpread(options.dblTolerancePct, intSeed);
    const TubeParams* type = FindTube(options.strTube);
    tube = IndividualTube(type ? *type : TubeTable.front(), spread);
    char buf[160];
    std::snprintf(buf, sizeof buf,
                  ", next tube of the lot: %s of seed %u, perveance %+.2f %%, mu %+.2f %%",
                  tube.strName, intSeed, 100.0 * spread.dblPerveance, 100.0 * spread.dblMu);
    record.strNote += buf;
}

void SimInstrument::NoteDissipation(SimCommandRecord& record)
{
    if (!rating)
        return;
    const TubeCurrents currents = ModelCurrents();
    const double dblPa = settings.VaVolts() * currents.dblIa / 1000.0;
    const double dblPg2 = settings.VsVolts() * currents.dblIs / 1000.0;
    char buf[128];
    if (dblPa > rating->dblPaMax) {
        std::snprintf(buf, sizeof buf, ", anode dissipation %.1f W above its rating of %.1f W",
                      dblPa, rating->dblPaMax);
        record.strNote += buf;
    }
    if (rating->dblPg2Max > 0 && dblPg2 > rating->dblPg2Max) {
        std::snprintf(buf, sizeof buf, ", screen dissipation %.1f W above its rating of %.1f W",
                      dblPg2, rating->dblPg2Max);
        record.strNote += buf;
    }
}

TubeCurrents SimInstrument::ModelCurrents() const
{
    return TubeModelCurrents(tube, settings.VaVolts(), settings.VsVolts(), settings.VgVolts(),
                             settings.VfVolts(), settings.FilamentOn());
}

int SimInstrument::SenseCode(double dblCurrentMa, double dblOhms, bool& blnClipped)
{
    double dblCode =
        dblCurrentMa / 1000.0 * dblOhms / SimScale::VoltsPerSenseCode + 0.5 * SenseRefCode;
    if (options.dblNoise > 0.0)
        dblCode += std::normal_distribution<double>(0.0, options.dblNoise)(random);
    const double dblRounded = std::floor(dblCode + 0.5);
    if (dblRounded < 0.0 || dblRounded > SimScale::CodeMax) {
        blnClipped = true;
        return dblRounded < 0.0 ? 0 : SimScale::CodeMax;
    }
    return static_cast<int>(dblRounded);
}

std::string SimInstrument::ComposeResult()
{
    const TubeCurrents currents = ModelCurrents();
    const bool blnIaHigh = settings.intRelais & SimScale::RelaisIaHigh;
    const bool blnIsHigh = settings.intRelais & SimScale::RelaisIsHigh;
    bool blnOverload = false;
    const int intIa =
        SenseCode(currents.dblIa, blnIaHigh ? SimScale::RaHigh : SimScale::RaLow, blnOverload);
    const int intIs =
        SenseCode(currents.dblIs, blnIsHigh ? SimScale::RsHigh : SimScale::RsLow, blnOverload);
    const int intStatus = (blnOverload ? 0x01 : 0) | (intClippedMask ? 0x02 : 0);
    return Hex2(intStatus) + Hex4(intIa) + Hex4(SenseRefCode) + Hex4(intIs) + Hex4(SenseRefCode) +
           Hex4(settings.intVaCode) + Hex4(settings.intVsCode) +
           Hex4(FixedReading(Field7Volts, SimScale::Field7Gain)) +
           Hex4(FixedReading(Field8Volts, SimScale::Field8Gain));
}

std::string SimInstrument::TranscriptText() const
{
    std::string strText;
    char buf[64];
    for (const SimCommandRecord& record : commands) {
        if (record.intNumber > 0)
            std::snprintf(buf, sizeof buf, "#%d %.1f ms ", record.intNumber, record.dblStartMs);
        else
            std::snprintf(buf, sizeof buf, "#- %.1f ms ", record.dblStartMs);
        strText += buf;
        strText +=
            "rx \"" + Printable(record.strReceived) + "\" tx \"" + Printable(record.strSent) + "\"";
        if (!record.strNote.empty())
            strText += " (" + record.strNote + ")";
        strText += '\n';
    }
    return strText;
}
