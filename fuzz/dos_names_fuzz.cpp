// Fuzz target for the 8.3 name test and the search pattern match. The first input byte
// gives the length of a pattern text, which follows; the rest is a host name. Names built
// from both (the pattern with its wildcards filled, the bytes mapped onto name characters)
// give valid 8.3 names to match. The pattern match is checked against a matcher that works
// on the two parts of the texts directly instead of on the padded 11-byte form.
// SPDX-License-Identifier: MIT
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/dos_names.h"

namespace {

std::string_view g_input;

[[noreturn]] void Fail(const char* what, int line, std::string_view pattern,
                       std::string_view name) {
  std::fprintf(stderr, "dos_names_fuzz:%d: property failed: %s\n", line, what);
  const struct {
    const char* label;
    std::string_view bytes;
  } parts[] = {{"input", g_input}, {"pattern", pattern}, {"name", name}};
  for (const auto& [label, shown] : parts) {
    std::fprintf(stderr, "%s, %zu bytes:", label, shown.size());
    for (std::size_t i = 0; i < shown.size() && i < 256; ++i) {
      std::fprintf(stderr, " %02x", static_cast<unsigned char>(shown[i]));
    }
    std::fprintf(stderr, "\n");
  }
  std::abort();
}

#define CHECK_ON(cond, pattern, name)       \
  do {                                      \
    if (!(cond)) {                          \
      Fail(#cond, __LINE__, pattern, name); \
    }                                       \
  } while (false)

// The characters of a short name besides letters, digits and bytes 128 to 255.
constexpr std::string_view kPunctuation = "!#$%&'()-@^_`{}~";

// Name characters to map bytes onto: some of each kind.
constexpr std::string_view kAlphabet =
    "ABCMSGXYZabcmsgxyz0129!#$%&'()-@^_`{}~"
    "\x80\xc4\xe4\xff";

unsigned char Byte(char c) { return static_cast<unsigned char>(c); }

unsigned char Fold(unsigned char c) {
  return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c & 0xDF) : c;
}

bool IsAsciiLetter(unsigned char c) { return (c | 0x20) >= 'a' && (c | 0x20) <= 'z'; }

bool IsNameCharacter(unsigned char c) {
  if (c >= 0x80 || IsAsciiLetter(c) || (c >= '0' && c <= '9')) {
    return true;
  }
  for (const char p : kPunctuation) {
    if (Byte(p) == c) {
      return true;
    }
  }
  return false;
}

std::size_t Dots(std::string_view text) {
  std::size_t dots = 0;
  for (const char c : text) {
    dots += c == '.';
  }
  return dots;
}

struct Parts {
  std::string_view base;
  std::string_view ext;
  bool dot = false;
};

Parts Split(std::string_view text) {
  const std::size_t dot = text.find('.');
  if (dot == std::string_view::npos) {
    return {text, {}, false};
  }
  return {text.substr(0, dot), text.substr(dot + 1), true};
}

bool ReferenceShortName(std::string_view name) {
  if (Dots(name) > 1) {
    return false;
  }
  const Parts parts = Split(name);
  if (parts.base.empty() || parts.base.size() > 8) {
    return false;
  }
  if (parts.dot && (parts.ext.empty() || parts.ext.size() > 3)) {
    return false;
  }
  for (const char c : name) {
    if (c != '.' && !IsNameCharacter(Byte(c))) {
      return false;
    }
  }
  return true;
}

platform::Pattern ReferenceCompile(std::string_view text) {
  platform::Pattern fcb;
  fcb.fill(' ');
  const Parts parts = Split(text);
  const std::pair<std::string_view, std::size_t> fields[] = {{parts.base, 0}, {parts.ext, 8}};
  for (const auto& [part, offset] : fields) {
    const std::size_t width = offset == 0 ? 8 : 3;
    for (std::size_t k = 0; k < width && k < part.size(); ++k) {
      if (part[k] == '*') {
        for (std::size_t m = k; m < width; ++m) {
          fcb[offset + m] = '?';
        }
        break;
      }
      fcb[offset + k] = Fold(Byte(part[k]));
    }
  }
  return fcb;
}

// One part of a pattern against the same part of a name: `*` takes the rest of the part,
// `?` any one character or none once the name part has ended, a blank only the ended part.
bool PartMatches(std::string_view pattern, std::string_view name, std::size_t width) {
  std::size_t j = 0;
  for (std::size_t k = 0; k < width && k < pattern.size(); ++k) {
    const unsigned char c = Byte(pattern[k]);
    if (c == '*') {
      return true;
    }
    if (j < name.size()) {
      if (c != '?' && Fold(c) != Fold(Byte(name[j]))) {
        return false;
      }
      ++j;
    } else if (c != '?' && c != ' ') {
      return false;
    }
  }
  return j == name.size();
}

bool ReferenceMatch(std::string_view pattern, std::string_view name) {
  const Parts p = Split(pattern);
  const Parts n = Split(name);
  return PartMatches(p.base, n.base, 8) && PartMatches(p.ext, n.ext, 3);
}

std::string SwapCase(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (IsAsciiLetter(Byte(c))) {
      c = static_cast<char>(Byte(c) ^ 0x20);
    }
  }
  return out;
}

bool Matches(std::string_view pattern_text, std::string_view name) {
  platform::Pattern pattern;
  if (!platform::CompilePattern(pattern_text, pattern)) {
    Fail("pattern refused", __LINE__, pattern_text, name);
  }
  return platform::MatchesPattern(pattern, name);
}

