#pragma once
// Registry and file snippets of a version 8 installation, shared by the probe tests.
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "support/workstation_builder.h"

namespace rudoz::testing {

inline constexpr const char* kInstallDir = "C:\\Program Files\\Norvex\\Ledgerwell Point of Sale 8.0";
inline constexpr const char* kServiceExe =
    "C:\\Program Files\\Norvex\\Ledgerwell Point of Sale 8.0\\DatabaseServer\\KVPOSDBService.exe";
inline constexpr const char* kDataIniPath =
    "C:\\Documents and Settings\\All Users\\Application Data\\Norvex\\Ledgerwell Point of Sale 8.0\\Ini\\KVDBX.ini";

// A .reg string literal: backslashes and quotes escaped.
inline std::string RegText(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

// The product key of version 8 naming the installation directory.
inline std::string InstallKey(const std::string& targetPathData) {
  return "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Norvex\\Ledgerwell\\19.0\\Pos]\n\"TARGET_PATH\"=" + targetPathData + "\n";
}

// The version 8 database service with the given ImagePath (as it stands in the registry).
inline std::string ServiceKey(const std::string& imagePath, const std::string& name = "KVPOSDBServiceV8") {
  return "[HKEY_LOCAL_MACHINE\\SYSTEM\\CurrentControlSet\\Services\\" + name +
         "]\n\"ImagePath\"=" + RegText(imagePath) + "\n";
}

// A server workstation: installation directory, database service and its executable.
inline WorkstationBuilder& ServerInstallation(WorkstationBuilder& b) {
  return b.Reg(InstallKey(RegText(kInstallDir)))
      .Reg(ServiceKey("\"" + std::string(kServiceExe) + "\" -service"))
      .File(std::string(kInstallDir) + "\\rudoz.exe")
      .File(kServiceExe);
}

// "hex(7):..." data of a multi-string whose ANSI form is exactly these bytes (stored in
// UTF-16LE, as a version 5 export keeps it).
inline std::string Hex7(std::string_view ansi) {
  std::string out = "hex(7):";
  char buf[8];
  for (std::size_t i = 0; i < ansi.size(); ++i) {
    std::snprintf(buf, sizeof buf, "%s%02x,00", i ? "," : "", static_cast<unsigned char>(ansi[i]));
    out += buf;
  }
  return out;
}

// A multi-string list: each entry NUL-terminated, the list ended by one more NUL.
inline std::string MultiSz(std::initializer_list<std::string_view> entries) {
  std::string ansi;
  for (std::string_view e : entries) {
    ansi += e;
    ansi += '\0';
  }
  ansi += '\0';
  return Hex7(ansi);
}

}  // namespace rudoz::testing
