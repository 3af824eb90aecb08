// Loading libraries by bare name inside the workstation, in Windows' order, and the current
// directory and search path that go with it.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/errors.h"
#include "platform/platform.h"
#include "support/workstation_builder.h"

namespace rudoz::testing {
namespace {

using platform::LONG;

// Any loadable shared object stands for a library file.
constexpr const char* kLoadable = "/lib/x86_64-linux-gnu/libm.so.6";
constexpr const char* kProgramDir = "C:\\Program Files\\Shop";

class ModuleSearch : public ::testing::Test {
 protected:
  void Place(const std::string& windowsPath) {
    builder_.Dir(windowsPath.substr(0, windowsPath.rfind('\\')));
    builder_.Write();
    std::filesystem::copy_file(kLoadable, builder_.HostPath(windowsPath),
                               std::filesystem::copy_options::overwrite_existing);
  }
  WorkstationBuilder builder_;
};

TEST_F(ModuleSearch, BareNamesAreFoundInWindowsOrderAndNowhereElse) {
  builder_.Ini(std::string("[System]\nProgramDir=") + kProgramDir + "\n");
  builder_.Reg(
      "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Control\\Session Manager\\Environment]\n"
      "\"Path\"=\"%SystemRoot%\\\\Tools; C:\\\\Vendor\\\\Bin\\\\ \"\n");
  builder_.Dir("C:\\Work");
  Place(std::string(kProgramDir) + "\\first.dll");
  Place("C:\\Windows\\System32\\first.dll");
  Place("C:\\Work\\second.dll");
  Place("C:\\Windows\\System32\\third.dll");
  Place("C:\\Windows\\Tools\\fourth.dll");
  Place("C:\\Vendor\\Bin\\fifth.dll");
  ScopedWorkstation ws(builder_);
  auto& modules = platform::Modules();
  LONG error = 0;
  EXPECT_EQ(modules.GetCurrentDirectory(), kProgramDir);
  EXPECT_FALSE(modules.SetCurrentDirectory("C:\\Nowhere", error));
  EXPECT_EQ(error, platform::ERROR_FILE_NOT_FOUND);
  ASSERT_TRUE(modules.SetCurrentDirectory("C:\\Work\\", error));
  EXPECT_EQ(modules.GetCurrentDirectory(), "C:\\Work");

  struct Case {
    const char* name;
    const char* found;  // empty: not found
  } cases[] = {
      {"first.dll", "C:\\Program Files\\Shop\\first.dll"},  // the program directory before System32
      {"SECOND.DLL", "C:\\Work\\SECOND.DLL"},               // the current directory
      {"third.dll", "C:\\Windows\\System32\\third.dll"},
      {"fourth.dll", "C:\\Windows\\Tools\\fourth.dll"},  // PATH, %SystemRoot% expanded
      {"fifth.dll", "C:\\Vendor\\Bin\\fifth.dll"},
      {"sixth.dll", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(modules.SearchPath(c.name, error), c.found) << c.name;
    void* h = modules.LoadLibrary(c.name, error);
    EXPECT_EQ(h != nullptr, *c.found != '\0') << c.name;
    if (h) {
      EXPECT_NE(modules.GetProcAddress(h, "cos"), nullptr);
      modules.FreeLibrary(h);
    } else {
      EXPECT_EQ(error, platform::ERROR_MOD_NOT_FOUND);
      EXPECT_EQ(platform::SystemErrorText(platform::HResultFromWin32(error)),
                "The specified module could not be found");
    }
  }
  // Without an extension ".dll" is meant; a path with a directory part names exactly one file.
  void* h = modules.LoadLibrary("third", error);
  EXPECT_NE(h, nullptr);
  modules.FreeLibrary(h);
  EXPECT_EQ(modules.LoadLibrary("C:\\Windows\\first.dll", error), nullptr);
  EXPECT_EQ(error, platform::ERROR_MOD_NOT_FOUND);
  h = modules.LoadLibrary("..\\Windows\\System32\\first.dll", error);  // relative to C:\Work
  EXPECT_NE(h, nullptr);
  modules.FreeLibrary(h);
}

}  // namespace
}  // namespace rudoz::testing
