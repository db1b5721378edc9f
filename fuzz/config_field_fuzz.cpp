// Fuzz target for the configuration field reader. Every input is read as the whole
// configuration file and checked against a slow reference of the field rules, against the
// byte-by-byte collector, and for the rules' direct consequences.
//
// An input that starts with FF FE is a compact form of a long file, so that fields around
// the longest string are reached: FF FE, a 16-bit count (high byte first) that gives
// 32640 + count % 256 copies, the byte to copy, a split offset, then the bytes that go before
// (up to the split) and after the copies.
// SPDX-License-Identifier: MIT
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sweep/config_field.h"

namespace {

using Bytes = std::span<const std::uint8_t>;

Bytes g_input;

[[noreturn]] void Fail(const char* what, int line) {
  std::fprintf(stderr, "config_field_fuzz:%d: property failed: %s\ninput, %zu bytes:", line, what,
               g_input.size());
  for (std::size_t i = 0; i < g_input.size() && i < 512; ++i) {
    std::fprintf(stderr, " %02x", g_input[i]);
  }
  std::fprintf(stderr, "%s\n", g_input.size() > 512 ? " ..." : "");
  std::abort();
}

#define CHECK(cond)          \
  do {                       \
    if (!(cond)) {           \
      Fail(#cond, __LINE__); \
    }                        \
  } while (false)

constexpr std::uint8_t kCtrlZ = 26;
constexpr std::size_t kLongest = 32767;

struct Expected {
  std::uint8_t error = 0;  // 0 or 62; a field too long is judged by `collected`
  std::string field;
  std::size_t taken = 0;
  bool quoted = false;
  bool terminated = false;    // ended by a Ctrl-Z, a closing quote, a comma or a CR
  std::size_t collected = 0;  // bytes kept before the blanks are trimmed
};

// The rules, applied to the whole file at once.
Expected Reference(Bytes data) {
  Expected e;
  std::size_t end = 0;
  while (end < data.size() && data[end] != kCtrlZ) {
    ++end;
  }
  const bool ctrl_z = end < data.size();
  const std::size_t whole = ctrl_z ? end + 1 : end;  // what reading to the end costs

  std::size_t i = 0;
  while (i < end && data[i] == ' ') {
    ++i;
  }
  if (i == end) {
    e.error = 62;
    e.taken = whole;
    e.terminated = ctrl_z;
    return e;
  }

  if (data[i] == '"') {
    e.quoted = true;
    std::size_t close = i + 1;
    while (close < end && data[close] != '"') {
      ++close;
    }
    for (std::size_t k = i + 1; k < close; ++k) {
      if (data[k] != 0) {
        e.field.push_back(static_cast<char>(data[k]));
      }
    }
    e.collected = e.field.size();
    e.terminated = close < end || ctrl_z;
    e.taken = close < end ? close + 1 : whole;
    return e;
  }

  std::string kept;
  bool line_feeds_before = false;
  std::size_t k = i;
  for (; k < end; ++k) {
    const std::uint8_t b = data[k];
    if (b == '\n') {
      line_feeds_before = true;
      continue;
    }
    const bool dropped_return = b == '\r' && line_feeds_before;
    line_feeds_before = false;
    if (b == 0 || dropped_return) {
      continue;
    }
    if (b == ',' || b == '\r') {
      e.terminated = true;
      break;
    }
    kept.push_back(static_cast<char>(b));
  }
  e.terminated = e.terminated || ctrl_z;
  e.taken = k < end ? k + 1 : whole;
  e.collected = kept.size();

  std::size_t first = 0;
  while (first < kept.size() && (kept[first] == ' ' || kept[first] == '\t')) {
    ++first;
  }
  std::size_t last = kept.size();
  while (last > first && kept[last - 1] == ' ') {
    --last;
  }
  e.field = kept.substr(first, last - first);
  return e;
}

// A reading with its field as text; the reader collects into a buffer of the longest
// string's size and more, so that the 32767-byte rule is the one that counts.
struct Result {
  std::uint8_t error = 0;
  std::string field;
  std::size_t bytes_taken = 0;
};

std::uint8_t g_room[1 << 16];

Result Read(Bytes data) {
  const sweep::ConfigFieldResult r = sweep::ReadConfigField(data, g_room);
  return {r.error, std::string(r.field.begin(), r.field.end()), r.bytes_taken};
}

bool Same(const Result& a, const Result& b) {
  return a.error == b.error && a.field == b.field && a.bytes_taken == b.bytes_taken;
}

// Feeds every byte through Take, also past the end of the field, then Finish.
Result ByteByByte(Bytes data) {
  static std::uint8_t room[1 << 16];
  sweep::ConfigField reader(room);
  Result result;
  bool done = false;
  for (std::size_t i = 0; i < data.size(); ++i) {
    const sweep::ConfigField::Step step = reader.Take(data[i]);
    if (done) {
      CHECK(step == sweep::ConfigField::Step::kDone);  // nothing is read after the end
      continue;
    }
    result.bytes_taken = i + 1;
    if (step == sweep::ConfigField::Step::kTooLong) {
      result.error = 14;
      return result;
    }
    done = step == sweep::ConfigField::Step::kDone;
  }
  std::size_t first = 0;
  std::size_t length = 0;
  result.error = reader.Finish(first, length);
  if (result.error == 0) {
    result.field.assign(reinterpret_cast<const char*>(room) + first, length);
  }
  return result;
}

std::vector<std::uint8_t> Expand(Bytes input) {
  const std::size_t copies = 32640 + (static_cast<std::size_t>(input[2]) << 8 | input[3]) % 256;
  const std::uint8_t fill = input[4];
  const Bytes rest = input.subspan(6);
  const std::size_t split = input[5] < rest.size() ? input[5] : rest.size();
  std::vector<std::uint8_t> data(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(split));
  data.insert(data.end(), copies, fill);
  data.insert(data.end(), rest.begin() + static_cast<std::ptrdiff_t>(split), rest.end());
  return data;
}

bool HasByte(std::string_view text, char c) { return text.find(c) != std::string_view::npos; }

// `thorough` is false for the long files, which cost one pass over 32 KB per read.
void Check(Bytes data, bool thorough) {
  const Result got = Read(data);
  CHECK(got.error == 0 || got.error == 14 || got.error == 62);
  CHECK(got.bytes_taken <= data.size());
  CHECK(got.field.size() <= got.bytes_taken);
  CHECK(got.field.size() <= kLongest);

  const Expected want = Reference(data);
  // A field longer than the longest string raises 14. Whether the limit counts the blanks
  // and TABs trimmed from an unquoted field is open: between the two, either reading passes.
  if (want.field.size() > kLongest) {
    CHECK(got.error == 14);
  } else if (want.collected <= kLongest) {
    CHECK(got.error == want.error);
  } else {
    CHECK(got.error == 14 || got.error == want.error);
  }
  if (got.error != 14) {
    CHECK(got.field == want.field);
    CHECK(got.bytes_taken == want.taken);
  }

  if (got.error == 0) {
    const std::string_view field = got.field;
    CHECK(!HasByte(field, '\0'));
    CHECK(!HasByte(field, static_cast<char>(kCtrlZ)));
    if (!want.quoted) {
      CHECK(!HasByte(field, '\r'));  // a CR either ends the field or follows dropped LFs
      CHECK(!HasByte(field, '\n'));
      CHECK(!HasByte(field, ','));
      CHECK(field.empty() || (field.front() != ' ' && field.front() != '\t'));
      CHECK(field.empty() || field.back() != ' ');
    }
  }

  if (thorough) {
    CHECK(Same(ByteByByte(data), got));
  }

  if (got.error == 14) {
    return;
  }
  if (want.terminated) {
    // The reader stops at the field's end: the bytes it took are enough, and every byte
    // it took was needed.
    if (thorough) {
      CHECK(Same(Read(data.first(got.bytes_taken)), got));
    }
    if (got.bytes_taken > 0) {
      const Bytes shorter = data.first(got.bytes_taken - 1);
      const Result cut = Read(shorter);
      CHECK(cut.error == 14 || cut.bytes_taken == shorter.size());
    }
  } else {
    CHECK(got.bytes_taken == data.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const Bytes input(data, size);
  g_input = input;

  {
    sweep::ConfigField empty(g_room);
    std::size_t first = 0;
    std::size_t length = 0;
    CHECK(empty.Finish(first, length) == 62);
  }

  if (size >= 6 && data[0] == 0xFF && data[1] == 0xFE) {
    const std::vector<std::uint8_t> long_file = Expand(input);
    Check(long_file, false);
  } else {
    Check(input, true);
  }
  return 0;
}
