// The run as a whole: configuration, banner, walk, closing texts, version and break.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>

#include "support/strings.h"
#include "sweep_fixture.h"

namespace testsupport {
namespace {

using testsupport::PrintTo;

std::string Header(std::string_view mail_dir) {
  return "MSGSWEEP 1.0 (c) the msgsweep authors\r\n\r\nProcessing " + std::string(mail_dir) +
         " ...\r\n\r\n";
}

// SignedDecimal puts a blank where a minus would stand, so Report(false, 62, 2) reads " Unexpected
// Error  62 at  2" with two blanks before each number. The bell comes first here, unlike in the
// Report of sweep_invariants.h; bool and int convert to each other, so swapped arguments would
// still compile.
std::string Report(bool bell, int number, int line) {
  return std::string("\r\n") + (bell ? "\x07" : "") + " Unexpected Error " +
         std::string(sweep::SignedDecimal(number).View()) + " at " +
         std::string(sweep::SignedDecimal(line).View()) + "\r\n\r\n";
}

using DriverTest = SweepTest;

// The search pattern in the log carries no directory, which shows that the current directory was
// meant and not merely that 1.MSG was found.
TEST_F(DriverTest, WithoutConfigurationScansTheCurrentDirectory) {
  tree.Write("1.MSG", Message(0x20));
  EXPECT_EQ(Run(), std::string(kHeaderLines) + "Stripping #1\r\n" + std::string(kEndOfScan));
  EXPECT_EQ(dos.LogOf(Kind::kFindFirst).front(), "FindFirst *.MSG attr 0");
}

// The three lines are an empty one, the text behind its BEL, and another empty one.
TEST_F(DriverTest, EmptyDirectoryWritesNoFilesInThreeLines) {
  EXPECT_EQ(Run(), std::string(kHeaderLines) + std::string(kNoFiles));
}

struct DirCase {
  const char* name;
  std::string_view config;
  // Must end in one backslash: the test drops the last character to get the directory it creates.
  std::string_view mail_dir;  // as the Processing line shows it
};

// Each row pins one rule for the first field: a comma ends it unless quoted, blanks around it go,
// and a line feed without a carriage return is dropped instead of ending it. Only a backslash
// counts as a closing separator, so "sub/" still gets one and becomes "sub/\".
const DirCase kDirCases[] = {
    {"BackslashAppended", "sub\r\n", "sub\\"},
    {"TrailingBackslashKept", "sub\\\r\n", "sub\\"},
    {"SlashIsNoSeparator", "sub/\r\n", "sub/\\"},
    {"BlanksAndComma", "  sub , more\r\n", "sub\\"},
    {"QuotedWithComma", "\"a,b\"\r\n", "a,b\\"},
    {"LineFeedsRunOn", "s\nub\n", "sub\\"},
    {"DotInDirectoryName", "net.dir\r\n", "net.dir\\"},
};

class DirectoryTest : public SweepTest, public ::testing::WithParamInterface<DirCase> {};

TEST_P(DirectoryTest, ScansTheConfiguredDirectory) {
  const DirCase& c = GetParam();
  tree.Write("MSGSWEEP.CFG", std::string(c.config));
  // "sub\" becomes "sub", and "sub/\" becomes "sub/", which names the same directory to the host.
  std::string host_dir(c.mail_dir.substr(0, c.mail_dir.size() - 1));
  // No present row has a backslash left at this point; a nested directory such as "a\b\" would
  // need this to become "a/b" on a POSIX host.
  std::replace(host_dir.begin(), host_dir.end(), '\\', '/');
  tree.Mkdir(host_dir);
  tree.Write(host_dir + "/7.MSG", Message(0x20));
  EXPECT_EQ(Run(), Header(c.mail_dir) + "Stripping #7\r\n" + std::string(kEndOfScan));
  EXPECT_EQ(dos.LogOf(Kind::kFindFirst).front(),
            "FindFirst " + std::string(c.mail_dir) + "*.MSG attr 0");
  // Offset 186 is the low byte of the attribute word. Message(0x20) has In transit alone set, so
  // clearing it leaves 0; the console line by itself would not prove the write.
  EXPECT_EQ(static_cast<std::uint8_t>(tree.Read(host_dir + "/7.MSG")[186]), 0x00);
}

INSTANTIATE_TEST_SUITE_P(Config, DirectoryTest, ::testing::ValuesIn(kDirCases),
                         testsupport::CaseName());

struct NoFilesCase {
  const char* name;
  std::string_view config;
  std::string_view mail_dir;
};

// The test creates none of these directories. "C:" gains a backslash and so names the root of the
// drive, while "C:/MAIL/" gains one after its slash, as "sub/" does above.
const NoFilesCase kNoFilesCases[] = {
    {"DriveLetter", "C:\\MAIL\r\n", "C:\\MAIL\\"},
    {"BareDriveIsItsRoot", "C:\r\n", "C:\\"},
    {"DriveWithSlashes", "C:/MAIL/\r\n", "C:/MAIL/\\"},
    {"DosEraPath", "C:\\FIDO\\NETMAIL\r\n", "C:\\FIDO\\NETMAIL\\"},
    {"MissingDirectory", "nowhere\r\n", "nowhere\\"},
};

class NoFilesTest : public SweepTest, public ::testing::WithParamInterface<NoFilesCase> {};

// 1.MSG is bait: a run that fell back to the current directory would print "Stripping #1" and
// clear its attribute.
TEST_P(NoFilesTest, EndsWithNoFiles) {
  tree.Write("MSGSWEEP.CFG", std::string(GetParam().config));
  tree.Write("1.MSG", Message(0x20));  // in the current directory: not looked at
  EXPECT_EQ(Run(), Header(GetParam().mail_dir) + std::string(kNoFiles));
  EXPECT_EQ(static_cast<std::uint8_t>(tree.Read("1.MSG")[186]), 0x20);
}

INSTANTIATE_TEST_SUITE_P(Config, NoFilesTest, ::testing::ValuesIn(kNoFilesCases),
                         testsupport::CaseName());

struct ConfigErrorCase {
  const char* name;
  std::string_view config;
  int number;
};

// The number tells whether there was a field at all. 62 means the input ended before one began,
// and a leading Ctrl-Z counts as that end whatever follows it; 5 means a field was read and came
// out empty.
const ConfigErrorCase kConfigErrors[] = {
    {"EmptyFile", "", 62},
    {"CtrlZFirst",
     "\x1A"
     "C:\\MAIL\r\n",
     62},
    {"OnlyBlanks", "     ", 62},
    {"EmptyFirstLine", "\r\nsub\r\n", 5},
    {"CommaFirst", ",sub\r\n", 5},
    {"OnlyTabs", "\t\t\r\n", 5},
    {"EmptyQuoted", "\"\"\r\n", 5},
};

class ConfigErrorTest : public SweepTest, public ::testing::WithParamInterface<ConfigErrorCase> {};

// The whole console is compared, so a banner or a BEL before the report would fail the test. The
// open handle count shows that the configuration is closed on the error path too.
TEST_P(ConfigErrorTest, ReportsWithoutBellOrBanner) {
  tree.Write("MSGSWEEP.CFG", std::string(GetParam().config));
  tree.Write("1.MSG", Message(0x20));
  EXPECT_EQ(Run(), Report(false, GetParam().number, 2));
  EXPECT_EQ(static_cast<std::uint8_t>(tree.Read("1.MSG")[186]), 0x20);
  EXPECT_EQ(dos.open_handles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Config, ConfigErrorTest, ::testing::ValuesIn(kConfigErrors),
                         testsupport::CaseName());

TEST_F(DriverTest, EmptyConfigurationIsTheWorkedExample) {
  tree.Write("MSGSWEEP.CFG", "");
  EXPECT_EQ(Run(), "\r\n Unexpected Error  62 at  2\r\n\r\n"sv);
  // The second run gives 33 bytes again: 2 for the first CR LF, 27 for the text and 4 for the two
  // CR LF behind it.
  EXPECT_EQ(Run().size(), 33u);
}

// If the lower-case file were read, the Processing line would show "nowhere\" instead of an empty
// directory.
TEST_F(DriverTest, ConfigurationNameIsExact) {
#ifdef _WIN32
  GTEST_SKIP() << "Windows names ignore case: msgsweep.cfg is MSGSWEEP.CFG";
#endif
  tree.Write("msgsweep.cfg", "nowhere\r\n");
  EXPECT_EQ(Run(), std::string(kHeaderLines) + std::string(kNoFiles));
}

TEST_F(DriverTest, HugeFirstFieldIsOutOfStringSpace) {
  tree.Write("MSGSWEEP.CFG", std::string(40000, 'A') + "\r\n");
  EXPECT_EQ(Run(), Report(false, 14, 2));
}

// The directory has 32760 characters, 32761 with its backslash. "Processing " adds 11 and " ..."
// adds 4, 32776 in all, so the row depends on the string limit lying between those lengths. The
// report has no BEL although the banner is already out.
TEST_F(DriverTest, ProcessingLinePastTheLongestStringFailsAfterTheBanner) {
  // The directory fits, the "Processing " line built from it does not.
  tree.Write("MSGSWEEP.CFG", std::string(32760, 'A') + "\r\n");
  EXPECT_EQ(Run(), "MSGSWEEP 1.0 (c) the msgsweep authors\r\n\r\n" + Report(false, 14, 2));
}

struct RefusedCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything.
  void (*make)(const TempTree&);
};

const RefusedCase kRefused[] = {
    {"Directory", [](const TempTree& t) { t.Mkdir("MSGSWEEP.CFG"); }},
#ifndef _WIN32  // no FIFOs on Windows, and no links in the tests there
    {"Fifo", [](const TempTree& t) { t.Fifo("MSGSWEEP.CFG"); }},
    {"Symlink",
     [](const TempTree& t) {
       // A usable configuration: had the link been followed, "secret" would appear in the
       // Processing line.
       t.Write("other.txt", "secret,rest\r\n");
       t.Symlink("other.txt", "MSGSWEEP.CFG");
     }},
#endif
};

class RefusedConfigTest : public SweepTest, public ::testing::WithParamInterface<RefusedCase> {};

TEST_P(RefusedConfigTest, IsAnAccessError) {
  GetParam().make(tree);
  EXPECT_EQ(Run(), Report(false, 75, 2));
}

INSTANTIATE_TEST_SUITE_P(Config, RefusedConfigTest, ::testing::ValuesIn(kRefused),
                         testsupport::CaseName());

// The missing target must not pass for a missing configuration, which would let the run go on in
// the current directory.
TEST_F(DriverTest, DanglingSymlinkIsNeverFollowed) {
#ifdef _WIN32
  GTEST_SKIP() << "no links in the tests on Windows";
#endif
  tree.Symlink("nowhere.txt", "MSGSWEEP.CFG");
  EXPECT_EQ(Run(), Report(false, 75, 2));
}

struct OpenFaultCase {
  const char* name;
  Fault fault;
  int number;  // 0: treated as a missing file
};

// A kStatus value is a DOS status that the run maps to its own number, such as 5 to 75; a
// kDeviceFailure value is already the number reported. Status 4 counts as a missing file here,
// whereas in a search it ends the run with 67.
const OpenFaultCase kOpenFaults[] = {
    {"PathNotFound", {Fault::Type::kStatus, 3}, 76},
    {"AccessDenied", {Fault::Type::kStatus, 5}, 75},
    {"SharingViolation", {Fault::Type::kStatus, 32}, 70},
    {"LockViolation", {Fault::Type::kStatus, 33}, 70},
    {"NoHandleFree", {Fault::Type::kStatus, 4}, 0},
    {"NotFound", {Fault::Type::kStatus, 2}, 0},
    {"DeviceFailure", {Fault::Type::kDeviceFailure, 71}, 71},
};

class ConfigOpenTest : public SweepTest, public ::testing::WithParamInterface<OpenFaultCase> {};

TEST_P(ConfigOpenTest, MapsTheRefusal) {
  // The file names another directory, so in the rows with number 0 the empty directory in the
  // header lines proves that its content was not used.
  tree.Write("MSGSWEEP.CFG", "nowhere\r\n");
  // The configuration is the first file a run opens, hence request 1.
  dos.FailRequestOf(Kind::kOpen, 1, GetParam().fault);
  const std::string console = Run();
  if (GetParam().number == 0) {
    EXPECT_EQ(console, std::string(kHeaderLines) + std::string(kNoFiles));
  } else {
    EXPECT_EQ(console, Report(false, GetParam().number, 2));
  }
}

INSTANTIATE_TEST_SUITE_P(Faults, ConfigOpenTest, ::testing::ValuesIn(kOpenFaults),
                         testsupport::CaseName());

TEST_F(DriverTest, ConfigurationReadFailures) {
  const struct {
    Fault fault;
    int number;
  } cases[] = {{{Fault::Type::kStatus, 5}, 75},
               {{Fault::Type::kStatus, 33}, 70},
               {{Fault::Type::kDeviceFailure, 57}, 57}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.number);
    // A new FaultyDos for each case starts the request count and the console afresh, so read 1 is
    // again the configuration's.
    FaultyDos faulty(real);
    faulty.CaptureConsole();
    dosfile::UsePlatform(faulty);
    tree.Write("MSGSWEEP.CFG", "sub\r\n");
    faulty.FailRequestOf(Kind::kRead, 1, c.fault);
    sweep::Run(faulty, string_area);
    EXPECT_EQ(faulty.console(), Report(false, c.number, 2));
    EXPECT_EQ(faulty.open_handles(), 0);  // the finish step closed the file
  }
}

// The file is over 100000 bytes long, yet one read must do. "sub" is left empty so that no message
// adds reads or closes to the counts.
TEST_F(DriverTest, ConfigurationIsReadOnlyAsFarAsItsFirstField) {
  tree.Write("MSGSWEEP.CFG", "sub\r\n" + std::string(100000, 'x'));
  tree.Mkdir("sub");
  Run();
  EXPECT_EQ(dos.LogOf(Kind::kRead).size(), 1u);
  EXPECT_EQ(dos.LogOf(Kind::kClose).size(), 1u);
}

TEST_F(DriverTest, OneEntryEndsWithTwoLines) {
  tree.Write("5.MSG", Message(0x00));
  EXPECT_EQ(Run(), std::string(kHeaderLines) + std::string(kEndOfScan));
}

// The failure comes after 1.MSG was found, so the walk closes with "End of Scan" and not with "No
// Files".
TEST_F(DriverTest, FailedFindNextStillEndsTheScan) {
  tree.Write("1.MSG", Message(0x00));
  tree.Write("2.MSG", Message(0x00));
  dos.FailRequestOf(Kind::kFindNext, 1, {Fault::Type::kStatus, 3});
  EXPECT_EQ(Run(), std::string(kHeaderLines) + std::string(kEndOfScan));
}

// The search's statuses: no handle free (4) or no memory (8) ends the run with 67 or 7,
// as at a message's open, whether the first search meets it or a later one; every other
// status ends the walk, with "** No Files **" or "End of Scan ".
struct SearchStatusCase {
  const char* name;
  Kind kind;
  std::uint16_t status;
  std::string_view ending;  // after the header lines
  std::uint8_t attribute;   // of 1.MSG afterwards
};

// In the kFindNext rows 1.MSG is already stripped when the search fails, hence its line in the
// ending and the attribute 0; a failing kFindFirst leaves 0x20. The reports carry the BEL because
// the walk has begun.
const SearchStatusCase kSearchStatuses[] = {
    {"FirstNoHandleFree", Kind::kFindFirst, 4, "\r\n\x07 Unexpected Error  67 at  2\r\n\r\n"sv,
     0x20},
    {"FirstNoMemory", Kind::kFindFirst, 8, "\r\n\x07 Unexpected Error  7 at  2\r\n\r\n"sv, 0x20},
    {"FirstPathNotFound", Kind::kFindFirst, 3, kNoFiles, 0x20},
    {"FirstAccessDenied", Kind::kFindFirst, 5, kNoFiles, 0x20},
    {"FirstNotFound", Kind::kFindFirst, 2, kNoFiles, 0x20},
    {"NextNoHandleFree", Kind::kFindNext, 4,
     "Stripping #1\r\n\r\n\x07 Unexpected Error  67 at  2\r\n\r\n"sv, 0x00},
    {"NextNoMemory", Kind::kFindNext, 8,
     "Stripping #1\r\n\r\n\x07 Unexpected Error  7 at  2\r\n\r\n"sv, 0x00},
    {"NextNoMoreFiles", Kind::kFindNext, 18, "Stripping #1\r\n\r\nEnd of Scan \r\n"sv, 0x00},
};

class SearchStatusTest : public SweepTest,
                         public ::testing::WithParamInterface<SearchStatusCase> {};

TEST_P(SearchStatusTest, EndsTheWalkOrTheRun) {
  const SearchStatusCase& c = GetParam();
  tree.Write("1.MSG", Message(0x20));
  dos.FailRequestOf(c.kind, 1, {Fault::Type::kStatus, c.status});
  EXPECT_EQ(Run(), std::string(kHeaderLines) + std::string(c.ending));
  EXPECT_EQ(static_cast<std::uint8_t>(tree.Read("1.MSG")[186]), c.attribute);
  EXPECT_EQ(dos.open_handles(), 0);
}

INSTANTIATE_TEST_SUITE_P(Statuses, SearchStatusTest, ::testing::ValuesIn(kSearchStatuses),
                         testsupport::CaseName());

struct VersionCase {
  const char* name;
  std::uint8_t major;
  std::uint8_t minor;
  std::string_view console;  // empty: the run goes ahead
  // This field decides, not an empty `console`: Dos1 has an empty one as well and ends without a
  // word.
  bool runs;
};

// 2.10 is the lowest version that runs. The minor number is compared as a whole number, so 9 is
// below 10, and 1.10 shows that a minor of 10 does not make up for a lower major.
const VersionCase kVersions[] = {
    {"Dos1", 1, 10, ""sv, false},
    {"Dos209", 2, 9, "\r\nRequires DOS 2.10 or later\r\n"sv, false},
    {"Dos210", 2, 10, ""sv, true},
    {"Dos3", 3, 0, ""sv, true},
};

class VersionTest : public SweepTest, public ::testing::WithParamInterface<VersionCase> {};

TEST_P(VersionTest, ChecksBeforeTheFirstStep) {
  const VersionCase& c = GetParam();
  dos.SetVersion(c.major, c.minor);
  const std::string console = Run();
  if (c.runs) {
    EXPECT_EQ(console, std::string(kHeaderLines) + std::string(kNoFiles));
  } else {
    EXPECT_EQ(console, c.console);
    // The single request of the 2.09 row is the write of its message.
    EXPECT_EQ(dos.requests(), c.console.empty() ? 0 : 1);  // no file touched
    // Break is still on because the version is checked before the run turns it off.
    EXPECT_TRUE(dos.break_on());
  }
}

INSTANTIATE_TEST_SUITE_P(Versions, VersionTest, ::testing::ValuesIn(kVersions),
                         testsupport::CaseName());

// The break setting as the run found it, on or off, and how the run ends: the finish
// step puts back what was found, whatever it was.
struct BreakCase {
  const char* name;
  bool on_at_start;
  // An empty string is not the same as nullptr: it creates an empty file, which ends the run with
  // 62.
  const char* config;  // nullptr: no MSGSWEEP.CFG
  std::string_view console;
};

constexpr std::string_view kStrippedOne =
    "MSGSWEEP 1.0 (c) the msgsweep authors\r\n\r\nProcessing  ...\r\n\r\n"
    "Stripping #1\r\n\r\nEnd of Scan \r\n"sv;
constexpr std::string_view kEmptyConfig = "\r\n Unexpected Error  62 at  2\r\n\r\n"sv;

const BreakCase kBreakCases[] = {
    {"OnEndOfScan", true, nullptr, kStrippedOne},
    {"OffEndOfScan", false, nullptr, kStrippedOne},
    {"OnErrorReport", true, "", kEmptyConfig},
    {"OffErrorReport", false, "", kEmptyConfig},
};

class BreakTest : public SweepTest, public ::testing::WithParamInterface<BreakCase> {};

TEST_P(BreakTest, IsOffForTheRunAndPutBackAsItWas) {
  const BreakCase& c = GetParam();
  tree.Write("1.MSG", Message(0x20));
  if (c.config != nullptr) {
    tree.Write("MSGSWEEP.CFG", c.config);
  }
  dos.StartWithBreak(c.on_at_start);
  EXPECT_EQ(Run(), c.console);
  std::vector<std::string> others;
  // Keeps the order of the requests that are neither file, search nor console work. GetVersion is
  // left out because it belongs to the version check, not to the break setting.
  for (const Logged& entry : dos.log()) {
    if (entry.kind == Kind::kOther && entry.what != "GetVersion") {
      others.push_back(entry.what);
    }
  }
  // A run that found break off still sets it off a second time at the end: the restore is
  // unconditional.
  EXPECT_EQ(others, (std::vector<std::string>{"GetBreak", "SetBreak off",
                                              c.on_at_start ? "SetBreak on" : "SetBreak off",
                                              "EndProcess 0"}));
  EXPECT_EQ(dos.break_on(), c.on_at_start);
  // Checked against the full log, so no close or console write may follow the end of the process.
  EXPECT_EQ(dos.log().back().what, "EndProcess 0");
}

INSTANTIATE_TEST_SUITE_P(StartingStates, BreakTest, ::testing::ValuesIn(kBreakCases),
                         testsupport::CaseName());

// The four calls write CR LF, nothing, "ab", and "ab" with its CR LF in a single write. Printing
// leaves MsgText as it was, which is why "ab" comes out twice.
TEST_F(DriverTest, PrintLineAndPrintTextWriteOnceEach) {
  sweep::SweepState s(dos, string_area);
  sweep::PrintLine(s);
  sweep::PrintText(s);
  ASSERT_TRUE(s.Strings.Assign(s.MsgText, {"ab"}));
  sweep::PrintText(s);
  sweep::PrintLine(s);
  EXPECT_EQ(dos.console(), "\r\nabab\r\n"sv);
  EXPECT_EQ(dos.LogOf(Kind::kConsoleOut).size(), 3u);  // an empty PrintText writes nothing
  EXPECT_EQ(s.MsgText.View(), "ab");
}

}  // namespace
}  // namespace testsupport
