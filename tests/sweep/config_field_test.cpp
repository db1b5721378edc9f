// The first field of MSGSWEEP.CFG, rule by rule.
// SPDX-License-Identifier: MIT
#include "sweep/config_field.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/case_name.h"

namespace {

using testsupport::PrintTo;

using namespace std::string_view_literals;

// `data` is a whole file's content. `field` is compared only when `error` is 0, so the failing
// cases leave it empty.
struct FieldCase {
  const char* name;
  std::string_view data;
  std::uint8_t error;
  std::string_view field;
};

// The sv suffix keeps embedded NULs, which a plain C string would end at. Literals are split after
// \x1A because a hex escape takes every hex digit that follows, so "\x1AB" would be a single
// escape. An empty field is no error in itself: "\r\n..." gives 0 and an empty field, while data
// that ends before a field starts gives 62.
const FieldCase kCases[] = {
    {"PathAndCrLf", "C:\\MAIL\r\nnext line\r\n"sv, 0, "C:\\MAIL"sv},
    {"BlanksAroundCutAtComma", "  D:\\NET , more text\r\n"sv, 0, "D:\\NET"sv},
    {"QuotedKeepsComma", "\"D:\\A,B\\\"\r\n"sv, 0, "D:\\A,B\\"sv},
    {"QuotedKeepsBlanksTabsCrLf", "  \" a\t,\r\nb \"x"sv, 0, " a\t,\r\nb "sv},
    {"QuotedDropsNul", "\"A\0B\""sv, 0, "AB"sv},
    {"QuotedRunsToEndOfData", "\"open"sv, 0, "open"sv},
    {"QuotedEndsAtCtrlZ",
     "\"A\x1A"
     "B\""sv,
     0, "A"sv},
    {"EmptyQuoted", "\"\""sv, 0, ""sv},
    {"LineFeedsRunOn", "C:\\MAIL\nX\n"sv, 0, "C:\\MAILX"sv},
    {"CrAfterLfDropped", "A\n\rB\r"sv, 0, "AB"sv},
    {"SecondCrEnds", "A\n\r\rB"sv, 0, "A"sv},
    {"CrAfterNulEnds", "A\n\0\rB"sv, 0, "A"sv},
    {"NulDropped", "A\0B\r"sv, 0, "AB"sv},
    {"EndOfDataEnds", "C:\\MAIL"sv, 0, "C:\\MAIL"sv},
    {"CtrlZEnds",
     "A\x1A"
     "B"sv,
     0, "A"sv},
    {"TabFirstIsUnquoted", "\t\"X\""sv, 0, "\"X\""sv},
    {"LineFeedFirstIsUnquoted", "\n\"X\""sv, 0, "\"X\""sv},
    {"LeadingTabsAndBlanksRemoved", " \t \tC:\\M"sv, 0, "C:\\M"sv},
    {"TrailingTabStays", "X \t\r"sv, 0, "X \t"sv},
    {"TrailingBlanksGo", "X\t  \r"sv, 0, "X\t"sv},
    {"EmptyFirstLine", "\r\nC:\\MAIL\r\n"sv, 0, ""sv},
    {"CommaFirst", ",C:\\MAIL"sv, 0, ""sv},
    {"OnlyTabs", "\t\t"sv, 0, ""sv},
    {"EmptyFile", ""sv, 62, ""sv},
    {"CtrlZFirst",
     "\x1A"
     "C:\\MAIL"sv,
     62, ""sv},
    {"OnlyBlanks", "    "sv, 62, ""sv},
    {"BlanksThenCtrlZ", "  \x1A  X"sv, 62, ""sv},
};

// The reader over a whole file's bytes, collecting into `room` bytes, with the field as text.
struct Reading {
  std::uint8_t error = 0;
  std::string field;
  std::size_t bytes_taken = 0;
};

// The field is copied into a string of its own, so the Reading does not depend on `into`, which
// goes when the call returns.
Reading Read(std::string_view data, std::size_t room = 1 << 16) {
  std::vector<std::uint8_t> into(room);
  const sweep::ConfigFieldResult result = sweep::ReadConfigField(
      {reinterpret_cast<const std::uint8_t*>(data.data()), data.size()}, into);
  return {result.error, std::string(result.field.begin(), result.field.end()), result.bytes_taken};
}

class ConfigFieldTest : public ::testing::TestWithParam<FieldCase> {};

TEST_P(ConfigFieldTest, ReadsFirstField) {
  const FieldCase& c = GetParam();
  const Reading result = Read(c.data);
  EXPECT_EQ(result.error, c.error);
  if (c.error == 0) {
    EXPECT_EQ(result.field, c.field);
  }
}

INSTANTIATE_TEST_SUITE_P(Rules, ConfigFieldTest, ::testing::ValuesIn(kCases),
                         testsupport::CaseName());

TEST(ConfigField, ReadsNoFurtherThanTheFieldsEnd) {
  // Seven characters and the CR make 8, so the LF after it is not taken; in the quoted case the 3
  // bytes are A and its two quotes, and BCD stays unread.
  EXPECT_EQ(Read("C:\\MAIL\r\nnext\r\n"sv).bytes_taken, 8u);
  EXPECT_EQ(Read("\"A\"BCD"sv).bytes_taken, 3u);
}

TEST(ConfigField, LongestStringIsTheLimit) {
  std::string data(sweep::kMaxStringLength, 'A');
  auto read = [](const std::string& text) { return Read(text); };
  EXPECT_EQ(read(data).error, 0);
  EXPECT_EQ(read(data).field.size(), sweep::kMaxStringLength);
  // One byte past the limit is refused with 14 rather than cut to fit.
  EXPECT_EQ(read(data + "A").error, 14);
  // Blanks before the field are skipped, never stored.
  EXPECT_EQ(read(std::string(40000, ' ') + "X").field, "X");
}

// Where the string space has less room than the longest string (on DOS), the room is the
// limit: a field that outgrows it is "Out of string space", one that fits is read whole.
TEST(ConfigField, RoomToCollectInIsALimitToo) {
  // Eight characters fill a room of 8 exactly, since the CR that ends the field takes no room; the
  // ninth character below is the one that fails.
  EXPECT_EQ(Read("ABCDEFGH\r\n"sv, 8).error, 0);
  EXPECT_EQ(Read("ABCDEFGH\r\n"sv, 8).field, "ABCDEFGH");
  EXPECT_EQ(Read("ABCDEFGHI\r\n"sv, 8).error, 14);
  // Only A,B is stored: neither the blanks nor the quotes count against the room of 3.
  EXPECT_EQ(Read("  \"A,B\"  "sv, 3).field, "A,B");
}

}  // namespace
