// The tests' own string space: large, and never reclaimed while the test runs.
// SPDX-License-Identifier: MIT
#include "support/strings.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>

namespace testsupport {
namespace {

constexpr std::size_t kSpaceBytes = 64 << 20;

struct Space {
  std::unique_ptr<std::uint8_t[]> area{new std::uint8_t[kSpaceBytes]};
  dosfile::StringSpace space{{area.get(), kSpaceBytes}};
  std::deque<dosfile::String> strings;
};

Space& TheSpace() {
  static Space* space = new Space;  // never destroyed: its strings outlive every test
  return *space;
}

}  // namespace

dosfile::StringSpace& TestStrings() { return TheSpace().space; }

dosfile::String& Str(std::string_view text) {
  Space& s = TheSpace();
  dosfile::String& made = s.strings.emplace_back();
  EXPECT_TRUE(s.space.Assign(made, {text})) << "the tests' string space is full";
  return made;
}

dosfile::String& Str(std::size_t length, char fill) {
  Space& s = TheSpace();
  dosfile::String& made = s.strings.emplace_back();
  EXPECT_TRUE(s.space.Fill(made, length, static_cast<std::uint8_t>(fill)))
      << "the tests' string space is full";
  return made;
}

}  // namespace testsupport
