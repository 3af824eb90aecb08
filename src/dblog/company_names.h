#pragma once
// The naming rules that tie a company database file, its company data name and the name under
// which the database server offers that company on one computer together.
#include <string>
#include <string_view>

#include "dblog/text_file.h"

namespace rudoz {

inline constexpr std::size_t kCompanyDataNameLength = 20;
inline constexpr std::size_t kServerComputerPartLength = 15;

// Walking the list from its end: the first path that is (wantPractice) or is not practice data
// (the directory two levels above the file is named "Practice"); empty when none qualifies.
std::string PickCompanyDatabase(const TStringList& databaseFiles, bool wantPractice);

// The name of the file's parent directory, cut to its first 20 characters.
std::string CompanyDataNameFromPath(std::string_view databaseFile);

// The generation's prefix, the computer name padded with blanks to at least 15 characters (the
// local computer's name when empty), then the company data name cut to 20 characters. Empty
// when the company data name is empty or the generation is not 1 to 5.
std::string DatabaseServerName(std::string_view companyDataName, bool practice, std::string_view computerName,
                               int generation);

// The company part of a database server name (from its 21st character on).
std::string CompanyFromServerName(std::string_view serverName, int generation);

}  // namespace rudoz
