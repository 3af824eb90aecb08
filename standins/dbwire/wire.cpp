/*
 * Turns the request, reply and server-message structs into frames and parses them back. Each body
 * lists its fields through its Fields template: Frame runs a Writer over them behind a blank
 * header and then fills in the payload length and type, while Decode runs a Reader over a default
 * body and rejects any error or leftover bytes. Integers go little-endian byte by byte, doubles as
 * their 64-bit pattern, strings and lists behind a 32-bit count, and values behind a one-byte kind
 * tag. The Reader keeps its first failure, after which every read does nothing or yields zero, so
 * one check at the end is enough.
 */
#include "dbwire/wire.h"

#include <cstring>
#include <type_traits>

namespace rudoz::dbwire {
namespace {

// Field limits: no single field may claim more than the frame can hold, and lists are bounded so
// that a hostile count cannot make the decoder reserve huge amounts before failing.
constexpr std::uint32_t kMaxListItems = 1u << 20;

// Appends to a string owned by the caller, which must outlive the Writer.
class Writer {
 public:
  explicit Writer(std::string& out) : out_(out) {}
  // Goes through the unsigned type so negative numbers keep their two's-complement bytes, lowest
  // byte first: an int32 of -2 becomes FE FF FF FF, and a uint16 of 0x0102 becomes 02 01.
  template <class T>
  std::enable_if_t<std::is_integral_v<T>> operator()(const T& v) {
    using U = std::make_unsigned_t<T>;
    U u = static_cast<U>(v);
    for (std::size_t i = 0; i < sizeof(T); ++i) {
      out_.push_back(static_cast<char>(u & 0xFF));
      if constexpr (sizeof(T) > 1) u = static_cast<U>(u >> 8);
    }
  }
  // Sends the raw bit pattern, so values such as NaN and negative zero come back exactly as they
  // were sent.
  void operator()(const double& v) {
    std::uint64_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    (*this)(bits);
  }
  void operator()(const std::string& s) {
    (*this)(static_cast<std::uint32_t>(s.size()));
    out_.append(s);
  }
  // Only the field that matches the kind is sent, and Text, Blob and Variable all send s. The
  // other fields arrive as their defaults.
  void operator()(const Value& v) {
    (*this)(static_cast<std::uint8_t>(v.kind));
    switch (v.kind) {
      case Value::Null:
        break;
      case Value::Int:
        (*this)(v.i);
        break;
      case Value::Real:
        (*this)(v.d);
        break;
      default:
        (*this)(v.s);
        break;
    }
  }
  // The order must match Reader's Column overload field for field, because nothing on the wire
  // marks which field is which.
  void operator()(const Column& c) {
    (*this)(c.name);
    (*this)(c.sqltype);
    (*this)(c.sqllen);
    (*this)(c.direction);
  }
  // One template covers lists of strings, Values and Columns: the count comes first, then each
  // item through its own overload.
  template <class T>
  void operator()(const std::vector<T>& list) {
    (*this)(static_cast<std::uint32_t>(list.size()));
    for (const T& item : list) (*this)(item);
  }

 private:
  std::string& out_;
};

// Reads forward through a borrowed span. pos_ never passes in_.size(), and an empty error_ means
// no failure so far.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> in) : in_(in) {}
  bool ok() const { return error_.empty(); }
  bool done() const { return pos_ == in_.size(); }
  const std::string& error() const { return error_; }
  // Keeps only the first reason, so the reported error names the earliest bad field.
  void Fail(const char* why) {
    if (error_.empty()) error_ = why;
  }