void CheckShortName(std::string_view name) {
  const bool got = platform::IsShortName(name);
  CHECK_ON(got == ReferenceShortName(name), "", name);
  if (!got) {
    return;
  }
  CHECK_ON(!name.empty() && name.size() <= 12, "", name);
  CHECK_ON(Dots(name) <= 1, "", name);
  for (const char c : name) {
    const unsigned char b = Byte(c);
    CHECK_ON(b != '/' && b != '\\' && b != ' ' && b != ':' && b >= 0x20 && b != 0x7F, "", name);
    CHECK_ON(b != '*' && b != '?', "", name);
  }
  const Parts parts = Split(name);
  CHECK_ON(parts.base.size() >= 1 && parts.base.size() <= 8, "", name);
  CHECK_ON(!parts.dot || (parts.ext.size() >= 1 && parts.ext.size() <= 3), "", name);
}

// A valid name shaped like the pattern: wildcards filled from `seed`, other characters kept
// where a name may hold them.
std::string NameLike(std::string_view pattern, std::size_t seed) {
  // A 64-bit generator on every machine, as on a 64-bit one (a 32-bit size_t would not hold it).
  std::uint64_t state = seed;
  const auto next = [&state] {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<std::size_t>(state >> 33);
  };
  const auto fill = [&](std::string_view part, std::size_t width) {
    std::string out;
    for (const char c : part) {
      if (c == '*') {
        for (std::size_t n = next() % 4; n > 0; --n) {
          out.push_back(kAlphabet[next() % kAlphabet.size()]);
        }
      } else if (c == '?') {
        if (next() % 4 != 0) {
          out.push_back(kAlphabet[next() % kAlphabet.size()]);
        }
      } else if (IsNameCharacter(Byte(c))) {
        out.push_back(next() % 3 == 0 ? SwapCase(std::string(1, c))[0] : c);
      } else {
        out.push_back(kAlphabet[Byte(c) % kAlphabet.size()]);
      }
    }
    return out.substr(0, width);
  };
  const Parts parts = Split(pattern);
  std::string name = fill(parts.base, 8);
  if (name.empty()) {
    name.assign(1, 'A');
  }
  const std::string ext = fill(parts.ext, 3);
  if (!ext.empty()) {
    name.push_back('.');
    name.append(ext);
  }
  return name;
}

// A valid name made of the bytes.
std::string NameFrom(std::string_view bytes) {
  if (bytes.size() < 2) {
    return "1.MSG";
  }
  const std::size_t base = 1 + Byte(bytes[0]) % 8;
  const std::size_t ext = Byte(bytes[1]) % 4;
  std::string name;
  for (std::size_t i = 0; i < base + ext; ++i) {
    if (i == base) {
      name.push_back('.');
    }
    const std::size_t at = 2 + i;
    name.push_back(kAlphabet[(at < bytes.size() ? Byte(bytes[at]) : i) % kAlphabet.size()]);
  }
  return name;
}

void CheckName(std::string_view pattern_text, const platform::Pattern* pattern,
               std::string_view name) {
  if (!platform::IsShortName(name)) {
    return;
  }
  if (pattern != nullptr) {
    const bool got = platform::MatchesPattern(*pattern, name);
    CHECK_ON(got == ReferenceMatch(pattern_text, name), pattern_text, name);
    const std::string swapped_name = SwapCase(name);
    CHECK_ON(platform::MatchesPattern(*pattern, swapped_name) == got, pattern_text, name);
    CHECK_ON(Matches(SwapCase(pattern_text), name) == got, pattern_text, name);
  }

  CHECK_ON(Matches(name, name), name, name);
  CHECK_ON(Matches(SwapCase(name), name), name, name);
  CHECK_ON(Matches("*.*", name), "*.*", name);
  CHECK_ON(Matches("????????.???", name), "????????.???", name);
  CHECK_ON(Matches("*", name) == (name.find('.') == std::string_view::npos), "*", name);
  // Bytes 128 to 255 have no case: one that differs only in bit 5 is another character.
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (Byte(name[i]) >= 0x80) {
      std::string other(name);
      other[i] = static_cast<char>(Byte(other[i]) ^ 0x20);
      CHECK_ON(!Matches(name, other), name, other);
      break;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  g_input = input;
  if (input.empty()) {
    return 0;
  }
  const std::size_t length = Byte(input[0]) < size - 1 ? Byte(input[0]) : size - 1;
  const std::string_view pattern_text = input.substr(1, length);
  const std::string_view raw_name = input.substr(1 + length);

  CheckShortName(input);
  CheckShortName(pattern_text);
  CheckShortName(raw_name);

  platform::Pattern pattern;
  const bool compiled = platform::CompilePattern(pattern_text, pattern);
  CHECK_ON(compiled == (Dots(pattern_text) < 2), pattern_text, "");
  if (compiled) {
    CHECK_ON(pattern == ReferenceCompile(pattern_text), pattern_text, "");
  }
  // Names of any form are matched without harm, though only 8.3 names have a meaning.
  if (compiled) {
    (void)platform::MatchesPattern(pattern, raw_name);
  }

  std::size_t seed = size;
  for (const char c : input) {
    seed = seed * 131 + Byte(c);
  }
  const platform::Pattern* usable = compiled ? &pattern : nullptr;
  CheckName(pattern_text, usable, raw_name);
  CheckName(pattern_text, usable, NameFrom(raw_name));
  const std::string like = NameLike(pattern_text, seed);
  CHECK_ON(platform::IsShortName(like), pattern_text, like);
  CheckName(pattern_text, usable, like);
  return 0;
}
