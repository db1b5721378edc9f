// The numeric reader of the name test as it was first written, in double precision (strtod,
// floor, fmod): the independent reference that the integer reader in src/sweep is compared
// with by the fuzz target and the tests. It is not part of the program.
#pragma once

#include <string_view>

#include "sweep/number_reader.h"

namespace number_reader_reference {

/// The reading of `text` by the double-precision reader: the same contract as
/// sweep::ReadMessageNumber.
sweep::NumberReading ReadMessageNumber(std::string_view text);

}  // namespace number_reader_reference
