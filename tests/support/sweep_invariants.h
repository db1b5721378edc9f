// What the hosts' call sweeps hold every faulted run to, whatever the host: no byte changes
// but the attribute of an eligible message, every "Stripping #" line is a message that
// changed, no file is lost or made; and their oracle, which reads from the clean run's log
// what a faulted run must print and leave: the file tree as a snapshot, the texts a run
// prints, what a fault may do to the run.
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

/// What a faulted run must print and leave, as the clean run's log tells it: the clean
/// run's calls in order, the tree before it (the reference) and the tree it leaves (swept).
/// A `Call` has its `entry`, the `subject` it was about ("net/1.MSG") and a console write's
/// `bytes`. The host's oracle tells which calls write the console and which rewrite a
/// message, and whether a failure that ended the search came before anything was found.
template <class Call>
class SweepOracle {
 public:
  using Entry = decltype(Call::entry);

  struct Expected {
    std::string console;
    Tree tree;
  };

  SweepOracle(const std::vector<Call>& clean, const Tree& reference, const Tree& swept)
      : clean_(clean), reference_(reference), swept_(swept) {}

  /// The run whose call `k` meets a fault with `effect`, `moved` bytes having gone first.
  Expected For(std::size_t k, const Effect& effect, std::size_t moved) const {
    using K = Effect::Kind;
    const Call& call = clean_[k];
    switch (effect.kind) {
      case K::kSame:
        return {ConsoleWithout(""), TreeCutAt(clean_.size())};
      case K::kDevice: {
        Expected expected = Device(k, effect.number, effect.line);
        if (Rewrites(call) && moved > 186) {
          expected.tree[call.subject] = swept_.at(call.subject);  // the attribute byte went
        }
        return expected;
      }
      case K::kWriteProtect: {
        const std::size_t rewrite = RewriteOf(call.subject);
        if (rewrite == clean_.size()) {
          return {ConsoleWithout(""), TreeCutAt(clean_.size())};
        }
        return Device(rewrite, 70, 1090);
      }
      case K::kSkip: {
        Tree tree = TreeCutAt(clean_.size());
        Unchanged(tree, call.subject);
        return {ConsoleWithout(call.subject), tree};
      }
      case K::kWriteFailed: {
        Tree tree = TreeCutAt(clean_.size());
        if (moved <= 186) {  // the attribute byte never went
          Unchanged(tree, call.subject);
        }
        return {ConsoleReplacing(call.subject, "Stripping #", "Write failed #"), tree};
      }
      case K::kLineLost: {
        // The line of this write, or of the write the failed call was made for.
        std::size_t lost = k;
        while (lost < clean_.size() && !WritesConsole(clean_[lost])) {
          ++lost;
        }
        std::string console;
        for (std::size_t i = 0; i < clean_.size(); ++i) {
          if (i != lost && WritesConsole(clean_[i])) {
            console += clean_[i].bytes;
          }
        }
        return {console, TreeCutAt(clean_.size())};
      }
      case K::kConfigError:
        return {Report(effect.number, 2, false), reference_};
      case K::kNoConfig:
        return {std::string(kBanner) + "Processing  ...\r\n\r\n" + std::string(kNoFiles),
                reference_};
      case K::kFindsNothing:
        return {ConsoleBefore(k) + std::string(kNoFiles), reference_};
      case K::kSearchEnds:
        return {ConsoleBefore(k) + std::string(FoundNothing(k) ? kNoFiles : kEndOfScan),
                TreeCutAt(k)};
    }
    return {};
  }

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
  ~SweepOracle() = default;

  /// Whether the call writes a line of the console.
  virtual bool WritesConsole(const Call& call) const = 0;
  /// Whether the call rewrites a message.
  virtual bool Rewrites(const Call& call) const = 0;
  /// Whether call `k`, a failure that ends the search, came before it found anything.
  virtual bool FoundNothing(std::size_t k) const = 0;

  const std::vector<Call>& clean_;

 private:
  // The report of failure `number` at `line` at call `at`, and nothing after it.
  Expected Device(std::size_t at, int number, int line) const {
    const std::string before = ConsoleBefore(at);
    return {before + Report(number, line, !before.empty()), TreeCutAt(at)};
  }

  std::string ConsoleBefore(std::size_t k) const {
    std::string console;
    for (std::size_t i = 0; i < k; ++i) {
      if (WritesConsole(clean_[i])) {
        console += clean_[i].bytes;
      }
    }
    return console;
  }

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

  // The clean console without the lines written while `subject` was in hand.
  std::string ConsoleWithout(const std::string& subject) const {
    std::string console;
    for (std::size_t i = 0; i < clean_.size(); ++i) {
      if (WritesConsole(clean_[i]) && !InSpan(i, subject)) {
        console += clean_[i].bytes;
      }
    }
    return console;
  }

  std::string ConsoleReplacing(const std::string& subject, std::string_view from,
                               std::string_view to) const {
    std::string console;
    for (std::size_t i = 0; i < clean_.size(); ++i) {
      if (!WritesConsole(clean_[i])) {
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

  // The first rewrite of `subject`; the number of calls if there is none.
  std::size_t RewriteOf(const std::string& subject) const {
    for (std::size_t i = 0; i < clean_.size(); ++i) {
      if (Rewrites(clean_[i]) && clean_[i].subject == subject) {
        return i;
      }
    }
    return clean_.size();
  }

  // The swept bytes for every file the clean run rewrote before call `cut`, the
  // reference's for the rest.
  Tree TreeCutAt(std::size_t cut) const {
    Tree tree = reference_;
    for (std::size_t i = 0; i < cut && i < clean_.size(); ++i) {
      if (Rewrites(clean_[i])) {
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

  const Tree& reference_;
  const Tree& swept_;
};

}  // namespace testsupport
