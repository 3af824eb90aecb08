/*
 * Builds and takes apart the names that link a company database file, its company data name and
 * the server name. A server name is a generation prefix, a blank-padded computer name and the
 * company name cut to 20 characters. Prefixes come from FindDBServiceGeneration, and the local
 * computer name fills in when none is given.
 */
#include "dblog/company_names.h"

#include "platform/ignore_case.h"
#include "platform/platform.h"
#include "platform/windows_path.h"
#include "probes/installation.h"

namespace rudoz {

namespace {

// Prefix width that CompanyFromServerName skips before the computer part.
constexpr std::size_t kPrefixLength = 5;
constexpr std::size_t kLocalComputerNameMax = 16;

// The local computer's name (at most 16 characters). Windows fixes it at start-up, so asking
// the platform on every call gives the same answer as asking once.
std::string LocalComputerName() {
  std::string name;
  if (!platform::System().GetComputerName(name)) name.clear();
  // Longer names are cut, so a 20-character name keeps its first 16.
  if (name.size() > kLocalComputerNameMax) name.resize(kLocalComputerNameMax);
  return name;
}

}  // namespace

std::string PickCompanyDatabase(const TStringList& databaseFiles, bool wantPractice) {
  // Walking backwards makes the last qualifying entry of the list win.
  for (auto it = databaseFiles.rbegin(); it != databaseFiles.rend(); ++it) {
    // For "C:\Data\Practice\Acme\acme.db" the grandparent directory is "Practice".
    const std::string grandparent = platform::ExtractFileName(platform::ExtractFileDir(platform::ExtractFileDir(*it)));
    if (platform::EqualsIgnoreCase(grandparent, "Practice") == wantPractice) return *it;
  }
  return {};
}

std::string CompanyDataNameFromPath(std::string_view databaseFile) {
  std::string name = platform::ExtractFileName(platform::ExtractFileDir(databaseFile));
  if (name.size() > kCompanyDataNameLength) name.resize(kCompanyDataNameLength);
  return name;
}

std::string DatabaseServerName(std::string_view companyDataName, bool practice, std::string_view computerName,
                               int generation) {
  const std::string_view company = companyDataName.substr(0, kCompanyDataNameLength);
  const TDBServiceGenerationInfo* facts = FindDBServiceGeneration(generation);
  if (company.empty() || !facts) return {};
  // Padding only lengthens: a 10-character name gains 5 blanks, while a name longer than 15 is
  // kept whole.
  std::string computer = computerName.empty() ? LocalComputerName() : std::string(computerName);
  if (computer.size() < kServerComputerPartLength) computer.resize(kServerComputerPartLength, ' ');
  std::string result = practice ? facts->PracticePrefix : facts->ProductionPrefix;
  result += computer;
  result += company;
  return result;
}

std::string CompanyFromServerName(std::string_view serverName, int /*generation*/) {
  // The company part starts at offset 20 (5 + 15), so a name of 20 characters or fewer gives
  // empty. The generation argument is not consulted.
  constexpr std::size_t kCompanyStart = kPrefixLength + kServerComputerPartLength;
  return serverName.size() > kCompanyStart ? std::string(serverName.substr(kCompanyStart)) : std::string();
}

}  // namespace rudoz
