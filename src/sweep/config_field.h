// The first field of the configuration file, collected from its bytes as they are read.
// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "dosfile/dosfile.h"

namespace sweep {

using dosfile::kMaxStringLength;

class ConfigField {
 public:
  enum class Step { kMore, kDone, kTooLong };

  /// Collects into `into`, of which at most the longest string's worth is used.
  explicit ConfigField(std::span<std::uint8_t> into)
      : into_(into.data()),
        capacity_(into.size() < kMaxStringLength ? into.size() : kMaxStringLength) {}

  /// Takes the next byte of the file. kMore: send the next byte, or call Finish at the end
  /// of the file; kDone: the field is complete and no further byte is read; kTooLong: the
  /// field has grown past the longest string, or past the room it is collected in
  /// (error 14).
  Step Take(std::uint8_t byte);

  /// Ends the data and gives the field as bytes [first, first + length) of the buffer, or
  /// returns 62 when the data ended before any byte other than a blank. Called after
  /// kDone, or at the end of the file after kMore.
  std::uint8_t Finish(std::size_t& first, std::size_t& length) const;

 private:
  enum class Phase { kLeadingBlanks, kQuoted, kUnquoted };
  std::uint8_t* into_;
  std::size_t capacity_;
  std::size_t collected_ = 0;
  Phase phase_ = Phase::kLeadingBlanks;
  bool done_ = false;
  bool after_line_feed_ = false;
};

struct ConfigFieldResult {
  std::uint8_t error = 0;               // 0, 14 or 62
  std::span<const std::uint8_t> field;  // within the buffer given
  std::size_t bytes_taken = 0;          // how many bytes of the data were needed
};

/// Runs the collector over a whole file's bytes, collecting into `into`.
ConfigFieldResult ReadConfigField(std::span<const std::uint8_t> data, std::span<std::uint8_t> into);

}  // namespace sweep
