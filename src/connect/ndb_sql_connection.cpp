/*
 * Runs the product database connection on one native session. Discovery in the constructor fixes
 * the library and engine paths. On each connect, SessionParams turns the settings into either
 * server mode (start an engine on a local database file) or client mode (link to a named server).
 * DoSetConnected applies them to a fresh session and, on failure, copies the error into
 * LastErrorCode and LastErrorText before rethrowing. Transaction and busy calls pass through to
 * the session when there is one.
 */
#include "connect/ndb_sql_connection.h"

#include <stdexcept>

#include "connect/connect_texts.h"
#include "connect/ndb_sql_query.h"
#include "connect/older_database.h"
#include "connect/product_programs.h"
#include "nativedb/connection_strings.h"
#include "nativedb/text_helpers.h"
#include "platform/platform.h"
#include "probes/tcpip.h"

namespace rudoz::connect {
namespace {

constexpr int kMinimumTimeOut = 5;
// GetComputerNameA with room for 31 characters: a longer name is not told.
constexpr std::size_t kComputerNameRoom = 31;

// For example, a 32-character name, a failed read or an empty name all give "Unnamed".
std::string ComputerName() {
  std::string name;
  if (!platform::System().GetComputerName(name) || name.empty() || name.size() > kComputerNameRoom)
    return texts::kUnnamedComputer;
  return name;
}

// The factory that QueryClass hands out, so generic code creates TNDBSQLQuery objects for this
// connection.
std::unique_ptr<nativedb::TBaseSQLQuery> NewNDBQuery() { return std::make_unique<TNDBSQLQuery>(); }

}  // namespace

TNDBSQLConnection::TNDBSQLConnection() : HostName(texts::kDefaultHost) {
  // Discovery is repeated for each new connection object; only its paths are kept.
  const TProductPrograms programs = DiscoverProductPrograms();
  UserName = texts::kDefaultUser;
  Password = texts::kDefaultPassword;
  ClientLibrary = programs.ClientLibrary;
  Engine10Path = programs.Engine10Path;
  Engine9Path = programs.Engine9Path;
}

TNDBSQLConnection::~TNDBSQLConnection() {
  try {
    SetConnected(false);
  } catch (const std::exception&) {
    // A connection going away cannot report; the session below closes what is left.
  }
  session_.reset();
}

// For example, 3 becomes 5 and 30 stays 30.
void TNDBSQLConnection::SetTimeOut(int seconds) { timeOut_ = seconds < kMinimumTimeOut ? kMinimumTimeOut : seconds; }

bool TNDBSQLConnection::IsBusy() {
  // Only a connected session can be working; asking another would load its library.
  if (!session_ || !session_->Connected()) return false;
  try {
    return session_->IsWorking();
  } catch (const std::exception&) {
    return false;
  }
}
void TNDBSQLConnection::StartTransaction() {
  // The only pass-through here that throws without a session; Commit returns false and the rest do
  // nothing.
  if (!session_) throw std::runtime_error("Not connected");
  session_->StartTransaction();
}
bool TNDBSQLConnection::Commit() { return session_ && session_->Commit(); }
void TNDBSQLConnection::Rollback() {
  if (session_) session_->Rollback();
}
void TNDBSQLConnection::CancelRequest() {
  if (session_) session_->CancelRequest();
}
bool TNDBSQLConnection::GetConnected() { return session_ && session_->Connected(); }

nativedb::TSQLQueryClass TNDBSQLConnection::QueryClass() { return &NewNDBQuery; }

void TNDBSQLConnection::GetSessionId(std::string& id) {
  id.clear();
  // The id stays empty when not connected, or when the query fails or returns no row.
  if (!GetConnected()) return;
  TNDBSQLQuery query;
  query.SetConnection(this);
  query.SetSQL(texts::kSessionIdQuery);
  if (query.Open() && !query.Eof()) id = query.FieldValue(0).ToText().value_or(std::string());
  query.Close();
}

TNDBSQLConnection::TSessionParams TNDBSQLConnection::SessionParams() const {
  TSessionParams p;
  // Server mode is chosen only when Database names a file that exists; otherwise Database is
  // treated as a server name.
  if (!Database().empty() && platform::Files().FileExists(Database())) {
    p.ServerType = nativedb::stServer;
    // An older database is started with the version 9 engine and no options. Any other is started
    // with the version 10 engine plus " -qi", because the suffix binds only to the second branch.
    const std::string start = IsOlderDatabase(Database()) ? Engine9Path : Engine10Path + " -qi";
    p.ServerParams = "start=" + nativedb::QuoteParameterValue(start) + ";charset=cp1252";
    p.LoginDatabase = Database();
    // The engine is named SecondaryName, or the computer name when SecondaryName is empty.
    p.LoginEngineName = SecondaryName.empty() ? ComputerName() : SecondaryName;
    return p;
  }
  p.ServerType = nativedb::stClient;
  std::string link = texts::kMemoryLink;
  if (!MemoryLink) {
    const std::string host = nativedb::IsBlank(HostName) ? texts::kDefaultHost : HostName;
    // For example, host "srv" with a time-out of 10 gives tcpip{host=<srv
    // quoted>;to=10;verify=no}. A blank host falls back to "server".
    link = "tcpip{host=" + nativedb::QuoteParameterValue(host) + ";to=" + std::to_string(timeOut_) + ";verify=no}";
  }
  p.ClientParams = "commlinks=" + link + ";charset=cp1252;enc=simple";
  if (!ConnectionName.empty()) p.ClientParams += ";con=" + nativedb::QuoteParameterValue(ConnectionName);
  // In client mode the roles swap: Database is the engine to reach, and SecondaryName is the
  // database on it.
  p.LoginEngineName = Database();
  p.LoginDatabase = SecondaryName;
  return p;
}

void TNDBSQLConnection::DoSetConnected(bool value) {
  if (!value) {
    // Disconnecting keeps the session object, so Session() and its last error stay readable. The
    // handlers are removed so a closed session calls nothing back.
    if (!session_) return;
    session_->SetConnected(false);
    session_->OnConnectionDropped = nullptr;
    session_->OnBackup = nullptr;
    return;
  }
  LastErrorCode = 0;
  LastErrorText.clear();
  // Each connect starts from a fresh session, so settings and errors from an earlier attempt do
  // not carry over.
  session_.reset();
  session_ = std::make_unique<nativedb::TAsaSession>();
  nativedb::TAsaSession& s = *session_;
  try {
    s.SetLibraryFile(ClientLibrary);
    s.TrimBlanks = true;
    s.LoginUser = UserName;
    s.LoginPassword = Password;
    const TSessionParams p = SessionParams();
    s.SetServerType(p.ServerType);
    s.SetServerParams(p.ServerParams);
    s.ClientParams = p.ClientParams;
    s.LoginEngineName = p.LoginEngineName;
    s.LoginDatabase = p.LoginDatabase;
    s.SetConnected(true);
    s.SetWantRowCounts(false);
    // The dropped-connection handler is set only after the connect and row-count calls have
    // succeeded.
    s.OnConnectionDropped = [this](nativedb::TNativeSession&) { ReportConnectionLost(); };
  } catch (const nativedb::ENativeException&) {
    LastErrorCode = s.LastErrorCode;
    LastErrorText = s.LastErrorText;
    throw;
  } catch (const std::exception& e) {
    // Not the layer's own: its text still reaches the caller, never an empty one.
    LastErrorCode = 0;
    LastErrorText = e.what();
    throw;
  }
}

std::unique_ptr<TNDBSQLConnection> CreateProductConnection(const TProductContext* source) {
  auto connection = std::make_unique<TNDBSQLConnection>();
  if (!source) {
    connection->UserName = texts::kProductUser;
    connection->Password = texts::kProductPassword;
    // Without a source, the memory link is used exactly when the TCP/IP probe says TCP/IP does not
    // work.
    connection->MemoryLink = !IsTcpIpWorking();
    return connection;
  }
  if (!source->Connection) throw std::logic_error(texts::kSourceWithoutConnection);
  // The user, password and memory-link switch come from the source; host, database and time-out
  // keep this object's defaults.
  connection->UserName = source->Connection->UserName;
  connection->Password = source->Connection->Password;
  connection->MemoryLink = source->Connection->MemoryLink;
  return connection;
}

}  // namespace rudoz::connect
