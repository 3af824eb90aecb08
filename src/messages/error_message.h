#pragma once
// One entry of the message catalogue.
#include <cstdint>
#include <string>

namespace rudoz::messages {

struct TErrorMessage {
  std::int32_t Code = 0;
  std::string Problem;  // may hold format placeholders
  std::string Solution;
  std::string ProblemHeading;   // replaces "Problem" when not empty
  std::string SolutionHeading;  // replaces "Solution" when not empty
  std::string Area;
  std::string InternalDescription;
  std::string InternalMessage;
  std::string Notes;
  std::string Functionality;
  bool HideCode = false;
  std::int32_t HelpId = -1;  // -1: no help context
  std::string DontShowAgainText;
  bool ShowDontShowAgain = false;
  bool ShowKBLink = false;
};

}  // namespace rudoz::messages
