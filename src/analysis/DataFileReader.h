#pragma once

#include "CurveFamily.h"

#include <string>
#include <string_view>
#include <vector>

// Reads the bytes of a data file (.ovd) as the writer writes them: the header line, then one
// line per measured point (point, curve, Ia, Is, Vg, Va, Vs, Vf) curve after curve, with a
// decimal point or a decimal comma, CR LF or LF line ends. The swept and the stepped voltage
// are inferred from the values (InferElectrodes). strSource names the family's origin.
//
// A malformed file gives false and one message naming the line and what is wrong
// ("line 7: the Ia value \"1.2.3\" is not a number"); family is then left as it was.
bool ReadDataFile(std::string_view bytes, const std::string& strSource, CurveFamily& family,
                  std::string& strError);

// The words of the data file's header line, as a reader telling files apart expects them.
const std::vector<std::string_view>& DataFileHeaderWords();
