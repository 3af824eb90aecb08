#pragma once
// Whole-frame socket reads and writes for both ends of the database protocol, with deadlines and
// a periodic tick so that a waiting client can run its wait callback and be cancelled.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace rudoz::dbwire {

enum class IoResult { Ok, Closed, TimedOut, Stopped, Failed, BadFrame };

// Writes all bytes (no SIGPIPE); false when the peer is gone.
bool SendAll(int fd, std::string_view bytes);

// Reads one frame. `tick` (when given) runs every tick_ms while waiting; returning false from it
// stops the wait with Stopped. A deadline of zero means no deadline. A frame longer than max_payload
// is BadFrame (the stream cannot be resynchronised after it).
struct FrameIn {
  std::uint8_t type = 0;
  std::string payload;
};
IoResult ReadFrame(int fd, FrameIn& frame, std::uint32_t max_payload,
                   std::chrono::steady_clock::time_point deadline = {}, const std::function<bool()>& tick = {},
                   int tick_ms = 100);

// Connects a stream socket to a TCP address (dotted IPv4, port) or an abstract Unix socket name
// (without the leading NUL), giving up at the deadline. -1 on failure.
int ConnectTcp(const std::string& address, std::uint16_t port, std::chrono::steady_clock::time_point deadline);
int ConnectAbstract(const std::string& name, std::chrono::steady_clock::time_point deadline);

}  // namespace rudoz::dbwire
