#pragma once
// A database workstation (its own loopback address, the engine, the shop database with the
// product's logins) installed as the process's platform, with the client and tools libraries
// beside the program, and the process-wide discovery made afresh for it.
#include <filesystem>
#include <memory>
#include <string>

#include "connect/product_programs.h"
#include "platform/platform.h"
#include "platform/workstation/workstation.h"
#include "standins/db/db_fixture.h"

namespace rudoz::testing {

inline constexpr char kProgramDir[] = "C:\\Program Files\\Norvex\\Ledgerwell Point of Sale 8.0\\";
// The name the product connects to for company Shop on computer SERVER1.
inline constexpr char kShopServer[] = "KVPR5SERVER1        Shop";

class ConnectWorkstation {
 public:
  // libraries: the client library files placed beside the program.
  explicit ConnectWorkstation(std::initializer_list<const char*> libraries = {"dblib10.dll"},
                              const std::string& extraIni = {})
      : db_(extraIni) {
    for (const char* name : libraries) Place(std::string(RUDOZ_TEST_DBLIB_DIR) + "/dblib10.dll", kProgramDir, name);
    Place(std::string(RUDOZ_TEST_DBLIB_DIR) + "/dbtool10.dll", kProgramDir, "dbtool10.dll");
    connect::ForgetProductPrograms();
    platform_ = platform::Workstation::Open(db_.folder());
    scope_ = std::make_unique<platform::ScopedPlatform>(*platform_);
    platform_->Sockets().Startup(0x0202);
  }
  ~ConnectWorkstation() {
    connect::ForgetProductPrograms();
    scope_.reset();
  }

  // Copies a host file into a folder of the workstation under a name.
  void Place(const std::string& from, const std::string& windowsDir, const std::string& name) {
    std::filesystem::create_directories(db_.HostPath(windowsDir));
    std::filesystem::copy_file(from, db_.HostPath(windowsDir) + "/" + name,
                               std::filesystem::copy_options::overwrite_existing);
  }

  DbWorkstation& db() { return db_; }
  platform::Workstation& machine() { return *platform_; }

 private:
  DbWorkstation db_;
  std::unique_ptr<platform::Workstation> platform_;
  std::unique_ptr<platform::ScopedPlatform> scope_;
};

}  // namespace rudoz::testing
