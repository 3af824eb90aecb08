#include "app/main_window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStylePainter>

#include "app/application.h"
#include "app/fix_actions.h"
#include "app/startup_check.h"
#include "dblog/database_actions.h"
#include "dblog/error_message_viewer.h"
#include "probes/computer_check.h"
#include "ui/shell_browse_for_folder.h"
#include "ui/qt_text.h"
#include "ui/res_bitmap.h"
#include "ui/screen_position.h"

namespace rudoz {

namespace {

constexpr int kClientWidth = 534;
constexpr int kClientHeight = 426;
constexpr int kBottomButtonsFromBottom = kClientHeight - 394;
const QEvent::Type kStartVerifyEvent = static_cast<QEvent::Type>(QEvent::User + (WM_STARTVERIFY - 0x400));

QFont FormFont(bool bold) {
  QFont f(QStringLiteral("MS Sans Serif"));
  f.setPixelSize(11);  // 8 points at 96 pixels per inch
  f.setBold(bold);
  f.setStyleStrategy(QFont::PreferAntialias);
  return f;
}

}  // namespace

void TWrapButton::paintEvent(QPaintEvent*) {
  QStylePainter p(this);
  QStyleOptionButton option;
  initStyleOption(&option);
  const QString caption = option.text;
  option.text.clear();
  p.drawControl(QStyle::CE_PushButton, option);
  QRect r = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this).adjusted(2, 0, -2, 0);
  p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
  p.drawText(r, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, caption);
}

