#pragma once
// TfrmEnterCompanyName: the test-connect dialog. The user names the server workstation and the
// company data, chooses the time-out and the memory link, and OK tries a real connection to that
// company database, reporting success or the database's error in a message box.
#include <QDialog>
#include <functional>
#include <string>

class QCheckBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace rudoz::ui {
class TKVPOSBitBtn;
}

namespace rudoz::connect {

class TNDBSQLConnection;

// Shows one message box: an error box (error true) or an information box, with an OK button.
using TTestConnectBoxes = std::function<void(bool error, const std::string& text)>;

class TfrmEnterCompanyName : public QDialog {
  Q_OBJECT

 public:
  static constexpr int kClientWidth = 424;
  static constexpr int kClientHeight = 175;
  static constexpr int kHelpContext = 7033;

  TfrmEnterCompanyName(TTestConnectBoxes boxes, QWidget* owner = nullptr);

  // The connection the dialog tests (owned by the caller).
  void SetConnection(TNDBSQLConnection* connection) { connection_ = connection; }

  QLabel* lblProblem;
  QLabel* lblCompanyName;
  QLabel* lblComputerName;
  QLineEdit* ebxCompanyData;
  QLineEdit* ebxComputerName;
  QCheckBox* chbxMemoryLink;
  QSpinBox* ebxTimeOut;
  QLabel* lblTimeOut;
  ui::TKVPOSBitBtn* btnHelp;
  ui::TKVPOSBitBtn* btnOK;
  ui::TKVPOSBitBtn* btnCancel;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void FormCreate();
  void btnOKClick();

  TTestConnectBoxes boxes_;
  TNDBSQLConnection* connection_ = nullptr;
};

// Opens the dialog for the company data name the verification pass found (possibly empty),
// with a new product connection that lives as long as the dialog; true when it closed with OK.
bool ShowTestConnectDialog(const std::string& companyDataName, TTestConnectBoxes boxes, QWidget* owner = nullptr);

}  // namespace rudoz::connect
