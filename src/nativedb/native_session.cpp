/*
 * Runs the vendor-neutral session lifecycle. The client library is loaded and bound on first use,
 * and connecting and disconnecting wrap the subclass's DoConnect and DoDisconnect with the before
 * and after events. It also keeps the transaction flag and the error texts, and tracks the
 * attached statements. Connect and statements reach the library through EnsureInterface;
 * UnloadInterface marks every statement for rebinding before it frees the module. DestroySession
 * disconnects, unloads, and tells each statement that the session is gone.
 */
#include "nativedb/native_session.h"

#include <algorithm>

#include "nativedb/native_sql.h"
#include "nativedb/native_texts.h"
#include "nativedb/oem_codepage.h"
#include "nativedb/process_directory.h"
#include "nativedb/text_helpers.h"
#include "platform/errors.h"
#include "platform/platform.h"
#include "platform/text.h"

namespace rudoz::nativedb {

TNativeSession::TNativeSession() : libraryFile_(texts::kDefaultLibraryFile) {}

TNativeSession::~TNativeSession() = default;

void TNativeSession::DestroySession() {
  // The destroying flag makes a second call do nothing. Setting it first also silences the
  // disconnect events inside Disconnect.
  if (Destroying()) return;
  state_ |= csDestroying;
  try {
    Disconnect();
  } catch (const std::exception&) {
    // A session going away cannot report; the connection is gone either way.
  }
  UnloadInterface();
  // Each statement is told before the list is cleared, so none keeps a pointer to this session.
  for (TNativeSQL* sql : statements_) sql->SessionGone();
  statements_.clear();
}

void TNativeSession::SetConnected(bool value) {
  // While streaming, the wanted state is only stored; Loaded acts on it once all properties are
  // read.
  if (Reading()) {
    streamedConnected_ = value;
    return;
  }
  if (value)
    Connect();
  else
    Disconnect();
}

void TNativeSession::SetKeepConnection(bool value) {
  keepConnection_ = value;
  if (!value && Connected()) Disconnect();
}

void TNativeSession::SetLibraryFile(const std::string& value) {
  if (value == libraryFile_) return;
  // The library cannot change under a live connection. The old module is unloaded, so the next use
  // loads the new file.
  if (Connected()) RaiseError(texts::kConnectedChange, 0);
  UnloadInterface();
  libraryFile_ = value;
}

void TNativeSession::SetLibraryPath(const std::string& value) {
  if (value == libraryPath_) return;
  if (Connected()) RaiseError(texts::kConnectedChange, 0);
  UnloadInterface();
  libraryPath_ = value;
}

void TNativeSession::Connect() {
  if (Connected()) return;
  if (BeforeConnect) BeforeConnect(*this);
  try {
    EnsureInterface();
    // No handle is selected before DoConnect stores the new connection in handle_. Connected()
    // turns true only once handle_ is set.
    SelectHandle(nullptr);
    DoConnect(handle_);
  } catch (const ENativeException& e) {
    // Every error of the connect sequence (the library load and binding included) leaves its
    // text and code here, where callers look for them, whether or not a call check set them.
    LastErrorText = e.what();
    LastErrorCode = e.ErrorCode();
    throw;
  }
  // A fresh connection starts outside any transaction.
  inTransaction_ = false;
  if (AfterConnect) AfterConnect(*this);
}

void TNativeSession::CloseStatements() {
  // Copy: a statement's close may change the list through its events.
  std::vector<TNativeSQL*> list = statements_;
  // Each step has its own try, so one that fails still lets this statement's remaining steps and
  // the other statements run.
  for (TNativeSQL* sql : list) {
    try {
      sql->CloseCursor();
    } catch (const ENativeException&) {
    }
    try {
      sql->UnprepareCursor();
    } catch (const ENativeException&) {
    }
    try {
      sql->UnprepareStatement();
    } catch (const ENativeException&) {
    }
  }
}

void TNativeSession::Disconnect() {
  // disconnecting_ blocks re-entry from events or statement closes during the sequence. The Reset
  // guard clears it on every exit, exceptions included.
  if (!Connected() || disconnecting_) return;
  disconnecting_ = true;
  struct Reset {
    bool& flag;
    ~Reset() { flag = false; }
  } reset{disconnecting_};
  // Statements are closed before BeforeDisconnect and the library disconnect, while the handle is
  // still set.
  CloseStatements();
  if (!Destroying() && BeforeDisconnect) BeforeDisconnect(*this);
  try {
    DoDisconnect();
  } catch (...) {
    // A failed disconnect still leaves the session disconnected and outside a transaction before
    // the error goes on.
    handle_ = nullptr;
    inTransaction_ = false;
    throw;
  }
  inTransaction_ = false;
  handle_ = nullptr;
  if (!Destroying() && AfterDisconnect) AfterDisconnect(*this);
}

void TNativeSession::Loaded() {
  // The reading flags are cleared first, so SetConnected below acts on the value instead of
  // storing it.
  state_ &= ~(csReading | csLoading);
  try {
    // At run time with ConnectOnLoading off, the session stays disconnected. At design time, or
    // with ConnectOnLoading on, it connects only if the streamed value asked for that.
    if (!Designing() && !ConnectOnLoading)
      SetConnected(false);
    else if (streamedConnected_)
      Connect();
  } catch (const std::exception&) {
    // At design time the application's handler would show it; at run time it goes on.
    if (!Designing()) throw;
  }
}

void TNativeSession::StartTransaction() {
  if (inTransaction_) RaiseError(texts::kTransactionInProgress, 0);
  // Starting a transaction first commits pending work through DoCommit, then sets the flag; an
  // error raised there leaves the flag unset.
  DoCommit(WantExceptions);
  inTransaction_ = true;
}

bool TNativeSession::Commit() {
  bool ok = false;
  try {
    ok = DoCommit(WantExceptions);
  } catch (...) {
    // The flag is cleared on failure too, so a failed commit does not block the next
    // StartTransaction.
    inTransaction_ = false;
    throw;
  }
  inTransaction_ = false;
  return ok;
}

bool TNativeSession::Rollback() {
  bool ok = false;
  try {
    ok = DoRollback();
  } catch (...) {
    inTransaction_ = false;
    throw;
  }
  inTransaction_ = false;
  return ok;
}

void TNativeSession::SaveError() {
  // Refreshes LastErrorText and LastErrorCode from the library with raising off, then copies them
  // to the saved pair.
  CheckError(false);
  SavedErrorText = LastErrorText;
  SavedErrorCode = LastErrorCode;
}

void TNativeSession::ConvertOEM(std::string& text, bool toOem) const {
  if (!OEMConvert) return;
  text = toOem ? AnsiToOem(text) : OemToAnsi(text);
}

void TNativeSession::EnsureInterface() {
  // A held module handle means binding and initialisation succeeded, because a failure below frees
  // it.
  if (libraryHandle_) return;
  LoadInterfaceLibrary();
  try {
    BindEntryPoints();
    InitInterface();
  } catch (...) {
    // A library that did not initialise is not kept: the next operation loads it afresh
    // instead of calling into an uninitialised library.
    platform::Modules().FreeLibrary(libraryHandle_);
    libraryHandle_ = nullptr;
    libraryDirectory_.clear();
    throw;
  }
}

void TNativeSession::LoadInterfaceLibrary() {
  // Without a configured path the library file is searched for and its directory is used. The
  // current directory is switched there for the load, and the guard restores it when the function
  // returns.
  std::string dir(platform::Trim(libraryPath_));
  platform::LONG error = 0;
  if (dir.empty()) {
    std::string found = process::SearchPath(libraryFile_, error);
    if (!found.empty()) dir = ExtractFilePath(found);
  }
  // The directory is made to end with a backslash.
  if (!dir.empty() && dir.back() != '\\') dir += '\\';
  process::CurrentDirectoryGuard restore;
  if (!dir.empty() && !process::SetCurrentDirectory(dir, error)) {
    throw ENativeException(std::string(texts::kLibraryPathNotFound) + " (" + dir + "," +
                               platform::SystemErrorText(platform::HResultFromWin32(error)) + ")",
                           0);
  }
  void* handle = process::LoadLibrary(libraryFile_, error);
  if (!handle) {
    libraryHandle_ = nullptr;
    throw ENativeException(std::string(texts::kLibraryNotLoaded) + " (" + libraryFile_ + "," +
                               platform::SystemErrorText(platform::HResultFromWin32(error)) + ")",
                           0);
  }
  libraryHandle_ = handle;
  libraryDirectory_ = dir;
}

void TNativeSession::UnloadInterface() {
  if (!libraryHandle_) return;
  // Statement entry tables point into the module about to be freed, so each statement rebinds
  // before its next library call.
  for (TNativeSQL* sql : statements_) sql->MarkNeedsBinding();
  try {
    DoneInterface();
  } catch (const std::exception&) {
    // The library is freed regardless.
  }
  platform::Modules().FreeLibrary(libraryHandle_);
  libraryHandle_ = nullptr;
  libraryDirectory_.clear();
}

void TNativeSession::AttachStatement(TNativeSQL* sql) {
  // Attaching the same statement twice keeps one entry.
  if (std::find(statements_.begin(), statements_.end(), sql) == statements_.end()) statements_.push_back(sql);
}

void TNativeSession::DetachStatement(TNativeSQL* sql) {
  statements_.erase(std::remove(statements_.begin(), statements_.end(), sql), statements_.end());
}

}  // namespace rudoz::nativedb
