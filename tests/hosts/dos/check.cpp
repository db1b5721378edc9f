// The in-DOS test runner.
// SPDX-License-Identifier: MIT
#include "check.h"

namespace dostest {

std::size_t Length(const char* text) {
  std::size_t n = 0;
  while (text[n] != 0) {
    ++n;
  }
  return n;
}

void Print(platform::Dos& dos, const char* text) {
  dos.ConsoleOut({reinterpret_cast<const std::uint8_t*>(text), Length(text)});
}

void PrintNumber(platform::Dos& dos, std::int32_t value) {
  // The longest text is "-2147483648", eleven characters, so twelve bytes hold it with its NUL.
  // Digits are written from the end backwards.
  char digits[12];
  char* p = digits + sizeof digits;
  *--p = 0;
  // Negating in unsigned arithmetic also works for the lowest value, whose positive counterpart no
  // int32_t can hold: -2147483648 gives 2147483648.
  std::uint32_t rest = value < 0 ? 0u - static_cast<std::uint32_t>(value) : value;
  // The body runs once before the test, so zero prints as "0" and not as an empty text.
  do {
    *--p = static_cast<char>('0' + rest % 10);
    rest /= 10;
  } while (rest != 0);
  if (value < 0) {
    *--p = '-';
  }
  Print(dos, p);
}

void Check::Begin(const char* name) {
  case_name_ = name;
  failed_ = false;
  skip_ = nullptr;
}

void Check::Fail(const char* what) {
  // The line is left open here: the caller adds its values and the line end, and only for the
  // first failure.
  if (!failed_) {
    Print(dos_, "FAILED ");
    Print(dos_, case_name_);
    Print(dos_, ": ");
    Print(dos_, what);
  }
  failed_ = true;
}

bool Check::That(bool ok, const char* what) {
  if (!ok) {
    // Must be read before Fail, which sets failed_ and would make every failure look like a later
    // one.
    const bool first = !failed_;
    Fail(what);
    if (first) {
      Print(dos_, "\r\n");
    }
  }
  return ok;
}

bool Check::Equal(std::int32_t actual, std::int32_t expected, const char* what) {
  if (actual != expected) {
    const bool first = !failed_;
    Fail(what);
    if (first) {
      Print(dos_, ": got ");
      PrintNumber(dos_, actual);
      Print(dos_, ", want ");
      PrintNumber(dos_, expected);
      Print(dos_, "\r\n");
    }
  }
  return actual == expected;
}

bool Check::Bytes(std::span<const std::uint8_t> actual, std::span<const std::uint8_t> expected,
                  const char* what) {
  // Stops at the first difference or at the end of the shorter span, so equal beginnings of
  // unequal length still fail. With "AB" against "ABC", byte 2 is reported as -1, want 67.
  std::size_t at = 0;
  while (at < actual.size() && at < expected.size() && actual[at] == expected[at]) {
    ++at;
  }
  if (at == actual.size() && at == expected.size()) {
    return true;
  }
  const bool first = !failed_;
  Fail(what);
  if (first) {
    Print(dos_, ": byte ");
    PrintNumber(dos_, static_cast<std::int32_t>(at));
    Print(dos_, " is ");
    PrintNumber(dos_, at < actual.size() ? actual[at] : -1);
    Print(dos_, ", want ");
    PrintNumber(dos_, at < expected.size() ? expected[at] : -1);
    Print(dos_, "\r\n");
  }
  return false;
}

// Only records the reason; the case itself has to return.
void Check::Skip(const char* why) { skip_ = why; }

void RunCases(platform::Dos& dos, std::initializer_list<std::span<const Case>> groups) {
  Check check(dos);
  std::int32_t passed = 0;
  std::int32_t failed = 0;
  for (const std::span<const Case> cases : groups) {
    for (const Case& c : cases) {
      check.Begin(c.name);
      c.run(check);
      // Failure is tested first, so a case that both failed and skipped counts as failed. A
      // skipped case enters neither total.
      if (check.failed()) {
        ++failed;
      } else if (check.skipped()) {
        Print(dos, "skipped ");
        Print(dos, c.name);
        Print(dos, ": ");
        Print(dos, check.skip_reason());
        Print(dos, "\r\n");
      } else {
        ++passed;
        Print(dos, "ok ");
        Print(dos, c.name);
        Print(dos, "\r\n");
      }
    }
  }
  PrintNumber(dos, passed);
  Print(dos, " passed, ");
  PrintNumber(dos, failed);
  Print(dos, " failed\r\n");
}

}  // namespace dostest
