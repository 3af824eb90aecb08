/*
 * Builds the [System] section text of workstation.ini from a Windows version and the product's
 * program directory. It also adds the product executable inside that directory to a workstation
 * builder.
 */
#include "support/machines.h"

#include "support/workstation_builder.h"

namespace rudoz::testing {

std::string SystemIni(int platformId, int major, int minor, int build, const std::string& servicePack) {
  return "[System]\nPlatformId=" + std::to_string(platformId) + "\nMajorVersion=" + std::to_string(major) +
         "\nMinorVersion=" + std::to_string(minor) + "\nBuildNumber=" + std::to_string(build) +
         "\nCSDVersion=" + servicePack + "\nProgramDir=" + kProgramDir + "\n";
}

void AddProgramDirectory(WorkstationBuilder& b) { b.File(std::string(kProgramDir) + "\\rudoz.exe"); }

}  // namespace rudoz::testing
