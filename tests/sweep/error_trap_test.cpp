// The error trap: device failures with their line numbers, the report's form, and the
// fatal report for a failure the trap cannot take.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "sweep_fixture.h"

namespace testsupport {
namespace {

using testsupport::PrintTo;

struct DeviceCase {
  const char* name;
  Kind kind;
  int k;  // of that kind
  std::uint8_t number;
  int line;
};

// No configuration file: the first Open is the configuration's, the first Read the
// header's. 1.MSG is stuck, so it is read, sought, written and closed.
const DeviceCase kDevice[] = {
    {"SearchNotReady", Kind::kFindFirst, 1, 71, 2},
    {"SearchUnreadable", Kind::kFindFirst, 1, 72, 2},
    {"NextEntryIoError", Kind::kFindNext, 1, 57, 2},
    {"OpenUnitMissing", Kind::kOpen, 2, 68, 2},
    {"HeaderReadIoError", Kind::kRead, 1, 57, 1090},
    {"HeaderReadNotReady", Kind::kRead, 1, 71, 1090},
    {"SeekIoError", Kind::kSeek, 1, 57, 1090},
    {"WriteFault", Kind::kWrite, 1, 25, 1090},
    {"WriteProtected", Kind::kWrite, 1, 70, 1090},
    {"WriteMediaError", Kind::kWrite, 1, 72, 1090},
    {"CloseLostWrite", Kind::kClose, 1, 57, 2},
};

class DeviceFailureTest : public SweepTest, public ::testing::WithParamInterface<DeviceCase> {};

TEST_P(DeviceFailureTest, IsReportedWithTheLineOfTheRequest) {
  const DeviceCase& c = GetParam();
  const std::string before = Message(0x20);
  tree.Write("1.MSG", before);
  dos.FailRequestOf(c.kind, c.k, {Fault::Type::kDeviceFailure, c.number});
  const std::string console = Run();
  const std::string report = "\r\n\x07 Unexpected Error " +
                             std::string(sweep::SignedDecimal(c.number).View()) + " at " +
                             std::string(sweep::SignedDecimal(c.line).View()) + "\r\n\r\n";
  EXPECT_TRUE(console.starts_with(kHeaderLines));
  EXPECT_TRUE(console.ends_with(report)) << console;
  EXPECT_EQ(console.find("End of Scan"), std::string::npos);
  const std::string after = tree.Read("1.MSG");
  const bool stripped = console.find("Stripping #1") != std::string::npos;
  EXPECT_EQ(static_cast<std::uint8_t>(after[186]), stripped ? 0x00 : 0x20);
  EXPECT_EQ(after.substr(187), before.substr(187));
}

INSTANTIATE_TEST_SUITE_P(Rows, DeviceFailureTest, ::testing::ValuesIn(kDevice),
                         testsupport::CaseName());

TEST_F(SweepTest, HeaderReadFailureIsTheWorkedExample) {
  tree.Write("1.MSG", Message(0x20));
  dos.FailRequestOf(Kind::kRead, 1, {Fault::Type::kDeviceFailure, 57});
  const std::string console = Run();
  EXPECT_EQ(console.substr(kHeaderLines.size()),
            "\r\n\x07 Unexpected Error  57 at  1090\r\n\r\n"sv);
  EXPECT_EQ(console.size() - kHeaderLines.size(), 37u);
}

TEST_F(SweepTest, FailureDuringTheClosingTextCarriesThePrintLine) {
  tree.Write("1.MSG", Message(0x00));
  // Console writes: four header lines, then the two of the closing text.
  dos.FailRequestOf(Kind::kConsoleOut, 6, {Fault::Type::kDeviceFailure, 57});
  const std::string console = Run();
  EXPECT_EQ(console,
            std::string(kHeaderLines) + "\r\n" + "\r\n\x07 Unexpected Error  57 at  2\r\n\r\n");
}

TEST(SignedDecimal, HasOneSignCharacter) {
  EXPECT_EQ(std::string(sweep::SignedDecimal(0).View()), " 0");
  EXPECT_EQ(std::string(sweep::SignedDecimal(2).View()), " 2");
  EXPECT_EQ(std::string(sweep::SignedDecimal(1090).View()), " 1090");
  EXPECT_EQ(std::string(sweep::SignedDecimal(32767).View()), " 32767");
  EXPECT_EQ(std::string(sweep::SignedDecimal(-5).View()), "-5");
  EXPECT_EQ(std::string(sweep::SignedDecimal(-2147483647 - 1).View()), "-2147483648");
  EXPECT_EQ(std::string(sweep::PlainDecimal(4294967295U).View()), "4294967295");
}

// The fatal report names every number the run can meet by its standard text.
TEST_F(SweepTest, FatalReportNamesEveryNumberTheRunCanMeet) {
  const std::pair<int, std::string_view> texts[] = {
      {5, "Illegal function call"},   {6, "Overflow"},
      {7, "Out of memory"},           {67, "Too many files"},
      {13, "Type mismatch"},          {14, "Out of string space"},
      {25, "Device fault"},           {53, "File not found"},
      {57, "Device I/O error"},       {62, "Input past end of file"},
      {68, "Device unavailable"},     {70, "Permission denied"},
      {71, "Disk not ready"},         {72, "Disk-media error"},
      {75, "Path/File access error"}, {76, "Path not found"},
      {99, "Unprintable error"}};
  tree.Write("MSGSWEEP.CFG", "");
  for (const auto& [number, text] : texts) {
    FaultyDos faulty(real);
    faulty.CaptureConsole();
    dosfile::UsePlatform(faulty);
    faulty.FailRequestOf(Kind::kConsoleOut, 1,
                         {Fault::Type::kDeviceFailure, static_cast<std::uint16_t>(number)});
    sweep::Run(faulty, string_area);
    EXPECT_EQ(faulty.console(),
              "\r\n" + std::string(text) + " in line 2 of module MSGSWEEP at address 0000:0002\r\n")
        << number;
  }
}

// A failure during the trap's own report: the trap's first PrintLine fails.
TEST_F(SweepTest, FailureInsideTheReportGivesTheFatalReport) {
  tree.Write("MSGSWEEP.CFG", "");
  dos.FailRequestOf(Kind::kConsoleOut, 1, {Fault::Type::kDeviceFailure, 57});
  EXPECT_EQ(Run(), "\r\nDevice I/O error in line 2 of module MSGSWEEP at address 0000:0002\r\n"sv);
  EXPECT_EQ(dos.key_waits(), 0);  // not interactive
  EXPECT_TRUE(dos.ended());
}

TEST_F(SweepTest, FatalReportWaitsForAKeyOnlyOnAConsole) {
  tree.Write("MSGSWEEP.CFG", "");
  dos.SetInteractive(true);
  dos.FailRequestOf(Kind::kConsoleOut, 1, {Fault::Type::kDeviceFailure, 71});
  EXPECT_EQ(Run(),
            "\r\nDisk not ready in line 2 of module MSGSWEEP at address 0000:0002\r\n"
            "\r\nHit any key to return to system\r\n"sv);
  EXPECT_EQ(dos.key_waits(), 1);
  EXPECT_EQ(dos.exit_code(), 0);
}

// The console writes of a run whose report fails (the first write, the report's empty
// line) and what else fails: the fatal report's own write, which then is not held to be
// reported again, nor taken for the prompt's failure; or the prompt, behind which no key
// is waited for.
struct ConsoleFailureCase {
  const char* name;
  bool interactive;
  int also_failing;  // the console write that fails besides the first
  std::string_view console;
  int key_waits;
  std::size_t console_writes;
};

const ConsoleFailureCase kConsoleFailures[] = {
    {"FatalReportLost", false, 2, ""sv, 0, 2},
    {"FatalReportLostOnAConsole", true, 2, "\r\nHit any key to return to system\r\n"sv, 1, 4},
    {"PromptLost", true, 3,
     "\r\nDevice I/O error in line 2 of module MSGSWEEP at address 0000:0002\r\n"sv, 0, 3},
};

class ConsoleFailureTest : public SweepTest,
                           public ::testing::WithParamInterface<ConsoleFailureCase> {};

TEST_P(ConsoleFailureTest, IsDroppedWhereItArises) {
  const ConsoleFailureCase& c = GetParam();
  tree.Write("MSGSWEEP.CFG", "");
  dos.SetInteractive(c.interactive);
  dos.FailRequestOf(Kind::kConsoleOut, 1, {Fault::Type::kDeviceFailure, 57});
  dos.FailRequestOf(Kind::kConsoleOut, c.also_failing, {Fault::Type::kDeviceFailure, 71});
  EXPECT_EQ(Run(), c.console);
  EXPECT_EQ(dos.key_waits(), c.key_waits);
  EXPECT_EQ(dos.LogOf(Kind::kConsoleOut).size(), c.console_writes);
}

INSTANTIATE_TEST_SUITE_P(Writes, ConsoleFailureTest, ::testing::ValuesIn(kConsoleFailures),
                         testsupport::CaseName());

TEST_F(SweepTest, FatalReportForANumberWithoutText) {
  tree.Write("MSGSWEEP.CFG", "");
  dos.FailRequestOf(Kind::kConsoleOut, 1, {Fault::Type::kDeviceFailure, 99});
  EXPECT_EQ(Run(), "\r\nUnprintable error in line 2 of module MSGSWEEP at address 0000:0002\r\n"sv);
}

TEST_F(SweepTest, OrdinaryReportsWaitForNoKey) {
  tree.Write("MSGSWEEP.CFG", "");
  dos.SetInteractive(true);
  Run();
  EXPECT_EQ(dos.key_waits(), 0);
}

}  // namespace
}  // namespace testsupport

