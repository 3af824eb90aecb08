// The elevation shield as the shell's stock icon: its location from the shell (Windows Vista
// and later only) and its picture from the icon group of that library.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <fstream>
#include <sstream>

#include "pe_writer.h"
#include "platform/platform.h"
#include "support/workstation_builder.h"
#include "ui/icon_resource.h"

namespace rudoz::ui {
namespace {

// Reads the whole file as bytes; a file that cannot be opened yields an empty string.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Builds a resource library whose icon group 78 holds the shield PNG. The shell reports this group
// as index -78, and the picture test below loads it by 78.
std::string ShellIcons() {
  std::vector<tools::PeResource> resources;
  EXPECT_TRUE(tools::AddPngIcon(resources, std::uint16_t{78}, 1, ReadFile(RUDOZ_SHIELD_PNG)));
  return tools::BuildResourceDll(resources);
}

TEST(ShellStockIcon, TheShieldComesFromImageresFromVistaOn) {
  struct Case {
    const char* ini;
    platform::HRESULT result;
  };
  for (const Case& c : {Case{"[System]\nMajorVersion=5\nMinorVersion=1\n", platform::E_NOTIMPL},
                        Case{"[System]\nMajorVersion=6\nMinorVersion=0\n", platform::S_OK},
                        Case{"[System]\nMajorVersion=10\nMinorVersion=0\n", platform::S_OK}}) {
    rudoz::testing::WorkstationBuilder b;
    b.Ini(c.ini);
    rudoz::testing::ScopedWorkstation ws(b);
    std::string path;
    int index = 0;
    EXPECT_EQ(platform::Shell().GetStockIconLocation(platform::SIID_SHIELD, path, index), c.result) << c.ini;
    if (c.result == platform::S_OK) {
      EXPECT_EQ(path, "C:\\Windows\\System32\\imageres.dll");
      EXPECT_EQ(index, -78);
      // On a supported version, another stock icon id (3 here) is refused with E_INVALIDARG, not
      // answered with the shield's location.
      EXPECT_EQ(platform::Shell().GetStockIconLocation(3, path, index), platform::E_INVALIDARG);
    }
  }
}

// The generated library is placed at the path the shell reported and loaded through the platform's
// module layer, so LoadIconResource reads it as it would a system module.
TEST(ShellStockIcon, TheIconGroupGivesItsPictureAtTheAskedSize) {
  rudoz::testing::WorkstationBuilder b;
  b.File("C:\\Windows\\System32\\imageres.dll", ShellIcons());
  rudoz::testing::ScopedWorkstation ws(b);
  platform::LONG error = 0;
  void* module = platform::Modules().LoadLibrary("C:\\Windows\\System32\\imageres.dll", error);
  ASSERT_NE(module, nullptr);
  // Asked for 24 pixels, the group gives a 24x24 image. Its bottom-left corner is transparent and
  // a blue area sits at (6, 10). A group id that is absent (79) gives a null image, and asking for
  // 48 gives 48x48 from the same group.
  const QImage shield = LoadIconResource(module, 78, 24);
  ASSERT_FALSE(shield.isNull());
  EXPECT_EQ(shield.size(), QSize(24, 24));
  EXPECT_EQ(qAlpha(shield.pixel(0, 23)), 0);               // transparent corner
  EXPECT_GT(QColor(shield.pixel(6, 10)).blue(), 150);      // the blue quarter
  EXPECT_TRUE(LoadIconResource(module, 79, 24).isNull());  // no such group
  EXPECT_EQ(LoadIconResource(module, 78, 48).size(), QSize(48, 48));
  // The module handle is freed while the ScopedWorkstation that provided the file is still alive.
  platform::Modules().FreeLibrary(module);
}

}  // namespace
}  // namespace rudoz::ui
