// Fuzz target for the numeric reader of the name test. Every input is read as a number text
// and compared with two references: the double-precision reader the integer reader replaced
// (number_reader_reference.h), exactly, and a slow one written from the rules (its decimal
// values computed by strtod and rounded by nearbyint). Texts derived from the input check
// the plain integer forms exactly, and the reading must not change when the text is shifted
// by leading blanks, changed in letter case, given blanks inside the number, or cut after a
// character that ends any number.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <string_view>

#include "number_reader_reference.h"
#include "sweep/number_reader.h"

namespace {

// Set at the start of each run and read by Fail, so a failure on a derived text also shows the
// input it came from. It is a view into the fuzzer's buffer and holds only for the current run.
std::string_view g_input;

// Prints the bytes in hexadecimal, since the texts may hold any byte, and aborts so that the
// fuzzer records the input as a crash. At most 256 bytes of each are printed, but the size given
// is the full one.
[[noreturn]] void Fail(const char* what, int line, std::string_view text) {
  std::fprintf(stderr, "number_reader_fuzz:%d: property failed: %s\n", line, what);
  const struct {
    const char* label;
    std::string_view bytes;
  } parts[] = {{"input", g_input}, {"text read", text}};
  for (const auto& [label, shown] : parts) {
    std::fprintf(stderr, "%s, %zu bytes:", label, shown.size());
    for (std::size_t i = 0; i < shown.size() && i < 256; ++i) {
      std::fprintf(stderr, " %02x", static_cast<unsigned char>(shown[i]));
    }
    std::fprintf(stderr, "%s\n", shown.size() > 256 ? " ..." : "");
  }
  std::abort();
}

#define CHECK_TEXT(cond, text)       \
  do {                               \
    if (!(cond)) {                   \
      Fail(#cond, __LINE__, (text)); \
    }                                \
  } while (false)

// The expected reading. The value counts only when `error` is 0.
struct Want {
  bool known = true;  // false where the reading is left open (digits beyond 32 bits)
  std::uint8_t error = 0;
  int value = 0;
};

// Does not look at `known`: the caller must test it first, or an open reading would be compared as
// the value 0.
bool Agrees(const sweep::NumberReading& got, const Want& want) {
  return got.error == want.error && (want.error != 0 || got.value == want.value);
}

bool Same(const sweep::NumberReading& a, const sweep::NumberReading& b) {
  return a.error == b.error && (a.error != 0 || a.value == b.value);
}

// Checks the reading of `text` against `want` and against the double-precision reader.
#define EXPECT_READS(text, want)                                                          \
  do {                                                                                    \
    const std::string expect_text = (text);                                               \
    const sweep::NumberReading expect_got = sweep::ReadMessageNumber(expect_text);        \
    CHECK_TEXT(Agrees(expect_got, (want)), expect_text);                                  \
    CHECK_TEXT(Same(expect_got, number_reader_reference::ReadMessageNumber(expect_text)), \
               expect_text);                                                              \
  } while (false)

// Callers pass only values already within 16 bits, so the cast to int loses nothing.
Want Value(std::int64_t v) { return {true, 0, static_cast<int>(v)}; }
Want Error(std::uint8_t error) { return {true, error, 0}; }
Want Unknown() { return {false, 0, 0}; }

// A whole number as the 16-bit result: the value, or 6.
Want Sixteen(std::int64_t v) { return v >= -32768 && v <= 32767 ? Value(v) : Error(6); }

// Past the end the result is -1, which no byte can give, so a zero byte in the text stays distinct
// from its end and loops over `At` stop without a length test.
int At(std::string_view text, std::size_t i) {
  return i < text.size() ? static_cast<unsigned char>(text[i]) : -1;
}

int Fold(int c) { return c >= 'a' && c <= 'z' ? c - 32 : c; }

bool IsDigit(int c) { return c >= '0' && c <= '9'; }

// Blanks skipped between the characters of a decimal number. The carriage return counts here but
// not in IsLeading: "-\r5" reads as -5, while "\r5" has no digit where one is looked for and reads
// as 0.
bool IsInside(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool IsLeading(int c) { return c == ' ' || c == '\t' || c == '\n'; }

// A character that no number form can take in: after it, nothing counts. The dot is left
// out: a number text never holds one.
bool EndsAnyNumber(int c) {
  const bool letter_or_digit = (Fold(c) >= 'A' && Fold(c) <= 'Z') || IsDigit(c);
  // The ampersand is left out because it can also start a based number. The percent sign does end
  // a number, though it still takes part in the reading as a suffix.
  return !letter_or_digit && !IsInside(c) && c != '+' && c != '-' && c != '&' && c != '.';
}

// The low 32 bits as a signed number: 0xFFFF8000 gives -32768. Callers may pass a difference that
// wrapped below zero, such as 0 - 1, which gives -1.
std::int64_t As32(std::uint64_t v) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(v & 0xFFFFFFFFu));
}

// `rest` starts after the ampersand. Without H or O the base is 8 and the first character is
// already a digit or sign. Blanks are not skipped here, so one ends the digits.
Want ReferenceBased(std::string_view rest) {
  std::size_t j = 0;
  std::uint64_t base = 8;
  if (Fold(At(rest, 0)) == 'H') {
    base = 16;
    j = 1;
  } else if (Fold(At(rest, 0)) == 'O') {
    j = 1;
  }
  bool minus = false;
  if (At(rest, j) == '+' || At(rest, j) == '-') {
    minus = At(rest, j) == '-';
    ++j;
  }
  static constexpr std::string_view kDigits = "0123456789ABCDEF";
  std::uint64_t digits = 0;
  for (;; ++j) {
    const std::size_t d = At(rest, j) < 0 ? std::string_view::npos
                                          : kDigits.find(static_cast<char>(Fold(At(rest, j))));
    // The digit table is shared by both bases, so in octal an 8 or a letter is found but still
    // ends the number.
    if (d == std::string_view::npos || d >= base) {
      break;
    }
    digits = digits * base + d;
    // Tested after every digit, so `digits` stays far below the 64-bit limit. Leading zeros do not
    // count towards it.
    if (digits > 0xFFFFFFFFu) {
      return Unknown();
    }
  }
  const int next = At(rest, j);
  // Up to 16 bits without a minus or an ampersand suffix, the digits are a 16-bit pattern: &HFFFF
  // reads as -1. With the suffix, &HFFFF& is the 32-bit number 65535 and falls through to error 6.
  if (!minus && next != '&' && digits <= 0xFFFF) {
    return Value(static_cast<std::int16_t>(static_cast<std::uint16_t>(digits)));
  }
  const std::int64_t wide = As32(minus ? (0 - digits) : digits);
  const bool fits = wide >= -32768 && wide <= 32767;
  // The percent suffix turns a value out of range into error 13 instead of 6: &H10000% gives 13,
  // &H10000 gives 6.
  if (next == '%' && !fits) {
    return Error(13);
  }
  return Sixteen(wide);
}

// Gathers sign, digits and exponent without their blanks into a literal for strtod, then applies
// the suffix and range rules. `text` must come without leading blanks, as Reference passes it.
Want ReferenceDecimal(std::string_view text) {
  std::size_t j = 0;
  const auto skip = [&] {
    while (IsInside(At(text, j))) {
      ++j;
    }
  };
  std::string literal;
  if (At(text, j) == '+' || At(text, j) == '-') {
    literal.push_back(text[j]);
    ++j;
    skip();
  }
  std::string mantissa;
  while (IsDigit(At(text, j))) {
    mantissa.push_back(text[j]);
    ++j;
    skip();
  }
  bool letter = false;
  std::string exponent_sign;
  std::string exponent;
  if (Fold(At(text, j)) == 'E' || Fold(At(text, j)) == 'D') {
    letter = true;
    ++j;
    skip();
    if (At(text, j) == '+' || At(text, j) == '-') {
      exponent_sign.push_back(text[j]);
      ++j;
      skip();
    }
    while (IsDigit(At(text, j))) {
      exponent.push_back(text[j]);
      ++j;
      skip();
    }
  }
  // Blanks after the last digit are already skipped, so the suffix in "12 %" is found too. At the
  // end of the text this is -1 and matches no suffix.
  const int next = At(text, j);

  double v = 0.0;
  // Without digits the value stays 0, even if an exponent follows. Otherwise the exponent letter
  // is always written as e, because strtod does not take D: "12D3" becomes "12e3", and "12E"
  // becomes "12e0".
  if (!mantissa.empty()) {
    literal += mantissa + "e" + exponent_sign + (exponent.empty() ? "0" : exponent);
    v = std::strtod(literal.c_str(), nullptr);
  }
  const bool beyond = std::isinf(v);
  // The suffix tests come before the plain overflow tests, so that a suffixed number out of its
  // range gives 13 and not 6. An exponent letter gives 13 with either suffix, whatever the value.
  if (next == '%' && (letter || beyond || v < -32768.0 || v > 32767.0)) {
    return Error(13);
  }
  // A value within 32 bits passes here but must still fit 16 bits below: "40000&" gives 6,
  // "3000000000&" gives 13.
  if (next == '&' && (letter || beyond || v < -2147483648.0 || v > 2147483647.0)) {
    return Error(13);
  }
  if (beyond) {
    return Error(6);
  }
  const double rounded = std::nearbyint(v);  // the default mode: halfway to even
  // The range is tested after rounding: 327675E-1 is 32767.5, rounds to 32768 and gives 6, while
  // -327685E-1 is -32768.5 and rounds to -32768, which fits.
  if (rounded < -32768.0 || rounded > 32767.0) {
    return Error(6);
  }
  return Value(static_cast<std::int64_t>(rounded));
}

Want Reference(std::string_view text) {
  std::size_t i = 0;
  while (IsLeading(At(text, i))) {
    ++i;
  }
  if (At(text, i) == '&') {
    return ReferenceBased(text.substr(i + 1));
  }
  return ReferenceDecimal(text.substr(i));
}

// Where the first digit of a decimal number stands, or npos when the text has none there.
std::size_t FirstDigit(std::string_view text) {
  std::size_t i = 0;
  while (IsLeading(At(text, i))) {
    ++i;
  }
  if (At(text, i) == '+' || At(text, i) == '-') {
    ++i;
    while (IsInside(At(text, i))) {
      ++i;
    }
  }
  return IsDigit(At(text, i)) ? i : std::string_view::npos;
}

// Changes ASCII letters only; other bytes and the length stay as they are.
std::string MapCase(std::string_view text, bool upper) {
  std::string out(text);
  for (char& c : out) {
    if (upper && c >= 'a' && c <= 'z') {
      c = static_cast<char>(c - 32);
    } else if (!upper && c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c + 32);
    }
  }
  return out;
}

