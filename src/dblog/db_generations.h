#pragma once
// The facts of one database service generation that the configuration reader and the naming
// rules need: default ports, version block markers and database server name prefixes.
//
// The installation locator keeps the full generation table (service names, window classes,
// configuration files); this copy holds only the values the database area reads, in one place,
// until the two tables are joined.
#include <string>

namespace rudoz {

struct TDBGenerationFacts {
  int Generation;               // 1 to 5
  int DataPort;                 // default production data port
  int PracticePort;             // default practice data port
  const char* StartMarkerFmt;   // printf format of the block's start marker line
  const char* EndMarkerFmt;     // printf format of the block's end marker line
  int BlockNumber;              // the number the markers are formatted with
  const char* ProductionPrefix; // database server name prefix, production data (5 characters)
  const char* PracticePrefix;   // database server name prefix, practice data (5 characters)
};

// The facts of a generation 1 to 5, or nullptr for any other number.
const TDBGenerationFacts* DBGenerationFacts(int generation);

// The generation's start and end marker lines, formatted with its block number.
std::string VersionBlockStartMarker(const TDBGenerationFacts& g);
std::string VersionBlockEndMarker(const TDBGenerationFacts& g);

}  // namespace rudoz
