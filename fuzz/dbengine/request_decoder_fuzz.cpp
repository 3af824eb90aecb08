// The engine's request decoder on arbitrary bytes: the first byte is the message type, the rest
// the payload. Whatever decodes must encode back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "dbwire/wire.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  using namespace rudoz::dbwire;
  const std::uint8_t type = data[0];
  const std::span<const std::uint8_t> payload(data + 1, size - 1);
  std::string error;
  const auto request = DecodeRequest(type, payload, error);
  if (request) {
    const std::string frame = EncodeRequest(*request);
    if (frame.size() != size - 1 + kFrameHeaderSize ||
        frame.compare(kFrameHeaderSize, std::string::npos, reinterpret_cast<const char*>(payload.data()),
                      payload.size()) != 0)
      std::abort();
  } else if (error.empty()) {
    std::abort();  // a refusal always says why
  }
  // The same bytes read as a whole frame, as the engine reads its socket.
  if (const auto header = DecodeHeader({data, size}); header && header->length <= size - kFrameHeaderSize)
    DecodeRequest(header->type, {data + kFrameHeaderSize, header->length}, error);
  DecodeReply(payload, error);
  DecodeServerMessage(payload, error);
  return 0;
}
