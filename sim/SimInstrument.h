#pragma once

#include "Heater.h"
#include "TubeDraw.h"
#include "TubeModel.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

// Settings of the simulated instrument, shared by the protocol core and the servers.
struct SimOptions {
    std::string strTube = DefaultTube;
    double dblNoise = 0.0; // sigma of the current-sense readings, in converter codes
    uint32_t intSeed = 1;  // seed of the noise, and of the tube drawn within the tolerance
    // Perveance and mu of the tube in the socket off the type's by up to this much, drawn
    // from the seed (0: the type's own values).
    double dblTolerancePct = 0.0;
    // A lot in one socket: each time "40" switches the filament on after it was off, the next
    // tube of the lot is in the socket, drawn from the next seed (seed + 1, + 2, ...), as a
    // seller changes tubes with the filament off.
    bool blnLot = false;
    // Faults. Commands count from 1 in the order received, characters from 1 in a command.
    int intNoEchoCommand = 0, intNoEchoChar = 0;       // silent from here on (0: never)
    int intWrongEchoCommand = 0, intWrongEchoChar = 0; // this one echo altered (0: never)
    int intLoseEchoCommand = 0, intLoseEchoChar = 0;   // this one echo not sent (0: never)
    int intGarbleResultCommand = 0; // the result of this command holds a "G" (0: never)
    int intCutResultCommand = 0;    // the result of this command is cut (0: every result)
    int intCutResultAfter = -1;     // characters of a cut result that are sent (-1: none cut)
    int intEchoDelayMs = 0;         // wait before each echo
    bool blnPace9600 = false;       // one character per 1.04 ms, as at 9600 baud
    int intResyncMs = 1000;         // a partial command this long without a character is dropped
                                    // (0: never)
};

// One command as the instrument saw it: the characters received and everything sent back.
struct SimCommandRecord {
    int intNumber = 0;
    std::string strReceived;
    std::string strSent;
    std::string strNote; // what the instrument made of it
    double dblStartMs = 0;
};

// What the instrument is driving: set-point codes (after clipping to the converters), the
// voltages they stand for, the relays and the filament.
struct SimSettings {
    int intVaCode = 0, intVsCode = 0, intVgCode = 0, intVfCode = 0;
    int intRelais = 0; // relay bits: 1 Ia high, 2 Is high, 4 grid narrow
    double VaVolts() const;
    double VsVolts() const;
    double VgVolts() const;
    double VfVolts() const;
    bool FilamentOn() const { return intVfCode > 0; }
};

// The instrument's side of the protocol, without any terminal: feed it received characters,
// send back what it returns.
//   - Every character is echoed, except the escape character "'", which the program sends
//     without reading an echo: it drops a partial command and returns the instrument to its
//     power-up state (all supplies and the filament off, relays released).
//   - Characters group into 18-character commands. "10" sets the four voltages and answers
//     with the 34-character result right after the echo of its last character; "20" sets
//     them; "30".."37" set the relays; "40" sets the filament from the Vf field ("0000": off).
//     An unknown command code, or a field that is not four hexadecimal digits, is echoed and
//     otherwise ignored (no result, nothing changes).
//   - Set-point codes are clipped to 0..1023; the result's status byte carries bit 01 when a
//     current reading is clipped (overload) and bit 02 when a set-point code was clipped.
//   - The log (each command's note): the heater current whenever the filament voltage changes,
//     with the inrush of a cold heater, and a point whose anode or screen dissipation is above
//     the tube's rating.
class SimInstrument
{
public:
    // An unknown tube falls back to the default one; check with FindTube first.
    explicit SimInstrument(const SimOptions& options);

    // One character from the program, received at dblMs (milliseconds on a monotonic clock);
    // returns the characters to send back, in order (echo, then a result if any).
    std::string Receive(char c, double dblMs);
    // The server finished sending at dblMs: the resync gap counts from here.
    void NoteSent(double dblMs);

    // The result the instrument would send now (34 characters), and the model's currents.
    std::string ComposeResult();
    TubeCurrents ModelCurrents() const;

    const SimSettings& Settings() const { return settings; }
    // The tube's ratings (nullptr for a tube without).
    const TubeRating* Rating() const { return rating; }
    // The tube in the socket: the type's parameters with the drawn spread.
    const TubeParams& Tube() const { return tube; }
    const TubeSpread& Spread() const { return spread; }
    const std::vector<SimCommandRecord>& Commands() const { return commands; }
    // One line per command: number, received text, sent text, note.
    std::string TranscriptText() const;

    static constexpr char EscapeChar = '\'';
    static constexpr int CommandLength = 18;
    static constexpr int ResultLength = 34;
    // Fixed readings: the reference of the second sense fields, and the two supplies of
    // fields 7 and 8 (about -75 V and -24 V).
    static constexpr int SenseRefCode = 40;
    static constexpr double Field7Volts = -75.0;
    static constexpr double Field8Volts = -24.0;

private:
    void Execute(SimCommandRecord& record, std::string& strOut);
    // The notes of the log: the heater current when the filament voltage changes (with the
    // inrush of a cold heater), a dissipation above the tube's rating.
    void NoteHeater(SimCommandRecord& record, int intVfCodeBefore);
    void NoteDissipation(SimCommandRecord& record);
    // The next tube of the lot in the socket, named in the record's note.
    void NextTube(SimCommandRecord& record);
    int SenseCode(double dblCurrentMa, double dblOhms, bool& blnClipped);

    SimOptions options;
    TubeSpread spread;
    TubeParams tube;
    const TubeRating* rating;
    Heater heater;
    double dblExecMs = 0; // when the command being executed came in whole
    SimSettings settings;
    std::vector<SimCommandRecord> commands;
    std::string strPending;
    int intCommandCount = 0;
    int intClippedMask = 0; // set-point codes clipped: 1 Va, 2 Vs, 4 Vg, 8 Vf
    bool blnMute = false;
    double dblLastMs = 0;
    std::mt19937 random;
    int intLotTube = 0;            // tubes of the lot before the one in the socket
    bool blnFilamentWasOn = false; // the filament has been on since the start
};

// Reads four hexadecimal digits (either case) as a 16-bit two's-complement number; false when
// the text is not exactly that.
bool ReadHex4(const std::string& strField, int& intValue);
// Four upper-case hexadecimal digits of the low 16 bits.
std::string Hex4(int intValue);
