#include "sweep/number_reader.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace sweep {
namespace {

struct Case {
  const char* name;
  std::string text;
  int error;
  int value;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const std::vector<Case>& Cases() {
  static const std::vector<Case> cases = {
      // Plain decimal numbers and texts that are no number.
      {"Empty", "", 0, 0},
      {"Zero", "0", 0, 0},
      {"Letters", "ABC", 0, 0},
      {"Negative", "-5", 0, -5},
      {"Plus", "+7", 0, 7},
      {"TwoSigns", "+-7", 0, 0},
      {"LeadingZeros", "0012", 0, 12},
      {"TrailingLetters", "12ABC", 0, 12},
      {"TrailingLowerLetters", "12abc", 0, 12},
      {"SignBeforeAmpersand", "-&H1", 0, 0},
      // Exponents.
      {"Exponent", "1E3", 0, 1000},
      {"LowerExponent", "1e3", 0, 1000},
      {"DExponent", "1D3", 0, 1000},
      {"LowerDExponent", "2d2", 0, 200},
      {"PlusExponent", "2E+2", 0, 200},
      {"LetterWithoutDigits", "12E", 0, 12},
      {"ExponentHuge", "1E999", 6, 0},
      {"NegativeExponentHuge", "-1E999", 6, 0},
      {"ZeroTimesHugeExponent", "0E999", 0, 0},
      {"ExponentTiny", "1E-999", 0, 0},
      {"ManyDigitsScaledDown", "1" + std::string(400, '0') + "E-400", 0, 1},
      {"ManyDigitsBeyondDouble", "1" + std::string(400, '0'), 6, 0},
      {"ManyLeadingZeros", std::string(5000, '0') + "7", 0, 7},
      {"ManyDigitsScaledToThree", std::string(100000, '3') + "E-99999", 0, 3},
      // Rounding to nearest, halfway to even.
      {"HalfToEvenDown", "25E-1", 0, 2},
      {"HalfToEvenUp", "35E-1", 0, 4},
      {"HalfToZero", "5E-1", 0, 0},
      {"HalfOneToTwo", "15E-1", 0, 2},
      {"NegativeHalfToEven", "-25E-1", 0, -2},
      {"NegativeHalfAway", "-35E-1", 0, -4},
      {"BelowHalf", "24E-1", 0, 2},
      {"AboveHalf", "26E-1", 0, 3},
      // The 16-bit range.
      {"Largest", "32767", 0, 32767},
      {"JustTooLarge", "32768", 6, 0},
      {"Smallest", "-32768", 0, -32768},
      {"JustTooSmall", "-32769", 6, 0},
      {"HalfAboveLargestRoundsOut", "327675E-1", 6, 0},
      {"HalfBelowLargestToEven", "327665E-1", 0, 32766},
      {"HalfBelowSmallestToEven", "-327685E-1", 0, -32768},
      {"HalfBelowSmallestRoundsOut", "-327695E-1", 6, 0},
      // Blanks, tabs, CR and LF.
      {"BlankInside", "1 2", 0, 12},
      {"ControlsInside", "1\t2\r3\n4", 0, 1234},
      {"BlankAfterSign", "- 5", 0, -5},
      {"BlanksAroundExponent", "25E -1", 0, 2},
      {"LeadingBlanksTabsLineFeeds", " \t\n42", 0, 42},
      {"LeadingCarriageReturnStops", "\r42", 0, 0},
      // Arbitrary bytes.
      {"HighByteAfter", "12\xff", 0, 12},
      {"HighByteBefore",
       "\xff"
       "12",
       0, 0},
      {"NulBefore",
       std::string("\0"
                   "5",
                   2),
       0, 0},
      {"NulAfter",
       std::string("7\0"
                   "9",
                   3),
       0, 7},
      // A percent sign after the number.
      {"PercentSmall", "12%", 0, 12},
      {"PercentLargest", "32767%", 0, 32767},
      {"PercentSmallest", "-32768%", 0, -32768},
      {"PercentTooLarge", "32768%", 13, 0},
      {"PercentAfterExponent", "1E2%", 13, 0},
      {"PercentAfterBareLetter", "12E%", 13, 0},
      {"PercentAfterSixteenBitHex", "&HFFFF%", 0, -1},
      {"PercentAfterWideHex", "&H10000%", 13, 0},
      {"PercentAfterNegativeHex", "&H-1%", 0, -1},
      // An ampersand after a decimal number.
      {"AmpersandSmall", "12&", 0, 12},
      {"AmpersandAfterExponent", "1E2&", 13, 0},
      {"AmpersandAfterBareLetter", "12D&", 13, 0},
      {"AmpersandLargestLong", "2147483647&", 6, 0},
      {"AmpersandSmallestLong", "-2147483648&", 6, 0},
      {"AmpersandBeyondLong", "2147483648&", 13, 0},
      {"AmpersandBelowLong", "-2147483649&", 13, 0},
      {"AmpersandFarBeyondLong", "3000000000&", 13, 0},
      // Hexadecimal.
      {"Hex", "&H10", 0, 16},
      {"LowerHex", "&h10", 0, 16},
      {"HexDigitsLower", "&hff", 0, 255},
      {"HexAllOnes", "&HFFFF", 0, -1},
      {"HexSignBit", "&H8000", 0, -32768},
      {"HexLargest", "&H7FFF", 0, 32767},
      {"HexBeyondSixteenBits", "&H10000", 6, 0},
      {"HexThirtyTwoBitAllOnes", "&HFFFFFFFF", 0, -1},
      {"HexThirtyTwoBitSignBit", "&H80000000", 6, 0},
      {"HexAmpersandTakesThirtyTwoBits", "&HFFFF&", 6, 0},
      {"HexAmpersandSmall", "&H10&", 0, 16},
      {"HexMinus", "&H-1", 0, -1},
      {"HexMinusSmallest", "&H-8000", 0, -32768},
      {"HexMinusTooSmall", "&H-8001", 6, 0},
      {"HexPlus", "&H+FFFF", 0, -1},
      {"HexStopsAtNonDigit", "&H1G", 0, 1},
      {"HexStopsAtBlank", "&H1 2", 0, 1},
      {"HexWithoutDigits", "&H", 0, 0},
      // Octal.
      {"BareAmpersandOctal", "&17", 0, 15},
      {"Octal", "&O17", 0, 15},
      {"LowerOctal", "&o17", 0, 15},
      {"OctalStopsAtEight", "&18", 0, 1},
      {"BareAmpersandNonOctal", "&9", 0, 0},
      {"BareAmpersand", "&", 0, 0},
      {"OctalAllOnes", "&O177777", 0, -1},
      {"BareAmpersandMinus", "&-17", 0, -15},
  };
  return cases;
}

class ReadMessageNumberTest : public ::testing::TestWithParam<Case> {};

TEST_P(ReadMessageNumberTest, ReadsValueOrError) {
  const Case& c = GetParam();
  const NumberReading reading = ReadMessageNumber(c.text);
  EXPECT_EQ(reading.error, c.error);
  if (c.error == 0) {
    EXPECT_EQ(reading.value, c.value);
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadMessageNumberTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                           return std::string(param_info.param.name);
                         });

bool IsKnownError(int error) { return error == 0 || error == 6 || error == 13; }

// Every text of up to two bytes, each in a buffer of exactly its size, so that a read past
// the end is caught by the address sanitizer.
TEST(ReadMessageNumberRobustness, EveryShortTextReadsWithinItsBytes) {
  for (int first = 0; first < 256; ++first) {
    for (int second = -1; second < 256; ++second) {
      const std::size_t size = second < 0 ? 1 : 2;
      auto buffer = std::make_unique<char[]>(size);
      buffer[0] = static_cast<char>(first);
      if (second >= 0) {
        buffer[1] = static_cast<char>(second);
      }
      const NumberReading reading = ReadMessageNumber(std::string_view(buffer.get(), size));
      ASSERT_TRUE(IsKnownError(reading.error)) << first << ' ' << second;
    }
  }
}

TEST(ReadMessageNumberRobustness, OverlongTextsReadWithoutHarm) {
  const std::vector<std::string> texts = {
      "&H" + std::string(40, 'F'),   "&H-" + std::string(40, 'F') + "&",
      "&O" + std::string(40, '7'),   "&" + std::string(40, '7') + "%",
      std::string(100000, '9'),      "1E" + std::string(100, '9'),
      "1E-" + std::string(100, '9'),
  };
  for (const std::string& text : texts) {
    SCOPED_TRACE(text.substr(0, 20));
    EXPECT_TRUE(IsKnownError(ReadMessageNumber(text).error));
  }
}

}  // namespace
}  // namespace sweep
