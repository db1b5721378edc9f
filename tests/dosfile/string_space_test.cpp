// The string space: strings as blocks in one fixed area, compacted when it is full, and
// never built when they do not fit.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "dosfile/dosfile.h"
#include "support/case_name.h"

namespace dosfile {
namespace {

using testsupport::PrintTo;

std::string Text(const String& s) { return std::string(s.View()); }

TEST(StringSpaceTest, JoinsPiecesAndTheTargetItself) {
  std::vector<std::uint8_t> area(256);
  StringSpace space(area);
  String dir;
  String spec;
  ASSERT_TRUE(space.Assign(dir, {"C:\\MAIL"}));
  ASSERT_TRUE(space.Assign(dir, {dir, "\\"}));
  ASSERT_TRUE(space.Assign(spec, {dir, "*.MSG"}));
  EXPECT_EQ(Text(dir), "C:\\MAIL\\");
  EXPECT_EQ(Text(spec), "C:\\MAIL\\*.MSG");
  ASSERT_TRUE(space.Assign(spec, {Piece(spec, 2), "-", dir}));
  EXPECT_EQ(Text(spec), "C:-C:\\MAIL\\");
  ASSERT_TRUE(space.Assign(dir, {}));
  EXPECT_TRUE(dir.Empty());
  EXPECT_NE(dir.Bytes(), nullptr);
}

// New contents leave dead blocks; a full area is compacted and the live strings keep
// their bytes, wherever they were moved.
TEST(StringSpaceTest, CompactsDeadBlocksAndKeepsLiveStrings) {
  std::vector<std::uint8_t> area(200);
  StringSpace space(area);
  String kept;
  String churn;
  String last;
  ASSERT_TRUE(space.Assign(churn, {"0123456789"}));
  ASSERT_TRUE(space.Assign(kept, {"kept bytes"}));
  for (int i = 0; i < 100; ++i) {
    const std::string number = std::to_string(i);
    ASSERT_TRUE(space.Assign(churn, {std::string_view(number), "-abcdefghijklmnopqrstuvwxyz"}))
        << i;
    ASSERT_TRUE(space.Fill(last, 40, static_cast<std::uint8_t>('a' + i % 26))) << i;
    EXPECT_EQ(Text(kept), "kept bytes") << i;
  }
  EXPECT_EQ(Text(churn), "99-abcdefghijklmnopqrstuvwxyz");
  EXPECT_EQ(Text(last), std::string(40, 'v'));
}

TEST(StringSpaceTest, WhatDoesNotFitIsNotBuiltAndChangesNothing) {
  std::vector<std::uint8_t> area(64);
  StringSpace space(area);
  String a;
  ASSERT_TRUE(space.Assign(a, {"twenty bytes of text"}));
  const std::size_t free = space.FreeAfterCompaction();
  EXPECT_FALSE(space.Fill(a, 60, 'x'));
  EXPECT_EQ(Text(a), "twenty bytes of text");
  String b;
  EXPECT_FALSE(space.Assign(b, {a, a, a}));
  EXPECT_TRUE(b.Empty());
  EXPECT_EQ(space.FreeAfterCompaction(), free);
  // The longest string is 65535 bytes whatever the room.
  std::vector<std::uint8_t> large(1 << 17);
  StringSpace roomy(large);
  String longest;
  EXPECT_TRUE(roomy.Fill(longest, 65535, 'x'));
  EXPECT_FALSE(roomy.Fill(longest, 65536, 'x'));
  EXPECT_EQ(longest.Length(), 65535);
}

// After a compaction a string may take the area to its very last byte, and not one byte
// more: the one that does not fit is refused and changes nothing.
struct LastByteCase {
  const char* name;
  bool by_fill;       // Fill, or Assign of the kept string and a filler
  std::size_t extra;  // bytes beyond what the compacted area holds
};

class StringSpaceLastByteTest : public testing::TestWithParam<LastByteCase> {};

TEST_P(StringSpaceLastByteTest, FillsTheAreaAfterACompaction) {
  const LastByteCase& c = GetParam();
  std::vector<std::uint8_t> area(256);
  StringSpace space(area);
  // What a block costs beyond its bytes, as the space reports it.
  String probe;
  ASSERT_TRUE(space.Fill(probe, 1, 'p'));
  const std::size_t header = area.size() - space.Free() - 1;
  space.Clear(probe);

  String dead;
  String kept;
  ASSERT_TRUE(space.Fill(dead, 100, 'd'));
  ASSERT_TRUE(space.Assign(kept, {"kept"}));
  space.Clear(dead);  // below kept's block: its room comes back only by a compaction
  ASSERT_LT(space.Free(), space.FreeAfterCompaction()) << "no dead block to compact";
  const std::size_t room = space.FreeAfterCompaction() - header;

  String last;
  const std::string filler(room - kept.Length() + c.extra, 'f');
  const bool built = c.by_fill ? space.Fill(last, room + c.extra, 'f')
                               : space.Assign(last, {kept, std::string_view(filler)});
  EXPECT_EQ(built, c.extra == 0);
  if (built) {
    EXPECT_EQ(last.Length(), room);
    EXPECT_EQ(space.Free(), 0U);
    EXPECT_EQ(last[room - 1], 'f');
  } else {
    EXPECT_TRUE(last.Empty());
    EXPECT_EQ(space.FreeAfterCompaction(), room + header);
  }
  EXPECT_EQ(Text(kept), "kept");
}

const LastByteCase kLastByteCases[] = {
    {"FillToTheLastByte", true, 0},
    {"FillOneByteMore", true, 1},
    {"AssignToTheLastByte", false, 0},
    {"AssignOneByteMore", false, 1},
};

INSTANTIATE_TEST_SUITE_P(Compacted, StringSpaceLastByteTest, testing::ValuesIn(kLastByteCases),
                         testsupport::CaseName());

TEST(StringSpaceTest, AStringGivesItsBlockBackWhenItGoes) {
  std::vector<std::uint8_t> area(128);
  StringSpace space(area);
  const std::size_t empty = space.FreeAfterCompaction();
  {
    String a;
    String b;
    ASSERT_TRUE(space.Assign(a, {"first"}));
    ASSERT_TRUE(space.Assign(b, {"second"}));
    EXPECT_LT(space.FreeAfterCompaction(), empty);
  }
  EXPECT_EQ(space.FreeAfterCompaction(), empty);
  EXPECT_EQ(space.Free(), empty);
}

// A run builds strings by the hundred thousand but keeps few alive: they stay in the first
// window of the area, so the pages beyond it are never touched (peak memory stays flat).
TEST(StringSpaceTest, FewLiveStringsStayInTheFirstWindow) {
  std::vector<std::uint8_t> area(256 * 1024, 0xA5);
  StringSpace space(area);
  String dir;
  String path;
  String number;
  ASSERT_TRUE(space.Assign(dir, {"/var/spool/ftn/netmail/"}));
  for (int i = 0; i < 20000; ++i) {
    const std::string name = std::to_string(i) + ".MSG";
    ASSERT_TRUE(space.Assign(path, {dir, std::string_view(name)})) << i;
    ASSERT_TRUE(space.Assign(number, {Piece(path, path.Length() - 4)})) << i;
  }
  EXPECT_EQ(Text(path), "/var/spool/ftn/netmail/19999.MSG");
  const auto beyond =
      std::find_if(area.begin() + 32 * 1024, area.end(), [](std::uint8_t b) { return b != 0xA5; });
  EXPECT_EQ(beyond, area.end()) << "touched at " << (beyond - area.begin());
  // A string larger than the window still fits the area.
  String large;
  EXPECT_TRUE(space.Fill(large, 60000, 'x'));
  EXPECT_EQ(Text(dir), "/var/spool/ftn/netmail/");
}

// Bytes collected in the free part of the space become a string where they lie.
TEST(StringSpaceTest, CommitsWhatWasCollectedInTheScratchArea) {
  std::vector<std::uint8_t> area(128);
  StringSpace space(area);
  String before;
  String dead;
  ASSERT_TRUE(space.Assign(before, {"before"}));
  ASSERT_TRUE(space.Assign(dead, {"dead"}));
  space.Clear(dead);
  std::span<std::uint8_t> scratch = space.Scratch();
  ASSERT_GE(scratch.size(), 10U);
  const std::string collected = "  C:\\MAIL  ";
  std::copy(collected.begin(), collected.end(), scratch.begin());
  String field;
  ASSERT_TRUE(space.Commit(field, 2, 7));
  EXPECT_EQ(Text(field), "C:\\MAIL");
  EXPECT_EQ(Text(before), "before");
  ASSERT_TRUE(space.Assign(dead, {field, "\\"}));
  EXPECT_EQ(Text(dead), "C:\\MAIL\\");
  EXPECT_FALSE(space.Commit(field, 0, scratch.size() + 1));
  EXPECT_EQ(Text(field), "C:\\MAIL");
}

}  // namespace
}  // namespace dosfile
