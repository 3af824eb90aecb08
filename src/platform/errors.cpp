/*
 * Looks up a result code in a fixed table of message texts and, for any code the table lacks,
 * builds a hexadecimal fallback text.
 */
#include "platform/errors.h"

#include <cstdint>
#include <cstdio>

namespace rudoz::platform {

std::string SystemErrorText(HRESULT code) {
  struct Entry {
    std::uint32_t code;
    const char* text;
  };
  // The table is scanned from the top and the first matching entry wins, so a duplicate code
  // placed later would never be returned.
  static constexpr Entry kTable[] = {
      {0x00000000u, "The operation completed successfully"},
      {0x80040154u, "Class not registered"},
      {0x800401F3u, "Invalid class string"},
      {0x800704C7u, "The operation was canceled by the user"},
      {0x80004005u, "Unspecified error"},
      {0x80004002u, "No such interface supported"},
      {0x80004003u, "Invalid pointer"},
      {0x80070057u, "The parameter is incorrect"},
      {0x8007000Eu, "Not enough storage is available to complete this operation"},
      {0x80070002u, "The system cannot find the file specified"},
      {0x80070003u, "The system cannot find the path specified"},
      {0x80070005u, "Access is denied"},
      {0x80070020u, "The process cannot access the file because it is being used by another process"},
      {0x8007007Eu, "The specified module could not be found"},
      {0x800700C1u, "%1 is not a valid Win32 application"},
      {0x80070424u, "The specified service does not exist as an installed service"},
      {0x80020006u, "Unknown name"},
      {0x80020003u, "Member not found"},
      {0x8002000Eu, "Invalid number of parameters"},
      {0x80020005u, "Type mismatch"},
  };
  // Codes are compared in their 32-bit unsigned form, so negative result codes match the table's
  // high-bit entries.
  for (const Entry& e : kTable)
    if (e.code == static_cast<std::uint32_t>(code)) return e.text;
  char buf[40];
  // The eight uppercase hex digits always fit the 40-byte buffer.
  std::snprintf(buf, sizeof buf, "Unknown error 0x%08X", static_cast<unsigned>(code));
  return buf;
}

}  // namespace rudoz::platform
