// Libraries loaded through the platform: Windows libraries as data-only modules with their
// resources, counted loads, the program's own module.
#include <gtest/gtest.h>

#include "pe_writer.h"
#include "platform/platform.h"
#include "support/workstation_builder.h"

namespace rudoz::platform {
namespace {

// Kept with its trailing backslash so file names are appended straight to it.
constexpr const char* kProgramDir = "C:\\Program Files\\Norvex\\Ledgerwell Point of Sale 8.0\\";

// Builds a resource-only PE image holding one RCDATA resource numbered 242 in US English whose
// data is the given text.
std::string Library(const std::string& catalogue) {
  return tools::BuildResourceDll({{tools::kRtRcData, std::uint16_t{242}, tools::kLangEnglishUs, catalogue}});
}

TEST(Modules, AWindowsLibraryLoadsAsADataOnlyModule) {
  testing::WorkstationBuilder b;
  b.File(std::string(kProgramDir) + "ZIVOZAdo.dll", Library("<messages/>"));
  testing::ScopedWorkstation ws(b);
  LONG error = -1;
  // The file is stored as ZIVOZAdo.dll and loaded as zivozado.DLL, so the path lookup ignores
  // letter case.
  void* h = Modules().LoadLibrary(std::string(kProgramDir) + "zivozado.DLL", error);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(error, ERROR_SUCCESS);
  // A data-only module exports nothing, so even DllMain is not found.
  EXPECT_EQ(Modules().GetProcAddress(h, "DllMain"), nullptr);
  auto data = Modules().FindResource(h, RT_RCDATA, 242, error);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(*data, "<messages/>");
  EXPECT_FALSE(Modules().FindResource(h, RT_RCDATA, 243, error));
  EXPECT_EQ(error, ERROR_RESOURCE_NAME_NOT_FOUND);

  // A second load is the same module; it goes away with the last free.
  EXPECT_EQ(Modules().LoadLibrary(std::string(kProgramDir) + "ZIVOZAdo.dll", error), h);
  // Loads are counted: after two loads the first free leaves the handle usable, and the second
  // makes FindResource report ERROR_INVALID_HANDLE.
  Modules().FreeLibrary(h);
  EXPECT_TRUE(Modules().FindResource(h, RT_RCDATA, 242, error));
  Modules().FreeLibrary(h);
  EXPECT_FALSE(Modules().FindResource(h, RT_RCDATA, 242, error));
  EXPECT_EQ(error, ERROR_INVALID_HANDLE);
}

TEST(Modules, FilesThatAreNoLibraryDoNotLoad) {
  testing::WorkstationBuilder b;
  b.File("C:\\Lib\\notes.dll", "just text");
  // The first 100 bytes of a real image are refused with the same error as plain text.
  b.File("C:\\Lib\\half.dll", Library("<messages/>").substr(0, 100));
  testing::ScopedWorkstation ws(b);
  struct Case {
    const char* path;
    LONG error;
  };
  for (const Case& c :
       {Case{"C:\\Lib\\notes.dll", ERROR_BAD_EXE_FORMAT}, Case{"C:\\Lib\\half.dll", ERROR_BAD_EXE_FORMAT},
        Case{"C:\\Lib\\missing.dll", ERROR_MOD_NOT_FOUND}}) {
    LONG error = 0;
    EXPECT_EQ(Modules().LoadLibrary(c.path, error), nullptr) << c.path;
    EXPECT_EQ(error, c.error) << c.path;
  }
}

// Without a program file the program module still exists and stays the same across calls, but
// holds no resources, which FindResource reports as ERROR_RESOURCE_DATA_NOT_FOUND.
TEST(Modules, TheProgramsOwnModuleHasTheResourcesOfTheProgramFile) {
  {
    testing::WorkstationBuilder b;
    testing::ScopedWorkstation ws(b);
    LONG error = 0;
    void* self = Modules().ProgramModule();
    ASSERT_NE(self, nullptr);
    EXPECT_EQ(Modules().ProgramModule(), self);
    EXPECT_FALSE(Modules().FindResource(self, RT_RCDATA, 242, error));
    EXPECT_EQ(error, ERROR_RESOURCE_DATA_NOT_FOUND);
  }
  // The first ScopedWorkstation ended at the brace, so this one starts fresh; the image placed as
  // ConnTest.exe in the program directory supplies the program module's resources.
  testing::WorkstationBuilder b;
  b.File(std::string(kProgramDir) + "ConnTest.exe", Library("<own/>"));
  testing::ScopedWorkstation ws(b);
  LONG error = 0;
  auto data = Modules().FindResource(Modules().ProgramModule(), RT_RCDATA, 242, error);
  ASSERT_TRUE(data.has_value());
  EXPECT_EQ(*data, "<own/>");
}

}  // namespace
}  // namespace rudoz::platform
