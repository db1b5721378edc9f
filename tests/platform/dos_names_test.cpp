// The 8.3 name test and the file-control-block pattern match.
// SPDX-License-Identifier: MIT
#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace platform {
namespace {

using namespace std::string_view_literals;

// Pins how 8.3 names are judged and matched against wildcard patterns held as eleven bytes, eight
// for the name and three for the extension. Tables of literal names check the validity test, the
// compile step and the match separately; a pattern goes through CompilePattern before a matching
// function takes it. The closing test generates names from a fixed seed and holds the one-pass
// MatchesShortName to the combined answer of IsShortName and MatchesPattern, so it leans on the
// tables to show that those two are right.
struct NameCase {
  std::string_view name;
  bool valid;
};

TEST(IsShortNameTest, AcceptsOnlyTheShortForm) {
  // The sv suffix matters here: it keeps a NUL inside the length, so "12.MS\0" is six bytes and is
  // refused for its last one. Built from a plain C string, the view would stop at the NUL and the
  // row would test "12.MS", a valid name.
  const NameCase kCases[] = {
      {"A"sv, true},
      {"12.MSG"sv, true},
      {"12.msg"sv, true},
      {"12"sv, true},
      {"12.M"sv, true},
      {"ABCDEFGH.XYZ"sv, true},
      {"ABCDEFGH"sv, true},
      {"!#$%&'()"sv, true},
      {"-@^_`{}~.~~~"sv, true},
      {"\x80"sv, true},
      {"\xE5\xFF.\xC9"sv, true},
      {"12.MSG~"sv, false},
      {"12.MSGX"sv, false},
      {"12..MSG"sv, false},
      {"12..M"sv, false},
      {"12.M.G"sv, false},
      {"12.MSG.BAK"sv, false},
      {".MSG"sv, false},
      {"."sv, false},
      {".."sv, false},
      {"12."sv, false},
      {"123456789.MSG"sv, false},
      {"123456789"sv, false},
      {""sv, false},
      {" "sv, false},
      {"1 2.MSG"sv, false},
      {"12 .MSG"sv, false},
      {"12.MS "sv, false},
      {" 12.MSG"sv, false},
      {"1\\2.MSG"sv, false},
      {"1/2.MSG"sv, false},
      {"C:12.MSG"sv, false},
      {"1*.MSG"sv, false},
      {"1?.MSG"sv, false},
      {"\0"sv, false},
      {"12\0.MSG"sv, false},
      {"12.MS\0"sv, false},
      {"1\x01"
       "2.MSG"sv,
       false},
      {"\t.MSG"sv, false},
      {"1\x1F.MSG"sv, false},
      {"1\x7F.MSG"sv, false},
      {"1\"2.MSG"sv, false},
      {"1+2.MSG"sv, false},
      {"1,2.MSG"sv, false},
      {"1;2.MSG"sv, false},
      {"1=2.MSG"sv, false},
      {"1[2.MSG"sv, false},
      {"1]2.MSG"sv, false},
      {"1|2.MSG"sv, false},
      {"1<2.MSG"sv, false},
      {"1>2.MSG"sv, false},
  };
  for (const NameCase& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.name)));
    EXPECT_EQ(IsShortName(c.name), c.valid);
  }
}

struct MatchCase {
  std::string_view pattern;
  std::vector<std::string_view> matching;
  std::vector<std::string_view> other;
};