  // Builds the number from the highest byte down. For bytes 02 01, i=1 gives 0x01, then i=0 gives
  // 0x0102. A short read sets v to 0.
  template <class T>
  std::enable_if_t<std::is_integral_v<T>> operator()(T& v) {
    using U = std::make_unsigned_t<T>;
    if (!Need(sizeof(T))) {
      v = 0;
      return;
    }
    U u = 0;
    for (std::size_t i = sizeof(T); i-- > 0;) {
      if constexpr (sizeof(T) > 1) u = static_cast<U>(u << 8);
      u = static_cast<U>(u | in_[pos_ + i]);
    }
    pos_ += sizeof(T);
    v = static_cast<T>(u);
  }
  void operator()(double& v) {
    std::uint64_t bits = 0;
    (*this)(bits);
    std::memcpy(&v, &bits, sizeof v);
  }
  // If the length is missing or too long, s keeps its old contents and the failure is recorded.
  void operator()(std::string& s) {
    std::uint32_t n = 0;
    (*this)(n);
    if (!Need(n)) return;
    s.assign(reinterpret_cast<const char*>(in_.data() + pos_), n);
    pos_ += n;
  }
  void operator()(Value& v) {
    std::uint8_t kind = 0;
    (*this)(kind);
    if (!ok()) return;
    // Rejecting kinds above Variable (5) before the cast keeps v.kind one of the named
    // enumerators.
    if (kind > Value::Variable) return Fail("unknown value kind");
    v.kind = static_cast<Value::Kind>(kind);
    switch (v.kind) {
      case Value::Null:
        break;
      case Value::Int:
        (*this)(v.i);
        break;
      case Value::Real:
        (*this)(v.d);
        break;
      default:
        (*this)(v.s);
        break;
    }
  }
  void operator()(Column& c) {
    (*this)(c.name);
    (*this)(c.sqltype);
    (*this)(c.sqllen);
    (*this)(c.direction);
  }
  // A count of 1000 with 10 bytes left fails here, before reserve. The same happens with any count
  // above 1,048,576. The loop stops at the first failing item, and Decode then discards the partly
  // filled body.
  template <class T>
  void operator()(std::vector<T>& list) {
    std::uint32_t n = 0;
    (*this)(n);
    if (!ok()) return;
    // Every item takes at least one byte, so a count beyond the bytes left is a lie.
    if (n > kMaxListItems || n > in_.size() - pos_) return Fail("list longer than the message");
    list.clear();
    list.reserve(n);
    for (std::uint32_t i = 0; i < n && ok(); ++i) {
      list.emplace_back();
      (*this)(list.back());
    }
  }

