/*
 * Builds the test-connect dialog by hand in the constructor and then applies FormCreate's
 * settings. ShowTestConnectDialog fills it in, shows the normally hidden time-out and memory-link
 * controls, lends it a product connection and runs it modally. Each OK click tests that connection
 * with the entered names, time-out and link, and reports through the caller's boxes callback. The
 * dialog closes with OK only when the test connected.
 */
#include "connect/enter_company_name.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QShowEvent>
#include <QSpinBox>

#include "connect/connect_texts.h"
#include "connect/ndb_sql_connection.h"
#include "connect/test_connection.h"
#include "ui/form_font.h"
#include "ui/form_style.h"
#include "ui/kit_settings.h"
#include "ui/kvpos_bit_btn.h"
#include "ui/qt_text.h"
#include "ui/screen_position.h"

namespace rudoz::connect {
namespace {

constexpr int kCompanyDataMaxLength = 20;
constexpr int kComputerNameMaxLength = 40;
constexpr int kTimeOutMinimum = 5;
constexpr int kTimeOutMaximum = 300;

// Prefers the top-level window named "frmMain". Without one it falls back to the active window,
// which may be null.
QWidget* MainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("frmMain")) return w;
  return QApplication::activeWindow();
}

// adjustSize fits the label to its caption, so only its position is fixed.
QLabel* Label(QWidget* parent, const char* name, const char* caption, int left, int top) {
  auto* label = new QLabel(ToQString(caption), parent);
  label->setObjectName(QLatin1String(name));
  label->move(left, top);
  label->adjustSize();
  return label;
}

// Every button sits on the same row at the same size; only the left edge differs.
ui::TKVPOSBitBtn* Button(QWidget* parent, const char* name, ui::TKVPOSBitBtnKind kind, int left) {
  auto* button = new ui::TKVPOSBitBtn(parent);
  button->setObjectName(QLatin1String(name));
  button->SetKind(kind);
  button->setGeometry(left, 128, 75, 40);
  return button;
}

}  // namespace

TfrmEnterCompanyName::TfrmEnterCompanyName(TTestConnectBoxes boxes, QWidget* owner)
    : QDialog(owner), boxes_(std::move(boxes)) {
  setObjectName(QStringLiteral("frmEnterCompanyName"));
  setWindowTitle(ToQString(texts::kCaption));
  setFont(ui::FormFont());  // until FormCreate styles the window
  QPalette pal = palette();
  // The window background takes the button colour, and auto-fill makes it paint.
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  setPalette(pal);
  setAutoFillBackground(true);

  lblProblem = new QLabel(this);
  lblProblem->setObjectName(QStringLiteral("lblProblem"));
  lblProblem->setGeometry(8, 8, 409, 49);
  lblProblem->setWordWrap(true);
  lblProblem->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblCompanyName = Label(this, "lblCompanyName", texts::kCompanyLabel, 8, 68);
  lblComputerName = Label(this, "lblComputerName", texts::kComputerLabel, 8, 92);
  ebxCompanyData = new QLineEdit(this);
  ebxCompanyData->setObjectName(QStringLiteral("ebxCompanyData"));
  ebxCompanyData->setGeometry(216, 64, 201, 21);
  ebxCompanyData->setMaxLength(40);  // as the form file says; the form's creation cuts it to 20
  ebxComputerName = new QLineEdit(this);
  ebxComputerName->setObjectName(QStringLiteral("ebxComputerName"));
  ebxComputerName->setGeometry(216, 88, 200, 21);
  ebxComputerName->setMaxLength(kComputerNameMaxLength);
  chbxMemoryLink = new QCheckBox(ToQString(texts::kMemoryLinkCaption), this);
  chbxMemoryLink->setObjectName(QStringLiteral("chbxMemoryLink"));
  chbxMemoryLink->setGeometry(8, 136, 97, 17);
  // The memory link, time-out box and its label start hidden; ShowTestConnectDialog shows them.
  chbxMemoryLink->hide();
  ebxTimeOut = new QSpinBox(this);
  ebxTimeOut->setObjectName(QStringLiteral("ebxTimeOut"));
  ebxTimeOut->setGeometry(176, 131, 73, 22);
  ebxTimeOut->setRange(kTimeOutMinimum, kTimeOutMaximum);
  // Starts at the minimum, 5 seconds.
  ebxTimeOut->setValue(kTimeOutMinimum);
  ebxTimeOut->hide();
  lblTimeOut = Label(this, "lblTimeOut", texts::kTimeOutCaption, 112, 136);
  lblTimeOut->hide();
  lblCompanyName->setBuddy(ebxCompanyData);
  lblComputerName->setBuddy(ebxComputerName);
  lblTimeOut->setBuddy(ebxTimeOut);
  btnHelp = Button(this, "btnHelp", ui::TKVPOSBitBtnKind::bkHelp, 8);
  btnOK = Button(this, "btnOK", ui::TKVPOSBitBtnKind::bkOK, 263);
  btnOK->SetDefault(true);
  // These modal results are what exec returns. btnOKClick can reset the OK result to mrNone after
  // a failed test.
  btnOK->SetModalResult(ui::mrOk);
  btnCancel = Button(this, "btnCancel", ui::TKVPOSBitBtnKind::bkCancel, 343);
  btnCancel->SetCancel(true);
  btnCancel->SetModalResult(ui::mrCancel);
  setTabOrder(ebxCompanyData, ebxComputerName);
  setTabOrder(ebxComputerName, chbxMemoryLink);
  setTabOrder(chbxMemoryLink, ebxTimeOut);
  setTabOrder(ebxTimeOut, btnHelp);
  setTabOrder(btnHelp, btnOK);
  setTabOrder(btnOK, btnCancel);
  connect(btnOK, &ui::TKVPOSBitBtn::OnClick, this, &TfrmEnterCompanyName::btnOKClick);

  setFixedSize(kClientWidth, kClientHeight);
  // FormCreate runs last, so its maximum length of 20 replaces the 40 set above.
  FormCreate();
}

