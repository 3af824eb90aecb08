/*
 * Keeps one Client per communication area in a locked global map and runs requests over that
 * client's socket. SetResult writes a code into the SQLCA and records the full message on the
 * client. Client::Call sends a request, passes server messages and wait ticks to the registered
 * callbacks, and hands the reply to SetReply. A failed read or write goes through Dropped, and
 * Cancel reaches the engine over a fresh socket with the number and key that Login saved.
 */
#include "dblib/client.h"

#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <mutex>
#include <unordered_map>

#include "dblib/library_workstation.h"
#include "dbwire/socket_io.h"
#include "dbwire/sqlcodes.h"

namespace rudoz::dblib {
namespace {

std::mutex g_clients_mu;
std::unordered_map<SQLCA*, std::unique_ptr<Client>> g_clients;

using Clock = std::chrono::steady_clock;

// A cancel request must not wait for long: it runs from the wait callback of the same thread.
constexpr auto kCancelTimeout = std::chrono::seconds(2);

// Opens a new socket to the same engine: the abstract socket when tcp_address is empty, TCP
// otherwise.
int Reconnect(const EngineAddress& where, Clock::time_point deadline) {
  return where.tcp_address.empty() ? dbwire::ConnectAbstract(where.socket_name, deadline)
                                   : dbwire::ConnectTcp(where.tcp_address, where.port, deadline);
}

}  // namespace

// A null area never gets a client; with create false, an area without a client yields nullptr.
Client* ClientFor(SQLCA* ca, bool create) {
  if (!ca) return nullptr;
  std::lock_guard lock(g_clients_mu);
  auto it = g_clients.find(ca);
  if (it != g_clients.end()) return it->second.get();
  if (!create) return nullptr;
  return g_clients.emplace(ca, std::make_unique<Client>(ca)).first->second.get();
}

void ForgetClient(SQLCA* ca) {
  std::unique_ptr<Client> gone;
  {
    std::lock_guard lock(g_clients_mu);
    auto it = g_clients.find(ca);
    if (it == g_clients.end()) return;
    // The client is moved out so its destructor, which may disconnect and wait for an answer, runs
    // after the lock is released.
    gone = std::move(it->second);
    g_clients.erase(it);
  }
}

// SQLSTATE takes at most five characters; the parameter is cut to the size of sqlerrmc, with no
// terminator when it fills the field.
void SetResult(SQLCA* ca, std::int32_t code, std::string_view p1, std::string_view p2, std::string_view message) {
  if (!ca) return;
  ca->sqlcode = code;
  const auto info = dbwire::LookUpSqlCode(code);
  std::memset(ca->sqlstate, 0, sizeof ca->sqlstate);
  std::memcpy(ca->sqlstate, info.state, std::min<std::size_t>(5, std::strlen(info.state)));
  std::memset(ca->sqlerrmc, 0, sizeof ca->sqlerrmc);
  const std::size_t n = std::min(p1.size(), sizeof ca->sqlerrmc);
  std::memcpy(ca->sqlerrmc, p1.data(), n);
  ca->sqlerrml = static_cast<std::int16_t>(n);
  // Only a nonzero code creates a client; success updates one that already exists.
  if (Client* c = ClientFor(ca, code != 0)) {
    c->last_code = code;
    c->last_message = !message.empty() ? std::string(message) : dbwire::SqlCodeMessage(code, p1, p2);
  }
}

void SetReply(SQLCA* ca, const dbwire::Reply& reply) {
  SetResult(ca, reply.sqlcode, reply.parameter, {}, reply.message);
}

Client::~Client() { Disconnect(); }

bool Client::Login(int fd, const EngineAddress& where, const dbwire::ConnectReq& request) {
  fd_ = fd;
  dropped_ = false;
  where_ = where;
  auto reply = Call({dbwire::Msg::Connect, request});
  // On a failed or negative reply the socket is closed and the client stays unconnected, with the
  // error already in the SQLCA.
  if (!reply || reply->sqlcode < 0) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    dropped_ = false;
    return false;
  }
  number_ = reply->number;
  key_ = reply->key;
  connection_name = request.connection_name;
  return true;
}