// The decimal forms of the whole number `n` (written as `digits`; `huge` when it is far
// beyond every range here), with the readings the rules give exactly.
void CheckDecimal(const std::string& digits, std::uint64_t n, bool huge) {
  const std::int64_t v = static_cast<std::int64_t>(n);
  // The negative side reaches one further: 32768 gives 6, but -32768 is a value. The 32-bit limits
  // below differ in the same way.
  const bool fits16 = !huge && v <= 32767;
  const bool fits16_negative = !huge && v <= 32768;
  const bool fits32 = !huge && v <= 2147483647;
  const bool fits32_negative = !huge && v <= 2147483648;
  EXPECT_READS(digits, fits16 ? Value(v) : Error(6));
  EXPECT_READS("+" + digits, fits16 ? Value(v) : Error(6));
  EXPECT_READS("-" + digits, fits16_negative ? Value(-v) : Error(6));
  EXPECT_READS(digits + "%", fits16 ? Value(v) : Error(13));
  EXPECT_READS("-" + digits + "%", fits16_negative ? Value(-v) : Error(13));
  EXPECT_READS(digits + "&", fits16 ? Value(v) : fits32 ? Error(6) : Error(13));
  EXPECT_READS("-" + digits + "&", fits16_negative   ? Value(-v)
                                   : fits32_negative ? Error(6)
                                                     : Error(13));
  // The exponent E0 leaves the value alone, so only the presence of the letter can change the
  // outcome, as it does with a suffix.
  EXPECT_READS(digits + "E0", fits16 ? Value(v) : Error(6));
  EXPECT_READS(digits + "E0%", Error(13));
  EXPECT_READS(digits + "E0&", Error(13));
}

