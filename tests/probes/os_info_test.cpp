/*
 * Tests the operating system probes on workstations described by [System] ini values: platform id,
 * major and minor version, build and service pack. It covers how each combination is classified
 * and named, and the error raised for one that fits no kind. It also checks that the administrator
 * answer follows [User] Administrator, and that CreateElevatedComObject passes the factory's
 * result through only when consent is given.
 */
#include "probes/os_info.h"

#include <gtest/gtest.h>

#include "platform/errors.h"
#include "support/machines.h"
#include "support/workstation_builder.h"

namespace rudoz {
namespace {

using testing::ScopedWorkstation;
using testing::SystemIni;
using testing::WorkstationBuilder;

struct KindCase {
  int platform, major, minor, build;
  const char* servicePack;
  TWindowsKind kind;
  const char* text;
};

// Prints platform:major.minor so each table row is readable in gtest output.
void PrintTo(const KindCase& c, std::ostream* os) { *os << c.platform << ":" << c.major << "." << c.minor; }

class WindowsKind : public ::testing::TestWithParam<KindCase> {};

TEST_P(WindowsKind, ClassifiesAndNames) {
  const KindCase& c = GetParam();
  WorkstationBuilder b;
  b.Ini(SystemIni(c.platform, c.major, c.minor, c.build, c.servicePack));
  ScopedWorkstation ws(b);
  EXPECT_EQ(GetWindowsKind(), c.kind);
  EXPECT_EQ(GetWindowsVersionText(), c.text);
  // Relies on the enum order: every kind before wkWinNT belongs to the 9x family.
  EXPECT_EQ(IsWin9xFamily(), c.kind < wkWinNT);
}

// On platform 1 only the low 16 bits of the build are shown, so 0x04000395 shows as 917. Platform
// 2 shows the build for versions 4 and 5 but 0 from 6 on. A service pack is appended after a
// colon. Version 5.3 still reads as XP, majors 2 and 6 fall into wkWinNT6, and 10 gives
// wkWinLater.
INSTANTIATE_TEST_SUITE_P(
    Table, WindowsKind,
    ::testing::Values(
        KindCase{1, 4, 0, 0x04000395, "", wkWin95, "Windows 95 4.0 (Build 917)"},
        KindCase{1, 4, 10, 0x040A07CE, "", wkWin98, "Windows 98 4.10 (Build 1998)"},
        KindCase{1, 4, 90, 0x045A0BB8, "", wkWinMe, "Windows Me 4.90 (Build 3000)"},
        KindCase{2, 4, 0, 1381, "Service Pack 6", wkWinNT, "Windows NT 4.0 (Build 1381: Service Pack 6)"},
        KindCase{2, 5, 0, 2195, "Service Pack 4", wkWin2000, "Windows 2000 5.0 (Build 2195: Service Pack 4)"},
        KindCase{2, 5, 1, 2600, "", wkWinXP, "Windows XP 5.1 (Build 2600)"},
        KindCase{2, 5, 3, 2600, "", wkWinXP, "Windows XP 5.3 (Build 2600)"},
        KindCase{2, 5, 2, 3790, "Service Pack 2", wkWin2003, "Windows 2003 Server 5.2 (Build 3790: Service Pack 2)"},
        KindCase{2, 6, 0, 6001, "Service Pack 1", wkWinNT6, "Windows 6.0 (Build 0: Service Pack 1)"},
        KindCase{2, 6, 1, 7601, "", wkWinNT6, "Windows 6.1 (Build 0)"},
        KindCase{2, 2, 0, 1, "", wkWinNT6, "Windows 2.0 (Build 0)"},
        KindCase{2, 10, 0, 19045, "", wkWinLater, "Windows 10.0 (Build 0)"}));

TEST(WindowsKind, UnclassifiableWindowsRaises) {
  // Platform 1 with major version 5, and platform 3, fit no kind.
  for (const std::string& ini : {SystemIni(1, 5, 0, 0, ""), SystemIni(3, 5, 1, 0, "")}) {
    WorkstationBuilder b;
    b.Ini(ini);
    ScopedWorkstation ws(b);
    // Classifying directly returns wkUnknown without raising. Only GetWindowsKind and the text
    // turn that into an EOSError.
    EXPECT_EQ(ClassifyWindows(1, 5, 0), wkUnknown);
    try {
      GetWindowsKind();
      FAIL();
    } catch (const EOSError& e) {
      EXPECT_STREQ(e.what(), "Can not determine Windows version.");
    }
    EXPECT_THROW(GetWindowsVersionText(), EOSError);
  }
}

TEST(Administrator, FollowsTheTokenOfTheWorkstationUser) {
  // "1" means an administrator, and "0" means not one.
  for (const char* admin : {"1", "0"}) {
    WorkstationBuilder b;
    b.Ini(std::string("[User]\nAdministrator=") + admin + "\n");
    ScopedWorkstation ws(b);
    EXPECT_EQ(IsUserAdmin(), std::string(admin) == "1");
  }
}

TEST(ElevatedCreation, PassesTheResultCodeThrough) {
  static const platform::GUID kClass = platform::MakeGuid("{11111111-2222-3333-4444-555555555555}");
  // The factory reports success while handing back a null object, so only the result code is under
  // test.
  platform::RegisterComClass(kClass, [](const platform::GUID&, void** out) {
    *out = nullptr;
    return platform::S_OK;
  });
  WorkstationBuilder b;
  b.Reg("[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}]\n");
  {
    b.Ini("[User]\nElevationConsent=1\n");
    ScopedWorkstation ws(b);
    void* p = nullptr;
    // With consent given, the factory's S_OK is returned unchanged.
    EXPECT_EQ(CreateElevatedComObject(0, kClass, platform::IID_IUnknown, &p), platform::S_OK);
  }
  WorkstationBuilder declined;
  declined.Reg("[HKEY_CLASSES_ROOT\\CLSID\\{11111111-2222-3333-4444-555555555555}]\n")
      .Ini("[User]\nElevationConsent=0\n");
  ScopedWorkstation ws(declined);
  void* p = nullptr;
  EXPECT_EQ(CreateElevatedComObject(0, kClass, platform::IID_IUnknown, &p), platform::HRESULT_ERROR_CANCELLED);
  // An unregistered class also yields cancelled, not a registration failure, so the declined
  // consent decides the result.
  EXPECT_EQ(CreateElevatedComObject(0, platform::MakeGuid("{99999999-2222-3333-4444-555555555555}"),
                                    platform::IID_IUnknown, &p),
            platform::HRESULT_ERROR_CANCELLED);
}

}  // namespace
}  // namespace rudoz
