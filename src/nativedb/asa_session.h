/*
 * Declares the SQL Anywhere session class together with its server-type, isolation and message
 * enums and the handler signatures of its events. TAsaSession keeps one communication area, a
 * compatibility area, the bound entry points and a statement pool, and hands each of them out
 * through an accessor. Statements such as TAsaSQL read the interface version, the compatibility
 * area and the current communication area from here. TAsaSQL also takes free statement numbers
 * from the pool and returns them to it. Properties that need work when changed have a setter
 * instead of being plain fields.
 */
#pragma once
// The native session over the SQL Anywhere client library: the library binding and interface
// version, the connect sequences of the three server types, the error check of every call, the
// library's callbacks and the connection options.
#include <array>
#include <cstdint>
#include <exception>
#include <functional>
#include <string>

#include "nativedb/entry_table.h"
#include "nativedb/native_session.h"
#include "nativedb/statement_pool.h"
#include "platform/db_client_abi.h"

namespace rudoz::nativedb {

enum TAsaServerType { stClient, stServer, stWorkgroup };
// The order of these values is relied on: a cursor open sends the value minus one as the isolation
// level, so atReadUncommitted gives 0 and atSerializable gives 3, while atUnchanged sends no level
// at all.
enum TAsaTransIsolation { atUnchanged, atReadUncommitted, atReadCommitted, atReapeatableRead, atSerializable };
enum TServerMessageType { smtUnknown, smtInfo, smtWarning, smtAction, smtStatus };

using TServerWaitEvent = std::function<void(TNativeSession& sender, bool& abortRequest)>;
using TServerMessageEvent =
    std::function<void(TNativeSession& sender, TServerMessageType type, int code, const std::string& msg)>;
using TDebugMessageEvent = std::function<void(TNativeSession& sender, const std::string& msg)>;
using TBackupEvent = std::function<void(TNativeSession& sender, const std::string& backupFile, int currPage,
                                        int numOfPages, bool& abortBackup)>;
using TLocateServersEvent = std::function<void(TNativeSession& sender, const std::string& serverName,
                                               const std::string& serverAddress, int serverPort, bool& abortLocate)>;

class TAsaSession : public TNativeSession {
 public:
  TAsaSession();
  ~TAsaSession() override;

  // Properties.
  std::string ClientParams;
  std::string LoginDatabase;
  std::string LoginEngineName;
  std::string LoginPassword;
  std::string LoginUser;
  bool TrimBlanks = false;
  const std::string& ServerParams() const { return serverParams_; }
  void SetServerParams(const std::string& value);
  TAsaServerType ServerType() const { return serverType_; }
  void SetServerType(TAsaServerType value);
  TAsaTransIsolation TransIsolation() const { return transIsolation_; }
  void SetTransIsolation(TAsaTransIsolation value);
  bool WantRowCounts() const { return wantRowCounts_; }
  void SetWantRowCounts(bool value);

  // Events.
  TNotifyEvent OnConnectionTerminated, OnConnectionDropped, OnServerStart, OnServerFinish;
  // Handlers of this event and of the backup and locate events get a bool by reference, so they
  // can report a request to stop back to the code that raised the event.
  TServerWaitEvent OnServerWait;
  TServerMessageEvent OnServerMessage;
  TDebugMessageEvent OnDebugMessage;
  TBackupEvent OnBackup;
  TLocateServersEvent OnLocateServers;

  // The parameter strings of the current properties.
  std::string ConnectionString() const;
  std::string ServerStartString() const;
  std::string DatabaseStartString() const;

  bool GetConnectionInfo(int item, std::string& text);
  bool GetOption(const std::string& name, std::string& value);
  bool SetOption(const std::string& name, const std::string& value);
  bool IsWorking();

  std::uint8_t InterfaceVersion() const { return interfaceVersion_; }
  std::uint8_t ServerVersion() const { return serverVersion_; }
  // SQLCA returns the session's own area, while CurrentSQLCA returns the area that calls should
  // use; TAsaSQL reads only the current one, through its Ca method.
  dbabi::SQLCA& SQLCA() { return sqlca_; }
  dbabi::SQLCA* CurrentSQLCA() const { return current_; }
  dbabi::DbCompatibilityArea& CompatibilityArea() { return compat_; }
  const TSessionEntries& Entries() const { return entries_; }
  TAsaStatementPool& StatementPool() { return pool_; }
  // The library's message for the last error of the current communication area.
  std::string ErrorMessage();

  // Overrides.
  void BindEntryPoints() override;
  void InitInterface() override;
  void DoneInterface() override;
  void DoConnect(void*& handle) override;
  void DoDisconnect() override;
  void SelectHandle(void* handle) override;
  bool CheckError(bool raiseOnError) override;
  // TAsaSQL calls SaveError right after a library call, then makes follow-up calls such as
  // dropping temporary variables and the automatic commit, and then reports the saved result
  // through RestoreError.
  bool RestoreError(bool raiseOnError) override;
  bool DoCommit(bool raiseOnError) override;
  bool DoRollback() override;
  bool GetServerVersion(std::string& text) override;
  bool Ping(const std::string& connectionString) override;
  bool CancelRequest() override;

  // Called by the library's callbacks (through the communication area they pass).
  void CallbackNotify(int index);
  void CallbackWait(dbabi::SQLCA* ca);
  void CallbackMessage(std::uint16_t type, std::int32_t code, std::uint16_t length, const char* text);
  void CallbackDebug(const char* text);

 private:
  void StartServer(bool& engineStarted);
  void ConnectAsClient(bool stopEngineOnInvalidLogon);
  void ConnectAsServer();
  void RegisterCallback(int index, bool on);
  void ApplyTransIsolation();
  void ApplyRowCounts();
  void ApplyAnsiUpdateConstraints();
  // Reports whether a connection exists and is not reading.
  bool OptionsApply() const { return Connected() && !Reading(); }
  bool BelowCompat() const { return interfaceVersion_ < dbabi::kCompatibilityArgumentBelow; }
  class DescriptorGuard;

  dbabi::SQLCA sqlca_{};
  // Starts out pointing at the session's own sqlca_.
  dbabi::SQLCA* current_ = &sqlca_;
  dbabi::DbCompatibilityArea compat_{};
  std::uint16_t compatWord_ = 0;
  std::uint8_t interfaceVersion_ = 0;
  std::uint8_t serverVersion_ = 0;
  TSessionEntries entries_;
  TAsaStatementPool pool_;
  std::string serverParams_;
  TAsaServerType serverType_ = stClient;
  TAsaTransIsolation transIsolation_ = atUnchanged;
  bool wantRowCounts_ = true;
  std::array<bool, 10> registered_{};
  // An exception_ptr lets an exception be stored here and rethrown later, outside the call in
  // which it arose.
  std::exception_ptr callbackError_;
};

}  // namespace rudoz::nativedb
