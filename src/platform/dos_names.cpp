// DOS 8.3 name test and file-control-block pattern matching.
// SPDX-License-Identifier: MIT
#include "platform/dos_names.h"

namespace platform {
namespace {

// The bytes a name may hold: letters, digits, bytes 128-255 and ! # $ % & ' ( ) - @ ^ _ `
// { } ~, as a table, since the test runs on every entry of every directory listed.
struct NameBytes {
  bool allowed[256] = {};
  constexpr NameBytes() {
    for (int c = 0; c < 256; ++c) {
      allowed[c] =
          c >= 128 || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    }
    for (const char c : std::string_view("!#$%&'()-@^_`{}~")) {
      allowed[static_cast<std::uint8_t>(c)] = true;
    }
  }
};
constexpr NameBytes kNameBytes;

bool IsNameByte(char c) { return kNameBytes.allowed[static_cast<std::uint8_t>(c)]; }

constexpr std::size_t kNone = std::string_view::npos;

// The first dot of `text` at or after `from`, or kNone. (No std::string_view::find: its
// library calls are not to be had in a freestanding build.)
std::size_t Dot(std::string_view text, std::size_t from = 0) {
  for (std::size_t i = from; i < text.size(); ++i) {
    if (text[i] == '.') {
      return i;
    }
  }
  return kNone;
}

// The part of `text` before a dot at `dot` (all of it for kNone), and the part after.
std::string_view Before(std::string_view text, std::size_t dot) {
  return {text.data(), dot == kNone ? text.size() : dot};
}
std::string_view After(std::string_view text, std::size_t dot) {
  return dot == kNone ? std::string_view()
                      : std::string_view(text.data() + dot + 1, text.size() - dot - 1);
}

constexpr std::uint8_t Upper(std::uint8_t c) {
  return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c;
}

// Fills positions [first, first + width) of `fcb` from one part of a pattern or name.
void FillPart(std::string_view part, std::size_t first, std::size_t width, Pattern& fcb) {
  std::size_t at = 0;
  for (const char ch : part) {
    if (at == width) {
      break;
    }
    if (ch == '*') {
      while (at < width) {
        fcb[first + at++] = '?';
      }
      break;
    }
    fcb[first + at++] = Upper(static_cast<std::uint8_t>(ch));
  }
}

}  // namespace

bool IsShortName(std::string_view name) {
  const std::size_t n = name.size();
  std::size_t base = 0;
  for (; base < n && name[base] != '.'; ++base) {
    if (!IsNameByte(name[base])) {
      return false;
    }
  }
  if (base == 0 || base > 8) {
    return false;
  }
  if (base == n) {
    return true;  // no extension
  }
  const std::size_t ext = n - base - 1;
  if (ext == 0 || ext > 3) {
    return false;
  }
  for (std::size_t i = base + 1; i < n; ++i) {
    if (!IsNameByte(name[i])) {
      return false;  // a second dot lands here too
    }
  }
  return true;
}

bool CompilePattern(std::string_view text, Pattern& pattern) {
  pattern.fill(' ');
  const std::size_t dot = Dot(text);
  if (dot != kNone && Dot(text, dot + 1) != kNone) {
    return false;
  }
  FillPart(Before(text, dot), 0, 8, pattern);
  if (dot != kNone) {
    FillPart(After(text, dot), 8, 3, pattern);
  }
  return true;
}

bool MatchesPattern(const Pattern& pattern, std::string_view name) {
  Pattern fcb;
  fcb.fill(' ');
  const std::size_t dot = Dot(name);
  FillPart(Before(name, dot), 0, 8, fcb);
  if (dot != kNone) {
    FillPart(After(name, dot), 8, 3, fcb);
  }
  for (std::size_t i = 0; i < fcb.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != fcb[i]) {
      return false;
    }
  }
  return true;
}

namespace {

// A name byte as the pattern sees it: the byte with ASCII letters in upper case, or 0 for
// a byte no name may hold (the dot among them).
struct FoldedBytes {
  std::uint8_t folded[256] = {};
  constexpr FoldedBytes() {
    for (int c = 1; c < 256; ++c) {
      folded[c] = kNameBytes.allowed[c] ? Upper(static_cast<std::uint8_t>(c)) : 0;
    }
  }
};
constexpr FoldedBytes kFolded;

// Whether name byte `c` is one a name may hold and fills pattern position `at`.
bool Fills(const Pattern& pattern, std::size_t at, char c) {
  const std::uint8_t folded = kFolded.folded[static_cast<std::uint8_t>(c)];
  return folded != 0 && (pattern[at] == '?' || pattern[at] == folded);
}

// Whether the pattern's positions [from, to) match the blanks a shorter part leaves.
bool BlanksMatch(const Pattern& pattern, std::size_t from, std::size_t to) {
  for (; from < to; ++from) {
    if (pattern[from] != '?' && pattern[from] != ' ') {
      return false;
    }
  }
  return true;
}

}  // namespace

bool MatchesShortName(const Pattern& pattern, std::string_view name) {
  const char* const bytes = name.data();
  const std::size_t n = name.size();
  std::size_t i = 0;
  for (; i < n && bytes[i] != '.'; ++i) {  // the base: positions 0-7
    if (i == 8 || !Fills(pattern, i, bytes[i])) {
      return false;
    }
  }
  if (i == 0 || !BlanksMatch(pattern, i, 8)) {
    return false;
  }
  std::size_t at = 8;
  if (i < n) {  // a dot, and the extension after it: positions 8-10
    if (++i == n) {
      return false;
    }
    for (; i < n; ++i, ++at) {
      if (at == 11 || !Fills(pattern, at, bytes[i])) {
        return false;  // a second dot lands here too
      }
    }
  }
  return BlanksMatch(pattern, at, 11);
}

}  // namespace platform
