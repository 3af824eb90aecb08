#pragma once
// The database server's configuration file ("KVDBX.ini"): the version blocks that let several
// product versions share one file, its sections, and the list of company database files the
// server runs.
#include <string>
#include <string_view>

#include "dblog/text_file.h"

namespace rudoz {

// Section codes of configuration lines; 0 is not a section line.
enum TDBConfigSection : int {
  dcsNone = 0,
  dcsRun = 1,
  dcsTimeOut = 2,
  dcsPollTimeOut = 3,
  dcsDebug = 4,
  dcsDataPort = 5,
  dcsPracticePort = 6,
};

// The settings the configuration file gives besides the database files.
struct TDatabaseConfigSettings {
  int TimeOut = 100;
  int PollTimeOut = 5000;
  bool Debug = false;
  int DataPort = 0;      // the generation's production port unless the file sets one
  int PracticePort = 0;  // the generation's practice port unless the file sets one
};

// Reads the configuration file's block for the generation (1 to 5). False only when the file
// exists but cannot be read. A missing file gives true, an empty list and the defaults. Database
// files that do not exist are left out unless keepMissing is set.
bool ReadDatabaseConfig(const std::string& path, TStringList& databaseFiles, int generation, bool keepMissing,
                        TDatabaseConfigSettings& settings);
bool ReadDatabaseConfig(const std::string& path, TStringList& databaseFiles, int generation, bool keepMissing);

// Cuts the lines down to the generation's version block (markers and empty lines removed).
// Without a well-placed block nothing is left, except for generation 1, whose lines stay.
void ExtractVersionBlock(TStringList& lines, int generation);

// The section a line names: the first of "[Run]", "[TimeOut]", "[PollTimeOut]", "[Debug]",
// "[Data Port]", "[Practice Port]" that it contains, ignoring letter case; 0 for none.
TDBConfigSection ClassifyConfigLine(std::string_view line);

}  // namespace rudoz
