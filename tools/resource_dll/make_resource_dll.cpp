// Builds a resource-only Windows library from files:
//   make_resource_dll OUTPUT [--rcdata KEY=FILE]... [--icon KEY=PNG]... [--version A.B.C.D]
//                     [--string NAME=VALUE]...
// KEY is a number (242) or a name (CATALOGUE); each --rcdata adds an RT_RCDATA resource holding
// the file's bytes unchanged, each --icon an icon resource (group KEY) of one PNG image. --version adds a version
// resource with that file version and the
// --string values (Windows-1252). The output is replaced only once it is complete.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "pe_writer.h"

namespace {

// Returns 2 so callers can write return Usage(...); the reason comes first, then the synopsis.
int Usage(const std::string& why) {
  std::cerr << "make_resource_dll: " << why << "\n"
            << "usage: make_resource_dll OUTPUT [--rcdata KEY=FILE]... [--icon KEY=PNG]... [--version A.B.C.D] "
               "[--string NAME=VALUE]...\n";
  return 2;
}

// Reads the whole file in binary; false if it cannot be opened or the read fails, while an empty
// file gives an empty out and true.
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return !in.bad();
}

// Digits only make a numeric id and anything else a name, kept as typed. The length test comes
// before stoul so that a long digit run is rejected instead of throwing out_of_range; 65536 to
// 99999 fail the second test.
bool ParseKey(const std::string& text, rudoz::tools::ResourceKey& key) {
  if (text.empty()) return false;
  if (text.find_first_not_of("0123456789") == std::string::npos) {
    if (text.size() > 5 || std::stoul(text) > 0xFFFF) return false;
    key = static_cast<std::uint16_t>(std::stoul(text));
  } else {
    key = text;
  }
  return true;
}

bool ParseVersion(const std::string& text, std::uint16_t (&v)[4]) {
  unsigned a, b, c, d;
  char tail;
  if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &a, &b, &c, &d, &tail) != 4) return false;
  if (a > 0xFFFF || b > 0xFFFF || c > 0xFFFF || d > 0xFFFF) return false;
  v[0] = static_cast<std::uint16_t>(a);
  v[1] = static_cast<std::uint16_t>(b);
  v[2] = static_cast<std::uint16_t>(c);
  v[3] = static_cast<std::uint16_t>(d);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace rudoz::tools;
  // An output that starts with '-' would be an option, so it is refused.
  if (argc < 2 || argv[1][0] == '-') return Usage("no output file");
  const std::string output = argv[1];
  std::vector<PeResource> resources;
  VersionInfo version;
  bool withVersion = false;
  std::uint16_t iconImages = 0;
  for (int i = 2; i < argc; ++i) {
    const std::string opt = argv[i];
    // Every option takes exactly one value, the next argument.
    if (i + 1 >= argc) return Usage("missing value after " + opt);
    const std::string value = argv[++i];
    const std::size_t eq = value.find('=');
    if (opt == "--rcdata") {
      PeResource r{kRtRcData, std::uint16_t{0}, kLangEnglishUs, {}};
      if (eq == std::string::npos || !ParseKey(value.substr(0, eq), r.name)) return Usage("bad --rcdata " + value);
      if (!ReadFile(value.substr(eq + 1), r.data)) {
        std::cerr << "make_resource_dll: cannot read " << value.substr(eq + 1) << "\n";
        return 1;
      }
      resources.push_back(std::move(r));
    } else if (opt == "--icon") {
      ResourceKey group;
      std::string png;
      if (eq == std::string::npos || !ParseKey(value.substr(0, eq), group)) return Usage("bad --icon " + value);
      if (!ReadFile(value.substr(eq + 1), png)) {
        std::cerr << "make_resource_dll: cannot read " << value.substr(eq + 1) << "\n";
        return 1;
      }
      // Image ids count from 1 across all --icon options, so each image gets its own RT_ICON id
      // while the groups keep the keys given.
      if (!AddPngIcon(resources, group, ++iconImages, png)) {
        std::cerr << "make_resource_dll: " << value.substr(eq + 1) << " is no PNG image of at most 256 x 256\n";
        return 1;
      }
    } else if (opt == "--version") {
      if (!ParseVersion(value, version.version)) return Usage("bad --version " + value);
      withVersion = true;
    } else if (opt == "--string") {
      if (eq == std::string::npos || eq == 0) return Usage("bad --string " + value);
      version.strings.emplace_back(value.substr(0, eq), value.substr(eq + 1));
    } else {
      return Usage("unknown option " + opt);
    }
  }
  if (!version.strings.empty() && !withVersion) return Usage("--string needs --version");
  // The version resource is always numbered 1.
  if (withVersion) resources.push_back({kRtVersion, std::uint16_t{1}, kLangEnglishUs, BuildVersionBlock(version)});

  const std::string image = BuildResourceDll(resources);
  // Writing to "<output>.part" and renaming it afterwards leaves an existing output untouched if
  // writing fails; the part file is then removed.
  const std::string temp = output + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    out.write(image.data(), static_cast<std::streamsize>(image.size()));
    out.close();
    if (!out) {
      std::cerr << "make_resource_dll: cannot write " << temp << "\n";
      std::remove(temp.c_str());
      return 1;
    }
  }
  if (std::rename(temp.c_str(), output.c_str()) != 0) {
    std::cerr << "make_resource_dll: cannot replace " << output << ": " << std::strerror(errno) << "\n";
    std::remove(temp.c_str());
    return 1;
  }
  return 0;
}
