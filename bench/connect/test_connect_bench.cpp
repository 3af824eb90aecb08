// The time from the test-connect dialog's OK to its answer for a successful local connection (the
// product connection's whole connect sequence: parameters, library, connect, options, server
// kind and session id), against the client library alone connecting with the same connection
// string (BM_TestConnect<ClientLibrary>). Both on a fresh copy of the bundled server workstation
// whose database service the first connect starts (not timed). Prints the medians of 20 runs each
// and their ratio.
#include <dlfcn.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "connect/database_service_plan.h"
#include "connect/ndb_sql_connection.h"
#include "connect/test_connection.h"
#include "platform/db_client_abi.h"
#include "platform/workstation/workstation.h"

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRuns = 20;

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.size() % 2 ? v[v.size() / 2] : (v[v.size() / 2 - 1] + v[v.size() / 2]) / 2;
}

// A copy of the bundled server with a loopback address of its own.
std::string FreshServer() {
  const std::string folder = (fs::temp_directory_path() / ("rudoz-bench-" + std::to_string(::getpid()))).string();
  fs::remove_all(folder);
  fs::copy(RUDOZ_BUNDLED_SERVER, folder, fs::copy_options::recursive);
  std::ifstream in(folder + "/workstation.ini");
  std::stringstream text;
  text << in.rdbuf();
  const std::string own = "127." + std::to_string(1 + ::getpid() % 250) + ".251.";
  std::ofstream(folder + "/workstation.ini", std::ios::trunc)
      << std::regex_replace(text.str(), std::regex("127\\.0\\.0\\."), own);
  return folder;
}

}  // namespace

int main() {
  const std::string folder = FreshServer();
  double ours = 0, library = 0;
  {
    auto machine = rudoz::platform::Workstation::Open(folder);
    rudoz::platform::ScopedPlatform scope(*machine);
    machine->Sockets().Startup(0x0202);
    machine->SetDatabaseServicePlan(&rudoz::connect::PlanDatabaseService);
    machine->EnsureDatabaseService();

    std::vector<double> times;
    for (int i = 0; i <= kRuns; ++i) {
      auto connection = rudoz::connect::CreateProductConnection();
      const auto start = Clock::now();
      const auto answer = rudoz::connect::TestConnect(*connection, "Shop", "SERVER1", 5, false);
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (!answer.Connected) {
        std::fprintf(stderr, "no connection: %s\n", answer.Text.c_str());
        return 1;
      }
      if (i > 0) times.push_back(ms);  // the first run loads the library
    }
    ours = Median(times);

    // The same connection string through the client library alone.
    auto connection = rudoz::connect::CreateProductConnection();
    connection->SetDatabase("KVPR5SERVER1        Shop");
    const auto p = connection->SessionParams();
    const std::string text = "eng=" + p.LoginEngineName + ";" + p.ClientParams + ";uid=RUDOZAppInfo;pwd=MARLO";
    const std::string library_file = *machine->Resolve(connection->ClientLibrary);
    void* lib = ::dlopen(library_file.c_str(), RTLD_NOW | RTLD_LOCAL);
    auto init = reinterpret_cast<rudoz::dbabi::db_init_fn>(::dlsym(lib, "db_init"));
    auto connect = reinterpret_cast<rudoz::dbabi::db_string_connect_fn>(::dlsym(lib, "db_string_connect"));
    auto disconnect = reinterpret_cast<rudoz::dbabi::db_string_disconnect_fn>(::dlsym(lib, "db_string_disconnect"));
    auto fini = reinterpret_cast<rudoz::dbabi::db_fini_fn>(::dlsym(lib, "db_fini"));
    times.clear();
    for (int i = 0; i <= kRuns; ++i) {
      rudoz::dbabi::SQLCA ca{};
      init(&ca);
      const auto start = Clock::now();
      connect(&ca, text.c_str());
      const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      if (ca.sqlcode != 0) {
        std::fprintf(stderr, "the library did not connect: %d\n", ca.sqlcode);
        return 1;
      }
      disconnect(&ca, nullptr);
      fini(&ca);
      if (i > 0) times.push_back(ms);
    }
    library = Median(times);
  }
  fs::remove_all(folder);
  std::printf("BM_TestConnect<Ours>           median of %d: %8.2f ms\n", kRuns, ours);
  std::printf("BM_TestConnect<ClientLibrary>  median of %d: %8.2f ms\n", kRuns, library);
  std::printf("ratio Ours / ClientLibrary: %.2f\n", ours / library);
  return 0;
}
