#pragma once
// A workstation whose program directory holds one of the test client libraries under the
// library's Windows name, installed as the platform for one test, and access to the state of
// the library a session loaded.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "fake_dblib.h"
#include "nativedb/asa_session.h"
#include "platform/platform.h"
#include "support/workstation_builder.h"

namespace rudoz::nativedb::testing {

inline constexpr char kProgramDir[] = "C:\\Program Files\\Norvex\\Ledgerwell Point of Sale 8.0";

inline std::string FakeFile(const std::string& fake) { return std::string(NATIVEDB_FAKES_DIR) + "/" + fake + ".so"; }

class FakeLibraryTest : public ::testing::Test {
 protected:
  // Places the fake as `windowsPath` (default: dblib10.dll in the program directory) and opens
  // the workstation.
  void Install(const std::string& fake, std::string windowsPath = {}) {
    if (windowsPath.empty()) windowsPath = std::string(kProgramDir) + "\\dblib10.dll";
    builder_.File(windowsPath, rudoz::testing::ReadHostFile(FakeFile(fake)));
  }
  void Open() {
    ws_ = builder_.Open();
    scope_ = std::make_unique<platform::ScopedPlatform>(*ws_);
  }
  void OpenWith(const std::string& fake) {
    Install(fake);
    Open();
  }
  static fakedb::State& State(TAsaSession& s) {
    s.EnsureInterface();
    auto fn =
        reinterpret_cast<fakedb::State* (*)()>(platform::Modules().GetProcAddress(s.LibraryHandle(), "fakedb_state"));
    return *fn();
  }
  // A session on the fake with the usual login, not yet connected.
  static void Login(TAsaSession& s) {
    s.SetLibraryFile("dblib10.dll");
    s.LoginEngineName = "SHOP";
    s.LoginDatabase = "C:\\Data\\Shop.db";
    s.LoginUser = "dba";
    s.LoginPassword = "sql";
  }
  static bool Called(const fakedb::State& st, const std::string& call) {
    for (const auto& c : st.calls)
      if (c == call) return true;
    return false;
  }
  static std::vector<std::string> CallsStartingWith(const fakedb::State& st, const std::string& prefix) {
    std::vector<std::string> out;
    for (const auto& c : st.calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }

  rudoz::testing::WorkstationBuilder builder_;
  std::unique_ptr<platform::Workstation> ws_;
  std::unique_ptr<platform::ScopedPlatform> scope_;
};

}  // namespace rudoz::nativedb::testing
