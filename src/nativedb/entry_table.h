#pragma once
// A table of client-library entry points looked up by name in binding order. A required entry
// the library lacks is replaced by NotSupportedStub, which raises when called; an optional one
// stays null for its callers to test. Calls go through the entry's exact pointer type.
#include <array>
#include <bit>
#include <cstddef>
#include <utility>

namespace rudoz::nativedb {

// Raises ENativeException "Function not supported by this version of the Database Interface
// library" (error code 0).
[[noreturn]] void NotSupportedStub();

template <std::size_t N>
class TEntryTable {
 public:
  // N names, each with its required flag; `lookup` finds an exported name (null when absent).
  template <typename Lookup>
  void Bind(const char* const* names, const bool* required, Lookup lookup) {
    for (std::size_t i = 0; i < N; ++i) {
      void* p = lookup(names[i]);
      entries_[i] = p ? p : (required[i] ? Stub() : nullptr);
    }
  }
  void Clear() { entries_.fill(nullptr); }

  bool IsPresent(std::size_t i) const { return entries_[i] != nullptr && entries_[i] != Stub(); }
  bool IsStub(std::size_t i) const { return entries_[i] == Stub(); }
  bool IsNull(std::size_t i) const { return entries_[i] == nullptr; }

  template <typename Fn, typename... Args>
  decltype(auto) Call(std::size_t i, Args&&... args) const {
    void* p = entries_[i];
    if (p == nullptr || p == Stub()) NotSupportedStub();
    return std::bit_cast<Fn>(p)(std::forward<Args>(args)...);
  }

 private:
  static void* Stub() { return std::bit_cast<void*>(&NotSupportedStub); }
  std::array<void*, N> entries_{};
};

// Positions in the session table (binding order).
enum SessionEntryIndex : std::size_t {
  seDbInit,
  seDbVersionCheck,
  seDbFini,
  seDbStartEngine,
  seDbStartDatabase,
  seDbStopDatabase,
  seDbRegisterACallback,
  seDbStringConnect,
  seDbStopEngine,
  seDbStringDisconnect,
  seSqlErrorMessage,
  seDbCancelRequest,
  seDbIsWorking,
  seDbBackup,
  seDbDeleteFile,
  seDbConnectionInfo,
  seDbGetProperty,
  seDbLocateServers,
  seSqlNeedsQuotes,
  seDbStringPingServer,
  seDbFindEngine,
  seDbTimeChange,
  seAllocSqlda,
  seFreeSqlda,
  seDbppCommit,
  seDbppRollback,
  seDbppGetOption,
  seDbppSetOption,
  kSessionEntryCount
};

// Positions in the statement table (binding order).
enum StatementEntryIndex : std::size_t {
  stDbppPrepare,
  stDbppPrepareDescribe,
  stDbppDropStmt,
  stDbppExecuteInto,
  stDbppExecuteImm,
  stDbppDescribe,
  stDbppDescribeCursor,
  stDbppDescribeNames,
  stDbppDeclare,
  stDbppOpen,
  stDbppExplain,
  stDbppFetch,
  stDbppFetchArray,
  stDbppGetData,
  stDbppPutInto,
  stDbppUpdate,
  stDbppDelete,
  stDbppResume,
  stDbppClose,
  stAllocSqlda,
  stFreeSqlda,
  stAllocSqldaNoInd,
  stFillSqlda,
  stFreeSqldaNoInd,
  stFreeFilledSqlda,
  stDbppCommit,
  stDbppRollback,
  kStatementEntryCount
};

using TSessionEntries = TEntryTable<kSessionEntryCount>;
using TStatementEntries = TEntryTable<kStatementEntryCount>;

// Binds both tables from a loaded module through the platform's module loading.
void BindSessionEntries(TSessionEntries& table, void* module);
void BindStatementEntries(TStatementEntries& table, void* module);

}  // namespace rudoz::nativedb
