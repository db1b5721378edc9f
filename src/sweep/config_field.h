// The first field of the configuration file, collected from its bytes as they are read.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace sweep {

/// The longest string the program builds; a longer one raises error 14.
inline constexpr std::size_t kMaxStringLength = 32767;

class ConfigField {
 public:
  enum class Step { kMore, kDone, kTooLong };

  /// Takes the next byte of the file. kMore: send the next byte, or call Finish at the end
  /// of the file; kDone: the field is complete and no further byte is read; kTooLong: the
  /// field has grown past the longest string (error 14).
  Step Take(std::uint8_t byte);

  /// Ends the data and gives the field, or 62 when the data ended before any byte other
  /// than a blank. Called after kDone, or at the end of the file after kMore.
  std::uint8_t Finish(std::string& field);

 private:
  enum class Phase { kLeadingBlanks, kQuoted, kUnquoted };
  Phase phase_ = Phase::kLeadingBlanks;
  bool done_ = false;
  bool after_line_feed_ = false;
  std::string collected_;
};

struct ConfigFieldResult {
  std::uint8_t error = 0;  // 0, 14 or 62
  std::string field;
  std::size_t bytes_taken = 0;  // how many bytes of the data were needed
};

/// Runs the collector over a whole file's bytes.
ConfigFieldResult ReadConfigField(std::span<const std::uint8_t> data);

}  // namespace sweep