std::optional<dbwire::Reply> Client::Call(dbwire::Request request) {
  if (dropped_) {
    SetResult(ca_, dbwire::kCommunicationsError);
    return std::nullopt;
  }
  if (fd_ < 0) {
    SetResult(ca_, dbwire::kNotConnected);
    return std::nullopt;
  }
  // The previous result is cleared so that this request's reply or error sets it fresh.
  ca_->sqlcode = 0;
  dbabi::SqlcaCount(*ca_) = 0;
  working_ = true;
  cancel_requested_ = false;
  if (callbacks[dbabi::DB_CALLBACK_START])
    reinterpret_cast<dbabi::db_callback_notify_fn>(callbacks[dbabi::DB_CALLBACK_START])(ca_);
  std::optional<dbwire::Reply> result;
  if (!dbwire::SendAll(fd_, dbwire::EncodeRequest(request))) {
    Dropped();
  } else {
    auto tick = [this] {
      if (callbacks[dbabi::DB_CALLBACK_WAIT])
        reinterpret_cast<dbabi::db_callback_notify_fn>(callbacks[dbabi::DB_CALLBACK_WAIT])(ca_);
      return true;
    };
    for (;;) {
      dbwire::FrameIn frame;
      const auto io = dbwire::ReadFrame(fd_, frame, dbwire::kMaxPayload, {}, tick, 50);
      if (io != dbwire::IoResult::Ok) {
        Dropped();
        break;
      }
      std::string error;
      const std::span<const std::uint8_t> payload{reinterpret_cast<const std::uint8_t*>(frame.payload.data()),
                                                  frame.payload.size()};
      // Server messages may come before the reply; each goes to the message callback with its
      // length capped at 0xFFFF, and the wait goes on.
      if (frame.type == static_cast<std::uint8_t>(dbwire::Msg::ServerMessage)) {
        if (auto m = dbwire::DecodeServerMessage(payload, error); m && callbacks[dbabi::DB_CALLBACK_MESSAGE]) {
          reinterpret_cast<dbabi::db_callback_message_fn>(callbacks[dbabi::DB_CALLBACK_MESSAGE])(
              ca_, m->type, m->code, static_cast<std::uint16_t>(std::min<std::size_t>(m->text.size(), 0xFFFF)),
              m->text.c_str());
        }
        continue;
      }
      auto reply = frame.type == static_cast<std::uint8_t>(dbwire::Msg::Reply) ? dbwire::DecodeReply(payload, error)
                                                                               : std::nullopt;
      if (!reply) {
        // A reply we cannot read leaves the stream unusable.
        Dropped();
        break;
      }
      SetReply(ca_, *reply);
      // A negative code stays in the SQLCA and the caller gets nullopt; warnings and success
      // return the reply.
      if (reply->sqlcode >= 0) result = std::move(*reply);
      break;
    }
  }
  working_ = false;
  // The finish callback fires on every path, also after a dropped connection.
  if (callbacks[dbabi::DB_CALLBACK_FINISH])
    reinterpret_cast<dbabi::db_callback_notify_fn>(callbacks[dbabi::DB_CALLBACK_FINISH])(ca_);
  return result;
}

void Client::Dropped() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  dropped_ = true;
  working_ = false;
  SetResult(ca_, dbwire::kCommunicationsError);
  if (callbacks[dbabi::DB_CALLBACK_CONN_DROPPED])
    reinterpret_cast<dbabi::db_callback_dropped_fn>(callbacks[dbabi::DB_CALLBACK_CONN_DROPPED])(
        ca_, connection_name.c_str());
}

void Client::Disconnect() {
  if (fd_ >= 0) {
    dbwire::SendAll(fd_, dbwire::EncodeRequest({dbwire::Msg::Disconnect, dbwire::DisconnectReq{}}));
    dbwire::FrameIn frame;
    // Waits up to five seconds for one frame, whatever it holds, before closing; resetting
    // dropped_ below makes connected() false.
    dbwire::ReadFrame(fd_, frame, dbwire::kMaxPayload, Clock::now() + std::chrono::seconds(5));
    ::close(fd_);
  }
  fd_ = -1;
  dropped_ = false;
  statements.clear();
  cursors.clear();
}

bool Client::Cancel() {
  // The cancel goes over its own socket with the number and key from Login, and counts as sent
  // when one frame of at most 4096 bytes comes back within kCancelTimeout.
  if (fd_ < 0 || !working_) return false;
  cancel_requested_ = true;
  const int fd = Reconnect(where_, Clock::now() + kCancelTimeout);
  if (fd < 0) return false;
  dbwire::CancelReq req;
  req.connection = number_;
  req.key = key_;
  bool ok = dbwire::SendAll(fd, dbwire::EncodeRequest({dbwire::Msg::Cancel, req}));
  dbwire::FrameIn frame;
  ok = ok && dbwire::ReadFrame(fd, frame, 4096, Clock::now() + kCancelTimeout) == dbwire::IoResult::Ok;
  ::close(fd);
  return ok;
}

}  // namespace rudoz::dblib
