// The first byte says how the rest is read: even, as the data of resource 242; odd, as a whole
// message library file whose resource 242 is then read. A load either fails with the messenger's
// load error or leaves only valid records, sorted, each found by the look-up.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "messages/error_messenger.h"
#include "platform/pe_resources.h"

using namespace rudoz;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
  if (data[0] & 1) {
    platform::LONG error = 0;
    auto resource = platform::FindPeResource(bytes, platform::RT_RCDATA, 242, error);
    if (!resource) return 0;
    Check(resource->data() >= bytes.data() && resource->data() + resource->size() <= bytes.data() + bytes.size());
    bytes = *resource;
  }
  messages::TErrorMessenger m;
  m.Messages.push_back(messages::TErrorMessage{.Code = -5});
  try {
    m.LoadFromResourceData(bytes);
  } catch (const messages::EErrorMsngrLoadError&) {
    Check(m.Messages.empty());
    return 0;
  }
  if (bytes.empty()) {
    Check(m.Messages.size() == 1);  // an empty catalogue changes nothing
    return 0;
  }
  Check(!m.Messages.empty());
  for (std::size_t i = 0; i < m.Messages.size(); ++i) {
    const messages::TErrorMessage& e = m.Messages[i];
    Check(e.Code > 0 && !e.Area.empty() && !e.Functionality.empty() && !e.InternalMessage.empty());
    Check(e.HelpId != 0);
    if (i > 0) Check(m.Messages[i - 1].Code <= e.Code);
    const messages::TErrorMessage* found = m.FindMessage(e.Code);
    Check(found != nullptr && found->Code == e.Code);
  }
  return 0;
}
