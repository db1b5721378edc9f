// The header fix-up: which entries are opened, which are rewritten, and that nothing
// but the byte at offset 186 ever changes.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "sweep_fixture.h"

namespace testsupport {
namespace {

using testsupport::PrintTo;

// Every byte of `after` equals `before` but offset 186, which is b AND 0xDF.
void ExpectOnlyInTransitCleared(const std::string& before, const std::string& after) {
  // A size mismatch ends only this helper, since ASSERT_EQ returns from the function it stands in;
  // the calling test goes on. `before` must hold more than 186 bytes, or the index below runs past
  // its end.
  ASSERT_EQ(after.size(), before.size());
  std::string expected = before;
  // The mask clears bit 0x20 and keeps the other seven: 0xE3 becomes 0xC3, and 0x20 becomes 0x00.
  expected[186] = static_cast<char>(static_cast<std::uint8_t>(before[186]) & 0xDF);
  EXPECT_EQ(after, expected);
}

struct NameCase {
  const char* name;
  const char* file;
  const char* report;  // nullptr: never opened; "": opened, nothing printed
};

// The report repeats the name's text as the directory gives it, not the number read from it: 25E-1
// reads as 2 yet prints #25E-1. Names whose number is zero or negative are passed over, so &HFFFF
// (-1) and 5E-1 (half, rounded to even 0) have no report. The last four rows read as type
// mismatches, which also skip the entry.
const NameCase kNames[] = {
    {"One", "1.MSG", "Stripping #1"},
    {"LeadingZeros", "0012.MSG", "Stripping #0012"},
    {"LowerCase", "13.msg", "Stripping #13"},
    {"TrailingLetters", "12ABC.MSG", "Stripping #12ABC"},
    {"TrailingLettersLowerCase", "12abc.msg", "Stripping #12abc"},
    {"Exponent", "1E3.MSG", "Stripping #1E3"},
    {"ExponentLowerCase", "1e3.msg", "Stripping #1e3"},
    {"HalfwayDown", "25E-1.MSG", "Stripping #25E-1"},
    {"HalfwayUp", "35E-1.MSG", "Stripping #35E-1"},
    {"Hex", "&H10.MSG", "Stripping #&H10"},
    {"HexLowerCase", "&h10.msg", "Stripping #&h10"},
    {"BareAmpersandOctal", "&17.MSG", "Stripping #&17"},
    {"Octal", "&O17.MSG", "Stripping #&O17"},
    {"Largest", "32767.MSG", "Stripping #32767"},
    {"PercentFits", "12%.MSG", "Stripping #12%"},
    {"Zero", "0.MSG", nullptr},
    {"Letters", "ABC.MSG", nullptr},
    {"Negative", "-5.MSG", nullptr},
    {"HexMinusOne", "&HFFFF.MSG", nullptr},
    {"HexMinimum", "&H8000.MSG", nullptr},
    {"HalfToEvenZero", "5E-1.MSG", nullptr},
    {"PercentTooBig", "32768%.MSG", nullptr},
    {"PercentAfterExponent", "1E2%.MSG", nullptr},
    {"PercentAfterBareExponent", "12E%.MSG", nullptr},
    {"AmpersandAfterExponent", "1E2&.MSG", nullptr},
};

class NameTest : public SweepTest, public ::testing::WithParamInterface<NameCase> {};

// Each file has the in-transit bit set and nothing against stripping it, so whether it is opened
// and rewritten depends on the name alone.
TEST_P(NameTest, TreatsEntryByItsNumberText) {
  const NameCase& c = GetParam();
  const std::string before = Message(0x20, 0x00, 300);
  tree.Write(c.file, before);
  const std::string console = Run();
  const std::string after = tree.Read(c.file);
  if (c.report == nullptr) {
    EXPECT_FALSE(Opened(c.file));
    EXPECT_EQ(console, std::string(kHeaderLines) + std::string(kEndOfScan));
    EXPECT_EQ(after, before);
  } else {
    EXPECT_TRUE(Opened(c.file));
    EXPECT_EQ(console, std::string(kHeaderLines) + c.report + "\r\n" + std::string(kEndOfScan));
    ExpectOnlyInTransitCleared(before, after);
  }
}

INSTANTIATE_TEST_SUITE_P(Names, NameTest, ::testing::ValuesIn(kNames), testsupport::CaseName());

// `low` is the byte at offset 186, the one that decides; `stripped` tells whether the run should
// rewrite it.
struct AttrCase {
  const char* name;
  std::uint8_t low;
  std::uint8_t high;
  bool stripped;
};

// Stripping needs 0x20 set and both 0x04 and 0x08 clear in the low byte. 0xE3 qualifies and
// becomes 0xC3; 0x24 and 0x28 each carry one of the blocking bits; 0xDF has every bit but 0x20.
// The last row has 0x20 only in the high byte, where it does not count.
const AttrCase kAttrs[] = {
    {"InTransitOnly", 0x20, 0x00, true},         {"OtherBitsSurvive", 0xE3, 0x01, true},
    {"HighByteSurvives", 0x21, 0xFF, true},      {"ReceivedAndInTransit", 0x24, 0x00, false},
    {"SentAndInTransit", 0x28, 0x00, false},     {"Nothing", 0x00, 0x00, false},
    {"OtherBitsNoInTransit", 0xDF, 0xFF, false}, {"InTransitInHighByteOnly", 0x10, 0x20, false},
};

class AttrTest : public SweepTest, public ::testing::WithParamInterface<AttrCase> {};

TEST_P(AttrTest, ClearsInTransitOnlyWhenNeitherReceivedNorSent) {
  const AttrCase& c = GetParam();
  const std::string before = Message(c.low, c.high, 1000 - 190);
  tree.Write("1.MSG", before);
  const std::string console = Run();
  const std::string after = tree.Read("1.MSG");
  if (c.stripped) {
    ExpectOnlyInTransitCleared(before, after);
    EXPECT_EQ(console, std::string(kHeaderLines) + "Stripping #1\r\n" + std::string(kEndOfScan));
    // The read has moved the file position to 190, so the header must be sought back to offset 0
    // before it is written. Without the seek the 190 bytes would land behind the header and
    // overwrite the message text.
    EXPECT_EQ(dos.LogOf(Kind::kSeek), (std::vector<std::string>{"Seek 5 0 0"}));
    EXPECT_EQ(dos.LogOf(Kind::kWrite), (std::vector<std::string>{"Write 5 190"}));
  } else {
    EXPECT_EQ(after, before);
    EXPECT_EQ(console, std::string(kHeaderLines) + std::string(kEndOfScan));
    // A header that needs no change is not written back at all, not even with identical bytes.
    EXPECT_TRUE(dos.LogOf(Kind::kWrite).empty());
  }
  // One open for reading and writing in compatibility mode, one 190-byte read, one close.
  EXPECT_EQ(dos.LogOf(Kind::kOpen),
            (std::vector<std::string>{"Open MSGSWEEP.CFG mode 0", "Open 1.MSG mode 2"}));
  EXPECT_EQ(dos.LogOf(Kind::kRead), (std::vector<std::string>{"Read 5 190"}));
  // The single close belongs to the message. The configuration's open failed, so it left no handle
  // to close.
  EXPECT_EQ(dos.LogOf(Kind::kClose), (std::vector<std::string>{"Close 5"}));
}

INSTANTIATE_TEST_SUITE_P(Attributes, AttrTest, ::testing::ValuesIn(kAttrs),
                         testsupport::CaseName());

TEST_F(SweepTest, ShortFilesAreNeverWritten) {
  // The attribute at offset 186 exists only from 187 bytes on, but the whole 190-byte header must
  // be read before the file counts. Lengths 187 and 189 therefore hold a set in-transit bit and
  // still stay as they are; 190 is the first length that is rewritten, and 191 shows that a byte
  // after the header survives.
  for (const std::size_t length : {0, 1, 100, 186, 187, 189, 190, 191}) {
    SCOPED_TRACE(length);
    TempTree dir(false);
    std::string before = Message(0x20, 0x00, 10).substr(0, length);
    // A stuck header read before it must not leak into the short file's decision.
    dir.Write("1.MSG", Message(0x20));
    dir.Write("2.MSG", before);
    dir.Write("MSGSWEEP.CFG", "");
    // The run takes its configuration from `tree`, and this line sends it to the directory made
    // for the current length. Each round rewrites it, because each round has a new directory.
    tree.Write("MSGSWEEP.CFG", dir.path() + "/\r\n");
    const std::string console = Run();
    const std::string after = dir.Read("2.MSG");
    if (length >= 190) {
      ExpectOnlyInTransitCleared(before, after);
      EXPECT_NE(console.find("Stripping #2\r\n"), std::string::npos);
    } else {
      EXPECT_EQ(after, before);
      EXPECT_EQ(console.find("#2"), std::string::npos);
    }
    EXPECT_NE(console.find("Stripping #1\r\n"), std::string::npos);
    // The short file was opened before its length was known, so the path that gives up on it must
    // close it too. `dos` serves all the rounds, so a handle left open in one would still count in
    // the next.
    EXPECT_EQ(dos.open_handles(), 0);
  }
}

// A refused open costs only that entry: no line is printed for it and the scan reaches its normal
// end.
TEST_F(SweepTest, ReadOnlyMessageIsLeftAlone) {
  const std::string before = Message(0x20);
  tree.Write("1.MSG", before, 0444);
  EXPECT_EQ(Run(), std::string(kHeaderLines) + std::string(kEndOfScan));
  EXPECT_EQ(tree.Read("1.MSG"), before);
  EXPECT_TRUE(dos.LogOf(Kind::kRead).empty());  // refused at the open
}

TEST_F(SweepTest, SymlinkedMessageIsNeverTouched) {
#ifdef _WIN32
  GTEST_SKIP() << "no links in the tests on Windows";
#endif
  const std::string before = Message(0x20);
  tree.Write("target.dat", before);
  tree.Symlink("target.dat", "1.MSG");
  // The closing text is the one for no files, not the end of a scan: the link is not even listed
  // as an entry, so its name is never considered and its target never opened.
  EXPECT_EQ(Run(), std::string(kHeaderLines) + std::string(kNoFiles));
  EXPECT_EQ(tree.Read("target.dat"), before);
}

struct WriteFaultCase {
  const char* name;
  Fault fault;
  std::size_t bytes_reaching_file;
};

// A short write stops after the given count out of 190 bytes. Offset 186 is reached only by a
// count of 187 or more, so 95 leaves the attribute as it was, while 187 covers offsets 0 to 186
// and just includes it.
const WriteFaultCase kWriteFaults[] = {
    {"Refused", {Fault::Type::kStatus, 5}, 0},
    {"DiskFullBeforeTheAttribute", {Fault::Type::kShort, 95}, 95},
    {"DiskFullAfterTheAttribute", {Fault::Type::kShort, 187}, 187},
};

class WriteFaultTest : public SweepTest, public ::testing::WithParamInterface<WriteFaultCase> {};

TEST_P(WriteFaultTest, IsReportedAsAFailedWrite) {
  const std::string before = Message(0x20);
  tree.Write("1.MSG", before);
  // The second message shows that a failed write does not end the run. Only the first write is
  // made to fail, so this one must be stripped as usual.
  tree.Write("2.MSG", Message(0x20));
  dos.FailRequestOf(Kind::kWrite, 1, GetParam().fault);
  const std::string console = Run();
  // The directory may list the two messages in either order, so the log tells which one met the
  // fault. Entry 0 is the configuration's open and entry 1 the first message's; in "Open 1.MSG
  // mode 2" the name starts at offset 5.
  const std::string first = dos.LogOf(Kind::kOpen).at(1).substr(5, 5);  // "1.MSG" or "2.MSG"
  const std::string second = first == "1.MSG" ? "2.MSG" : "1.MSG";
  EXPECT_EQ(console, std::string(kHeaderLines) + "Write failed #" + first.substr(0, 1) +
                         "\r\nStripping #" + second.substr(0, 1) + "\r\n" +
                         std::string(kEndOfScan));
  // The bytes before the attribute are written back with their old values, so a write cut off
  // earlier leaves the file identical. When the cut comes after it, the cleared byte is in the
  // file although the console says the write failed.
  if (GetParam().bytes_reaching_file > 186) {
    ExpectOnlyInTransitCleared(before, tree.Read(first));
  } else {
    EXPECT_EQ(tree.Read(first), before);
  }
  ExpectOnlyInTransitCleared(before, tree.Read(second));
}

INSTANTIATE_TEST_SUITE_P(Faults, WriteFaultTest, ::testing::ValuesIn(kWriteFaults),
                         testsupport::CaseName());

TEST_F(SweepTest, FailedOpenLeavesTheHandleAloneAndGoesOn) {
  tree.Write("1.MSG", Message(0x20));
  dos.FailRequestOf(Kind::kOpen, 2, {Fault::Type::kStatus, 32});  // 1: the configuration
  EXPECT_EQ(Run(), std::string(kHeaderLines) + std::string(kEndOfScan));
  EXPECT_TRUE(dos.LogOf(Kind::kRead).empty());
  EXPECT_TRUE(dos.LogOf(Kind::kClose).empty());  // no close on handle 0
}

// No file handle free, or no memory for the open: the run ends with the report at the
// open's line, never as a clean run that found nothing to do. The messages before it keep
// what was done to them; nothing is read, written or closed after the failed open.
TEST_F(SweepTest, OpenOutOfHandlesOrMemoryEndsTheRunWithTheReport) {
  // Open statuses 4 and 8 are turned into error numbers 67 and 7, which end the run. This sets
  // them apart from a status such as 32 in the test above, which only skips the entry.
  const struct {
    std::uint16_t status;
    std::string_view report;
  } cases[] = {{4, "\r\n\x07 Unexpected Error  67 at  2\r\n\r\n"sv},
               {8, "\r\n\x07 Unexpected Error  7 at  2\r\n\r\n"sv}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.status);
    TempTree each;
    each.Write("1.MSG", Message(0x20));
    each.Write("2.MSG", Message(0x20));
    // A new platform for each case starts the request counts, the log and the console afresh;
    // otherwise the third open would be counted from the previous run. It must be made current
    // before the run.
    FaultyDos faulty(real);
    faulty.CaptureConsole();
    dosfile::UsePlatform(faulty);
    faulty.FailRequestOf(Kind::kOpen, 3, {Fault::Type::kStatus, c.status});  // the second message
    sweep::Run(faulty, string_area);
    const std::string first = faulty.LogOf(Kind::kOpen).at(1).substr(5, 1);  // "1" or "2"
    EXPECT_EQ(faulty.console(),
              std::string(kHeaderLines) + "Stripping #" + first + "\r\n" + std::string(c.report));
    // The configuration, the first message and the failed one: the open is not tried again.
    EXPECT_EQ(faulty.LogOf(Kind::kOpen).size(), 3U);
    EXPECT_EQ(faulty.LogOf(Kind::kRead).size(), 1U);
    EXPECT_EQ(faulty.LogOf(Kind::kClose).size(), 1U);  // the first message's
    EXPECT_EQ(static_cast<std::uint8_t>(each.Read(first == "1" ? "2.MSG" : "1.MSG")[186]), 0x20);
  }
}

TEST_F(SweepTest, NonNumberedEntriesCostNoOpen) {
  tree.Write("README.MSG", Message(0x20));
  tree.Write("0.MSG", Message(0x20));
  Run();
  // Both names read as 0, so they are turned down by name alone and the configuration's open is
  // the only one.
  EXPECT_EQ(dos.LogOf(Kind::kOpen), (std::vector<std::string>{"Open MSGSWEEP.CFG mode 0"}));
}

TEST_F(SweepTest, OverflowEndsTheRunAfterTheEntriesBeforeIt) {
  tree.Write("1.MSG", Message(0x20));
  tree.Write("32768.MSG", Message(0x20));
  const std::string console = Run();
  // The listing order is not fixed. If 32768.MSG comes first, the run ends before 1.MSG is
  // reached, and its bit must still be set; otherwise 1.MSG was stripped before the overflow and
  // stays so.
  const bool first_treated = console.find("Stripping #1\r\n") != std::string::npos;
  EXPECT_EQ(console, std::string(kHeaderLines) + (first_treated ? "Stripping #1\r\n" : "") +
                         "\r\n\x07 Unexpected Error  6 at  2\r\n\r\n");
  EXPECT_EQ(static_cast<std::uint8_t>(tree.Read("1.MSG")[186]), first_treated ? 0x00 : 0x20);
  EXPECT_EQ(static_cast<std::uint8_t>(tree.Read("32768.MSG")[186]), 0x20);
  // The number is read before the file is opened, so an overflow leaves the entry unopened.
  EXPECT_FALSE(Opened("32768.MSG"));
}

TEST_F(SweepTest, OverflowAloneIsTheWorkedExample) {
  tree.Write("1E999.MSG", Message(0x20));
  const std::string console = Run();
  EXPECT_EQ(console.substr(kHeaderLines.size()), "\r\n\x07 Unexpected Error  6 at  2\r\n\r\n"sv);
  // The count is 3 bytes for CR LF and the bell, 18 for the words with a blank on each side, 2 for
  // " 6", 4 for " at ", 2 for " 2" and 4 for the two line ends. Each number brings its own leading
  // blank in place of a sign, hence the double blanks.
  EXPECT_EQ(console.size() - kHeaderLines.size(), 33u);
}

TEST_F(SweepTest, TypeMismatchesAreSkippedAndLaterErrorsStillReported) {
  tree.Write("32768%.MSG", Message(0x20));
  tree.Write("1E2%.MSG", Message(0x20));
  tree.Write("12E%.MSG", Message(0x20));
  tree.Write("3.MSG", Message(0x20));
  // The three names with a percent sign leave no trace on the console, in whatever order they are
  // listed around 3.MSG.
  EXPECT_EQ(Run(), std::string(kHeaderLines) + "Stripping #3\r\n" + std::string(kEndOfScan));
  // A later overflow is reported normally after any number of skips.
  tree.Write("32768.MSG", Message(0x00));
  // The overflow comes from the name alone: this file's attribute is 0x00, so there would have
  // been nothing to strip.
  const std::string console = Run();
  EXPECT_TRUE(console.ends_with("\r\n\x07 Unexpected Error  6 at  2\r\n\r\n"sv));
}

TEST_F(SweepTest, MessagesOfADirectoryWithADotInItsName) {
  tree.Mkdir("net.d");
  tree.Write("net.d/7.MSG", Message(0x20));
  // The directory is given without a closing slash, so its ".d" must be taken as part of a
  // directory name for the message inside to be found.
  tree.Write("MSGSWEEP.CFG", "net.d\r\n");
  const std::string console = Run();
  EXPECT_NE(console.find("Stripping #7\r\n"), std::string::npos);
}

}  // namespace
}  // namespace testsupport
