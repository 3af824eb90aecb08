// The facts the message form asks the system for: the message font and whether the internet
// can be reached.
#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/workstation_builder.h"

namespace rudoz::platform {
namespace {

// One workstation setup: the INI text given to the builder and the font face, point size and
// internet answer the platform must report for it; the empty INI gives the defaults.
struct Case {
  const char* ini;
  const char* face;
  int points;
  bool internet;
};

class MessageFacts : public ::testing::TestWithParam<Case> {};

TEST_P(MessageFacts, ComeFromTheWorkstationOrTheDefaults) {
  testing::WorkstationBuilder b;
  b.Ini(GetParam().ini);
  testing::ScopedWorkstation ws(b);
  // Face and size come from MessageFont in [System], split at the comma with the blanks around it
  // dropped, as the third row shows.
  const SystemFont font = System().MessageFont();
  EXPECT_EQ(font.face, GetParam().face);
  EXPECT_EQ(font.points, GetParam().points);
  // The expected answer follows the Internet entry of [Network] alone: 0 gives false, 1 gives
  // true, and a missing entry gives true.
  EXPECT_EQ(Sockets().InternetCheckConnection("http://www.norvex.example/", 1), GetParam().internet);
}

INSTANTIATE_TEST_SUITE_P(Facts, MessageFacts,
                         ::testing::Values(Case{"", "Tahoma", 8, true},
                                           Case{"[System]\nMessageFont=Segoe UI,9\n[Network]\nInternet=0\n", "Segoe UI",
                                                9, false},
                                           Case{"[System]\nMessageFont=MS Sans Serif , 10\n[Network]\nInternet=1\n",
                                                "MS Sans Serif", 10, true}));

}  // namespace
}  // namespace rudoz::platform
