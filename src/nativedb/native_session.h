#pragma once
// The vendor-neutral native session: connection state, library binding state, transaction
// state, error bookkeeping, the attached statements and the events around connecting. The
// client-library work is done by the vendor's subclass (TAsaSession).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "nativedb/native_exception.h"

namespace rudoz::nativedb {

class TNativeSQL;
class TNativeSession;

using TNotifyEvent = std::function<void(TNativeSession& sender)>;

// Component states that change what the session does (streaming, design time, destruction).
enum TComponentStateFlag : unsigned {
  csReading = 1,
  csLoading = 2,
  csDesigning = 4,
  csDestroying = 8,
};

class TNativeSession {
 public:
  TNativeSession();
  virtual ~TNativeSession();
  TNativeSession(const TNativeSession&) = delete;
  TNativeSession& operator=(const TNativeSession&) = delete;

  // Properties.
  bool AutoCommit = true;
  bool CommitOnDisconnect = true;
  bool ConnectOnLoading = true;
  bool OEMConvert = false;
  bool WantExceptions = false;
  bool Connected() const { return handle_ != nullptr; }
  void SetConnected(bool value);
  bool KeepConnection() const { return keepConnection_; }
  void SetKeepConnection(bool value);
  const std::string& LibraryFile() const { return libraryFile_; }
  void SetLibraryFile(const std::string& value);
  const std::string& LibraryPath() const { return libraryPath_; }
  void SetLibraryPath(const std::string& value);

  TNotifyEvent AfterConnect, BeforeConnect, AfterDisconnect, BeforeDisconnect, OnError;

  // Operations.
  void Connect();
  void Disconnect();
  void StartTransaction();
  bool Commit();
  bool Rollback();
  bool InTransaction() const { return inTransaction_; }
  void SaveError();
  template <typename E = ENativeException>
  [[noreturn]] void RaiseError(const std::string& text, std::int32_t code) {
    LastErrorText = text;
    LastErrorCode = code;
    throw E(text, code);
  }
  // In place; does nothing unless OEMConvert is on.
  void ConvertOEM(std::string& text, bool toOem) const;

  std::string LastErrorText;
  std::int32_t LastErrorCode = 0;
  std::string SavedErrorText;
  std::int32_t SavedErrorCode = 0;

  // Library binding (loaded once, on first use).
  void EnsureInterface();
  void UnloadInterface();
  void* LibraryHandle() const { return libraryHandle_; }
  const std::string& LibraryDirectory() const { return libraryDirectory_; }

  // Streaming: while reading, Connected is only remembered; Loaded acts on it.
  void BeginReading() { state_ |= csReading | csLoading; }
  void Loaded();
  unsigned ComponentState() const { return state_; }
  void SetDesigning(bool on) { state_ = on ? (state_ | csDesigning) : (state_ & ~csDesigning); }

  // Statements.
  const std::vector<TNativeSQL*>& Statements() const { return statements_; }
  void AttachStatement(TNativeSQL* sql);
  void DetachStatement(TNativeSQL* sql);

  // Slot-ordered operations.
  virtual void BindEntryPoints() = 0;
  virtual void InitInterface() {}
  virtual void DoneInterface() {}
  virtual void DoConnect(void*& handle) = 0;
  virtual void DoDisconnect() = 0;
  virtual void SelectHandle(void* handle) = 0;
  virtual bool CheckError(bool raiseOnError) = 0;
  virtual bool RestoreError(bool raiseOnError) = 0;
  virtual bool DoCommit(bool raiseOnError) = 0;
  virtual bool DoRollback() = 0;
  virtual bool QueryFlag() { return false; }
  virtual bool GetServerVersion(std::string& text) = 0;
  virtual bool Ping(const std::string&) { return false; }
  virtual bool CancelRequest() = 0;

 protected:
  void LoadInterfaceLibrary();
  // The most derived destructor runs this first: disconnect, unload, detach every statement.
  void DestroySession();
  bool Destroying() const { return (state_ & csDestroying) != 0; }
  bool Reading() const { return (state_ & csReading) != 0; }
  bool Designing() const { return (state_ & csDesigning) != 0; }
  void* handle_ = nullptr;

 private:
  void CloseStatements();
  std::string libraryFile_;
  std::string libraryPath_;
  void* libraryHandle_ = nullptr;
  std::string libraryDirectory_;
  bool keepConnection_ = true;
  bool inTransaction_ = false;
  bool streamedConnected_ = false;
  bool disconnecting_ = false;
  unsigned state_ = 0;
  std::vector<TNativeSQL*> statements_;
};

}  // namespace rudoz::nativedb