void TfrmEnterCompanyName::FormCreate() {
  ui::SetHelpContext(this, kHelpContext);
  ebxCompanyData->setMaxLength(kCompanyDataMaxLength);
  ui::ApplyFormStyle(this);
}

void TfrmEnterCompanyName::btnOKClick() {
  // With no connection lent, a click tests nothing and shows no box.
  if (!connection_) return;
  const TTestConnectAnswer answer =
      TestConnect(*connection_, FromQString(ebxCompanyData->text()), FromQString(ebxComputerName->text()),
                  ebxTimeOut->value(), chbxMemoryLink->isChecked());
  // Only a connection closes the dialog; every other answer leaves it open for another try.
  if (!answer.Connected) ui::SetFormModalResult(this, ui::mrNone);
  // The box is an error box exactly when the test did not connect, and it shows the answer's text.
  if (boxes_) boxes_(!answer.Connected, answer.Text);
}

void TfrmEnterCompanyName::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Centres only on shows that the program makes, such as the exec below. A spontaneous show from
  // the window system leaves the position as it is.
  if (!event->spontaneous()) CenterOnScreen(*this);
}

bool ShowTestConnectDialog(const std::string& companyDataName, TTestConnectBoxes boxes, QWidget* owner) {
  // With no owner given, the dialog is parented to the main window when one can be found.
  TfrmEnterCompanyName dialog(std::move(boxes), owner ? owner : MainWindow());
  std::unique_ptr<TNDBSQLConnection> connection = CreateProductConnection();
  dialog.lblProblem->setText(ToQString(texts::kProblem));
  dialog.ebxComputerName->setText(ToQString(DialogComputerName()));
  dialog.ebxCompanyData->setText(ToQString(companyDataName));
  dialog.btnHelp->hide();
  dialog.lblTimeOut->show();
  dialog.ebxTimeOut->show();
  dialog.chbxMemoryLink->show();
  dialog.ebxTimeOut->setMinimum(kTimeOutMinimum);
  // The dialog borrows the connection; ownership stays with the unique_ptr here.
  dialog.SetConnection(connection.get());
  const bool ok = dialog.exec() == ui::mrOk;
  // The pointer is taken back before the connection is destroyed, so the dialog never holds a
  // freed connection.
  dialog.SetConnection(nullptr);
  connection.reset();
  return ok;
}

}  // namespace rudoz::connect
