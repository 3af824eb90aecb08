#pragma once
// The library's state behind one communication area: registered callbacks, the connection to an
// engine (socket, connection number and cancel key), the statements and cursors of the
// connection, and the full text of the last message. Requests go one at a time; while one runs,
// the wait callback fires at least every 100 ms, server messages reach the message callback, and a
// connection the engine drops fires the connection-dropped callback and answers -308.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dbwire/wire.h"
#include "platform/db_client_abi.h"

namespace rudoz::dblib {

using dbabi::SQLCA;

struct EngineAddress {
  std::string tcp_address;  // empty: the abstract socket
  std::uint16_t port = 0;
  std::string socket_name;
};

struct StatementInfo {
  std::uint32_t engine_id = 0;
  std::uint8_t columns_known = 1;
  std::vector<dbwire::Column> columns, params;
};

struct CursorInfo {
  std::int16_t statement = 0;
  std::uint32_t options = 0;
  bool open = false;
  std::vector<dbwire::Column> columns;
  std::string table;  // the one table the cursor reads, when it reads one
};

class Client {
 public:
  explicit Client(SQLCA* ca) : ca_(ca) {}
  ~Client();

  SQLCA* ca() const { return ca_; }
  dbabi::DbCallback callbacks[10] = {};

  bool connected() const { return fd_ >= 0 || dropped_; }
  bool working() const { return working_.load(); }

  // Takes over a socket on which the engine answered; sends the login.
  bool Login(int fd, const EngineAddress& where, const dbwire::ConnectReq& request);
  // Sends one request and waits for its reply. On failure the SQLCA holds the error and nullopt
  // is returned; warnings come back with the reply (and are set in the SQLCA too).
  std::optional<dbwire::Reply> Call(dbwire::Request request);
  // Ends the connection (the engine rolls back what was not committed).
  void Disconnect();
  // Asks the engine, over a separate socket, to end the running request.
  bool Cancel();

  std::map<std::int16_t, StatementInfo> statements;
  std::map<std::string, CursorInfo> cursors;
  std::string engine_name, connection_name;

  // The last message, for sqlerror_message.
  std::int32_t last_code = 0;
  std::string last_message;

 private:
  void Dropped();
  SQLCA* ca_;
  int fd_ = -1;
  bool dropped_ = false;
  std::atomic<bool> working_{false};
  std::atomic<bool> cancel_requested_{false};
  EngineAddress where_;
  std::uint32_t number_ = 0;
  std::uint64_t key_ = 0;
};

// The client of a communication area (created on first use unless `create` is false).
Client* ClientFor(SQLCA* ca, bool create = true);
void ForgetClient(SQLCA* ca);

// Sets SQLCODE, SQLSTATE, the message parameter and the count of a call's result; `message`
// overrides the table's text.
void SetResult(SQLCA* ca, std::int32_t code, std::string_view p1 = {}, std::string_view p2 = {},
               std::string_view message = {});
void SetReply(SQLCA* ca, const dbwire::Reply& reply);
inline void SetOk(SQLCA* ca) { SetResult(ca, 0); }

}  // namespace rudoz::dblib
