#pragma once
// COM failures raised as errors: the system's text for the result code, and the code itself.
#include <stdexcept>
#include <string>

#include "platform/win_types.h"

namespace rudoz {

class EOleSysError : public std::runtime_error {
 public:
  EOleSysError(const std::string& message, platform::HRESULT code) : std::runtime_error(message), code_(code) {}
  platform::HRESULT ErrorCode() const { return code_; }

 private:
  platform::HRESULT code_;
};

// Raises EOleSysError with the system's text for a failure code; success codes pass.
void OleCheck(platform::HRESULT hr);

}  // namespace rudoz
