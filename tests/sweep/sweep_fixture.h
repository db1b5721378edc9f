// Runs the whole sweep in-process over the real platform in a temporary directory,
// with the console captured and faults injectable.
// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dosfile/dosfile.h"
#include "hosts/host.h"
#include "support/case_name.h"
#include "support/faulty_dos.h"
#include "support/temp_tree.h"
#include "sweep/sweep.h"

namespace testsupport {

using namespace std::string_view_literals;

/// What every run prints before its walk when MailDir is empty.
inline constexpr std::string_view kHeaderLines =
    "MSGSWEEP 1.0 (c) the msgsweep authors\r\n\r\nProcessing  ...\r\n\r\n"sv;
inline constexpr std::string_view kEndOfScan = "\r\nEnd of Scan \r\n"sv;
inline constexpr std::string_view kNoFiles = "\r\n\x07** No Files **\r\n\r\n"sv;

class SweepTest : public ::testing::Test {
 protected:
  SweepTest() : dos(real) {
    dos.CaptureConsole();
    dosfile::UsePlatform(dos);
  }

  /// Runs the program once and returns its console bytes.
  std::string Run() {
    const std::size_t before = dos.console().size();
    sweep::Run(dos, string_area);
    EXPECT_TRUE(dos.ended());
    EXPECT_EQ(dos.exit_code(), 0);
    return dos.console().substr(before);
  }

  bool Opened(const std::string& name) const {
    for (const std::string& open : dos.LogOf(Kind::kOpen)) {
      if (open.starts_with("Open " + name + " ")) {
        return true;
      }
    }
    return false;
  }

  TempTree tree;
  platform::HostDos real;
  FaultyDos dos;
  std::vector<std::uint8_t> string_area = std::vector<std::uint8_t>(256 * 1024);
};

}  // namespace testsupport