TEST(MatchesPatternTest, FollowsTheFileControlBlockRules) {
  // Names behave as if padded with blanks to 8 and 3, and `?` also accepts a blank. So "1?.MSG"
  // takes "1.MSG", but "1?3.MSG" refuses "13.MSG", whose third position is blank where the pattern
  // has 3. Text after `*` in the same part has no effect: "12.*G" becomes 12 with three `?`, and
  // therefore matches plain "12".
  const MatchCase kCases[] = {
      {"*.MSG"sv, {"12.MSG"sv, "12.msg"sv, "12.MsG"sv, "A.MSG"sv}, {"12.MS"sv, "12"sv, "12.M"sv}},
      {"*.msg"sv, {"12.MSG"sv, "12.msg"sv}, {"12.MSX"sv}},
      {"12.MSG"sv, {"12.MSG"sv, "12.msg"sv}, {"123.MSG"sv, "1.MSG"sv, "12"sv}},
      // `?` is one character, or none at the end of its part.
      {"1?.MSG"sv, {"1.MSG"sv, "12.MSG"sv, "1A.MSG"sv}, {"123.MSG"sv, "2.MSG"sv}},
      {"??.MSG"sv, {"1.MSG"sv, "12.MSG"sv}, {"123.MSG"sv}},
      {"?2.MSG"sv, {"12.MSG"sv, "X2.MSG"sv}, {"2.MSG"sv, "1.MSG"sv}},
      {"1?3.MSG"sv, {"123.MSG"sv}, {"13.MSG"sv}},
      {"12.MS?"sv, {"12.MS"sv, "12.MSG"sv}, {"12.M"sv, "12"sv}},
      {"12.M?G"sv, {"12.MSG"sv, "12.MXG"sv}, {"12.MG"sv, "12.M"sv}},
      {"12.???"sv, {"12"sv, "12.M"sv, "12.MSG"sv}, {"13.MSG"sv}},
      {"????????.???"sv, {"A"sv, "ABCDEFGH.XYZ"sv, "1.M"sv}, {}},
      // `*` fills the rest of its part: alone, it means names without extension.
      {"*"sv, {"12"sv, "ABCDEFGH"sv}, {"12.MSG"sv, "A.B"sv}},
      {"*.*"sv, {"12"sv, "12.MSG"sv, "ABCDEFGH.XYZ"sv}, {}},
      {"*."sv, {"12"sv}, {"12.MSG"sv}},
      {"*.M*"sv, {"12.M"sv, "12.MS"sv, "12.MSG"sv}, {"12"sv, "12.XSG"sv}},
      {"A*B.MSG"sv, {"A.MSG"sv, "AB.MSG"sv, "AXYZ.MSG"sv, "AXYZB.MSG"sv}, {"B.MSG"sv, "XAB.MSG"sv}},
      {"*B.MSG"sv, {"X.MSG"sv, "B.MSG"sv}, {"X.MSX"sv}},
      {"12.*G"sv, {"12.MSG"sv, "12"sv, "12.X"sv}, {"13.MSG"sv}},
      // Characters beyond 8 or 3 are dropped.
      {"123456789.MSG"sv, {"12345678.MSG"sv}, {"1234567.MSG"sv}},
      {"12345678X*.MSG"sv, {"12345678.MSG"sv}, {"1234567X.MSG"sv}},
      {"12.MSGX"sv, {"12.MSG"sv}, {"12.MS"sv}},
      // Only ASCII letters fold: `~` and `^`, or bytes 128-255, stay apart.
      {"~.MSG"sv, {"~.MSG"sv}, {"^.MSG"sv}},
      {"`.MSG"sv, {"`.MSG"sv}, {"@.MSG"sv}},
      {"\xE9.MSG"sv, {"\xE9.MSG"sv}, {"\xC9.MSG"sv}},
      {"\xC9.MSG"sv, {"\xC9.MSG"sv}, {"\xE9.MSG"sv}},
      // A pattern with nothing before the dot matches no name.
      {".MSG"sv, {}, {"12.MSG"sv, "M.MSG"sv}},
      {""sv, {}, {"12"sv, "12.MSG"sv}},
  };
  for (const MatchCase& c : kCases) {
    SCOPED_TRACE("pattern " + testing::PrintToString(std::string(c.pattern)));
    Pattern pattern;
    // A refused pattern ends the whole test here, since the match results below would mean nothing
    // without a compiled pattern.
    ASSERT_TRUE(CompilePattern(c.pattern, pattern));
    for (const std::string_view name : c.matching) {
      EXPECT_TRUE(MatchesPattern(pattern, name)) << testing::PrintToString(std::string(name));
    }
    for (const std::string_view name : c.other) {
      EXPECT_FALSE(MatchesPattern(pattern, name)) << testing::PrintToString(std::string(name));
    }
  }
}

// The second dot counts wherever it stands: right after the first, behind a `*`, or after a full
// extension as in "12.MSG.". Just the refusal is checked, not what the pattern holds afterwards.
TEST(CompilePatternTest, RefusesASecondDot) {
  for (const std::string_view text : {"1.2.MSG"sv, "12..MSG"sv, "*.*.*"sv, ".."sv, "12.MSG."sv}) {
    SCOPED_TRACE(std::string(text));
    Pattern pattern;
    EXPECT_FALSE(CompilePattern(text, pattern));
  }
}