TfrmMain::TfrmMain(QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint),
      qtBoxes_(this),
      boxes_(&qtBoxes_) {
  setObjectName(QStringLiteral("frmMain"));
  setWindowTitle(QStringLiteral("Connection Test"));
  setFixedSize(kClientWidth, kClientHeight);
  setFont(FormFont(false));
  QPalette pal = palette();
  pal.setColor(QPalette::Window, Qt::white);
  setPalette(pal);
  setAutoFillBackground(true);
  statusColors_.fill(clWindowText);

  HdrPanel = new QFrame(this);
  HdrPanel->setObjectName(QStringLiteral("HdrPanel"));
  HdrPanel->setGeometry(0, 0, kClientWidth, 49);
  HdrPanel->setFrameShape(QFrame::NoFrame);
  HdrCaption = new QLabel(QStringLiteral("   RUDOZ Connection Test for v8"), HdrPanel);
  HdrCaption->setObjectName(QStringLiteral("HdrCaption"));
  HdrCaption->setFont(FormFont(true));
  HdrCaption->setTextFormat(Qt::PlainText);
  HdrCaption->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  HdrCaption->setGeometry(0, 0, kClientWidth, 49);
  ResBitmap1 = new TResBitmap(HdrPanel);
  ResBitmap1->setObjectName(QStringLiteral("ResBitmap1"));
  ResBitmap1->SetResourceId(20206);
  ResBitmap1->move(kClientWidth - ResBitmap1->width(), 0);
  Shape2 = new QFrame(HdrPanel);
  Shape2->setObjectName(QStringLiteral("Shape2"));
  Shape2->setGeometry(0, 48, kClientWidth, 1);
  Shape2->setAutoFillBackground(true);
  QPalette silver = Shape2->palette();
  silver.setColor(QPalette::Window, ToQColor(clSilver));
  Shape2->setPalette(silver);

  lblv4Instaltype = MakeLabel(this, 8, 58, "RUDOZ install type:", true);
  lblv4InstaltypeInfo = MakeLabel(this, 176, 58, "lblv4InstaltypeInfo", false);
  lblRUDOZServiceStatus = MakeLabel(this, 8, 82, "RUDOZ DB Service Status:", true);
  lblRUDOZServiceStatusInfo = MakeLabel(this, 176, 82, "lblRUDOZServiceStatusInfo", false);
  lblTCPIP = MakeLabel(this, 8, 106, "TCP/IP Protocol:", true);
  lblTCPIPInfo = MakeLabel(this, 176, 106, "lblTCPIPInfo", false);
  lblWinFireWall = MakeLabel(this, 8, 130, "Windows Firewall Status:", true);
  lblWinFireWallInfo = MakeLabel(this, 176, 130, "lblWinFireWallInfo", false);
  lblWinFireWallInfo->setWordWrap(true);
  lblWinFireWallInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblWinFireWallInfo->setGeometry(176, 130, 250, 69);
  lblOtherFirewall = MakeLabel(this, 8, 205, "3-rd Party Firewall Status:", true);
  lblOtherFirewallInfo = MakeLabel(this, 176, 205, "lblOtherFirewallInfo", false);

  btnRemoveFiltering = new QPushButton(QStringLiteral("Remove &Filtering"), this);
  btnRemoveFiltering->setObjectName(QStringLiteral("btnRemoveFiltering"));
  btnRemoveFiltering->setGeometry(432, 98, 99, 25);
  btnRemoveFiltering->hide();
  btnOpenPorts = new TWrapButton(QStringLiteral("&Add applications to exception list"), this);
  btnOpenPorts->setObjectName(QStringLiteral("btnOpenPorts"));
  btnOpenPorts->setGeometry(432, 124, 99, 48);
  btnOpenPorts->hide();

  pnlDBInfo = new QWidget(this);
  pnlDBInfo->setObjectName(QStringLiteral("pnlDBInfo"));
  pnlDBInfo->setGeometry(8, 223, 521, 169);
  Bevel1 = new QFrame(pnlDBInfo);
  Bevel1->setObjectName(QStringLiteral("Bevel1"));
  Bevel1->setGeometry(0, 0, 521, 9);
  Bevel1->setFrameShape(QFrame::HLine);
  Bevel1->setFrameShadow(QFrame::Sunken);
  Bevel1->setLineWidth(1);
  // The platform's top-edge bevel sits on the frame's first pixel rows, not centred.
  Bevel1->setContentsMargins(0, 0, 0, 7);
  lblDBInfo = MakeLabel(pnlDBInfo, 8, 12, "RUDOZ Database Info:", true);
  lblFileName = MakeLabel(pnlDBInfo, 24, 32, "File Name:", false);
  lblFileNameInfo = MakeLabel(pnlDBInfo, 24, 48, "lblFileNameInfo", false);
  lblFileNameInfo->setWordWrap(true);
  lblFileNameInfo->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  lblFileNameInfo->setGeometry(24, 48, 497, 33);
  lblFileNameInfo->setAutoFillBackground(true);  // opaque
  lblLastStartUpDate = MakeLabel(pnlDBInfo, 24, 86, "Last Started:", false);
  lblLastStartUpDateInfo = MakeLabel(pnlDBInfo, 104, 86, "lblLastStartUpDateInfo", false);
  lblStartupStatus = MakeLabel(pnlDBInfo, 24, 104, "Startup Status:", false);
  lblStartupStatusInfo = MakeLabel(pnlDBInfo, 104, 104, "lblStartupStatusInfo", false);
  auto makeButton = [](QWidget* parent, const char* name, const char* caption, QRect r) {
    auto* b = new QPushButton(QString::fromLatin1(caption), parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setGeometry(r);
    return b;
  };
  btnViewDatabaseLog = makeButton(pnlDBInfo, "btnViewDatabaseLog", "&View Complete Database Log...", {24, 128, 201, 25});
  btnInstructions = makeButton(pnlDBInfo, "btnInstructions", "&Display Fix Instructions...", {232, 128, 201, 25});
  btnLookupErrorMessages =
      makeButton(pnlDBInfo, "btnLookupErrorMessages", "&Look Up Error Messages...", {232, 128, 201, 25});

  btnPingComputers = makeButton(this, "btnPingComputers", "&Ping Computers on Network...", {8, 394, 185, 25});
  btnTestConnect = makeButton(this, "btnTestConnect", "&Test Connect...", {198, 394, 121, 25});
  btnReverify = makeButton(this, "btnReverify", "V&erify Again", {357, 394, 91, 25});
  btnClose = makeButton(this, "btnClose", "&Close", {454, 394, 75, 25});

  Browse = new ui::TShellBrowseForFolder(this);
  Browse->setObjectName(QStringLiteral("Browse"));
  Browse->Caption = "Browse for Computers";
  Browse->FoldersTreeTitle = "Available network resources:";
  Browse->Flags = {ui::shbfReturnOnlyFSDirs, ui::shbfNewDialogStyle, ui::shbfNoNewFolderButton, ui::shbfBrowseForComputer};
  Browse->RootFolder = ui::shfNetwork;

  statusLabels_ = {lblv4InstaltypeInfo,  lblRUDOZServiceStatusInfo, lblTCPIPInfo,           lblWinFireWallInfo,
                   lblOtherFirewallInfo, lblFileNameInfo,           lblLastStartUpDateInfo, lblStartupStatusInfo};
  for (QLabel* l : statusLabels_) l->setTextFormat(Qt::PlainText);

  // Tab order as the window's resource gives it.
  QWidget::setTabOrder(btnRemoveFiltering, btnOpenPorts);
  QWidget::setTabOrder(btnOpenPorts, btnViewDatabaseLog);
  QWidget::setTabOrder(btnViewDatabaseLog, btnInstructions);
  QWidget::setTabOrder(btnInstructions, btnLookupErrorMessages);
  QWidget::setTabOrder(btnLookupErrorMessages, btnPingComputers);
  QWidget::setTabOrder(btnPingComputers, btnTestConnect);
  QWidget::setTabOrder(btnTestConnect, btnReverify);
  QWidget::setTabOrder(btnReverify, btnClose);

  // Errors are caught here, before they could unwind through the window system's frames, and
  // go to the application's top-level handler.
  auto wire = [this](QPushButton* button, void (TfrmMain::*handler)()) {
    connect(button, &QPushButton::clicked, this, [this, handler] { Guarded([this, handler] { (this->*handler)(); }); });
  };
  wire(btnReverify, &TfrmMain::btnReverifyClick);
  wire(btnClose, &TfrmMain::btnCloseClick);
  wire(btnRemoveFiltering, &TfrmMain::btnRemoveFilteringClick);
  wire(btnOpenPorts, &TfrmMain::btnOpenPortsClick);
  wire(btnPingComputers, &TfrmMain::btnPingComputersClick);
  wire(btnTestConnect, &TfrmMain::btnTestConnectClick);
  wire(btnViewDatabaseLog, &TfrmMain::btnViewDatabaseLogClick);
  wire(btnInstructions, &TfrmMain::btnInstructionsClick);
  wire(btnLookupErrorMessages, &TfrmMain::btnLookupErrorMessagesClick);

  FormCreate();
}

TfrmMain::~TfrmMain() = default;

QLabel* TfrmMain::MakeLabel(QWidget* parent, int left, int top, const char* caption, bool bold) {
  auto* label = new QLabel(QString::fromLatin1(caption), parent);
  label->setFont(FormFont(bold));
  label->move(left, top);
  label->setTextFormat(Qt::PlainText);
  label->adjustSize();
  return label;
}

void TfrmMain::FitLabel(QLabel* label) {
  // Fixed-size labels keep their box; the others size themselves to their text.
  if (label == lblWinFireWallInfo || label == lblFileNameInfo) return;
  label->adjustSize();
}

void TfrmMain::FormCreate() {
  if (ProgramIsInInstallationDirectory()) {
    ClearResults();
    return;
  }
  closingAtStart_ = true;
  boxes_->Show(mtInformation, kNotInInstallationDirectory, TMsgButtons::OK);
  QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

void TfrmMain::FormShow() {
  QCoreApplication::postEvent(this, new QEvent(kStartVerifyEvent));
}

void TfrmMain::showEvent(QShowEvent* e) {
  QWidget::showEvent(e);
  if (shownOnce_ || closingAtStart_) return;
  shownOnce_ = true;
  CenterOnScreen(*this);
  FormShow();
}

bool TfrmMain::event(QEvent* e) {
  if (e->type() == kStartVerifyEvent) {
    Guarded([this] { RunVerificationPass(); });
    return true;
  }
  return QWidget::event(e);
}

void TfrmMain::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  // The bottom buttons are anchored to the bottom edge.
  const int top = height() - kBottomButtonsFromBottom;
  for (QPushButton* b : {btnPingComputers, btnTestConnect, btnReverify, btnClose}) b->move(b->x(), top);
}

void TfrmMain::SetStatusText(TStatusLine line, const std::string& text) {
  QLabel* label = StatusLabel(line);
  label->setText(ToQString(text));
  FitLabel(label);
}

void TfrmMain::SetStatusColor(TStatusLine line, TColor color) {
  statusColors_[static_cast<int>(line)] = color;
  QLabel* label = StatusLabel(line);
  QPalette pal = label->palette();
  pal.setColor(QPalette::WindowText, ToQColor(color));
  label->setPalette(pal);
}

static QWidget* ControlWidget(const TfrmMain& w, TPassControl control) {
  switch (control) {
    case TPassControl::ServiceStatusCaption:
      return w.lblRUDOZServiceStatus;
    case TPassControl::ServiceStatusInfo:
      return w.lblRUDOZServiceStatusInfo;
    case TPassControl::RemoveFiltering:
      return w.btnRemoveFiltering;
    case TPassControl::OpenPorts:
      return w.btnOpenPorts;
    case TPassControl::DBInfoPanel:
      return w.pnlDBInfo;
    case TPassControl::ViewDatabaseLog:
      return w.btnViewDatabaseLog;
    case TPassControl::Instructions:
      return w.btnInstructions;
    case TPassControl::LookupErrorMessages:
      return w.btnLookupErrorMessages;
  }
  return nullptr;
}

void TfrmMain::SetControlVisible(TPassControl control, bool visible) { ControlWidget(*this, control)->setVisible(visible); }

bool TfrmMain::IsControlVisible(TPassControl control) const {
  // The control's own Visible flag, whether or not its parent is shown.
  return !ControlWidget(*this, control)->isHidden();
}

void TfrmMain::CollapseDatabaseArea() {
  setFixedSize(width(), lblOtherFirewall->y() + 13 + btnClose->height() + 12);
}

void TfrmMain::RestoreDatabaseArea() { setFixedSize(width(), kClientHeight); }

void TfrmMain::Pump() { QCoreApplication::processEvents(); }

void TfrmMain::BeginBusyCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }

