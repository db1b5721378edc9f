// Every request of a clean run, failed in turn with every fault it can meet on this host:
// no run may lose or corrupt a byte, report a failure as success, or leave work that a
// clean run afterwards does not finish exactly.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "dosfile/dosfile.h"
#include "hosts/host.h"
#include "support/faulty_dos.h"
#include "support/temp_tree.h"
#include "sweep/sweep.h"

namespace testsupport {
namespace {

using Tree = std::map<std::string, std::string>;

// The file name a report line names, for the messages of the reference tree.
std::string FileOf(const std::string& number_text) {
  for (const char* name : {"1.MSG", "2.MSG", "9.msg", "0010.MSG"}) {
    if (std::string(name).starts_with(number_text + ".")) {
      return std::string("net/") + name;
    }
  }
  return "";
}

struct RunOutcome {
  std::string console;
  std::vector<Kind> kinds;  // the faultable requests, in order
  bool device_failure = false;
  int open_handles = 0;
};

RunOutcome RunOnce(int k, const Fault* fault, bool persistent, Kind kind) {
  platform::HostDos real;
  FaultyDos dos(real);
  dos.CaptureConsole();
  if (fault != nullptr) {
    dos.FailRequestOf(kind, k, *fault, persistent);
  }
  dosfile::UsePlatform(dos);
  std::vector<std::uint8_t> string_area(256 * 1024);
  sweep::Run(dos, string_area);
  EXPECT_TRUE(dos.ended());
  EXPECT_EQ(dos.exit_code(), 0);
  RunOutcome outcome;
  outcome.console = dos.console();
  for (const Logged& entry : dos.log()) {
    if (entry.kind != Kind::kOther) {
      outcome.kinds.push_back(entry.kind);
    }
  }
  outcome.open_handles = dos.open_handles();
  return outcome;
}

std::vector<std::string> Lines(const std::string& console) {
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < console.size()) {
    const std::size_t end = console.find("\r\n", at);
    if (end == std::string::npos) {
      lines.push_back(console.substr(at));
      break;
    }
    lines.push_back(console.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// The faults each request kind can meet on this host.
std::vector<Fault> FaultsOf(Kind kind) {
  using T = Fault::Type;
  switch (kind) {
    case Kind::kFindFirst:
      return {{T::kStatus, 2},         {T::kStatus, 3},         {T::kStatus, 4},
              {T::kStatus, 5},         {T::kStatus, 8},         {T::kStatus, 18},
              {T::kDeviceFailure, 57}, {T::kDeviceFailure, 71}, {T::kDeviceFailure, 72}};
    case Kind::kFindNext:
      return {{T::kStatus, 4}, {T::kStatus, 8}, {T::kStatus, 18}, {T::kDeviceFailure, 57}};
    case Kind::kOpen:
      return {{T::kStatus, 2},         {T::kStatus, 3},        {T::kStatus, 4},
              {T::kStatus, 5},         {T::kStatus, 8},        {T::kDeviceFailure, 57},
              {T::kDeviceFailure, 71}, {T::kDeviceFailure, 72}};
    case Kind::kRead:
      return {{T::kStatus, 5},         {T::kShort, 0},          {T::kShort, 1},
              {T::kShort, 189},        {T::kDeviceFailure, 57}, {T::kDeviceFailure, 68},
              {T::kDeviceFailure, 71}, {T::kDeviceFailure, 72}};
    case Kind::kSeek:
      return {{T::kDeviceFailure, 57}};
    case Kind::kWrite:
      return {{T::kStatus, 5},         {T::kShort, 0},          {T::kShort, 95},
              {T::kShort, 186},        {T::kShort, 187},        {T::kShort, 189},
              {T::kDeviceFailure, 25}, {T::kDeviceFailure, 68}, {T::kDeviceFailure, 70},
              {T::kDeviceFailure, 71}, {T::kDeviceFailure, 72}};
    case Kind::kClose:
      return {{T::kDeviceFailure, 57}};
    case Kind::kConsoleOut:  // its failures are dropped on this host
    case Kind::kCreate:      // never asked by the sweep
    case Kind::kOther:
      return {};
  }
  return {};
}

int LineOf(Kind kind, bool config_phase) {
  if (config_phase) {
    return 2;
  }
  switch (kind) {
    case Kind::kRead:
    case Kind::kSeek:
    case Kind::kWrite:
      return 1090;
    default:
      return 2;
  }
}

struct Checker {
  const Tree& reference;  // before any run
  const Tree& swept;      // after one clean run
  const std::vector<std::string>& clean_lines;
  int violations = 0;

  void Violation(const std::string& what, const std::string& context) {
    ++violations;
    ADD_FAILURE() << context << ": " << what;
  }

  void Check(const RunOutcome& run, const Tree& after, const std::string& context,
             const Fault* fault, bool persistent, Kind kind, bool config_phase) {
    const std::vector<std::string> lines = Lines(run.console);
    std::set<std::string> reported;  // files named by a Stripping or Write failed line
    std::set<std::string> stripped;
    for (const std::string& line : lines) {
      for (const char* prefix : {"Stripping #", "Write failed #"}) {
        if (line.starts_with(prefix)) {
          const std::string file = FileOf(line.substr(std::string(prefix).size()));
          if (file.empty()) {
            Violation("report for a file that is no eligible message: " + line, context);
          }
          reported.insert(file);
          if (prefix[0] == 'S') {
            stripped.insert(file);
          }
        }
      }
    }
    // Files: unchanged, or changed only at offset 186 and only where the rule allows.
    for (const auto& [name, bytes] : reference) {
      const auto it = after.find(name);
      if (it == after.end()) {
        Violation("lost " + name, context);
        continue;
      }
      const std::string& now = it->second;
      if (now == bytes) {
        if (stripped.count(name) != 0) {
          Violation("reported as stripped but unchanged: " + name, context);
        }
        continue;
      }
      if (now != swept.at(name)) {
        Violation("corrupted " + name, context);
      } else if (reported.count(name) == 0) {
        Violation("changed without a report line: " + name, context);
      }
    }
    if (after.size() != reference.size()) {
      Violation("files created or lost", context);
    }
    // The console: the clean run's lines up to the fault, and the right ending. A search
    // or a message's open that finds no handle free (4) or no memory (8) ends the run as
    // a device failure does, with 67 or 7.
    const bool device = fault != nullptr && fault->type == Fault::Type::kDeviceFailure;
    const bool out_of_resources =
        fault != nullptr && fault->type == Fault::Type::kStatus && !config_phase &&
        (kind == Kind::kOpen || kind == Kind::kFindFirst || kind == Kind::kFindNext) &&
        (fault->code == 4 || fault->code == 8);
    if (device || out_of_resources) {
      const int number = device ? fault->code : fault->code == 4 ? 67 : 7;
      const std::string report =
          std::string(config_phase ? "" : "\x07") + " Unexpected Error " +
          std::string(sweep::SignedDecimal(number).View()) + " at " +
          std::string(sweep::SignedDecimal(LineOf(kind, config_phase)).View());
      if (!run.console.ends_with("\r\n" + report + "\r\n\r\n")) {
        Violation("device failure not reported as " + report + ": " + run.console, context);
      }
      if (run.open_handles > 1) {
        Violation("more than one file left open", context);
      }
      return;
    }
    if (run.open_handles != 0) {
      Violation("a file left open", context);
    }
    if (run.console.find("Unexpected Error") != std::string::npos && !config_phase) {
      Violation("an ordinary failure reported as an error: " + run.console, context);
    }
    const bool walk_cut = kind == Kind::kFindFirst || kind == Kind::kFindNext || config_phase;
    if (fault == nullptr || walk_cut || persistent) {
      return;  // an ended walk or a persistent fault may drop any number of lines
    }
    // One transient fault on one message: at most that message's line differs.
    std::size_t differing = 0;
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < clean_lines.size() || j < lines.size()) {
      if (i < clean_lines.size() && j < lines.size() && clean_lines[i] == lines[j]) {
        ++i;
        ++j;
        continue;
      }
      ++differing;
      if (j < lines.size() && lines[j].starts_with("Write failed #") && i < clean_lines.size() &&
          clean_lines[i] == "Stripping #" + lines[j].substr(14)) {
        ++i;
        ++j;
      } else if (i < clean_lines.size()) {
        ++i;  // a line missing
      } else {
        ++j;
      }
    }
    if (differing > 1) {
      Violation("console differs from a clean run by more than the faulted entry:\n" + run.console,
                context);
    }
  }
};

TEST(FaultSweep, NoFaultLosesOrCorruptsAByte) {
  // The clean run: its requests, its console, the tree it leaves.
  Tree reference;
  Tree swept;
  RunOutcome clean;
  {
    TempTree tree;
    BuildReference(tree);
    reference = tree.Snapshot();
    clean = RunOnce(0, nullptr, false, Kind::kOther);
    swept = tree.Snapshot();
  }
  ASSERT_NE(reference, swept);
  const std::vector<std::string> clean_lines = Lines(clean.console);
  Checker checker{reference, swept, clean_lines};

  int runs = 0;
  int faults = 0;
  std::map<Kind, int> seen;
  for (std::size_t index = 0; index < clean.kinds.size(); ++index) {
    const Kind kind = clean.kinds[index];
    const int k = ++seen[kind];  // request k of its kind
    // The configuration file's requests come before the search starts.
    bool config_phase = true;
    for (std::size_t i = 0; i <= index; ++i) {
      config_phase =
          config_phase && clean.kinds[i] != Kind::kFindFirst && clean.kinds[i] != Kind::kConsoleOut;
    }
    for (const Fault& fault : FaultsOf(kind)) {
      for (const bool persistent : {false, true}) {
        TempTree tree;
        BuildReference(tree);
        const RunOutcome run = RunOnce(k, &fault, persistent, kind);
        ++runs;
        const std::string context = std::string("request ") + std::to_string(index + 1) + " (" +
                                    KindName(kind) + " #" + std::to_string(k) + "), " +
                                    (fault.type == Fault::Type::kStatus  ? "status "
                                     : fault.type == Fault::Type::kShort ? "short "
                                                                         : "device ") +
                                    std::to_string(fault.code) + (persistent ? " persistent" : "");
        if (run.kinds.size() < index + 1 || run.kinds[index] != kind) {
          ADD_FAILURE() << context << ": the run took another course before the fault";
          continue;
        }
        ++faults;
        checker.Check(run, tree.Snapshot(), context, &fault, persistent, kind, config_phase);
        // A clean run afterwards finishes the work exactly.
        RunOnce(0, nullptr, false, Kind::kOther);
        if (tree.Snapshot() != swept) {
          checker.Violation("a clean run afterwards does not leave the swept tree", context);
        }
      }
    }
  }
  std::printf("fault sweep: %zu requests, %d faults, %d runs, %d violations\n", clean.kinds.size(),
              faults, runs, checker.violations);
  EXPECT_EQ(checker.violations, 0);
  EXPECT_GT(runs, 100);
}

}  // namespace
}  // namespace testsupport
