#pragma once
// The platform's standard modal message boxes, behind one small interface so that the window,
// the console report and tests can show, print or answer them.
#include <string>

namespace rudoz {

enum TMsgDlgType { mtWarning, mtError, mtInformation, mtConfirmation };
enum class TMsgButtons { OK, YesNo };
enum TModalResult { mrNone = 0, mrOk = 1, mrYes = 6, mrNo = 7 };

// The title of a box of this kind: "Warning", "Error", "Information" or "Confirm".
const char* MessageBoxTitle(TMsgDlgType kind);

class IMessageBoxes {
 public:
  virtual ~IMessageBoxes() = default;
  // text uses "\r\n" for its line breaks, as the program's texts do.
  virtual TModalResult Show(TMsgDlgType kind, const std::string& text, TMsgButtons buttons) = 0;
};

}  // namespace rudoz
