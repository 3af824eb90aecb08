#pragma once
// The framed request protocol between the database client library and the database engine.
//
// A frame is a 4-byte little-endian payload length, a 1-byte message type and the payload. The
// client sends one request frame and reads frames until the reply: zero or more server messages,
// then exactly one reply. Payload fields are little-endian integers, length-prefixed byte strings
// and tagged values. Every decode checks every length against what is left, so a truncated,
// oversized or garbled message is rejected with a reason and never read past its end.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace rudoz::dbwire {

inline constexpr std::size_t kFrameHeaderSize = 5;
inline constexpr std::uint32_t kMaxPayload = 64u * 1024u * 1024u;  // one long value with room
inline constexpr std::uint32_t kProtocolVersion = 1;

enum class Msg : std::uint8_t {
  // requests
  Connect = 1,
  FindEngine = 2,
  Disconnect = 3,
  Prepare = 4,
  DropStatement = 5,
  Execute = 6,
  ExecuteImmediate = 7,
  Open = 8,
  Fetch = 9,
  GetData = 10,
  PutInto = 11,
  Update = 12,
  Delete = 13,
  Resume = 14,
  Close = 15,
  Commit = 16,
  Rollback = 17,
  GetOption = 18,
  SetOption = 19,
  ConnectionInfo = 20,
  Cancel = 21,
  StopEngine = 22,
  StartDatabase = 23,
  // engine to client
  Reply = 100,
  ServerMessage = 101,
};

// A column or host-variable value.
struct Value {
  enum Kind : std::uint8_t { Null = 0, Int = 1, Real = 2, Text = 3, Blob = 4, Variable = 5 };
  Kind kind = Null;
  std::int64_t i = 0;
  double d = 0;
  std::string s;  // text, blob bytes, or the server variable's name

  static Value MakeNull() { return {}; }
  static Value MakeInt(std::int64_t v) {
    Value x;
    x.kind = Int;
    x.i = v;
    return x;
  }
  static Value MakeReal(double v) {
    Value x;
    x.kind = Real;
    x.d = v;
    return x;
  }
  static Value MakeText(std::string v) {
    Value x;
    x.kind = Text;
    x.s = std::move(v);
    return x;
  }
  static Value MakeBlob(std::string v) {
    Value x;
    x.kind = Blob;
    x.s = std::move(v);
    return x;
  }
  static Value MakeVariable(std::string v) {
    Value x;
    x.kind = Variable;
    x.s = std::move(v);
    return x;
  }
  bool operator==(const Value&) const = default;
};

// A described column or variable (type code of the client interface, nullable bit included).
struct Column {
  std::string name;
  std::int16_t sqltype = 0;
  std::int32_t sqllen = 0;
  std::uint8_t direction = 1;  // variables: 1 in, 2 out, 3 in-out
  bool operator==(const Column&) const = default;
};

// ---- requests ---------------------------------------------------------------------------------
struct ConnectReq {
  std::string workstation, engine, database, user, password, connection_name;
  template <class F>
  void Fields(F&& f) {
    f(workstation);
    f(engine);
    f(database);
    f(user);
    f(password);
    f(connection_name);
  }
};
struct FindEngineReq {
  std::string workstation, engine;
  template <class F>
  void Fields(F&& f) {
    f(workstation);
    f(engine);
  }
};
struct DisconnectReq {
  template <class F>
  void Fields(F&&) {}
};
struct PrepareReq {
  std::string sql;
  template <class F>
  void Fields(F&& f) {
    f(sql);
  }
};
struct DropStatementReq {
  std::uint32_t statement = 0;
  template <class F>
  void Fields(F&& f) {
    f(statement);
  }
};
struct ExecuteReq {
  std::uint32_t statement = 0;
  std::vector<Value> params;
  template <class F>
  void Fields(F&& f) {
    f(statement);
    f(params);
  }
};
struct ExecuteImmediateReq {
  std::string sql;
  template <class F>
  void Fields(F&& f) {
    f(sql);
  }
};
struct OpenReq {
  std::string cursor;
  std::uint32_t statement = 0;
  std::vector<Value> params;
  std::uint32_t isolation = 0, options = 0;
  template <class F>
  void Fields(F&& f) {
    f(cursor);
    f(statement);
    f(params);
    f(isolation);
    f(options);
  }
};
struct FetchReq {
  std::string cursor;
  std::uint32_t orientation = 1;
  std::int32_t offset = 0;
  std::uint32_t rows = 1;
  template <class F>
  void Fields(F&& f) {
    f(cursor);
    f(orientation);
    f(offset);
    f(rows);
  }
};
struct GetDataReq {
  std::string cursor;
  std::uint32_t column = 1, offset = 0, max = 0;
  template <class F>
  void Fields(F&& f) {
    f(cursor);
    f(column);
    f(offset);
    f(max);
  }
};
struct PutIntoReq {  // names: the columns the values go to
  std::string cursor;
  std::vector<std::string> names;
  std::vector<Value> values;
  template <class F>
  void Fields(F&& f) {
    f(cursor);
    f(names);
    f(values);
  }
};
struct UpdateReq {  // names empty: the values go to the cursor's columns by position
  std::string cursor;
  std::vector<std::string> names;
  std::vector<Value> values;
  template <class F>
  void Fields(F&& f) {
    f(cursor);
    f(names);
    f(values);
  }
};
struct CursorReq {  // Delete, Resume, Close
  std::string cursor;
  template <class F>
  void Fields(F&& f) {
    f(cursor);
  }
};
struct EmptyReq {
  template <class F>
  void Fields(F&&) {}
};  // Commit, Rollback
struct GetOptionReq {
  std::string name;
  template <class F>
  void Fields(F&& f) {
    f(name);
  }
};
struct SetOptionReq {
  std::string name, value;
  template <class F>
  void Fields(F&& f) {
    f(name);
    f(value);
  }
};
struct ConnectionInfoReq {
  std::int32_t item = 0;
  template <class F>
  void Fields(F&& f) {
    f(item);
  }
};
struct CancelReq {
  std::uint32_t connection = 0;
  std::uint64_t key = 0;
  template <class F>
  void Fields(F&& f) {
    f(connection);
    f(key);
  }
};
struct StopEngineReq {
  std::string workstation, engine;
  template <class F>
  void Fields(F&& f) {
    f(workstation);
    f(engine);
  }
};
struct StartDatabaseReq {
  std::string workstation, engine, file, database;
  template <class F>
  void Fields(F&& f) {
    f(workstation);
    f(engine);
    f(file);
    f(database);
  }
};

