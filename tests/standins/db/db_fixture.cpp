/*
 * Gives each database test its own workstation, engine processes and loaded client library. DbLib
 * opens the library with dlopen and resolves its entry points by name, and Lib() keeps one such
 * instance for the whole process. DbWorkstation writes an ini whose host table maps SERVER1 to a
 * per-test loopback address, copies the engine program in, exports RUDOZ_WORKSTATION and creates
 * the shop database by running the engine to its end. SpawnEngine starts long-running engines,
 * which the destructor kills. Conn wraps one communication area, and ShopConnectString builds the
 * connect string that reaches SERVER1.
 */
#include "standins/db/db_fixture.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "dbwire/rendezvous.h"
#include "dbwire/socket_io.h"

namespace rudoz::testing {
namespace {

// Joins the directory from the RUDOZ_TEST_DBLIB_DIR macro with the file name, so the library is
// loaded by absolute path.
std::string LibraryPath(const std::string& file) { return std::string(RUDOZ_TEST_DBLIB_DIR) + "/" + file; }

// The returned pointers point into storage's strings, so storage must outlive the result and must
// not change until execv runs. For example, program "e" with args {"-n","x"} gives
// {"e","-n","x",nullptr}; the trailing null is what execv needs.
std::vector<char*> Argv(const std::string& program, const std::vector<std::string>& args,
                        std::vector<std::string>& storage) {
  storage.clear();
  storage.push_back(program);
  storage.insert(storage.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : storage) argv.push_back(s.data());
  argv.push_back(nullptr);
  return argv;
}

}  // namespace

DbLib::DbLib(const std::string& fileName) {
  // RTLD_NOW resolves every symbol the library needs at load time, so an unresolvable dependency
  // throws here rather than failing at a later call.
  handle = ::dlopen(LibraryPath(fileName).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle) throw std::runtime_error(std::string("cannot load the client library: ") + ::dlerror());
  // Get does not check its result: a name the library lacks leaves that member null, because dlsym
  // returns null.
  init = Get<dbabi::db_init_fn>("db_init");
  fini = Get<dbabi::db_fini_fn>("db_fini");
  connect = Get<dbabi::db_string_connect_fn>("db_string_connect");
  disconnect = Get<dbabi::db_string_disconnect_fn>("db_string_disconnect");
  start_engine = Get<dbabi::db_start_engine_fn>("db_start_engine");
  start_database = Get<dbabi::db_start_database_fn>("db_start_database");
  stop_engine = Get<dbabi::db_stop_engine_fn>("db_stop_engine");
  find_engine = Get<dbabi::db_find_engine_fn>("db_find_engine");
  ping = Get<dbabi::db_string_ping_server_fn>("db_string_ping_server");
  register_callback = Get<dbabi::db_register_a_callback_fn>("db_register_a_callback");
  error_message = Get<dbabi::sqlerror_message_fn>("sqlerror_message");
  cancel = Get<dbabi::db_cancel_request_fn>("db_cancel_request");
  is_working = Get<dbabi::db_is_working_fn>("db_is_working");
  connection_info = Get<dbabi::db_connection_info_fn>("db_connection_info");
  alloc = Get<dbabi::alloc_sqlda_fn>("alloc_sqlda");
  free = Get<dbabi::free_sqlda_fn>("free_sqlda");
  alloc_noind = Get<dbabi::alloc_sqlda_noind_fn>("alloc_sqlda_noind");
  fill = Get<dbabi::fill_sqlda_fn>("fill_sqlda");
  free_filled = Get<dbabi::free_filled_sqlda_fn>("free_filled_sqlda");
  commit = Get<dbabi::dbpp_commit_fn>("dbpp_commit");
  rollback = Get<dbabi::dbpp_rollback_fn>("dbpp_rollback");
  getoption = Get<dbabi::dbpp_getoption_fn>("dbpp_getoption");
  setoption = Get<dbabi::dbpp_setoption_fn>("dbpp_setoption");
  prepare = Get<dbabi::dbpp_prepare_describe_fn>("dbpp_prepare_describe");
  dropstmt = Get<dbabi::dbpp_dropstmt_fn>("dbpp_dropstmt");
  execute = Get<dbabi::dbpp_execute_into_fn>("dbpp_execute_into");
  execute_imm = Get<dbabi::dbpp_execute_imm_fn>("dbpp_execute_imm");
  describe = Get<dbabi::dbpp_describe_fn>("dbpp_describe");
  describe_cursor = Get<dbabi::dbpp_describe_cursor_fn>("dbpp_describe_cursor");
  describe_names = Get<dbabi::dbpp_describe_names_fn>("dbpp_describe_names");
  declare = Get<dbabi::dbpp_declare_fn>("dbpp_declare");
  open = Get<dbabi::dbpp_open_fn>("dbpp_open");
  fetch = Get<dbabi::dbpp_fetch_fn>("dbpp_fetch");
  fetch_array = Get<dbabi::dbpp_fetch_array_fn>("dbpp_fetch_array");
  get_data = Get<dbabi::dbpp_get_data_fn>("dbpp_get_data");
  put_into = Get<dbabi::dbpp_put_into_fn>("dbpp_put_into");
  update = Get<dbabi::dbpp_update_fn>("dbpp_update");
  remove = Get<dbabi::dbpp_delete_fn>("dbpp_delete");
  resume = Get<dbabi::dbpp_resume_fn>("dbpp_resume");
  close = Get<dbabi::dbpp_close_fn>("dbpp_close");
}

void* DbLib::Symbol(const char* name) const { return ::dlsym(handle, name); }

DbLib& Lib() {
  // A function-local static is built on the first call. If the constructor throws, the next call
  // tries the load again.
  static DbLib lib;
  return lib;
}

std::string DbWorkstation::UniqueAddress() {
  static std::atomic<int> counter{0};
  const unsigned pid = static_cast<unsigned>(::getpid());
  const unsigned salt = static_cast<unsigned>(std::time(nullptr)) & 0x3F;
  const int n = counter++;
  std::ostringstream out;
  // Each octet stays within 1..250. The salt is the low six bits of the clock. With pid 1000, salt
  // 10 and counter 0, the result is 127.11.5.1. Calls within one process differ by their last
  // octet for 250 calls.
  out << "127." << (1 + (pid + salt) % 250) << "." << ((pid / 250) % 250 + 1) << "." << (1 + n % 250);
  return out.str();
}

// Order matters here. The folders must exist before the engine is copied into DatabaseServer.
// RUDOZ_WORKSTATION must be set before the library or the engine looks for the workstation.
DbWorkstation::DbWorkstation(const std::string& extraHosts) : address_(UniqueAddress()) {
  builder_.Ini(
      "[System]\nComputerName=SERVER1\nProgramDir=C:\\Program Files\\Norvex\\Ledgerwell Point of Sale 8.0\n"
      "[Hosts]\nSERVER1=" +
      address_ + "\n" + extraHosts);
  builder_.Dir("C:\\Data\\Shop");
  builder_.Dir("C:\\Program Files\\Norvex\\Ledgerwell Point of Sale 8.0\\DatabaseServer");
  builder_.Write();
  std::filesystem::copy_file(RUDOZ_TEST_DBENG, HostPath(kEngineWindowsPath),
                             std::filesystem::copy_options::overwrite_existing);
  ::setenv("RUDOZ_WORKSTATION", folder().c_str(), 1);
  // Creates kShopDb with two logins, each given as a name followed by its password. A non-zero
  // exit throws.
  const int rc =
      RunEngineProgram({"--create", kShopDb, "--user", "dba", "wrtFeqhnzbol", "--user", "RUDOZAppInfo", "MARLO"});
  if (rc != 0) throw std::runtime_error("cannot create the shop database");
}

DbWorkstation::~DbWorkstation() {
  // SIGKILL followed by waitpid also reaps each child, so no zombie outlives the workstation.
  for (pid_t pid : spawned_) {
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
}

// The child sets RUDOZ_WORKSTATION again because the environment is shared by the whole process,
// and a later workstation may have overwritten it. It returns 127 when execv fails and 128 when
// the child ends by a signal.
int DbWorkstation::RunEngineProgram(const std::vector<std::string>& args) {
  std::vector<std::string> storage;
  auto argv = Argv(HostPath(kEngineWindowsPath), args, storage);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("RUDOZ_WORKSTATION", folder().c_str(), 1);
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

pid_t DbWorkstation::SpawnEngine(const std::vector<std::string>& args) {
  std::vector<std::string> storage;
  auto argv = Argv(HostPath(kEngineWindowsPath), args, storage);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setenv("RUDOZ_WORKSTATION", folder().c_str(), 1);
    const int devnull = ::open("/dev/null", O_WRONLY);
    ::dup2(devnull, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  // The pid is recorded before waiting, so the destructor kills the engine even if it never
  // reports ready.
  spawned_.push_back(pid);
  // Serving once its run state is recorded.
  const std::string identity = dbwire::WorkstationIdentity(folder());
  std::string engine;
  // The engine name comes from the value after "-n". Without "-n" it stays empty.
  for (std::size_t i = 0; i + 1 < args.size(); ++i)
    if (args[i] == "-n") {
      engine = args[i + 1];
      break;
    }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // Polls every 20 ms for up to 20 s. A child that has already exited is reaped and dropped from
  // spawned_ (it is the last entry), and the function returns -1. Readiness means a run state
  // carrying this pid. After the deadline, the pid is returned anyway.
  while (std::chrono::steady_clock::now() < deadline) {
    int status = 0;
    if (::waitpid(pid, &status, WNOHANG) == pid) {
      spawned_.pop_back();
      return -1;
    }
    if (auto state = dbwire::ReadRunState(identity, engine); state && state->pid == pid) return pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return pid;
}

std::vector<std::string> DbWorkstation::LogLines() const {
  std::vector<std::string> lines;
  for (const auto& entry : std::filesystem::directory_iterator(HostPath("C:\\Data\\Shop"))) {
    const std::string name = entry.path().filename().string();
    // Keeps only files whose names start with "SvrMsgs". Lines are gathered in directory-iteration
    // order, which is unspecified.
    if (name.rfind("SvrMsgs", 0) != 0) continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      // Drops the carriage return of CRLF line endings.
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
  }
  return lines;
}

Conn::Conn() { Lib().init(&ca); }
// Disconnects before fini, both on this object's own communication area.
Conn::~Conn() {
  Lib().disconnect(&ca, nullptr);
  Lib().fini(&ca);
}

std::string Conn::Message() {
  char buf[512];
  Lib().error_message(&ca, buf, sizeof buf);
  return buf;
}

void Conn::Exec(const std::string& sql) {
  Lib().execute_imm(&ca, sql.c_str(), dbabi::kExecuteImmediate);
  // A failing ASSERT returns only from Exec: the commit is skipped and the test is marked failed,
  // but the caller keeps running.
  ASSERT_GE(ca.sqlcode, 0) << sql << ": " << Message();
  Lib().commit(&ca, 0);
}

// extra is appended right after pwd, so it must begin with ';' to add a parameter.
std::string ShopConnectString(int timeout, const std::string& extra) {
  return "eng=KVPR5SERVER1;commlinks=tcpip{host=SERVER1;to=" + std::to_string(timeout) +
         ";verify=no};charset=cp1252;enc=simple;uid=dba;pwd=wrtFeqhnzbol" + extra;
}

}  // namespace rudoz::testing
