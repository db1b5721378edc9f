// The first field of MSGSWEEP.CFG: quoted or up to a comma or CR, line feeds dropped.
#include "sweep/config_field.h"

namespace sweep {
namespace {
constexpr std::uint8_t kNul = 0;
constexpr std::uint8_t kLineFeed = 10;
constexpr std::uint8_t kReturn = 13;
constexpr std::uint8_t kCtrlZ = 26;
constexpr std::uint8_t kBlank = 32;
constexpr std::uint8_t kQuote = 34;
constexpr std::uint8_t kComma = 44;
}  // namespace

ConfigField::Step ConfigField::Take(std::uint8_t byte) {
  if (done_) {
    return Step::kDone;
  }
  if (byte == kCtrlZ) {  // the end of the data, as the physical end is
    done_ = true;
    return Step::kDone;
  }
  switch (phase_) {
    case Phase::kLeadingBlanks:
      if (byte == kBlank) {
        return Step::kMore;
      }
      if (byte == kQuote) {
        phase_ = Phase::kQuoted;
        return Step::kMore;
      }
      phase_ = Phase::kUnquoted;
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
  if (collected_.size() == kMaxStringLength) {
    return Step::kTooLong;
  }
  collected_.push_back(static_cast<char>(byte));
  return Step::kMore;
}

std::uint8_t ConfigField::Finish(std::string& field) {
  if (phase_ == Phase::kLeadingBlanks) {
    return 62;  // nothing but blanks before the end of the data
  }
  std::string_view text = collected_;
  if (phase_ == Phase::kUnquoted) {
    const std::size_t first = text.find_first_not_of(" \t");
    text.remove_prefix(first == std::string_view::npos ? text.size() : first);
    const std::size_t last = text.find_last_not_of(' ');
    text = text.substr(0, last == std::string_view::npos ? 0 : last + 1);
  }
  field.assign(text);
  return 0;
}

ConfigFieldResult ReadConfigField(std::span<const std::uint8_t> data) {
  ConfigField reader;
  ConfigFieldResult result;
  ConfigField::Step step = ConfigField::Step::kMore;
  while (step == ConfigField::Step::kMore && result.bytes_taken < data.size()) {
    step = reader.Take(data[result.bytes_taken++]);
  }
  if (step == ConfigField::Step::kTooLong) {
    result.error = 14;
    return result;
  }
  result.error = reader.Finish(result.field);
  return result;
}

}  // namespace sweep