struct Request {
  Msg type = Msg::Disconnect;
  std::variant<ConnectReq, FindEngineReq, DisconnectReq, PrepareReq, DropStatementReq, ExecuteReq, ExecuteImmediateReq,
               OpenReq, FetchReq, GetDataReq, PutIntoReq, UpdateReq, CursorReq, EmptyReq, GetOptionReq, SetOptionReq,
               ConnectionInfoReq, CancelReq, StopEngineReq, StartDatabaseReq>
      body;
};

// ---- engine to client -------------------------------------------------------------------------
// One reply per request. Result fields are filled by the requests that need them:
//   Connect: number, key, text (server version)       Prepare: number (statement), flag
//   (1 = result columns known now, 0 = only once opened), columns, params
//   Execute: count (rows affected), values (outputs)   Open/Resume: count (rows), columns
//   Fetch: count (rows delivered), values (row after row), number (1-based position after)
//   GetData: text (piece), flag (1 = more follows), count (total length)
//   GetOption/ConnectionInfo: text
struct Reply {
  std::int32_t sqlcode = 0;
  std::string sqlstate = "00000";
  std::string message;
  std::string parameter;  // the object an error names (table, column ...)
  std::int64_t count = 0;
  std::uint32_t number = 0;
  std::uint64_t key = 0;
  std::uint8_t flag = 0;
  std::string text;
  std::vector<Column> columns, params;
  std::vector<Value> values;
  template <class F>
  void Fields(F&& f) {
    f(sqlcode);
    f(sqlstate);
    f(message);
    f(parameter);
    f(count);
    f(number);
    f(key);
    f(flag);
    f(text);
    f(columns);
    f(params);
    f(values);
  }
};

struct ServerMessage {
  std::uint16_t type = 0;
  std::int32_t code = 0;
  std::string text;
  template <class F>
  void Fields(F&& f) {
    f(type);
    f(code);
    f(text);
  }
};

// ---- encoding ---------------------------------------------------------------------------------
// A whole frame (header and payload) for a request, a reply or a server message.
std::string EncodeRequest(const Request& request);
std::string EncodeReply(const Reply& reply);
std::string EncodeServerMessage(const ServerMessage& message);

// Reads the header of a frame: nullopt unless at least kFrameHeaderSize bytes are given; the
// length is returned as found (the caller refuses lengths above kMaxPayload).
struct FrameHeader {
  std::uint32_t length = 0;
  std::uint8_t type = 0;
};
std::optional<FrameHeader> DecodeHeader(std::span<const std::uint8_t> bytes);

// Decodes a payload; nullopt with the reason in error for an unknown type, a truncated or
// oversized field, or bytes left over.
std::optional<Request> DecodeRequest(std::uint8_t type, std::span<const std::uint8_t> payload, std::string& error);
std::optional<Reply> DecodeReply(std::span<const std::uint8_t> payload, std::string& error);
std::optional<ServerMessage> DecodeServerMessage(std::span<const std::uint8_t> payload, std::string& error);

// Name of a message type for log lines ("Prepare"), "?" for unknown numbers.
std::string_view MsgName(std::uint8_t type);

}  // namespace rudoz::dbwire
