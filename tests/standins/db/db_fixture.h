#pragma once
// A workstation for database tests: its own loopback address in the host table (so tests run in
// parallel), the engine program copied in as DatabaseServer\dbeng10.exe, a company database with
// the product's logins, and the client library loaded by absolute path with its entry points.
#include <sys/types.h>

#include <string>
#include <vector>

#include "platform/db_client_abi.h"
#include "support/workstation_builder.h"

namespace rudoz::testing {

inline constexpr const char* kEngineWindowsPath =
    "C:\\Program Files\\Norvex\\Ledgerwell Point of Sale 8.0\\DatabaseServer\\dbeng10.exe";
inline constexpr const char* kShopDb = "C:\\Data\\Shop\\Shop.db";

// The entry points of one build of the library.
struct DbLib {
  explicit DbLib(const std::string& fileName = "dblib10.dll");
  void* handle = nullptr;
  void* Symbol(const char* name) const;
  template <class F>
  F Get(const char* name) const {
    return reinterpret_cast<F>(Symbol(name));
  }
  dbabi::db_init_fn init;
  dbabi::db_fini_fn fini;
  dbabi::db_string_connect_fn connect;
  dbabi::db_string_disconnect_fn disconnect;
  dbabi::db_start_engine_fn start_engine;
  dbabi::db_start_database_fn start_database;
  dbabi::db_stop_engine_fn stop_engine;
  dbabi::db_find_engine_fn find_engine;
  dbabi::db_string_ping_server_fn ping;
  dbabi::db_register_a_callback_fn register_callback;
  dbabi::sqlerror_message_fn error_message;
  dbabi::db_cancel_request_fn cancel;
  dbabi::db_is_working_fn is_working;
  dbabi::db_connection_info_fn connection_info;
  dbabi::alloc_sqlda_fn alloc;
  dbabi::free_sqlda_fn free;
  dbabi::alloc_sqlda_noind_fn alloc_noind;
  dbabi::fill_sqlda_fn fill;
  dbabi::free_filled_sqlda_fn free_filled;
  dbabi::dbpp_commit_fn commit;
  dbabi::dbpp_rollback_fn rollback;
  dbabi::dbpp_getoption_fn getoption;
  dbabi::dbpp_setoption_fn setoption;
  dbabi::dbpp_prepare_describe_fn prepare;
  dbabi::dbpp_dropstmt_fn dropstmt;
  dbabi::dbpp_execute_into_fn execute;
  dbabi::dbpp_execute_imm_fn execute_imm;
  dbabi::dbpp_describe_fn describe;
  dbabi::dbpp_describe_cursor_fn describe_cursor;
  dbabi::dbpp_describe_names_fn describe_names;
  dbabi::dbpp_declare_fn declare;
  dbabi::dbpp_open_fn open;
  dbabi::dbpp_fetch_fn fetch;
  dbabi::dbpp_fetch_array_fn fetch_array;
  dbabi::dbpp_get_data_fn get_data;
  dbabi::dbpp_put_into_fn put_into;
  dbabi::dbpp_update_fn update;
  dbabi::dbpp_delete_fn remove;
  dbabi::dbpp_resume_fn resume;
  dbabi::dbpp_close_fn close;
};

// The loaded default library (once per process).
DbLib& Lib();

class DbWorkstation {
 public:
  // extraIni is appended to workstation.ini (after [System] and [Hosts]).
  explicit DbWorkstation(const std::string& extraHosts = {});
  ~DbWorkstation();
  DbWorkstation(const DbWorkstation&) = delete;
  DbWorkstation& operator=(const DbWorkstation&) = delete;

  const std::string& folder() const { return builder_.folder(); }
  const std::string& address() const { return address_; }  // the workstation's own loopback address
  std::string HostPath(const std::string& windowsPath) const { return builder_.HostPath(windowsPath); }

  // Runs the engine program with arguments to its end; its exit status.
  int RunEngineProgram(const std::vector<std::string>& args);
  // Starts the engine program (not through the library) and waits until it serves; its pid, or -1
  // when it ended first. Every engine started so is ended by pid when the workstation goes.
  pid_t SpawnEngine(const std::vector<std::string>& args);
  // The server message log lines written today next to the shop database.
  std::vector<std::string> LogLines() const;

  // A fresh loopback address no other test uses.
  static std::string UniqueAddress();

 private:
  WorkstationBuilder builder_;
  std::string address_;
  std::vector<pid_t> spawned_;
};

// One connection of the library on its own communication area.
struct Conn {
  dbabi::SQLCA ca{};
  Conn();
  ~Conn();
  std::string Message();
  // Executes immediately and expects success.
  void Exec(const std::string& sql);
};

// The product's login to the engine of the shop database over TCP/IP to host SERVER1.
std::string ShopConnectString(int timeout = 5, const std::string& extra = {});

}  // namespace rudoz::testing