// The hexadecimal or octal forms of the 32-bit `value` written as `digits`.
void CheckBased(const std::string& digits, std::uint64_t value,
                std::initializer_list<const char*> prefixes) {
  // `value` must fit 32 bits, since As32 would drop higher bits.
  const std::int64_t wide = As32(value);
  const std::int64_t negated = As32(0 - value);
  const Want as16 = value <= 0xFFFF
                        ? Value(static_cast<std::int16_t>(static_cast<std::uint16_t>(value)))
                        : Sixteen(wide);
  const auto fits = [](std::int64_t v) { return v >= -32768 && v <= 32767; };
  for (const std::string prefix : prefixes) {
    EXPECT_READS(prefix + digits, as16);
    EXPECT_READS(prefix + "+" + digits, as16);
    EXPECT_READS(prefix + digits + "%", value <= 0xFFFF || fits(wide) ? as16 : Error(13));
    // The ampersand suffix and the minus sign both bypass the 16-bit pattern: for 8000 in
    // hexadecimal, the plain form gives -32768, the suffixed one is 32768 and gives 6, and the
    // negated one is -32768 again.
    EXPECT_READS(prefix + digits + "&", Sixteen(wide));
    EXPECT_READS(prefix + "-" + digits, Sixteen(negated));
    EXPECT_READS(prefix + "-" + digits + "%", fits(negated) ? Sixteen(negated) : Error(13));
    EXPECT_READS(prefix + "-" + digits + "&", Sixteen(negated));
  }
}

