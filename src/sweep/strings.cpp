// Building strings: the longest string is 32767 bytes.
#include "sweep/config_field.h"
#include "sweep/sweep.h"

namespace sweep {

String Join(std::initializer_list<std::string_view> parts) {
  std::size_t length = 0;
  for (const std::string_view part : parts) {
    length += part.size();
  }
  // A total of exactly kMaxStringLength still passes; one byte more throws 14 before any buffer is
  // reserved.
  if (length > kMaxStringLength) {
    throw Failure{14};
  }
  std::string joined;
  // With the full length reserved, no append below has to reallocate.
  joined.reserve(length);
  for (const std::string_view part : parts) {
    joined.append(part);
  }
  return String(joined);
}

}  // namespace sweep
