#pragma once
// A connection and query of the SQL abstraction over a scripted server: every text opened or
// executed is logged, queries answer one row with the scripted first column, statements succeed
// unless scripted to fail.
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "nativedb/sql_connection.h"
#include "nativedb/sql_query.h"

namespace rudoz::nativedb::testing {

class FakeConnection : public TBaseSQLConnection {
 public:
  // The script.
  std::map<std::string, Variant> answers;  // query text -> first column of its one row
  std::set<std::string> failing;           // texts that fail
  bool failEveryCreate = false;
  std::optional<TSQLServerKind> kind;  // set: DetectServerKind answers it without asking
  int busyFor = 0;                     // IsBusy answers true this many times
  bool busyFails = false;              // IsBusy raises

  // What happened.
  std::vector<std::string> log;
  int busyChecks = 0;
  bool connected = false;

  void StartTransaction() override { log.push_back("StartTransaction"); }
  bool Commit() override {
    log.push_back("Commit");
    return true;
  }
  void Rollback() override { log.push_back("Rollback"); }
  void CancelRequest() override { log.push_back("CancelRequest"); }
  void DoSetConnected(bool value) override {
    log.push_back(value ? "DoSetConnected(true)" : "DoSetConnected(false)");
    connected = value;
  }
  bool GetConnected() override { return connected; }
  bool IsBusy() override {
    ++busyChecks;
    if (busyFails) throw std::runtime_error("busy check failed");
    if (busyFor <= 0) return false;
    --busyFor;
    return true;
  }
  TSQLServerKind DetectServerKind() override { return kind ? *kind : TBaseSQLConnection::DetectServerKind(); }
  TSQLQueryClass QueryClass() override;
  void Lose() { SetConnectionLost(true); }
};

class FakeQuery : public TBaseSQLQuery {
 public:
  bool IsOpen() override { return open_; }
  void SetConnection(TBaseSQLConnection* connection) override {
    fake_ = dynamic_cast<FakeConnection*>(connection);
    AssignConnection(connection);
  }
  bool DoOpen(const VariantList&) override {
    fake_->log.push_back(SQL());
    auto it = fake_->answers.find(SQL());
    if (fake_->failing.count(SQL()) != 0 || it == fake_->answers.end()) return Fail();
    row_ = it->second;
    open_ = true;
    eof_ = false;
    return true;
  }
  bool DoExecute(const VariantList&) override {
    fake_->log.push_back(SQL());
    const bool create = SQL().rfind("create ", 0) == 0 || SQL().rfind("CREATE ", 0) == 0;
    if (fake_->failing.count(SQL()) != 0 || (create && fake_->failEveryCreate)) return Fail();
    return true;
  }
  bool DoNext() override {
    eof_ = true;
    return false;
  }
  void DoClose() override {
    ++closes;
    open_ = false;
  }
  void DoGetFieldValue(int index, Variant& value) override {
    if (open_ && index == 0) value = row_;
  }
  int GetFieldCount() override { return open_ ? 1 : 0; }
  bool GetEof() override { return !open_ || eof_; }

  int closes = 0;

 private:
  bool Fail() {
    LastErrorText = "Error -141: Table not found";
    LastErrorCode = -141;
    return false;
  }
  FakeConnection* fake_ = nullptr;
  bool open_ = false;
  bool eof_ = true;
  Variant row_;
};

inline TSQLQueryClass FakeConnection::QueryClass() {
  return []() -> std::unique_ptr<TBaseSQLQuery> { return std::make_unique<FakeQuery>(); };
}

}  // namespace rudoz::nativedb::testing
