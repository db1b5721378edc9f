// DOS 8.3 name test and file-control-block pattern matching.
#include "platform/dos_names.h"

#include <cstring>

namespace platform {
namespace {

bool IsNameByte(std::uint8_t c) {
  if (c >= 128) {
    return true;
  }
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
    return true;
  }
  return c != 0 && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

std::uint8_t Upper(std::uint8_t c) { return (c >= 'a' && c <= 'z') ? c - ('a' - 'A') : c; }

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
  const std::size_t dot = name.find('.');
  const std::string_view base = name.substr(0, dot);
  const std::string_view ext =
      dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) {
    return false;
  }
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) {
    return false;
  }
  for (const std::string_view part : {base, ext}) {
    for (const char ch : part) {
      if (!IsNameByte(static_cast<std::uint8_t>(ch))) {
        return false;  // a second dot lands here too
      }
    }
  }
  return true;
}

bool CompilePattern(std::string_view text, Pattern& pattern) {
  pattern.fill(' ');
  const std::size_t dot = text.find('.');
  if (dot != std::string_view::npos && text.find('.', dot + 1) != std::string_view::npos) {
    return false;
  }
  FillPart(text.substr(0, dot), 0, 8, pattern);
  if (dot != std::string_view::npos) {
    FillPart(text.substr(dot + 1), 8, 3, pattern);
  }
  return true;
}

bool MatchesPattern(const Pattern& pattern, std::string_view name) {
  Pattern fcb;
  fcb.fill(' ');
  const std::size_t dot = name.find('.');
  FillPart(name.substr(0, dot), 0, 8, fcb);
  if (dot != std::string_view::npos) {
    FillPart(name.substr(dot + 1), 8, 3, fcb);
  }
  for (std::size_t i = 0; i < fcb.size(); ++i) {
    if (pattern[i] != '?' && pattern[i] != fcb[i]) {
      return false;
    }
  }
  return true;
}

}  // namespace platform
