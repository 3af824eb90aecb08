/*
 * Holds a fixed table of the five database service generations. Each generation's marker lines are
 * formatted from its printf formats and block number. DBGenerationFacts returns pointers into this
 * static table, which stay valid for the life of the process.
 */
#include "dblog/db_generations.h"

#include <cstdio>

namespace rudoz {

namespace {

constexpr const char* kGen1Marker = "==========%d";
constexpr const char* kStartMarker = "<START VERSION %.3d BLOCK>";
constexpr const char* kEndMarker = "<END VERSION %.3d BLOCK>";

// Rows must stay in generation order, because DBGenerationFacts indexes the table by generation -
// 1. Generation 1 uses one marker text for both start and end.
constexpr TDBGenerationFacts kGenerations[] = {
    {1, 46101, 46102, kGen1Marker, kGen1Marker, 4, "KVPR ", "KVPP "},
    {2, 46201, 46202, kStartMarker, kEndMarker, 5, "KVPR2", "KVPP2"},
    {3, 46203, 46204, kStartMarker, kEndMarker, 6, "KVPR3", "KVPP3"},
    {4, 46207, 46208, kStartMarker, kEndMarker, 7, "KVPR4", "KVPP4"},
    {5, 46210, 46211, kStartMarker, kEndMarker, 8, "KVPR5", "KVPP5"},
};

std::string FormatMarker(const char* fmt, int block) {
  char buf[64];
  std::snprintf(buf, sizeof buf, fmt, block);
  return buf;
}

}  // namespace

const TDBGenerationFacts* DBGenerationFacts(int generation) {
  if (generation < 1 || generation > 5) return nullptr;
  return &kGenerations[generation - 1];
}

std::string VersionBlockStartMarker(const TDBGenerationFacts& g) { return FormatMarker(g.StartMarkerFmt, g.BlockNumber); }
std::string VersionBlockEndMarker(const TDBGenerationFacts& g) { return FormatMarker(g.EndMarkerFmt, g.BlockNumber); }

}  // namespace rudoz
