// Feeds arbitrary bytes to the database area's readers of outside text, through a workstation
// file: the start-up error scan must answer exactly as the line walk over LoadTextFile's lines,
// and the configuration reader must read any text without failing.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "dblog/company_names.h"
#include "dblog/database_config.h"
#include "dblog/server_logs.h"
#include "platform/workstation/workstation.h"

namespace {

// Builds a temporary workstation folder holding a registry file and an empty shop.db, opens it,
// and keeps a ScopedPlatform alive so the Windows-style path below reaches files under folder.
struct Fixture {
  Fixture() {
    char tmpl[] = "/tmp/rudoz-fuzz-dblog-XXXXXX";
    folder = ::mkdtemp(tmpl);
    std::filesystem::create_directories(folder + "/C/Data/Shop");
    std::ofstream(folder + "/registry.reg") << "Windows Registry Editor Version 5.00\n";
    std::ofstream(folder + "/C/Data/Shop/shop.db") << "";
    ws = rudoz::platform::Workstation::Open(folder);
    scope = std::make_unique<rudoz::platform::ScopedPlatform>(*ws);
  }
  std::string folder;
  std::unique_ptr<rudoz::platform::Workstation> ws;
  std::unique_ptr<rudoz::platform::ScopedPlatform> scope;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Static, so the folder is made once per process and every input reuses it.
  static Fixture fixture;
  const std::string text(reinterpret_cast<const char*>(data), size);
  {
    std::ofstream out(fixture.folder + "/C/Data/Shop/input.txt", std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  const std::string path = "C:\\Data\\Shop\\input.txt";
  rudoz::TStringList lines;
  // Loading must succeed whatever the bytes are.
  if (!rudoz::LoadTextFile(path, lines, 0)) std::abort();
  // Scanning the file directly must agree with scanning the lines it loaded.
  if (rudoz::ReadStartupError(path) != rudoz::FindStartupError(lines)) std::abort();

  rudoz::TStringList files;
  rudoz::TDatabaseConfigSettings settings;
  if (!rudoz::ReadDatabaseConfig(path, files, 5, true, settings)) std::abort();
  // Whatever the text sets, these time-outs must come out at least 50 and 1000.
  if (settings.TimeOut < 50 || settings.PollTimeOut < 1000) std::abort();
  for (const std::string& file : files) {
    // Any company data name taken from a listed file path must be at most 20 characters.
    if (rudoz::CompanyDataNameFromPath(file).size() > 20) std::abort();
    (void)rudoz::DatabaseServerName(rudoz::CompanyDataNameFromPath(file), false, "SERVER1", 5);
  }
  (void)rudoz::PickCompanyDatabase(files, false);
  (void)rudoz::LogDateFromName(text, "SvrMsgs");
  return 0;
}
