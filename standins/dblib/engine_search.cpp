/*
 * Finds an engine by name and hands back an open socket on which it answered, which the caller
 * then owns. Each candidate socket, abstract local or TCP, gets a FindEngine request through
 * OneShot. Ask keeps the socket on SQLCODE 0, turns a connection-limit reply into a refusal, and
 * closes it otherwise. LocateEngine walks the links in order and, for TCP links, asks the named
 * host first and then the SearchAddresses list in parallel through AskAll, whose detached threads
 * share state through a reference-counted block.
 */
#include "dblib/engine_search.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdlib>
#include <limits>
#include <memory>
#include <mutex>
#include <thread>

#include "dblib/library_workstation.h"
#include "dbwire/rendezvous.h"
#include "dbwire/socket_io.h"
#include "dbwire/sqlcodes.h"

namespace rudoz::dblib {
namespace {

using Clock = std::chrono::steady_clock;
// Used when to= and timeout= are absent, non-numeric or not positive.
constexpr int kDefaultTimeoutSeconds = 5;

// Asks a socket whether the engine there has the name: the socket when it does, a refusal when
// the engine answered that it takes no more connections, nullopt otherwise (socket closed).
std::optional<FoundEngine> Ask(int fd, const std::string& identity, const std::string& engine,
                               Clock::time_point deadline) {
  // A failed connect arrives as a negative descriptor and counts as no answer.
  if (fd < 0) return std::nullopt;
  const auto reply = OneShot(fd, {dbwire::Msg::FindEngine, dbwire::FindEngineReq{identity, engine}}, deadline);
  if (reply && reply->sqlcode == 0) {
    FoundEngine found;
    found.fd = fd;
    return found;
  }
  ::close(fd);
  if (reply && reply->sqlcode == dbwire::kConnectionLimit) {
    FoundEngine refused;
    refused.refusal = reply->sqlcode;
    return refused;
  }
  return std::nullopt;
}

// The address is recorded for both a socket and a refusal.
std::optional<FoundEngine> AskTcp(const std::string& address, std::uint16_t port, const std::string& identity,
                                  const std::string& engine, Clock::time_point deadline) {
  auto found = Ask(dbwire::ConnectTcp(address, port, deadline), identity, engine, deadline);
  if (found) {
    found->where.tcp_address = address;
    found->where.port = port;
  }
  return found;
}

// Every address at once; the first engine that answers wins, the others are closed.
std::optional<FoundEngine> AskAll(const std::vector<std::string>& addresses, std::uint16_t port,
                                  const std::string& identity, const std::string& engine, Clock::time_point deadline) {
  // The caller may return at the deadline while threads still run; make_shared keeps this alive
  // for whoever finishes last. A socket replaces a stored refusal, and once taken is set no thread
  // stores anything.
  struct Shared {
    std::mutex mu;
    std::condition_variable cv;
    int pending = 0;
    std::optional<FoundEngine> found;
    bool taken = false;
  };
  auto shared = std::make_shared<Shared>();
  // With no addresses, pending is 0 and the wait returns at once with nullopt.
  shared->pending = static_cast<int>(addresses.size());
  for (const auto& address : addresses) {
    // Each thread takes copies of its arguments, so they outlive this call.
    std::thread([shared, address, port, identity, engine, deadline] {
      auto found = AskTcp(address, port, identity, engine, deadline);
      std::lock_guard lock(shared->mu);
      if (found && !shared->taken && (!shared->found || shared->found->fd < 0)) {
        if (shared->found && shared->found->fd >= 0) ::close(shared->found->fd);
        shared->found = found;
      } else if (found && found->fd >= 0) {
        ::close(found->fd);  // someone answered first
      }
      --shared->pending;
      shared->cv.notify_all();
    }).detach();
  }
  std::unique_lock lock(shared->mu);
  // Wakes on the first socket or when every thread has reported; refusals alone do not end the
  // wait, and on timeout the best result so far, possibly a refusal, is returned.
  shared->cv.wait_until(lock, deadline,
                        [&] { return (shared->found && shared->found->fd >= 0) || shared->pending == 0; });
  shared->taken = true;  // late answers close their own sockets
  return shared->found;
}

}  // namespace

// Frames other than Reply are skipped. A failed send, or a read that does not complete by the
// deadline, gives nullopt, and the decode error text is discarded.
std::optional<dbwire::Reply> OneShot(int fd, const dbwire::Request& request, Clock::time_point deadline) {
  if (!dbwire::SendAll(fd, dbwire::EncodeRequest(request))) return std::nullopt;
  for (;;) {
    dbwire::FrameIn frame;
    if (dbwire::ReadFrame(fd, frame, dbwire::kMaxPayload, deadline) != dbwire::IoResult::Ok) return std::nullopt;
    if (frame.type != static_cast<std::uint8_t>(dbwire::Msg::Reply)) continue;
    std::string error;
    return dbwire::DecodeReply({reinterpret_cast<const std::uint8_t*>(frame.payload.data()), frame.payload.size()},
                               error);
  }
}

// The abstract socket name derives from the library identity and the engine name; without either
// nothing is tried.
std::optional<FoundEngine> LocateLocalEngine(const std::string& engine, std::chrono::milliseconds timeout) {
  const std::string identity = LibraryIdentity();
  if (identity.empty() || engine.empty()) return std::nullopt;
  const auto deadline = Clock::now() + timeout;
  const std::string name = dbwire::EngineSocketName(identity, engine);
  auto found = Ask(dbwire::ConnectAbstract(name, deadline), identity, engine, deadline);
  if (found) found->where.socket_name = name;
  return found;
}

// No links means the memory link alone. The first result, socket or refusal, ends the search, and
// links that are neither memory nor TCP spellings are skipped.
std::optional<FoundEngine> LocateEngine(const std::string& engine, const std::vector<Link>& given) {
  const std::string identity = LibraryIdentity();
  if (identity.empty()) return std::nullopt;
  std::vector<Link> links = given;
  if (links.empty()) links.push_back({"shmem", {}});
  for (const Link& link : links) {
    if (link.name == "shmem" || link.name == "sharedmemory") {
      if (auto found = LocateLocalEngine(engine, std::chrono::seconds(2))) return found;
      continue;
    }
    if (link.name != "tcpip" && link.name != "tcp") continue;
    // Returns the first spelling present on the link, or an empty string.
    auto param = [&](std::initializer_list<const char*> names) -> std::string {
      for (const char* n : names)
        if (auto it = link.params.find(n); it != link.params.end()) return it->second;
      return {};
    };
    // atoi gives 0 for missing or non-numeric text, so such values take the defaults, and
    // port=70000 also becomes the default port.
    int timeout = std::atoi(param({"to", "timeout"}).c_str());
    if (timeout <= 0) timeout = kDefaultTimeoutSeconds;
    int port = std::atoi(param({"port", "serverport"}).c_str());
    if (port <= 0 || port > 65535) port = dbwire::kDefaultPort;
    std::string host = param({"host", "ip"});
    if (host.empty()) host = "localhost";
    const auto deadline = Clock::now() + std::chrono::seconds(timeout);
    // The named host is asked alone first; only if it does not answer and this link's deadline
    // remains are the search addresses asked together.
    const std::string address = ResolveLoopback(host);
    if (!address.empty())
      if (auto found = AskTcp(address, static_cast<std::uint16_t>(port), identity, engine, deadline)) return found;
    if (Clock::now() < deadline) {
      if (auto found = AskAll(SearchAddresses(), static_cast<std::uint16_t>(port), identity, engine, deadline))
        return found;
    }
  }
  return std::nullopt;
}

}  // namespace rudoz::dblib