// Builds the digits from the last to the first, then puts `zeros` extra zeros in front: 26 in base
// 16, lower case, with two zeros gives "001a". The loop runs at least once, so 0 is written as
// "0".
std::string Written(std::uint64_t value, unsigned base, bool lower, std::size_t zeros) {
  std::string digits;
  do {
    digits.insert(digits.begin(), (lower ? "0123456789abcdef" : "0123456789ABCDEF")[value % base]);
    value /= base;
  } while (value != 0);
  return std::string(zeros, '0') + digits;
}

// The plain integer forms, made from the input bytes: digits mapped from the bytes, and
// values next to each limit of the ranges.
void CheckIntegerForms(std::string_view input) {
  std::string decimal;
  std::uint64_t n = 0;
  bool huge = false;
  for (std::size_t i = 0; i < input.size() && i < 30; ++i) {
    const int d = static_cast<unsigned char>(input[i]) % 10;
    decimal.push_back(static_cast<char>('0' + d));
    // Tested before the multiplication, so `n` is at most 2^40 when it grows and cannot overflow.
    // Once set, `huge` stays set and `n` no longer counts.
    huge = huge || n > (1ull << 40);
    n = huge ? 0 : n * 10 + static_cast<std::uint64_t>(d);
  }
  if (!decimal.empty()) {
    CheckDecimal(decimal, n, huge);
  }

  static constexpr std::string_view kHex = "0123456789ABCDEFabcdef";
  std::string hex;
  std::uint64_t h = 0;
  // Eight hexadecimal digits fill 32 bits exactly, and the ten octal digits below take 30, so both
  // values meet the limit of CheckBased.
  for (std::size_t i = 0; i < input.size() && i < 8; ++i) {
    const char c = kHex[static_cast<unsigned char>(input[i]) % kHex.size()];
    hex.push_back(c);
    h = h * 16 + std::string_view("0123456789ABCDEF").find(static_cast<char>(Fold(c)));
  }
  if (!hex.empty()) {
    CheckBased(hex, h, {"&H", "&h"});
  }
  std::string octal;
  std::uint64_t o = 0;
  for (std::size_t i = 0; i < input.size() && i < 10; ++i) {
    const int d = static_cast<unsigned char>(input[i]) % 8;
    octal.push_back(static_cast<char>('0' + d));
    o = o * 8 + static_cast<std::uint64_t>(d);
  }
  if (!octal.empty()) {
    CheckBased(octal, o, {"&O", "&o", "&"});
  }

  // The limit, the distance from it and the writing each take a byte of their own.
  if (input.size() < 3) {
    return;
  }
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(input[i]); };
  // From -3 to 3, so that values on both sides of each limit are reached.
  const std::int64_t delta = static_cast<std::int64_t>(byte(1) % 7) - 3;
  const std::size_t zeros = byte(2) % 3;
  static constexpr std::uint64_t kDecimalLimits[] = {0, 32767, 32768, 2147483647, 2147483648};
  const std::int64_t d = static_cast<std::int64_t>(kDecimalLimits[byte(0) % 5]) + delta;
  if (d >= 0) {
    const auto magnitude = static_cast<std::uint64_t>(d);
    CheckDecimal(Written(magnitude, 10, false, zeros), magnitude, false);
  }
  static constexpr std::uint64_t kBasedLimits[] = {0,          0x7FFF,     0x8000,     0xFFFF,
                                                   0x10000,    0x7FFFFFFF, 0x80000000, 0xFFFF7FFF,
                                                   0xFFFF8000, 0xFFFFFFFF};
  const std::int64_t b = static_cast<std::int64_t>(kBasedLimits[byte(0) % 10]) + delta;
  // Outside these bounds the number is skipped: a negative one has no digits to write, and one
  // beyond 32 bits has no reading that CheckBased could state.
  if (b >= 0 && b <= 0xFFFFFFFF) {
    const auto value = static_cast<std::uint64_t>(b);
    const bool lower = byte(2) & 4;
    CheckBased(Written(value, 16, lower, zeros), value, {lower ? "&h" : "&H"});
    CheckBased(Written(value, 8, false, zeros), value, {"&O", "&"});
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  g_input = text;

  const sweep::NumberReading got = sweep::ReadMessageNumber(text);
  CHECK_TEXT(got.error == 0 || got.error == 6 || got.error == 13, text);
  // A second reading must give the same result, so the reader may not carry state from one call to
  // the next.
  CHECK_TEXT(Same(sweep::ReadMessageNumber(text), got), text);

  CHECK_TEXT(Same(got, number_reader_reference::ReadMessageNumber(text)), text);

  const Want want = Reference(text);
  // Based numbers beyond 32 bits are left to the comparison above, where the double-precision
  // reader wraps them modulo 2^32: &H100000000 reads as 0 there.
  if (want.known) {
    CHECK_TEXT(Agrees(got, want), text);
  }

  // No carriage return among these blanks, since one in front of the number is not skipped.
  const std::string shifted = " \t\n " + std::string(text);
  CHECK_TEXT(Same(sweep::ReadMessageNumber(shifted), got), shifted);
  for (const bool upper : {true, false}) {
    const std::string cased = MapCase(text, upper);
    CHECK_TEXT(Same(sweep::ReadMessageNumber(cased), got), cased);
  }

  std::size_t sum = 0;
  for (const char c : text) {
    sum = sum * 31 + static_cast<unsigned char>(c);
  }
  if (const std::size_t first = FirstDigit(text); first != std::string_view::npos) {
    // The place lies after the first digit and at most at the end of the text: for "-42" it is 2
    // or 3. Before the first digit of an unsigned number a carriage return would change the
    // reading.
    const std::size_t at = first + 1 + sum % (text.size() - first);
    std::string spaced(text);
    spaced.insert(at, 1, " \t\r\n"[(sum >> 8) % 4]);
    CHECK_TEXT(Same(sweep::ReadMessageNumber(spaced), got), spaced);
  }

  for (std::size_t k = 0; k < text.size(); ++k) {
    if (EndsAnyNumber(At(text, k))) {
      // The ending character itself is kept, because a percent sign still decides between a value
      // and error 13: "12%7" is cut to "12%".
      const std::string_view cut = text.substr(0, k + 1);
      CHECK_TEXT(Same(sweep::ReadMessageNumber(cut), got), cut);
      break;
    }
  }

  CheckIntegerForms(text);
  return 0;
}