TEST(CompilePatternTest, FillsEightAndThreePositions) {
  struct Case {
    std::string_view text;
    std::string_view fcb;
  };
  // "A*B.M*" shows the filling: A takes position one, `*` puts `?` in the other seven and swallows
  // the B, then M is followed by two `?`. Without a `*`, unused positions become blanks, so the
  // empty text compiles to eleven blanks. Lower-case z folds to Z while byte E9 stays as it is.
  const Case kCases[] = {
      {"*.MSG"sv, "????????MSG"sv},
      {"12.msg"sv, "12      MSG"sv},
      {"*"sv, "????????   "sv},
      {"A*B.M*"sv, "A???????M??"sv},
      {"123456789.MSGX"sv, "12345678MSG"sv},
      {"1?"sv, "1?         "sv},
      {""sv, "           "sv},
      {"\xE9z.\xFF"sv, "\xE9Z      \xFF  "sv},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.text)));
    Pattern pattern;
    // Filled beforehand with a character that no expected result contains, so a position
    // CompilePattern fails to write shows up as a mismatch instead of passing by chance.
    pattern.fill('#');
    ASSERT_TRUE(CompilePattern(c.text, pattern));
    // Comparing views also compares their lengths, so the pattern has to be exactly eleven bytes
    // long.
    EXPECT_EQ(std::string_view(reinterpret_cast<const char*>(pattern.data()), pattern.size()),
              c.fcb);
  }
}

// The one-pass test a search makes must agree with the two tests it stands for, on names
// around every boundary: empty parts, 8 and 9 bytes before the dot, 3 and 4 after it, a
// second dot, bytes that are no name bytes, and letters of either case.
TEST(MatchesShortNameTest, AgreesWithTheShortNameTestAndThePatternMatch) {
  constexpr std::string_view kAlphabet = "1Aa.~\xE9 *?MmSsGgB"sv;
  const std::string_view kPatterns[] = {"*.MSG"sv,  "*.msg"sv,   "12.MSG"sv,       "1?.MSG"sv,
                                        "?A.M?G"sv, "*"sv,       "*.*"sv,          "*."sv,
                                        "*.M*"sv,   "A*B.MSG"sv, "????????.???"sv, "AAAAAAAA.AAA"sv,
                                        ".MSG"sv,   ""sv,        "\xE9*.*"sv,      "~"sv};
  // The fixed start makes each run produce the same names, so a failure can be repeated. The state
  // carries over from one pattern to the next, which gives each pattern its own batch.
  std::uint32_t seed = 1;
  const auto next = [&seed](std::uint32_t bound) {
    seed = seed * 1664525U + 1013904223U;
    // The lowest bits of such a generator repeat after very few steps, so they are shifted out
    // before the remainder is taken. Results run from 0 to bound - 1, and bound must not be 0. The
    // first step gives 1015568748, which shifts to 3967065, and next(4) returns 1.
    return (seed >> 8) % bound;
  };
  std::size_t compared = 0;
  for (const std::string_view text : kPatterns) {
    SCOPED_TRACE("pattern " + testing::PrintToString(std::string(text)));
    Pattern pattern;
    ASSERT_TRUE(CompilePattern(text, pattern));
    for (int round = 0; round < 40000; ++round) {
      std::string name;
      // Mostly names of the short form's shape, some of any shape.
      if (next(4) != 0) {
        // Zero to ten characters, so the part before the dot can be empty, just fit in 8, or
        // overrun it. The extension below gets zero to five, around its limit of 3.
        name.append(next(11), 'A');
        if (next(3) != 0) {
          name += '.';
          name.append(next(6), 'M');
        }
        for (char& c : name) {
          // About half the letters are swapped for one from the alphabet. The first dot is kept so
          // that the shape survives, but the alphabet has a dot too, which is how second dots
          // arise.
          if (c != '.' && next(2) == 0) {
            c = kAlphabet[next(static_cast<std::uint32_t>(kAlphabet.size()))];
          }
        }
      } else {
        for (std::uint32_t n = next(14); n > 0; --n) {
          name += kAlphabet[next(static_cast<std::uint32_t>(kAlphabet.size()))];
        }
      }
      // The order matters: MatchesPattern is asked just about names that already passed
      // IsShortName.
      const bool expected = IsShortName(name) && MatchesPattern(pattern, name);
      ASSERT_EQ(MatchesShortName(pattern, name), expected) << testing::PrintToString(name);
      // Counts names that should match, not comparisons made. If the generator yielded nothing but
      // refusals, a MatchesShortName that always said no would agree throughout, and the check
      // after the loops catches that.
      compared += expected ? 1 : 0;
    }
  }
  EXPECT_GT(compared, 0U);  // some names did match
}

}  // namespace
}  // namespace platform
