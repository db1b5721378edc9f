// DOS name rules, as pure functions: which host names have the 8.3 form, and how a
// search pattern matches them. Used by every host's directory search.
// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace platform {

/// True when `name` is a valid 8.3 name: a base of 1 to 8 characters, optionally a dot
/// and an extension of 1 to 3, no second dot; every character one of A-Z, a-z, 0-9,
/// bytes 128-255 and ! # $ % & ' ( ) - @ ^ _ ` { } ~.
bool IsShortName(std::string_view name);

/// A search pattern in the fixed form of a DOS file control block: 8 name and 3
/// extension positions, blank-padded, `?` for a position that matches anything.
using Pattern = std::array<std::uint8_t, 11>;

/// Compiles the last part of a search path. `*` fills the rest of its part
/// with `?`; characters beyond 8 (name) or 3 (extension) are dropped. Returns false
/// for a pattern with a second dot.
bool CompilePattern(std::string_view text, Pattern& pattern);

/// True when the 8.3 `name` matches `pattern`, ASCII letters compared without case:
/// `?` matches any one character, or none at the end of its part.
bool MatchesPattern(const Pattern& pattern, std::string_view name);

/// IsShortName(name) && MatchesPattern(pattern, name), in one pass over the name: the
/// test a search makes of every directory entry.
bool MatchesShortName(const Pattern& pattern, std::string_view name);

/// Whether `text` holds a DOS wildcard, `?` or `*`: in a host's own characters too.
template <class Char>
bool HasWildcard(std::basic_string_view<Char> text) {
  for (const Char c : text) {
    if (c == Char{'?'} || c == Char{'*'}) {
      return true;
    }
  }
  return false;
}

}  // namespace platform
