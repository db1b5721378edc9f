// ConWrite with the console pieces of DOS (128 bytes) over this host: a text that holds
// 0xFF goes out through the writer's own buffer one piece at a time, each piece once and
// in order, and no piece after a device failure. The host's own pieces hold every text
// whole, so only this build can show it.
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "dosfile/dosfile.h"
#include "hosts/host.h"
#include "platform/limits.h"
#include "support/case_name.h"
#include "support/faulty_dos.h"
#include "support/strings.h"

namespace dosfile {
namespace {

using namespace std::string_view_literals;
using testsupport::Fault;
using testsupport::FaultyDos;
using testsupport::Kind;
using testsupport::PrintTo;
using testsupport::Str;

static_assert(platform::kConsolePieceBytes == platform::kDosConsolePieceBytes);
constexpr std::size_t kPiece = platform::kConsolePieceBytes;

// A "Processing" line of 190 bytes over a MailDir holding 0xFF, and what the console gets.
constexpr std::string_view kProcessing =
    "Processing \\FIDO\\NET\xFF"
    "MAIL\\ZONE2\\REGION24\\NET2448\\HUB0100\\NODE0101\\POINT0001\\INBOUND\\SECURE\\"
    "ARCHIVE\\1990\\1991\\1992\\1993\\1994\\1995\\1996\\1997\\1998\\1999\\2000\\2001\\"
    "2002\\2003\\2004\\2005\\2006\\ ...\r\n"sv;
constexpr std::string_view kProcessingShown =
    "Processing \\FIDO\\NET MAIL\\ZONE2\\REGION24\\NET2448\\HUB0100\\NODE0101\\POINT0001\\"
    "INBOUND\\SECURE\\ARCHIVE\\1990\\1991\\1992\\1993\\1994\\1995\\1996\\1997\\1998\\1999\\"
    "2000\\2001\\2002\\2003\\2004\\2005\\2006\\ ...\r\n"sv;
static_assert(kProcessing.size() == 190 && kProcessingShown.size() == 190);

// `length` bytes counting up from 0 and wrapping: a 0xFF every 256 bytes, and no two
// neighbouring pieces alike.
std::string Counting(std::size_t length) {
  std::string text(length, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    text[i] = static_cast<char>(i & 0xFF);
  }
  return text;
}

std::string Blanked(std::string text) {
  for (char& ch : text) {
    if (ch == '\xFF') {
      ch = ' ';
    }
  }
  return text;
}

struct PiecesCase {
  const char* name;
  std::string text;
  std::string bytes;
  std::size_t requests;
};

const PiecesCase kCases[] = {
    {"OnePieceWhole", std::string(kPiece - 1, 'a') + "\xFF", std::string(kPiece - 1, 'a') + " ", 1},
    {"OneByteMore", "\xFF" + std::string(kPiece - 1, 'a') + "b",
     " " + std::string(kPiece - 1, 'a') + "b", 2},
    {"ProcessingLine", std::string(kProcessing), std::string(kProcessingShown), 2},
    {"ThreePieces", Counting(300), Blanked(Counting(300)), 3},
    {"LongestString", Counting(65535), Blanked(Counting(65535)), 512},
};

// The console captured by the double.
class CapturedConsole : public testing::Test {
 protected:
  CapturedConsole() : dos(real) {
    dos.CaptureConsole();
    UsePlatform(dos);
  }

  platform::HostDos real;
  FaultyDos dos;
};

class ConWritePiecesTest : public CapturedConsole,
                           public testing::WithParamInterface<PiecesCase> {};

TEST_P(ConWritePiecesTest, SendsEachPieceOnceInOrder) {
  const PiecesCase& c = GetParam();
  const dosfile::String& text = Str(c.text);

  ConWrite(text);

  EXPECT_TRUE(dos.console() == c.bytes) << "the console bytes differ";
  EXPECT_EQ(dos.console().size(), c.bytes.size());
  EXPECT_EQ(dos.LogOf(Kind::kConsoleOut).size(), c.requests);
  EXPECT_TRUE(text.View() == c.text) << "the string keeps its own bytes";
  EXPECT_EQ(TakeDeviceFailure(), 0);
}

INSTANTIATE_TEST_SUITE_P(Blanked, ConWritePiecesTest, testing::ValuesIn(kCases),
                         testsupport::CaseName());

// A device failure at a piece: that request is the last, the pieces before it are out,
// and the failure is held for the caller's statement.
struct FailureCase {
  const char* name;
  int failing;  // the console request that fails, from 1
};

const FailureCase kFailures[] = {{"FirstPiece", 1}, {"SecondPiece", 2}, {"LastPiece", 3}};

class ConWritePieceFailureTest : public CapturedConsole,
                                 public testing::WithParamInterface<FailureCase> {};

TEST_P(ConWritePieceFailureTest, MakesNoRequestAfterIt) {
  const FailureCase& c = GetParam();
  dos.FailRequestOf(Kind::kConsoleOut, c.failing, {Fault::Type::kDeviceFailure, 57});

  ConWrite(Str(Counting(300)));

  EXPECT_EQ(dos.LogOf(Kind::kConsoleOut).size(), static_cast<std::size_t>(c.failing));
  EXPECT_TRUE(dos.console() == Blanked(Counting(300)).substr(0, (c.failing - 1) * kPiece))
      << "only the pieces before the failing one reach the console";
  EXPECT_EQ(TakeDeviceFailure(), 57);
}

INSTANTIATE_TEST_SUITE_P(Blanked, ConWritePieceFailureTest, testing::ValuesIn(kFailures),
                         testsupport::CaseName());

}  // namespace
}  // namespace dosfile
