// What the hosts' call sweeps hold every faulted run to, whatever the host: no byte changes
// but the attribute of an eligible message, every "Stripping #" line is a message that
// changed, no file is lost or made; and the pieces of their oracles that no host's calls
// enter into: the file tree as a snapshot, the texts a run prints, what a fault may do, and
// what the clean run's log says a faulted run leaves.
// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

/// A file tree as TempTree::Snapshot takes it: every regular file's path and bytes.
using Tree = std::map<std::string, std::string>;

inline constexpr std::string_view kBanner = "MSGSWEEP 1.0 (c) the msgsweep authors\r\n\r\n";
inline constexpr std::string_view kNoFiles = "\r\n\x07** No Files **\r\n\r\n";
inline constexpr std::string_view kEndOfScan = "\r\nEnd of Scan \r\n";

/// The report of failure `number` at `line`; with BEL once the walk's preparation has run.
std::string Report(int number, int line, bool bell);

/// Whether `now` is `before` or `before` with In transit cleared at offset 186 of an
/// eligible message and no other byte changed.
bool ChangedOnlyAsAllowed(const std::string& name, const std::string& before,
                          const std::string& now);

/// The number texts of the "Stripping #" lines of a console.
std::vector<std::string> StrippedNumbers(const std::string& console);

/// What a run that printed `console` and left `after` of `reference` breaks of what every
/// run keeps to: a file lost, a file changed other than as allowed, files made or lost, a
/// message reported as stripped that did not change. One text for each, in that order.
std::vector<std::string> BrokenInvariants(const Tree& reference, const Tree& after,
                                          const std::string& console);

/// The text of a violation for a console that is not the one expected.
std::string ConsoleMismatch(const std::string& console, const std::string& expected);

/// What a fault at one call is expected to do to the run.
struct Effect {
  enum class Kind : std::uint8_t {
    kSame,          // the run is the clean run
    kDevice,        // the report of failure `number` at `line`, and nothing after it
    kWriteProtect,  // the file opened read-only: 70 at 1090 at its rewrite, if it has one
    kSkip,          // the message is left alone without a word
    kWriteFailed,   // "Write failed #" in place of "Stripping #"
    kLineLost,      // a console line's bytes are lost, the run goes on
    kConfigError,   // the report of `number` at 2 alone, no banner
    kNoConfig,      // no configuration: the current directory, which has no message
    kFindsNothing,  // the walk finds nothing
    kSearchEnds,    // the walk ends after what was found so far
  };
  Kind kind = Kind::kSame;
  std::uint8_t number = 0;
  std::uint16_t line = 0;
};

/// The clean run, from which an oracle tells what a faulted run must print and leave: its
/// calls in order, the tree before it (the reference) and the tree it leaves (swept). A
/// `Call` has its `entry`, the `subject` it was about ("net/1.MSG") and a console write's
/// `bytes`; the host tells which calls write the console and which rewrite a message.
template <class Call>
class CleanRun {
 public:
  using Entry = decltype(Call::entry);
  using Test = bool (*)(const Call&);

  struct Expected {
    std::string console;
    Tree tree;
  };

  CleanRun(const std::vector<Call>& clean, const Tree& reference, const Tree& swept,
           Test console_write, Test rewrite)
      : clean_(clean),
        reference_(reference),
        swept_(swept),
        console_write_(console_write),
        rewrite_(rewrite) {}

  /// The first call `entry` about `subject`; the number of calls if there is none.
  std::size_t IndexOf(Entry entry, const std::string& subject) const {
    for (std::size_t i = 0; i < clean_.size(); ++i) {
      if (clean_[i].entry == entry && clean_[i].subject == subject) {
        return i;
      }
    }
    return clean_.size();
  }

 protected:
  /// The report of failure `number` at `line` at call `at`, and nothing after it.
  Expected Device(std::size_t at, int number, int line) const {
    const std::string before = ConsoleBefore(at);
    return {before + Report(number, line, !before.empty()), TreeCutAt(at)};
  }

  std::string ConsoleBefore(std::size_t k) const {
    std::string console;
    for (std::size_t i = 0; i < k; ++i) {
      if (console_write_(clean_[i])) {
        console += clean_[i].bytes;
      }
    }
    return console;
  }

  /// The clean console without the lines written while `subject` was in hand.
  std::string ConsoleWithout(const std::string& subject) const {
    std::string console;
    for (std::size_t i = 0; i < clean_.size(); ++i) {
      if (console_write_(clean_[i]) && !InSpan(i, subject)) {
        console += clean_[i].bytes;
      }
    }
    return console;
  }

  /// The clean console without the line of console write `lost`.
  std::string ConsoleWithoutLine(std::size_t lost) const {
    std::string console;
    for (std::size_t i = 0; i < clean_.size(); ++i) {
      if (i != lost && console_write_(clean_[i])) {
        console += clean_[i].bytes;
      }
    }
    return console;
  }

  std::string ConsoleReplacing(const std::string& subject, std::string_view from,
                               std::string_view to) const {
    std::string console;
    for (std::size_t i = 0; i < clean_.size(); ++i) {
      if (!console_write_(clean_[i])) {
        continue;
      }
      std::string bytes = clean_[i].bytes;
      if (InSpan(i, subject) && bytes.starts_with(from)) {
        bytes = std::string(to) + bytes.substr(from.size());
      }
      console += bytes;
    }
    return console;
  }

  /// The swept bytes for every file the clean run rewrote before call `cut`, the
  /// reference's for the rest.
  Tree TreeCutAt(std::size_t cut) const {
    Tree tree = reference_;
    for (std::size_t i = 0; i < cut && i < clean_.size(); ++i) {
      if (rewrite_(clean_[i])) {
        // The run is made in the tree's root: its paths are the snapshot's names.
        tree[clean_[i].subject] = swept_.at(clean_[i].subject);
      }
    }
    return tree;
  }

  void Unchanged(Tree& tree, const std::string& subject) const {
    if (reference_.count(subject) != 0) {
      tree[subject] = reference_.at(subject);
    }
  }

  const std::vector<Call>& clean_;
  const Tree& reference_;
  const Tree& swept_;

 private:
  // Whether call `i` comes while `subject` is in hand: between its first and last calls.
  bool InSpan(std::size_t i, const std::string& subject) const {
    std::size_t first = clean_.size();
    std::size_t last = 0;
    for (std::size_t j = 0; j < clean_.size(); ++j) {
      if (clean_[j].subject == subject) {
        first = std::min(first, j);
        last = j;
      }
    }
    return !subject.empty() && i > first && i < last;
  }

  Test console_write_;
  Test rewrite_;
};

}  // namespace testsupport
