#pragma once
// Where the product's database programs are, found once for the process: the client library
// beside the program (dblib10.dll, then dblib9.dll, then dblib8.dll, else by Windows' search), the
// engine programs of the installation's DatabaseServer\ folder for current and for older
// databases. The chosen library stays loaded for the life of the process.
#include <string>

namespace rudoz::connect {

struct TProductPrograms {
  std::string ClientLibrary;  // full path of the chosen client library, or empty
  std::string Engine10Path;   // engine for current databases
  std::string Engine9Path;    // engine for older databases
};

// The discovery: made by the first call, and again by every call while no library is loaded.
TProductPrograms DiscoverProductPrograms();

// The engine programs of a DatabaseServer\ folder (with its trailing "\"), in the product's
// order; the bare name of the last one when none exists.
std::string FindEngine10Path(const std::string& databaseServerDir);
std::string FindEngine9Path(const std::string& databaseServerDir);

// Forgets the discovery, so that the next construction discovers afresh (tests that change the
// machine). The library loaded so far stays loaded for the life of the process, as every load
// of it does: work it started may still be running in it.
void ForgetProductPrograms();

}  // namespace rudoz::connect