namespace testsupport {
namespace {

TEST_F(SweepTest, MachineryFailureWithoutNumberGivesTheFatalReport) {
  tree.Write("1.MSG", Message(0x20));
  dos.FailRequestOf(Kind::kFindFirst, 1, {Fault::Type::kMachinery, 0});
  EXPECT_EQ(Run(),
            std::string(kHeaderLines) +
                "\r\nUnprintable error in line 2 of module MSGSWEEP at address 0000:0002\r\n");
  EXPECT_EQ(static_cast<std::uint8_t>(tree.Read("1.MSG")[186]), 0x20);
}

}  // namespace
}  // namespace testsupport

namespace testsupport {
namespace {

// A string space too small for the run, as a DOS segment can be: "Out of string space"
// is reported like any other failure, at the line of the statement that built the string.
TEST_F(SweepTest, StringSpaceTooSmallForALineIsErrorFourteen) {
  tree.Write("1.MSG", Message(0x20));
  std::vector<std::uint8_t> tiny(64);  // the banner fits, the banner with its CR LF not
  FaultyDos faulty(real);
  faulty.CaptureConsole();
  dosfile::UsePlatform(faulty);
  sweep::Run(faulty, tiny);
  EXPECT_EQ(faulty.console(), "\r\n Unexpected Error  14 at  2\r\n\r\n"sv);
  EXPECT_EQ(static_cast<std::uint8_t>(tree.Read("1.MSG")[186]), 0x20);
  EXPECT_TRUE(faulty.ended());
}

// With no room at all even the report cannot be built: the fatal report, which needs
// no string space, says so.
TEST_F(SweepTest, NoStringSpaceAtAllGivesTheFatalReport) {
  std::vector<std::uint8_t> none(4);  // less than a block's header (a pointer, a length) anywhere
  FaultyDos faulty(real);
  faulty.CaptureConsole();
  dosfile::UsePlatform(faulty);
  sweep::Run(faulty, none);
  EXPECT_EQ(faulty.console(),
            "\r\nOut of string space in line 2 of module MSGSWEEP at address 0000:0002\r\n"sv);
}

}  // namespace
}  // namespace testsupport
