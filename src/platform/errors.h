#pragma once
// Windows' texts for the error and result codes the tool can meet, in one table, and the
// exception that reports a workstation folder that cannot be read.
#include <stdexcept>
#include <string>

#include "platform/win_types.h"

namespace rudoz::platform {

// The text the platform's message formatter gives for a result code, without a trailing line
// break or full stop. Unknown codes read "Unknown error 0x8xxxxxxx".
std::string SystemErrorText(HRESULT code);

// Win32 error codes are folded into result codes as Windows does (0x8007xxxx).
constexpr HRESULT HResultFromWin32(LONG error) {
  return error <= 0 ? static_cast<HRESULT>(error)
                    : static_cast<HRESULT>((static_cast<std::uint32_t>(error) & 0xFFFFu) | 0x80070000u);
}

// A workstation folder, its registry.reg or its workstation.ini cannot be read. The message
// names the file and, for parse errors, the line.
class WorkstationError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A failed registry read that the caller does not catch ("Invalid data type for '%s'").
class ERegistryException : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

}  // namespace rudoz::platform
