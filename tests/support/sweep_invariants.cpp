// What the hosts' call sweeps hold every faulted run to.
// SPDX-License-Identifier: MIT
#include "support/sweep_invariants.h"

#include <gtest/gtest.h>

#include "sweep/sweep.h"

namespace testsupport {

// Compares the files a run left behind with a reference tree, and checks the run's console text
// against both. BrokenInvariants drives this: ChangedOnlyAsAllowed judges each reference file
// still present, and StrippedNumbers pulls from the console the numbers whose files must have
// changed. An empty result means every check held. Report and ConsoleMismatch only build text and
// share no state with the rest.
std::string Report(int number, int line, bool bell) {
  return std::string("\r\n") + (bell ? "\x07" : "") + " Unexpected Error " +
         std::string(sweep::SignedDecimal(number).View()) + " at " +
         std::string(sweep::SignedDecimal(line).View()) + "\r\n\r\n";
}

bool ChangedOnlyAsAllowed(const std::string& name, const std::string& before,
                          const std::string& now) {
  if (now == before) {
    return true;
  }
  // The size test must come before byte 186 is read. Outside net/ no change at all is accepted.
  if (now.size() != before.size() || before.size() < 190 || !name.starts_with("net/")) {
    return false;
  }
  const auto low = static_cast<std::uint8_t>(before[186]);
  // Judged on the old byte: 0x21 may become 0x01, but 0x25 must stay, since 0x04 is set.
  const bool eligible = (low & 0x20) != 0 && (low & 0x0C) == 0;
  for (std::size_t i = 0; i < before.size(); ++i) {
    if (i != 186 && now[i] != before[i]) {
      return false;
    }
  }
  return eligible && static_cast<std::uint8_t>(now[186]) == (low & 0xDF);
}

std::vector<std::string> StrippedNumbers(const std::string& console) {
  std::vector<std::string> numbers;
  constexpr std::string_view kStripping = "Stripping #";
  for (std::size_t at = console.find(kStripping); at != std::string::npos;
       at = console.find(kStripping, at + 1)) {
    const std::size_t first = at + kStripping.size();
    // Without a closing line end, find returns npos and substr clips the count to the console's
    // end.
    numbers.push_back(console.substr(first, console.find("\r\n", first) - first));
  }
  return numbers;
}

std::vector<std::string> BrokenInvariants(const Tree& reference, const Tree& after,
                                          const std::string& console) {
  std::vector<std::string> broken;
  for (const auto& [name, bytes] : reference) {
    const auto it = after.find(name);
    if (it == after.end()) {
      broken.push_back("lost " + name);
    } else if (!ChangedOnlyAsAllowed(name, bytes, it->second)) {
      broken.push_back("corrupted " + name);
    }
  }
  // The loop above visits only reference names, so an extra file shows up only in this count.
  if (after.size() != reference.size()) {
    broken.push_back("files created or lost");
  }
  for (const std::string& number : StrippedNumbers(console)) {
    bool changed = false;
    for (const auto& [name, bytes] : reference) {
      // The whole stem is compared: "net/12.MSG" gives "net/12", which matches number 12 but not
      // 1.
      const std::string stem = name.substr(0, name.rfind('.'));
      changed = changed || (stem == "net/" + number && after.at(name) != bytes);
    }
    if (!changed) {
      broken.push_back("reported as stripped but not changed: #" + number);
    }
  }
  return broken;
}

std::string ConsoleMismatch(const std::string& console, const std::string& expected) {
  return "console\n" + ::testing::PrintToString(console) + "\nexpected\n" +
         ::testing::PrintToString(expected);
}

}  // namespace testsupport
