/*
 * Builds the support-link paragraph of a message box. ReadVersionInfo reads version, release and
 * product name from a program file's version resource. ProgramVersionData caches the running
 * program's copy. SupportLinkText chooses between a clickable look-up link and a plain bold
 * address, depending on connectivity.
 */
#include "messages/support_link.h"

#include <exception>

#include "platform/format.h"
#include "platform/platform.h"
#include "probes/file_version_info.h"

namespace rudoz::messages {

TSupportVersionData ReadVersionInfo(const std::string& programPath) {
  TSupportVersionData data;
  try {
    TFileVersionInfo info(programPath);
    const TFileVersionFixedInfo& fixed = info.FixedInfo();
    const std::string name = info.StringValue("InternalName");
    data.Version = static_cast<int>(fixed.FileVersionHigh() >> 16);
    data.Release = static_cast<int>(fixed.FileVersionLow() >> 16);
    data.ProductName = name;
  } catch (const std::exception&) {
    // Any failure drops partly filled fields and returns the defaults.
    return TSupportVersionData{};
  }
  return data;
}

const TSupportVersionData& ProgramVersionData() {
  static const TSupportVersionData data = ReadVersionInfo(platform::Files().ProgramPath());
  return data;
}

std::string SupportLookupAddress(int code, const TSupportVersionData& v) {
  return std::string("http://") + kSupportLookupHost +
         platform::Format("/support/FindError.aspx?code=%d&version=%d&release=r%d&product=%s&subproduct=%s",
                          {code, v.Version, v.Release, v.ProductName, v.SubProduct});
}

std::string SupportLinkText(int code, bool internet, const TSupportVersionData& version) {
  if (internet) {
    return "<a href=\"" + SupportLookupAddress(code, version) +
           "\"><img source=\"name\" data=\"_web\"/> Click here for more information about this message</a>";
  }
  const std::string address = std::string(kSupportHost) + "/support/pos";
  // A code of 0 or less gives nothing to search for, so the search clause is left out.
  if (code <= 0) return "For more information on this issue, visit <b>" + address + "</b>.";
  return platform::Format(
      "For more information on this issue, visit <b>" + address + "</b> and<br/>search on error number <b>%d</b>.",
      {code});
}

}  // namespace rudoz::messages