 private:
  // Compares against the bytes left instead of pos_ + n, so a huge n cannot wrap around. Since
  // pos_ <= size, the subtraction cannot underflow.
  bool Need(std::size_t n) {
    if (!ok()) return false;
    if (n > in_.size() - pos_) {
      Fail("message truncated");
      return false;
    }
    return true;
  }
  std::span<const std::uint8_t> in_;
  std::size_t pos_ = 0;
  std::string error_;
};

// The length covers only the payload. For a PrepareReq with sql "ab", the payload is 02 00 00 00
// 61 62 (6 bytes), so the frame is 06 00 00 00 04 followed by that payload. The const_cast exists
// because Fields is non-const, and the Writer only reads the fields.
template <class T>
std::string Frame(Msg type, const T& body) {
  std::string out(kFrameHeaderSize, '\0');
  Writer w(out);
  const_cast<T&>(body).Fields([&](auto& field) { w(field); });
  const auto length = static_cast<std::uint32_t>(out.size() - kFrameHeaderSize);
  for (int i = 0; i < 4; ++i) out[static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
  out[4] = static_cast<char>(type);
  return out;
}

// Refuses payloads above kMaxPayload (64 MiB) before reading anything, and treats unread trailing
// bytes as an error.
template <class T>
std::optional<T> Decode(std::span<const std::uint8_t> payload, std::string& error) {
  if (payload.size() > kMaxPayload) {
    error = "message too long";
    return std::nullopt;
  }
  T body{};
  Reader r(payload);
  body.Fields([&](auto& field) { r(field); });
  if (r.ok() && !r.done()) r.Fail("bytes left after the message");
  if (!r.ok()) {
    error = r.error();
    return std::nullopt;
  }
  return body;
}

// Keeps the type beside the body, so Delete, Resume and Close stay distinguishable although they
// share CursorReq.
template <class T>
std::optional<Request> DecodeAs(Msg type, std::span<const std::uint8_t> payload, std::string& error) {
  auto body = Decode<T>(payload, error);
  if (!body) return std::nullopt;
  return Request{type, std::move(*body)};
}

}  // namespace

// The type byte comes from request.type, not from which alternative the variant holds.
std::string EncodeRequest(const Request& request) {
  return std::visit([&](const auto& body) { return Frame(request.type, body); }, request.body);
}

std::string EncodeReply(const Reply& reply) { return Frame(Msg::Reply, reply); }

std::string EncodeServerMessage(const ServerMessage& message) { return Frame(Msg::ServerMessage, message); }

// Reads the five header bytes only. The length is not checked against kMaxPayload here.
std::optional<FrameHeader> DecodeHeader(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kFrameHeaderSize) return std::nullopt;
  FrameHeader h;
  h.length = static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
             (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
  h.type = bytes[4];
  return h;
}

// Any byte can be cast to Msg. Numbers with no case fall out of the switch, and so do Reply and
// ServerMessage; all of them end in "unknown request type".
std::optional<Request> DecodeRequest(std::uint8_t type, std::span<const std::uint8_t> payload, std::string& error) {
  const auto msg = static_cast<Msg>(type);
  switch (msg) {
    case Msg::Connect:
      return DecodeAs<ConnectReq>(msg, payload, error);
    case Msg::FindEngine:
      return DecodeAs<FindEngineReq>(msg, payload, error);
    case Msg::Disconnect:
      return DecodeAs<DisconnectReq>(msg, payload, error);
    case Msg::Prepare:
      return DecodeAs<PrepareReq>(msg, payload, error);
    case Msg::DropStatement:
      return DecodeAs<DropStatementReq>(msg, payload, error);
    case Msg::Execute:
      return DecodeAs<ExecuteReq>(msg, payload, error);
    case Msg::ExecuteImmediate:
      return DecodeAs<ExecuteImmediateReq>(msg, payload, error);
    case Msg::Open:
      return DecodeAs<OpenReq>(msg, payload, error);
    case Msg::Fetch:
      return DecodeAs<FetchReq>(msg, payload, error);
    case Msg::GetData:
      return DecodeAs<GetDataReq>(msg, payload, error);
    case Msg::PutInto:
      return DecodeAs<PutIntoReq>(msg, payload, error);
    case Msg::Update:
      return DecodeAs<UpdateReq>(msg, payload, error);
    case Msg::Delete:
    case Msg::Resume:
    case Msg::Close:
      return DecodeAs<CursorReq>(msg, payload, error);
    case Msg::Commit:
    case Msg::Rollback:
      return DecodeAs<EmptyReq>(msg, payload, error);
    case Msg::GetOption:
      return DecodeAs<GetOptionReq>(msg, payload, error);
    case Msg::SetOption:
      return DecodeAs<SetOptionReq>(msg, payload, error);
    case Msg::ConnectionInfo:
      return DecodeAs<ConnectionInfoReq>(msg, payload, error);
    case Msg::Cancel:
      return DecodeAs<CancelReq>(msg, payload, error);
    case Msg::StopEngine:
      return DecodeAs<StopEngineReq>(msg, payload, error);
    case Msg::StartDatabase:
      return DecodeAs<StartDatabaseReq>(msg, payload, error);
    case Msg::Reply:
    case Msg::ServerMessage:
      break;
  }
  error = "unknown request type";
  return std::nullopt;
}

std::optional<Reply> DecodeReply(std::span<const std::uint8_t> payload, std::string& error) {
  return Decode<Reply>(payload, error);
}

std::optional<ServerMessage> DecodeServerMessage(std::span<const std::uint8_t> payload, std::string& error) {
  return Decode<ServerMessage>(payload, error);
}

// Indexed by number. Slot 0 is "?" because requests start at 1, and the 24 entries cover 0 to 23.
// The two engine-to-client types are far above the table and are matched separately.
std::string_view MsgName(std::uint8_t type) {
  static constexpr std::string_view kNames[] = {
      "?",         "Connect",          "FindEngine",     "Disconnect", "Prepare",    "DropStatement",
      "Execute",   "ExecuteImmediate", "Open",           "Fetch",      "GetData",    "PutInto",
      "Update",    "Delete",           "Resume",         "Close",      "Commit",     "Rollback",
      "GetOption", "SetOption",        "ConnectionInfo", "Cancel",     "StopEngine", "StartDatabase"};
  if (type < std::size(kNames)) return kNames[type];
  if (type == static_cast<std::uint8_t>(Msg::Reply)) return "Reply";
  if (type == static_cast<std::uint8_t>(Msg::ServerMessage)) return "ServerMessage";
  return "?";
}

}  // namespace rudoz::dbwire
