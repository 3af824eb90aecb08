/*
 * Drives a database client library through its bound entry points for one session. It binds and
 * initializes the interface and picks the interface version; it connects as client, server or
 * workgroup; it runs commit, rollback and option calls; and it turns the library's status codes
 * into exceptions or the LastError fields. Each session's own communication area is registered in
 * a process-wide map, so the library's plain callbacks can find the session again. Exceptions
 * thrown by event handlers inside callbacks are stored and rethrown by the next CheckError. Calls
 * after connecting go to current_, which SelectHandle switches.
 */
#include "nativedb/asa_session.h"

#include <cstring>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "nativedb/connection_strings.h"
#include "nativedb/named_mutex.h"
#include "nativedb/native_texts.h"
#include "nativedb/process_directory.h"
#include "nativedb/text_helpers.h"
#include "platform/format.h"
#include "platform/ignore_case.h"
#include "platform/platform.h"

namespace rudoz::nativedb {

using namespace dbabi;

namespace {

// The library calls back with nothing but its own arguments; the communication area it passes
// is the session's own, so it names the session.
std::mutex g_sessionsMutex;
// Keyed by the address of each session's sqlca_ and built on first use; the constructor,
// destructor and SessionOf reach it only under g_sessionsMutex.
std::unordered_map<const dbabi::SQLCA*, TAsaSession*>& Sessions() {
  static std::unordered_map<const dbabi::SQLCA*, TAsaSession*> map;
  return map;
}

// Returns null for an area that belongs to no registered session, in which case each callback
// below does nothing.
TAsaSession* SessionOf(const dbabi::SQLCA* ca) {
  std::lock_guard lock(g_sessionsMutex);
  auto it = Sessions().find(ca);
  return it == Sessions().end() ? nullptr : it->second;
}

void StartCallback(dbabi::SQLCA* ca) {
  if (TAsaSession* s = SessionOf(ca)) s->CallbackNotify(DB_CALLBACK_START);
}
void FinishCallback(dbabi::SQLCA* ca) {
  if (TAsaSession* s = SessionOf(ca)) s->CallbackNotify(DB_CALLBACK_FINISH);
}
void WaitCallback(dbabi::SQLCA* ca) {
  if (TAsaSession* s = SessionOf(ca)) s->CallbackWait(ca);
}
void MessageCallback(dbabi::SQLCA* ca, std::uint16_t type, std::int32_t code, std::uint16_t length, const char* text) {
  if (TAsaSession* s = SessionOf(ca)) s->CallbackMessage(type, code, length, text);
}
void DroppedCallback(dbabi::SQLCA* ca, const char*) {
  if (TAsaSession* s = SessionOf(ca)) s->CallbackNotify(DB_CALLBACK_CONN_DROPPED);
}
void DebugCallback(dbabi::SQLCA* ca, const char* text) {
  if (TAsaSession* s = SessionOf(ca)) s->CallbackDebug(text);
}

// Maps a callback index to its trampoline. The casts erase the differing signatures into the
// library's single callback type. An unknown index gives null, which RegisterCallback then passes
// as no routine.
DbCallback RoutineOf(int index) {
  switch (index) {
    case DB_CALLBACK_START:
      return reinterpret_cast<DbCallback>(&StartCallback);
    case DB_CALLBACK_WAIT:
      return reinterpret_cast<DbCallback>(&WaitCallback);
    case DB_CALLBACK_FINISH:
      return reinterpret_cast<DbCallback>(&FinishCallback);
    case DB_CALLBACK_MESSAGE:
      return reinterpret_cast<DbCallback>(&MessageCallback);
    case DB_CALLBACK_CONN_DROPPED:
      return reinterpret_cast<DbCallback>(&DroppedCallback);
    case DB_CALLBACK_DEBUG_MESSAGE:
      return reinterpret_cast<DbCallback>(&DebugCallback);
    default:
      return nullptr;
  }
}

// The version words that compat_ points to for older interfaces; being static, the pointers stay
// valid for as long as the session uses them.
const std::uint16_t kCompatWord4 = 4;
const std::uint16_t kCompatWord6 = 6;

}  // namespace

// A descriptor of the library, freed on every way out.
class TAsaSession::DescriptorGuard {
 public:
  // Allocates a descriptor with the given number of variables; a null result is kept, and every
  // caller checks get() before use.
  DescriptorGuard(const TSessionEntries& e, std::uint32_t entries)
      : e_(e), da_(e.Call<alloc_sqlda_fn>(seAllocSqlda, entries)) {}
  // Freeing only a non-null descriptor lets a failed allocation pass through the destructor.
  ~DescriptorGuard() {
    if (da_) e_.Call<free_sqlda_fn>(seFreeSqlda, da_);
  }
  // Copying is disabled so that each descriptor is freed exactly once.
  DescriptorGuard(const DescriptorGuard&) = delete;
  DescriptorGuard& operator=(const DescriptorGuard&) = delete;
  SQLDA* get() const { return da_; }