void TfrmMain::RestoreCursor() { QGuiApplication::restoreOverrideCursor(); }

void TfrmMain::Guarded(const std::function<void()>& handler) {
  try {
    handler();
  } catch (const std::exception& e) {
    TApplication::ShowException(e.what());
  }
}

void TfrmMain::ClearResults() { rudoz::ClearResults(*this); }

void TfrmMain::RunVerificationPass() {
  // The pass lets the window handle clicks while it runs; "V&erify Again" pressed meanwhile
  // asks for one more pass once this one is over instead of starting a pass inside a pass.
  if (passRunning_) {
    rerunRequested_ = true;
    return;
  }
  struct Running {
    bool& flag;
    explicit Running(bool& f) : flag(f) { flag = true; }
    ~Running() { flag = false; }
  } running(passRunning_);
  do {
    rerunRequested_ = false;
    rudoz::RunVerificationPass(*this, results_);
  } while (rerunRequested_);
}

void TfrmMain::btnReverifyClick() { RunVerificationPass(); }

void TfrmMain::btnCloseClick() { close(); }

void TfrmMain::btnRemoveFilteringClick() { RemoveFilteringAction(*boxes_); }

void TfrmMain::btnOpenPortsClick() { AddFirewallExceptionsAction(*boxes_); }

void TfrmMain::btnPingComputersClick() {
  if (!Browse->Execute()) return;
  const TComputerCheckResult check = CheckNetworkComputer(Browse->Directory());
  boxes_->Show(check.Accessible ? mtInformation : mtError, check.Message, TMsgButtons::OK);
}

// Test-connect arrives with the connection to the company database.
void TfrmMain::btnTestConnectClick() {}

void TfrmMain::btnViewDatabaseLogClick() { ViewDatabaseLog(results_.FLastLogPath, this); }

void TfrmMain::btnInstructionsClick() { ShowFixInstructions(results_.FStartupError, this); }

void TfrmMain::btnLookupErrorMessagesClick() { ShowErrorMessageViewer(this); }

}  // namespace rudoz
