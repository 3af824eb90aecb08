#pragma once
// Line comparisons of a registry file before and after a fix: a fix may change or add only the
// lines of the values it writes; every other byte stays.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace rudoz::testing {

inline std::vector<std::string> FileLines(const std::string& s) {
  std::vector<std::string> out;
  std::istringstream in(s);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// Lines replaced in place, as "-old" / "+new" pairs; the line count must not change.
inline std::vector<std::string> ChangedLines(const std::string& before, const std::string& after) {
  std::vector<std::string> a = FileLines(before), b = FileLines(after), out;
  EXPECT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i)
    if (a[i] != b[i]) {
      out.push_back("-" + a[i]);
      out.push_back("+" + b[i]);
    }
  return out;
}

// Lines inserted; every line of before must still be there, in order and unchanged.
inline std::vector<std::string> AddedLines(const std::string& before, const std::string& after) {
  std::vector<std::string> a = FileLines(before), b = FileLines(after), out;
  std::size_t i = 0;
  for (const std::string& line : b) {
    if (i < a.size() && line == a[i])
      ++i;
    else
      out.push_back(line);
  }
  EXPECT_EQ(i, a.size()) << "a line of the old file was changed or removed";
  return out;
}

}  // namespace rudoz::testing
