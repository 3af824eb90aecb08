#pragma once
// The program refuses to run anywhere but the product's installation directory.
namespace rudoz {

inline constexpr const char* kNotInInstallationDirectory =
    "This application needs to run from RUDOZ installation directory.";

// True when "rudoz.exe" lies in the directory of the running program.
bool ProgramIsInInstallationDirectory();

}  // namespace rudoz
