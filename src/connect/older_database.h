#pragma once
// Whether a database file was made by the older database server, as the database tool library
// (dbtool10.dll) tells it; a missing library or entry counts as current.
#include <string>

namespace rudoz::connect {

bool IsOlderDatabase(const std::string& databaseFile);

}  // namespace rudoz::connect
