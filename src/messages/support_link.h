#pragma once
// The support-link paragraph of a message box: with an internet connection a link to the
// support look-up of the message's code on the configured support-lookup host; without one the
// support address in bold, with the code to search for. The version data it names come from the
// program file's version resource.
#include <string>

namespace rudoz::messages {

// The configured addresses (ours; only paths and query keys are fixed by the product).
inline constexpr const char* kSupportHost = "www.norvex.example";            // support address: host + "/support/pos"
inline constexpr const char* kSupportLookupHost = "support.norvex.example";  // where codes are looked up
inline constexpr const char* kInternetCheckAddress = "http://www.norvex.example/";  // the vendor's web site

struct TSupportVersionData {
  int Version = 18;
  int Release = 1;
  std::string ProductName = "rudoz";
  std::string SubProduct;  // empty in this program
};

// Product version (major part of the file version), release (third part) and product name
// ("InternalName") of a program file; 18, 1 and "rudoz" when they cannot be read.
TSupportVersionData ReadVersionInfo(const std::string& programPath);
// The running program's, read once on first need.
const TSupportVersionData& ProgramVersionData();

// "http://<lookup host>/support/FindError.aspx?code=..&version=..&release=r..&product=..&subproduct=.."
std::string SupportLookupAddress(int code, const TSupportVersionData& version);
// The paragraph's rich-label text, for a system with or without an internet connection.
std::string SupportLinkText(int code, bool internet, const TSupportVersionData& version);

}  // namespace rudoz::messages