 private:
  // Held by reference, so the guard must not outlive the session's entry table.
  const TSessionEntries& e_;
  SQLDA* da_;
};

// Registers the session under its own area's address before any library call can call back with
// it.
TAsaSession::TAsaSession() {
  std::lock_guard lock(g_sessionsMutex);
  Sessions()[&sqlca_] = this;
}

// DestroySession runs before the map entry is erased, so callbacks that arrive during teardown
// still resolve to this session.
TAsaSession::~TAsaSession() {
  DestroySession();
  std::lock_guard lock(g_sessionsMutex);
  Sessions().erase(&sqlca_);
}

// --- binding -----------------------------------------------------------------------------

void TAsaSession::BindEntryPoints() { BindSessionEntries(entries_, LibraryHandle()); }

void TAsaSession::InitInterface() {
  // Zeroed on each initialization so no version-word pointer from an earlier one survives.
  std::memset(&compat_, 0, sizeof compat_);
  // A zero result from the init entry means the area could not be set up; it is raised as an init
  // failure with code 0.
  if (entries_.Call<db_init_fn>(seDbInit, &sqlca_) == 0) RaiseError<EAsaException>(texts::kInitFailed, 0);
  interfaceVersion_ = 0;
  // Without a version-check entry the library is taken as interface 4. Otherwise versions are
  // probed from kInterfaceVersionMax down to 6, keeping the first one accepted, and 5 is assumed
  // if none is. For example, with a maximum of 9 and a library that accepts up to 7, probes 9 and
  // 8 fail and 7 is kept.
  if (entries_.IsNull(seDbVersionCheck)) {
    interfaceVersion_ = 4;
  } else {
    for (std::uint32_t v = kInterfaceVersionMax; v >= 6; --v)
      if (entries_.Call<db_version_check_fn>(seDbVersionCheck, v) != 0) {
        interfaceVersion_ = static_cast<std::uint8_t>(v);
        break;
      }
    if (interfaceVersion_ == 0) interfaceVersion_ = 5;
  }
  // Versions 4 and 5 both point at word 4, version 6 at word 6, and newer versions leave both
  // pointers null from the memset above.
  if (interfaceVersion_ <= 5) {
    compat_.version_word_1 = compat_.version_word_2 = &kCompatWord4;
  } else if (interfaceVersion_ == 6) {
    compat_.version_word_1 = compat_.version_word_2 = &kCompatWord6;
  }
  // The identifier is cleared before the tag is copied in, so any bytes past the tag are zero;
  // sqlcabc records the area's size.
  std::memset(sqlca_.sqlcaid, 0, sizeof sqlca_.sqlcaid);
  std::memcpy(sqlca_.sqlcaid, kSqlcaId, sizeof kSqlcaId);
  sqlca_.sqlcabc = kSqlcaSize;
}

void TAsaSession::DoneInterface() { entries_.Call<db_fini_fn>(seDbFini, &sqlca_); }

// --- strings -----------------------------------------------------------------------------

namespace {
// Gathers the login fields that every string builder needs, so the connection, server-start and
// database-start strings stay consistent.
LoginParams Login(const TAsaSession& s) {
  return {s.LoginEngineName, s.LoginDatabase, s.LoginUser, s.LoginPassword, s.ClientParams, s.ServerParams()};
}
}  // namespace

std::string TAsaSession::ConnectionString() const { return nativedb::ConnectionString(Login(*this)); }
std::string TAsaSession::ServerStartString() const {
  return nativedb::ServerStartString(Login(*this), interfaceVersion_);
}
std::string TAsaSession::DatabaseStartString() const { return nativedb::DatabaseStartString(Login(*this)); }

// --- connecting --------------------------------------------------------------------------

void TAsaSession::RegisterCallback(int index, bool on) {
  // Switching off passes a null routine. registered_ records the state per index, so the index
  // must lie within its range.
  entries_.Call<db_register_a_callback_fn>(seDbRegisterACallback, &sqlca_, static_cast<std::int32_t>(index),
                                           on ? RoutineOf(index) : nullptr);
  registered_[static_cast<std::size_t>(index)] = on;
}

// engineStarted is true only if this call itself started the engine, so callers stop only an
// engine they started. On interface 6 and up, a freshly started engine ends the routine. When the
// engine was already running, or on interface 5 and below after a checked start, the database is
// started separately.
void TAsaSession::StartServer(bool& engineStarted) {
  std::string start = ServerStartString();
  entries_.Call<db_start_engine_fn>(seDbStartEngine, &sqlca_, start.c_str());
  engineStarted = sqlca_.sqlcode == SQLE_NOERROR;
  if (sqlca_.sqlcode != SQLE_ENGINE_ALREADY_RUNNING && interfaceVersion_ > 5) {
    CheckError(true);
    return;
  }
  // At this point the code is either already-running or, on interface 5 and below, the start's own
  // result; only the latter is checked.
  if (sqlca_.sqlcode != SQLE_ENGINE_ALREADY_RUNNING) CheckError(true);
  std::string db = DatabaseStartString();
  entries_.Call<db_start_database_fn>(seDbStartDatabase, &sqlca_, db.c_str());
  // These codes are not raised here; the connect that follows decides whether the login fails.
  switch (sqlca_.sqlcode) {
    case SQLE_DATABASE_NOT_FOUND:
    case SQLE_FILE_NOT_DB:
    case SQLE_DATABASE_ALREADY_STARTED:
    case SQLE_ENGINE_NOT_RUNNING:
      break;
    default:
      CheckError(true);
  }
}

// connectFirst is false when the workgroup path has already tried the connect, so only the outcome
// left in sqlca_ is checked.
void TAsaSession::ConnectAsClient(bool connectFirst) {
  std::string conn = ConnectionString();
  if (connectFirst) entries_.Call<db_string_connect_fn>(seDbStringConnect, &sqlca_, conn.c_str());
  // On interface 5 and below, an invalid logon also stops the engine named in the login. The stop
  // overwrites sqlcode, so the logon code is put back for CheckError to report.
  if (interfaceVersion_ <= 5 && sqlca_.sqlcode == SQLE_INVALID_LOGON) {
    std::string engine = EnginePart(Login(*this));
    entries_.Call<db_stop_engine_fn>(seDbStopEngine, &sqlca_, engine.c_str());
    sqlca_.sqlcode = SQLE_INVALID_LOGON;
  }
  CheckError(true);
}

void TAsaSession::ConnectAsServer() {
  bool started = false;
  try {
    StartServer(started);
    std::string conn = ConnectionString();
    entries_.Call<db_string_connect_fn>(seDbStringConnect, &sqlca_, conn.c_str());
    CheckError(true);
  } catch (...) {
    if (started) {
      // The area is saved around the stop so that, after the rethrow, it still holds the original
      // failure rather than the stop's result.
      dbabi::SQLCA keep = sqlca_;
      std::string engine = EnginePart(Login(*this));
      entries_.Call<db_stop_engine_fn>(seDbStopEngine, &sqlca_, engine.c_str());
      sqlca_ = keep;
    }
    throw;
  }
}

// Runs with the library directory as the current directory, which the guard restores on every
// exit. The debug callback is registered before connecting so connect-time messages reach it.
// After connecting by server type, it registers the other callbacks, publishes the area as the
// handle, reads the server's major version and applies the session options.
void TAsaSession::DoConnect(void*& handle) {
  const std::string& dir = LibraryDirectory();
  process::CurrentDirectoryGuard restore;
  platform::LONG error = 0;
  // An empty directory keeps the current one; a failed change raises with the directory in the
  // text.
  if (!dir.empty() && !process::SetCurrentDirectory(dir, error))
    RaiseError<EAsaException>(std::string(texts::kLibraryPathNotFound) + " (" + dir + ")", 0);
  bool debugRegistered = false;
  try {
    if (!Designing() && OnDebugMessage) {
      RegisterCallback(DB_CALLBACK_DEBUG_MESSAGE, true);
      debugRegistered = true;
    }
    switch (serverType_) {
      case stClient:
        ConnectAsClient(true);
        break;
      case stServer:
        ConnectAsServer();
        break;
      // The named mutex serializes connects across processes that share its name. A connect that
      // finds no engine or database falls back to starting the server; any other outcome is
      // checked as a client connect.
      case stWorkgroup: {
        TNamedMutex mutex(texts::kWorkgroupMutex);
        mutex.Wait(10000);  // after the time-out the connect goes ahead regardless
        std::string conn = ConnectionString();
        entries_.Call<db_string_connect_fn>(seDbStringConnect, &sqlca_, conn.c_str());
        switch (sqlca_.sqlcode) {
          case SQLE_ENGINE_NOT_RUNNING:
          case SQLE_DATABASE_NOT_FOUND:
          case SQLE_FILE_NOT_DB:
          case SQLE_UNABLE_TO_START_DATABASE:
          case SQLE_START_STOP_DATABASE:
            ConnectAsServer();
            break;
          default:
            ConnectAsClient(false);
        }
        break;  // the mutex is released and closed here, also on error
      }
    }
  } catch (...) {
    // Unregistering on failure leaves no debug handler attached to an unconnected area.
    if (debugRegistered) RegisterCallback(DB_CALLBACK_DEBUG_MESSAGE, false);
    throw;
  }
  if (!Designing()) {
    if (OnServerStart) RegisterCallback(DB_CALLBACK_START, true);
    if (OnServerFinish) RegisterCallback(DB_CALLBACK_FINISH, true);
    if (OnServerWait) RegisterCallback(DB_CALLBACK_WAIT, true);
    if (OnServerMessage) RegisterCallback(DB_CALLBACK_MESSAGE, true);
    if (OnConnectionDropped) RegisterCallback(DB_CALLBACK_CONN_DROPPED, true);
  }
  handle = &sqlca_;
  // Defaults to the interface version when the server's version text cannot be read or parsed.
  serverVersion_ = interfaceVersion_;
  std::string text;
  if (interfaceVersion_ > 5 && GetConnectionInfo(0, text)) {
    std::string major = text.substr(0, text.find('.'));
    try {
      std::size_t used = 0;
      int v = std::stoi(major, &used);
      if (used == major.size() && v >= 0 && v <= 255) serverVersion_ = static_cast<std::uint8_t>(v);
    } catch (const std::exception&) {
    }
  }
  // When connection item 2 equals the utility-database name, the three option calls below are
  // skipped.
  if (interfaceVersion_ > 5 && GetConnectionInfo(2, text) && platform::EqualsIgnoreCase(text, texts::kUtilityDatabase))
    return;
  ApplyTransIsolation();
  ApplyRowCounts();
  ApplyAnsiUpdateConstraints();
}

void TAsaSession::DoDisconnect() {
  // pool_ is cleared before any library call of the disconnect.
  pool_.Clear();
  if (CommitOnDisconnect) {
    // BelowCompat selects the entry's older signature, which takes compat_ as an extra argument.
    if (BelowCompat())
      entries_.Call<dbpp_commit_compat_fn>(seDbppCommit, &sqlca_, &compat_, 0u);
    else
      entries_.Call<dbpp_commit_fn>(seDbppCommit, &sqlca_, 0u);
  }
  entries_.Call<db_string_disconnect_fn>(seDbStringDisconnect, &sqlca_, nullptr);
  if (!Designing()) {
    // All six callbacks are switched off, whether or not they were registered.
    for (int index : {DB_CALLBACK_DEBUG_MESSAGE, DB_CALLBACK_CONN_DROPPED, DB_CALLBACK_MESSAGE, DB_CALLBACK_START,
                      DB_CALLBACK_FINISH, DB_CALLBACK_WAIT})
      RegisterCallback(index, false);
  }
}

// A null handle selects the session's own area. Any other handle must start with the first five
// bytes of kSqlcaId, or it is rejected.
void TAsaSession::SelectHandle(void* handle) {
  if (!handle) {
    current_ = &sqlca_;
    return;
  }
  if (std::memcmp(handle, kSqlcaId, 5) != 0) RaiseError<EAsaException>(texts::kInvalidHandle, 0);
  current_ = static_cast<dbabi::SQLCA*>(handle);
}

// --- errors ------------------------------------------------------------------------------

std::string TAsaSession::ErrorMessage() {
  char buffer[512] = {};
  entries_.Call<sqlerror_message_fn>(seSqlErrorMessage, current_, buffer, static_cast<std::int32_t>(sizeof buffer));
  // Forcing the last byte to 0 bounds the string to the buffer even if the library fills it
  // completely.
  buffer[sizeof buffer - 1] = 0;
  std::string msg(buffer);
  ConvertOEM(msg, false);
  return msg;
}

// A pending callback exception takes precedence over the status code. No error and option-in-same
// count as success. Positive codes are warnings: recorded in LastErrorText, returning false
// without raising. Negative codes call OnError, may drop the connection, and raise only when
// raiseOnError is set.
bool TAsaSession::CheckError(bool raiseOnError) {
  if (callbackError_) {
    // An event handler failed inside a library call; it is reported now that the call is back.
    std::exception_ptr e = std::exchange(callbackError_, nullptr);
    std::rethrow_exception(e);
  }
  const std::int32_t code = current_->sqlcode;
  LastErrorCode = code;
  LastErrorText.clear();
  if (code == SQLE_NOERROR || code == SQLE_OPTION_IN_SAME) return true;
  std::string msg = ErrorMessage();
  // A copy one byte longer with a zero end turns the fixed-width state into a string.
  char stateBuf[sizeof current_->sqlstate + 1] = {};
  std::memcpy(stateBuf, current_->sqlstate, sizeof current_->sqlstate);
  std::string state(stateBuf);
  if (code > 0) {
    LastErrorText = platform::Format(texts::kWarningFormat, {msg, state});
    return false;
  }
  LastErrorText = platform::Format(texts::kErrorStateFormat, {code, msg, state});
  if (OnError) OnError(*this);
  // Lost-connection codes disconnect the session and tell OnConnectionTerminated. The report is
  // then rebuilt, because the disconnect and the handler may have overwritten LastErrorCode and
  // LastErrorText.
  if ((code == SQLE_NOT_CONNECTED || code == SQLE_COMMUNICATIONS_ERROR) && Connected()) {
    try {
      Disconnect();
    } catch (const std::exception&) {
      // The connection is gone; what the disconnect met adds nothing to the report.
    }
    if (OnConnectionTerminated) OnConnectionTerminated(*this);
    LastErrorCode = code;
    LastErrorText = platform::Format(texts::kErrorFormat, {code, msg});
  }
  if (raiseOnError) throw EAsaException(LastErrorText, code);
  return false;
}

// Replays a saved error: code 0 returns true, a negative code raises when asked, and any other
// code returns false.
bool TAsaSession::RestoreError(bool raiseOnError) {
  LastErrorText = SavedErrorText;
  LastErrorCode = SavedErrorCode;
  if (SavedErrorCode < 0 && raiseOnError) throw EAsaException(LastErrorText, LastErrorCode);
  return SavedErrorCode == 0;
}

// --- transactions and options ------------------------------------------------------------

bool TAsaSession::DoCommit(bool raiseOnError) {
  EnsureInterface();
  if (BelowCompat())
    entries_.Call<dbpp_commit_compat_fn>(seDbppCommit, current_, &compat_, 0u);
  else
    entries_.Call<dbpp_commit_fn>(seDbppCommit, current_, 0u);
  return CheckError(raiseOnError);
}

bool TAsaSession::DoRollback() {
  EnsureInterface();
  if (BelowCompat())
    entries_.Call<dbpp_rollback_compat_fn>(seDbppRollback, current_, &compat_, 0u);
  else
    entries_.Call<dbpp_rollback_fn>(seDbppRollback, current_, 0u);
  // Rollback raises according to WantExceptions instead of a caller's flag.
  return CheckError(WantExceptions);
}

bool TAsaSession::GetConnectionInfo(int item, std::string& text) {
  EnsureInterface();
  // 32767 is the largest length that fits sqllen's 16-bit field.
  static constexpr std::size_t kSize = 32767;
  std::string buffer(kSize, '\0');
  DescriptorGuard da(entries_, 1);
  if (!da.get()) return false;
  SQLVAR& v = da.get()->sqlvar[0];
  v.sqltype = DT_STRING;
  v.sqllen = static_cast<std::int16_t>(kSize);
  v.sqldata = buffer.data();
  // sqld is set to sqln so the single allocated variable is marked as in use.
  da.get()->sqld = da.get()->sqln;
  // Items 0 to 2 become library codes 1 to 3, and any other item becomes 0. text changes only when
  // the call returns 1.
  std::int32_t code = item >= 0 && item <= 2 ? item + 1 : 0;
  if (entries_.Call<db_connection_info_fn>(seDbConnectionInfo, current_, code, da.get()) == 1)
    text = std::string(buffer.c_str());
  return CheckError(false);
}

bool TAsaSession::GetServerVersion(std::string& text) { return GetConnectionInfo(0, text); }

bool TAsaSession::GetOption(const std::string& name, std::string& value) {
  EnsureInterface();
  // 31 bytes against a declared length of 30 leave room for the zero forced at index 30 before
  // value is set.
  char buffer[31] = {};
  DescriptorGuard da(entries_, 1);
  if (!da.get()) return false;
  SQLVAR& v = da.get()->sqlvar[0];
  v.sqltype = DT_STRING;
  v.sqllen = 30;
  v.sqldata = buffer;
  da.get()->sqld = da.get()->sqln;
  if (BelowCompat())
    entries_.Call<dbpp_getoption_compat_fn>(seDbppGetOption, current_, &compat_, kOptionGet, 0u, name.c_str(),
                                            da.get());
  else
    entries_.Call<dbpp_getoption_fn>(seDbppGetOption, current_, kOptionGet, 0u, name.c_str(), da.get());
  bool ok = CheckError(WantExceptions);
  if (ok) {
    buffer[30] = 0;
    value = buffer;
  }
  return ok;
}

bool TAsaSession::SetOption(const std::string& name, const std::string& value) {
  EnsureInterface();
  // A copy is needed because sqldata takes a writable pointer.
  std::string buffer = value;
  DescriptorGuard da(entries_, 1);
  if (!da.get()) return false;
  SQLVAR& v = da.get()->sqlvar[0];
  v.sqltype = DT_STRING;
  // The length counts the terminator and is capped at 32767 so it fits the 16-bit field.
  v.sqllen = static_cast<std::int16_t>(std::min<std::size_t>(value.size() + 1, 32767));
  v.sqldata = buffer.data();
  da.get()->sqld = da.get()->sqln;
  if (BelowCompat())
    entries_.Call<dbpp_setoption_compat_fn>(seDbppSetOption, current_, &compat_, kOptionSet, 0u, name.c_str(),
                                            da.get());
  else
    entries_.Call<dbpp_setoption_fn>(seDbppSetOption, current_, kOptionSet, 0u, name.c_str(), da.get());
  return CheckError(WantExceptions);
}

bool TAsaSession::IsWorking() {
  EnsureInterface();
  return entries_.Call<db_is_working_fn>(seDbIsWorking, current_) == 1;
}

bool TAsaSession::Ping(const std::string& connectionString) {
  EnsureInterface();
  // The string-ping entry is used when the library exports it; otherwise the engine named in the
  // string is looked up.
  if (entries_.IsPresent(seDbStringPingServer)) {
    entries_.Call<db_string_ping_server_fn>(seDbStringPingServer, current_, connectionString.c_str(), 0u);
  } else {
    std::string engine = EngineNameForPing(connectionString);
    entries_.Call<db_find_engine_fn>(seDbFindEngine, current_, engine.c_str());
  }
  return CheckError(WantExceptions);
}

bool TAsaSession::CancelRequest() {
  EnsureInterface();
  // With nothing running there is nothing to cancel; this is reported as success without touching
  // the error fields.
  if (!IsWorking()) return true;
  entries_.Call<db_cancel_request_fn>(seDbCancelRequest, current_);
  return CheckError(WantExceptions);
}

void TAsaSession::SetServerParams(const std::string& value) {
  if (value != serverParams_) serverParams_ = value;
}

void TAsaSession::SetServerType(TAsaServerType value) {
  if (value == serverType_) return;
  // Changing the type disconnects first, except while Reading(), so the new type takes effect at
  // the next connect.
  if (!Reading()) Disconnect();
  serverType_ = value;
}

void TAsaSession::SetTransIsolation(TAsaTransIsolation value) {
  transIsolation_ = value;
  // Applied now when OptionsApply allows it; otherwise DoConnect applies it after connecting.
  if (OptionsApply()) ApplyTransIsolation();
}

void TAsaSession::SetWantRowCounts(bool value) {
  wantRowCounts_ = value;
  if (OptionsApply()) ApplyRowCounts();
}

void TAsaSession::ApplyTransIsolation() {
  if (!OptionsApply() || transIsolation_ == atUnchanged) return;
  // The value indexes this table directly, so it must lie between 0 and 4.
  static const char* const kLevels[] = {"", "0", "1", "2", "3"};
  SetOption("isolation_level", kLevels[transIsolation_]);
}

void TAsaSession::ApplyRowCounts() {
  if (!OptionsApply()) return;
  std::string current;
  const char* want = wantRowCounts_ ? "ON" : "OFF";
  // The option is written only when it can be read and differs from the wanted value.
  if (GetOption("row_counts", current) && current != want) SetOption("row_counts", want);
}

void TAsaSession::ApplyAnsiUpdateConstraints() {
  if (!OptionsApply()) return;
  bool saved = WantExceptions;
  // Exceptions are off so a failed read or write of this option cannot throw out of DoConnect;
  // Restore puts the flag back on every exit.
  WantExceptions = false;
  struct Restore {
    bool& flag;
    bool value;
    ~Restore() { flag = value; }
  } restore{WantExceptions, saved};
  std::string current;
  if (GetOption("ansi_update_constraints", current) && current != "OFF") SetOption("ansi_update_constraints", "OFF");
}

// --- callbacks ---------------------------------------------------------------------------

void TAsaSession::CallbackNotify(int index) {
  // Handler exceptions must not cross the library's C call frames. The first one is kept in
  // callbackError_ for the next CheckError, and later ones are dropped.
  if (Destroying()) return;
  try {
    switch (index) {
      case DB_CALLBACK_START:
        if (OnServerStart) OnServerStart(*this);
        break;
      case DB_CALLBACK_FINISH:
        if (OnServerFinish) OnServerFinish(*this);
        break;
      case DB_CALLBACK_CONN_DROPPED:
        if (OnConnectionDropped) OnConnectionDropped(*this);
        break;
      default:
        break;
    }
  } catch (...) {
    if (!callbackError_) callbackError_ = std::current_exception();
  }
}

void TAsaSession::CallbackWait(dbabi::SQLCA* ca) {
  if (Destroying() || !OnServerWait) return;
  try {
    bool abortRequest = false;
    OnServerWait(*this, abortRequest);
    // A handler that asks to abort cancels the request on the area the library called back with.
    if (abortRequest) entries_.Call<db_cancel_request_fn>(seDbCancelRequest, ca);
  } catch (...) {
    if (!callbackError_) callbackError_ = std::current_exception();
  }
}

void TAsaSession::CallbackMessage(std::uint16_t type, std::int32_t code, std::uint16_t length, const char* text) {
  if (Destroying() || !OnServerMessage) return;
  try {
    // Capping the length and using strnlen means a text without a terminator is read no further
    // than length; a null text gives an empty message.
    std::size_t n = std::min<std::size_t>(length, 32766);
    std::string msg = text ? std::string(text, strnlen(text, n)) : std::string();
    // Message types not listed below stay smtUnknown.
    TServerMessageType t = smtUnknown;
    switch (type) {
      case MESSAGE_TYPE_INFO:
        t = smtInfo;
        break;
      case MESSAGE_TYPE_WARNING:
        t = smtWarning;
        break;
      case MESSAGE_TYPE_ACTION:
        t = smtAction;
        break;
      case MESSAGE_TYPE_STATUS:
        t = smtStatus;
        break;
      default:
        break;
    }
    OnServerMessage(*this, t, code, msg);
  } catch (...) {
    if (!callbackError_) callbackError_ = std::current_exception();
  }
}

// Splits the text into lines. Each run of CR and LF counts as a single break, so "a\r\n\r\nb"
// gives "a" and "b". A text that starts with a break gives an empty first line, while an empty
// text gives none.
void TAsaSession::CallbackDebug(const char* text) {
  if (Destroying() || !OnDebugMessage || !text) return;
  try {
    std::string_view s(text);
    std::size_t start = 0;
    while (start <= s.size()) {
      std::size_t brk = s.find_first_of("\r\n", start);
      if (brk == std::string_view::npos) {
        if (start < s.size()) OnDebugMessage(*this, std::string(s.substr(start)));
        break;
      }
      OnDebugMessage(*this, std::string(s.substr(start, brk - start)));
      start = s.find_first_not_of("\r\n", brk);
      if (start == std::string_view::npos) break;
    }
  } catch (...) {
    if (!callbackError_) callbackError_ = std::current_exception();
  }
}

}  // namespace rudoz::nativedb
