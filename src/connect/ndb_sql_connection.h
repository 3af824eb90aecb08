#pragma once
// The product database connection: the SQL abstraction over a native session of the client
// library. It finds the client library and the engine programs once per process, turns its
// settings (database server name or database file, user, password, host, time-out, memory link)
// into the session's parameters, connects, and keeps the error of a failed connect for its
// caller. Every name it hands on keeps to its own parameter (values are quoted as the library's
// syntax allows).
#include <cstdint>
#include <memory>
#include <string>

#include "nativedb/asa_session.h"
#include "nativedb/sql_connection.h"

namespace rudoz::connect {

class TNDBSQLConnection : public nativedb::TBaseSQLConnection {
 public:
  // Discovery done, the default login ("dba"), host "server", no memory link, time-out 5.
  TNDBSQLConnection();
  // Disconnects and frees the session.
  ~TNDBSQLConnection() override;

  bool IsBusy() override;
  void StartTransaction() override;
  bool Commit() override;
  void Rollback() override;
  void CancelRequest() override;
  void DoSetConnected(bool value) override;
  bool GetConnected() override;
  nativedb::TSQLServerKind DetectServerKind() override { return nativedb::skSQLAnywhere; }
  void GetSessionId(std::string& id) override;
  nativedb::TSQLQueryClass QueryClass() override;

  std::string ClientLibrary;
  std::string Engine10Path;
  std::string Engine9Path;
  std::int32_t LastErrorCode = 0;
  std::string LastErrorText;
  std::string ConnectionName;
  std::string HostName;
  bool MemoryLink = false;
  int TimeOut() const { return timeOut_; }
  void SetTimeOut(int seconds);  // values below 5 become 5

  // The session of the current or last connection; null before the first connect.
  nativedb::TAsaSession* Session() const { return session_.get(); }

  // The session settings of the next connect, as the connect sequence makes them (the
  // older-database check included).
  struct TSessionParams {
    nativedb::TAsaServerType ServerType = nativedb::stClient;
    std::string ServerParams;
    std::string ClientParams;
    std::string LoginEngineName;
    std::string LoginDatabase;
  };
  TSessionParams SessionParams() const;

 private:
  std::unique_ptr<nativedb::TAsaSession> session_;
  int timeOut_ = 5;
};

// What a caller of the product runs in: the connection it holds.
struct TProductContext {
  TNDBSQLConnection* Connection = nullptr;
};

// A connection with the product's login: without a source, user "RUDOZAppInfo", password
// "MARLO" and the memory link when TCP/IP does not work; with one, the user, password and
// memory-link switch of the source's connection (which must exist).
std::unique_ptr<TNDBSQLConnection> CreateProductConnection(const TProductContext* source = nullptr);

}  // namespace rudoz::connect
