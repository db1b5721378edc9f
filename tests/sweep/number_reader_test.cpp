#include "sweep/number_reader.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "number_reader_compare.h"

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
  EXPECT_TRUE(ReadsAsTheReference(c.text));
}

INSTANTIATE_TEST_SUITE_P(Texts, ReadMessageNumberTest, ::testing::ValuesIn(Cases()),
                         [](const ::testing::TestParamInfo<Case>& param_info) {
                           return std::string(param_info.param.name);
                         });

// Every text of one or two bytes, each in a buffer of exactly its size, so that a read past
// the end is caught by the address sanitizer, reads as the double-precision reference reads it.
TEST(ReadMessageNumberRobustness, EveryShortTextReadsAsTheReference) {
  for (int first = 0; first < 256; ++first) {
    for (int second = -1; second < 256; ++second) {
      const std::size_t size = second < 0 ? 1 : 2;
      auto buffer = std::make_unique<char[]>(size);
      buffer[0] = static_cast<char>(first);
      if (second >= 0) {
        buffer[1] = static_cast<char>(second);
      }
      ASSERT_TRUE(ReadsAsTheReference(std::string_view(buffer.get(), size)));
    }
  }
}

// Texts far longer than a name: digits that wrap 32 bits, digits beyond double precision,
// exponents far beyond it, and digits and exponent that cancel, each with its reading.
TEST(ReadMessageNumberRobustness, OverlongTextsReadExactly) {
  const std::vector<Case> cases = {
      // Hexadecimal and octal digits wrap modulo 2^32.
      {"HexWrapsToAllOnes", "&H" + std::string(40, 'F'), 0, -1},
      {"NegativeHexWrapsToOne", "&H-" + std::string(40, 'F') + "&", 0, 1},
      {"HexWrapsToSixteenBits", "&H1" + std::string(32, '0') + "FFFF", 0, -1},
      {"HexWrapsBeyondSixteenBits", "&H1" + std::string(32, '0') + "10000", 6, 0},
      {"OctalWrapsToAllOnes", "&O" + std::string(40, '7'), 0, -1},
      {"BareOctalWrapsBeforePercent", "&" + std::string(40, '7') + "%", 0, -1},
      // Decimal digits and exponents.
      {"NinesBeyondDouble", std::string(100000, '9'), 6, 0},
      {"NinesBeyondDoublePercent", std::string(100000, '9') + "%", 13, 0},
      {"NinesBeyondDoubleAmpersand", std::string(100000, '9') + "&", 13, 0},
      {"ExponentOfNines", "1E" + std::string(100, '9'), 6, 0},
      {"NegativeExponentOfNines", "1E-" + std::string(100, '9'), 0, 0},
      {"ZeroTimesExponentOfNines", "0E" + std::string(100, '9'), 0, 0},
      {"ExponentWithManyZeros", "1E" + std::string(100000, '0') + "4", 0, 10000},
      {"NegativeExponentWithManyZeros", "15E-" + std::string(100000, '0') + "1", 0, 2},
      {"DigitsAndExponentCancel", std::string(100000, '3') + "E-99996", 0, 3333},
      {"DigitsAndExponentCancelNegative", "-" + std::string(100000, '6') + "E-99996", 0, -6667},
      {"DigitsAndExponentCancelBeyond", std::string(100000, '3') + "E-99994", 6, 0},
      {"DigitsAndExponentCancelBelowATenth", std::string(100000, '3') + "E-100001", 0, 0},
      {"LongHalfBelowOddToEven", "34" + std::string(998, '9') + "E-999", 0, 4},
      {"LongHalfBelowEvenStays", "24" + std::string(998, '9') + "E-999", 0, 2},
      {"LongJustBelowHalf", "34" + std::string(10, '9') + "8" + std::string(987, '0') + "E-999", 0,
       3},
      {"LongHalfAboveEvenToEven", "25" + std::string(997, '0') + "1E-999", 0, 2},
      {"LongHalfAboveZeroStays", "5" + std::string(998, '0') + "1E-1000", 0, 0},
      {"LongHalfAfterManyZeros", "25" + std::string(100000, '0') + "E-100001", 0, 2},
      {"LongBlanksBetweenDigits", "3" + std::string(1000, ' ') + "5E-1", 0, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NumberReading reading = ReadMessageNumber(c.text);
    EXPECT_EQ(reading.error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(reading.value, c.value);
    }
    EXPECT_TRUE(ReadsAsTheReference(c.text));
  }
}

// Near a half, the rules round twice: first to double precision, which takes every value
// within half a unit in the last place of the half to the half itself, then halfway to even.
TEST(ReadMessageNumberRounding, HalvesAtTheLimitOfDoublePrecision) {
  const std::vector<Case> cases = {
      {"JustAboveHalfIsTheHalf", "2500000000000000001E-18", 0, 2},
      {"AboveTheHalfInDouble", "25000000000001E-13", 0, 3},
      {"JustBelowHalfIsTheHalf", "-3499999999999999999E-18", 0, -4},
      {"BelowTheHalfInDouble", "-34999999999999E-13", 0, -3},
      // 2.5 + 2^-52 and 3.5 - 2^-52 lie halfway to the next double and go to the half.
      {"UpperTieGoesToTheHalf", "25000000000000002220446049250313080847263336181640625E-52", 0, 2},
      {"AboveTheUpperTie", "250000000000000022204460492503130808472633361816406251E-53", 0, 3},
      {"LowerTieGoesToTheHalf", "34999999999999997779553950749686919152736663818359375E-52", 0, 4},
      {"BelowTheLowerTie", "349999999999999977795539507496869191527366638183593749E-53", 0, 3},
      // Below 1 the doubles above one half lie twice as far apart as those below it.
      {"ZeroUpperTie", "500000000000000055511151231257827021181583404541015625E-54", 0, 0},
      {"AboveTheZeroUpperTie", "5000000000000000555111512312578270211815834045410156251E-55", 0, 1},
      // At the ends of the 16-bit range.
      {"LargestPlusHalfInDouble", "32767499999999998181010596454143524169921875E-39", 6, 0},
      {"LargestBelowTheTie", "327674999999999981810105964541435241699218749E-40", 0, 32767},
      {"SmallestMinusHalfInDouble", "-3276850000000000363797880709171295166015625E-38", 0, -32768},
      {"SmallestBeyondTheTie", "-32768500000000003637978807091712951660156251E-39", 6, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const NumberReading reading = ReadMessageNumber(c.text);
    EXPECT_EQ(reading.error, c.error);
    if (c.error == 0) {
      EXPECT_EQ(reading.value, c.value);
    }
    EXPECT_TRUE(ReadsAsTheReference(c.text));
  }
}

// Texts made to lie near a half: an integer part, then 4 followed by nines or 5 followed by
// zeros, then other digits, with an exponent that puts the point after the integer part or
// one place to either side; with signs, blanks, both exponent letters and both cases.
TEST(ReadMessageNumberRounding, NearHalvesReadAsTheReference) {
  static constexpr const char* kIntegers[] = {
      "",      "0",     "1",     "2",     "3",     "7",     "8",     "15",    "16",
      "255",   "256",   "4095",  "4096",  "8191",  "8192",  "16383", "16384", "32766",
      "32767", "32768", "32769", "65535", "65536", "99999", "12345"};
  std::uint32_t state = 12345;
  const auto next = [&state](std::uint32_t bound) {
    state = state * 1103515245u + 12345u;
    return (state >> 8) % bound;
  };
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    if (next(3) == 0) {
      text += next(2) == 0 ? "-" : "+";
    }
    text += kIntegers[next(std::size(kIntegers))];
    const std::size_t integer_digits = text.size();
    const bool below = next(2) == 0;
    text += below ? '4' : '5';
    text.append(10 + next(50), below ? '9' : '0');
    const std::size_t tail = next(25);
    for (std::size_t k = 0; k < tail; ++k) {
      text += static_cast<char>('0' + next(10));
    }
    if (next(4) == 0) {
      text.insert(integer_digits + next(text.size() - integer_digits), 1, ' ');
    }
    std::size_t fraction_digits = 0;
    for (std::size_t k = integer_digits; k < text.size(); ++k) {
      fraction_digits += text[k] >= '0' && text[k] <= '9' ? 1 : 0;
    }
    text += "EeDd"[next(4)];
    text += '-';
    text += std::to_string(fraction_digits + next(3) - 1);
    ASSERT_TRUE(ReadsAsTheReference(text));
  }
}

}  // namespace
}  // namespace sweep
