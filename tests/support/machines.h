#pragma once
// Registry and INI fragments that recur in tests: the pieces of a product installation.
#include <string>

namespace rudoz::testing {

inline constexpr const char* kProgramDir = "C:\\Program Files\\Norvex\\Ledgerwell Point of Sale 8.0";

// A workstation.ini [System] section for the given Windows.
std::string SystemIni(int platformId, int major, int minor, int build, const std::string& servicePack);

// The tool's directory with rudoz.exe beside it.
class WorkstationBuilder;
void AddProgramDirectory(WorkstationBuilder& b);

}  // namespace rudoz::testing
