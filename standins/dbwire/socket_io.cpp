/*
 * Reads whole frames and opens TCP or abstract Unix stream connections, all bounded by deadlines.
 * ReadFrame reads the fixed header through ReadExact and checks its length against max_payload. It
 * then reads the payload with the same deadline and tick. ReadExact waits in poll slices sized by
 * RemainingMs, so the tick runs between them. Both connect functions build an address and hand the
 * new socket to FinishConnect, which owns it from then on and closes it on every failure.
 */
#include "dbwire/socket_io.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "dbwire/wire.h"

namespace rudoz::dbwire {
namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline, int cap) {
  // A default time_point means no deadline, so the cap is returned as is, and a cap of -1 makes
  // poll wait indefinitely. Example: with 250 ms left, cap 100 gives 100 and cap -1 gives 250.
  if (deadline == Clock::time_point{}) return cap;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return 0;
  return cap < 0 ? static_cast<int>(left) : static_cast<int>(std::min<long long>(left, cap));
}

// Reads exactly n bytes into out.
IoResult ReadExact(int fd, char* out, std::size_t n, Clock::time_point deadline, const std::function<bool()>& tick,
                   int tick_ms) {
  std::size_t got = 0;
  while (got < n) {
    // Without a tick, the wait is the whole remaining time; after that poll times out, the loop
    // comes back with wait 0 and reports TimedOut.
    const int wait = RemainingMs(deadline, tick ? tick_ms : -1);
    if (deadline != Clock::time_point{} && wait == 0) return IoResult::TimedOut;
    pollfd p{fd, POLLIN, 0};
    const int r = ::poll(&p, 1, wait);
    if (r < 0) {
      if (errno == EINTR) continue;
      return IoResult::Failed;
    }
    if (r == 0) {
      // The tick runs only when a poll slice expires with nothing to read.
      if (tick && !tick()) return IoResult::Stopped;
      continue;
    }
    const ssize_t k = ::recv(fd, out + got, n - got, 0);
    // recv returning 0 means the peer closed in an orderly way, even in the middle of a frame.
    if (k == 0) return IoResult::Closed;
    if (k < 0) {
      if (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK) continue;
      return errno == ECONNRESET ? IoResult::Closed : IoResult::Failed;
    }
    got += static_cast<std::size_t>(k);
  }
  return IoResult::Ok;
}

// Finishes a non-blocking connect by the deadline and puts the socket back into blocking mode.
int FinishConnect(int fd, const sockaddr* addr, socklen_t len, Clock::time_point deadline) {
  const int flags = ::fcntl(fd, F_GETFL, 0);
  ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  int r = ::connect(fd, addr, len);
  // EINPROGRESS is the normal answer of a non-blocking connect that is still under way; any other
  // error fails at once.
  if (r < 0 && errno != EINPROGRESS) {
    ::close(fd);
    return -1;
  }
  if (r < 0) {
    for (;;) {
      pollfd p{fd, POLLOUT, 0};
      // With no deadline this is -1, and poll waits until the connect completes.
      const int wait = RemainingMs(deadline, -1);
      if (wait == 0) {
        ::close(fd);
        return -1;
      }
      r = ::poll(&p, 1, wait);
      if (r < 0 && errno == EINTR) continue;
      if (r <= 0) {
        ::close(fd);
        return -1;
      }
      // Writability alone does not mean success; SO_ERROR carries the outcome of the connect.
      int err = 0;
      socklen_t el = sizeof err;
      ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &el);
      if (err != 0) {
        ::close(fd);
        return -1;
      }
      break;
    }
  }
  ::fcntl(fd, F_SETFL, flags);
  // The original flags were restored just above, so callers get back a blocking socket.
  return fd;
}

}  // namespace

bool SendAll(int fd, std::string_view bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size()) {
    // MSG_NOSIGNAL turns a closed peer into an EPIPE error instead of a SIGPIPE signal.
    const ssize_t k = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (k < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    sent += static_cast<std::size_t>(k);
  }
  return true;
}

IoResult ReadFrame(int fd, FrameIn& frame, std::uint32_t max_payload, Clock::time_point deadline,
                   const std::function<bool()>& tick, int tick_ms) {
  char header[kFrameHeaderSize];
  IoResult r = ReadExact(fd, header, sizeof header, deadline, tick, tick_ms);
  if (r != IoResult::Ok) return r;
  const auto h = DecodeHeader({reinterpret_cast<const std::uint8_t*>(header), sizeof header});
  // The length is checked before the payload buffer is sized, so a bad header allocates nothing.
  if (!h || h->length > max_payload) return IoResult::BadFrame;
  frame.type = h->type;
  frame.payload.assign(h->length, '\0');
  if (h->length == 0) return IoResult::Ok;
  r = ReadExact(fd, frame.payload.data(), h->length, deadline, tick, tick_ms);
  return r;
}

int ConnectTcp(const std::string& address, std::uint16_t port, Clock::time_point deadline) {
  sockaddr_in sa{};
  sa.sin_family = AF_INET;
  sa.sin_port = htons(port);
  if (::inet_pton(AF_INET, address.c_str(), &sa.sin_addr) != 1) return -1;
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return FinishConnect(fd, reinterpret_cast<const sockaddr*>(&sa), sizeof sa, deadline);
}

int ConnectAbstract(const std::string& name, Clock::time_point deadline) {
  sockaddr_un sa{};
  sa.sun_family = AF_UNIX;
  if (name.size() + 1 > sizeof sa.sun_path) return -1;
  // sun_path[0] stays zero from the value-initialisation, which marks the abstract namespace; the
  // name is copied after it without a terminating NUL.
  std::memcpy(sa.sun_path + 1, name.data(), name.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  // The length counts only the leading NUL and the name, because abstract names are matched by
  // exact length.
  const auto len = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + 1 + name.size());
  return FinishConnect(fd, reinterpret_cast<const sockaddr*>(&sa), len, deadline);
}

}  // namespace rudoz::dbwire
