// The first field of MSGSWEEP.CFG: quoted or up to a comma or CR, line feeds dropped.
// SPDX-License-Identifier: MIT
#include "sweep/config_field.h"

#include "sweep/error_numbers.h"

namespace sweep {
namespace {
constexpr std::uint8_t kNul = 0;
constexpr std::uint8_t kTab = 9;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kCtrlZ = 26;
constexpr std::uint8_t kBlank = 32;
constexpr std::uint8_t kQuote = 34;
constexpr std::uint8_t kComma = 44;
}  // namespace

ConfigField::Step ConfigField::Take(std::uint8_t byte) {
  // Once the field has ended, a further byte changes nothing and gets the same answer.
  if (done_) {
    return Step::kDone;
  }
  if (byte == kCtrlZ) {  // the end of the data, as the physical end is
    done_ = true;
    return Step::kDone;
  }
  switch (phase_) {
    case Phase::kLeadingBlanks:
      // Only blanks are skipped here. A leading tab starts an unquoted field, and Finish trims it.
      if (byte == kBlank) {
        return Step::kMore;
      }
      if (byte == kQuote) {
        phase_ = Phase::kQuoted;
        return Step::kMore;
      }
      phase_ = Phase::kUnquoted;
      // The byte that ends the blanks is judged again as part of the field, so a comma in first
      // place ends an empty field at once. The phase has already changed, so this goes one call
      // deep.
      return Take(byte);
    case Phase::kQuoted:
      if (byte == kQuote) {
        done_ = true;
        return Step::kDone;
      }
      if (byte == kNul) {
        return Step::kMore;
      }
      break;
    case Phase::kUnquoted: {
      // The flag is read before it is overwritten, as the CR test needs to know about the previous
      // byte. A, LF, CR, B collects AB, while A, CR ends the field at A.
      const bool after_line_feed = after_line_feed_;
      after_line_feed_ = byte == kLineFeed;
      if (byte == kLineFeed || byte == kNul) {
        return Step::kMore;
      }
      if (byte == kReturn && after_line_feed) {
        return Step::kMore;  // CR right after dropped LFs: dropped too, not an end
      }
      if (byte == kComma || byte == kReturn) {
        done_ = true;
        return Step::kDone;
      }
      break;
    }
  }
  // Tested after the end marks, so a field that exactly fills the room can still be closed by its
  // comma or quote.
  if (collected_ == capacity_) {
    return Step::kTooLong;
  }
  into_[collected_++] = byte;
  return Step::kMore;
}

std::uint8_t ConfigField::Finish(std::size_t& first, std::size_t& length) const {
  // An opening quote or a lone comma has already left this phase, so both give an empty field and
  // no error.
  if (phase_ == Phase::kLeadingBlanks) {
    return kInputPastEndOfFile;  // nothing but blanks before the end of the data
  }
  std::size_t begin = 0;
  std::size_t end = collected_;
  // Quoted text keeps its blanks. Unquoted text loses blanks and tabs in front but only blanks
  // behind: tab, blank, A, blank gives first 2 and length 1.
  if (phase_ == Phase::kUnquoted) {
    while (begin < end && (into_[begin] == kBlank || into_[begin] == kTab)) {
      ++begin;
    }
    while (end > begin && into_[end - 1] == kBlank) {
      --end;
    }
  }
  first = begin;
  length = end - begin;
  return 0;
}

ConfigFieldResult ReadConfigField(std::span<const std::uint8_t> data,
                                  std::span<std::uint8_t> into) {
  ConfigField reader(into);
  ConfigFieldResult result;
  ConfigField::Step step = ConfigField::Step::kMore;
  while (step == ConfigField::Step::kMore && result.bytes_taken < data.size()) {
    // The ending byte is counted too: for AB,C the field is AB and bytes_taken is 3.
    step = reader.Take(data[result.bytes_taken++]);
  }
  if (step == ConfigField::Step::kTooLong) {
    result.error = kOutOfStringSpace;
    return result;
  }
  std::size_t first = 0;
  std::size_t length = 0;
  result.error = reader.Finish(first, length);
  if (result.error == 0) {
    // The field points into the caller's buffer, so it lasts only as long as that buffer is left
    // alone.
    result.field = {into.data() + first, length};
  }
  return result;
}

}  // namespace sweep
