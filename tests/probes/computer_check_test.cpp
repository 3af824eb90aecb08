/*
 * Checks that browse results are cut down to a bare computer name, and that name lookups answer
 * from the workstation's configured hosts through its sockets layer. When the sockets are set to
 * broken, even a configured host does not resolve.
 */
#include "probes/computer_check.h"

#include <gtest/gtest.h>

#include "platform/platform.h"
#include "support/workstation_builder.h"

namespace rudoz {
namespace {

using testing::ScopedWorkstation;
using testing::WorkstationBuilder;

TEST(ComputerNameFromBrowseResult, DropsTheLeadingBackslashesAndTheShare) {
  const std::pair<const char*, const char*> cases[] = {
      {"\\\\SERVER1", "SERVER1"},
      {"\\\\SERVER1\\Data", "SERVER1"},
      {"SERVER1", "SERVER1"},
      {"\\SERVER1", "\\SERVER1"},
      {"\\\\", ""},
      {"", ""},
  };
  for (auto [in, out] : cases) EXPECT_EQ(ComputerNameFromBrowseResult(in), out) << in;
}

TEST(CanResolveComputer, AsksWindowsSockets) {
  WorkstationBuilder b;
  b.Ini("[Hosts]\nSERVER1=10.0.0.5");
  ScopedWorkstation ws(b);
  // Startup must report success here, so that the lookups below test name resolution rather than a
  // failed start.
  ASSERT_EQ(platform::Sockets().Startup(0x0202), 0);
  EXPECT_TRUE(CanResolveComputer("SERVER1"));
  // The lower-case spelling still resolves, so the lookup of the configured host ignores case.
  EXPECT_TRUE(CanResolveComputer("server1"));
  EXPECT_TRUE(CanResolveComputer("localhost"));
  EXPECT_FALSE(CanResolveComputer("POS2"));
  EXPECT_FALSE(CanResolveComputer(""));
}

TEST(CanResolveComputer, BrokenSocketsResolveNothing) {
  WorkstationBuilder b;
  b.Ini("[Network]\nSockets=broken\n[Hosts]\nSERVER1=10.0.0.5");
  ScopedWorkstation ws(b);
  // The result is not checked: with broken sockets, the start itself may fail.
  platform::Sockets().Startup(0x0202);
  EXPECT_FALSE(CanResolveComputer("SERVER1"));
}

}  // namespace
}  // namespace rudoz
