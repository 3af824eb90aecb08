/*
 * Builds a modal text viewer dialog with an upper label, a read-only unwrapped text box, a lower
 * label and a close button, and keeps them laid out as the window is resized. The constructor
 * places the controls at fixed positions. FormCreate then applies the form style and resets both
 * labels and the text box, and FormResize pins the button to the bottom-right corner, puts the
 * lower label on the button's row and stretches the text box over the rest. ShowTextViewer fills a
 * viewer on the stack, replacing title and labels only with non-empty text, and runs it modally.
 */
#include "dblog/frm_db_utils_problems.h"

#include <QApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QResizeEvent>
#include <QShowEvent>

#include "ui/form_font.h"
#include "ui/form_style.h"
#include "ui/kit_settings.h"
#include "ui/kvpos_bit_btn.h"
#include "ui/qt_text.h"
#include "ui/screen_position.h"

namespace rudoz {

namespace {

// The window is never made so small that its controls would overlap or leave it.
constexpr int kMinClientWidth = 300;
constexpr int kMinClientHeight = 150;

// The owner used when the caller gives none: the first top-level widget whose object name is
// frmMain, otherwise the active window, which is null when no window of the application is active.
QWidget* MainWindow() {
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w->objectName() == QLatin1String("frmMain")) return w;
  return QApplication::activeWindow();
}

}  // namespace

TfrmDBUtilsProblems::TfrmDBUtilsProblems(QWidget* owner) : QDialog(owner) {
  setObjectName(QStringLiteral("frmDBUtilsProblems"));
  setWindowTitle(QStringLiteral("Conversion Problems Found"));
  setFont(ui::FormFont());  // until FormCreate styles the window
  // The window background takes the palette's button colour; autoFillBackground makes Qt paint it.
  QPalette pal = palette();
  pal.setColor(QPalette::Window, pal.color(QPalette::Button));
  setPalette(pal);
  setAutoFillBackground(true);

  lblInfo = new QLabel(QStringLiteral("Conversion did not complete because of the following problem(s):"), this);
  lblInfo->setObjectName(QStringLiteral("lblInfo"));
  lblInfo->move(8, 8);
  memProblems = new QPlainTextEdit(this);
  memProblems->setObjectName(QStringLiteral("memProblems"));
  // Starting geometry only; FormResize recomputes the size from the window's size.
  memProblems->setGeometry(8, 24, 496, 289);
  memProblems->setReadOnly(true);
  memProblems->setLineWrapMode(QPlainTextEdit::NoWrap);
  memProblems->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  memProblems->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  lblContact =
      new QLabel(QStringLiteral("Please try to convert from backup or contact Norvex technical support."), this);
  lblContact->setObjectName(QStringLiteral("lblContact"));
  lblContact->move(8, 325);
  btnClose = new ui::TKVPOSBitBtn(this);
  btnClose->setObjectName(QStringLiteral("btnClose"));
  btnClose->SetKind(ui::TKVPOSBitBtnKind::bkClose);
  btnClose->setGeometry(431, 325, 75, 40);
  btnClose->SetCancel(true);
  btnClose->SetModalResult(ui::mrCancel);
  setTabOrder(memProblems, btnClose);

  setMinimumSize(kMinClientWidth, kMinClientHeight);
  resize(kClientWidth, kClientHeight);
  // A hidden widget gets its resize event only when shown, so FormResize is called here to lay the
  // controls out at once.
  FormCreate();
  FormResize();
}

void TfrmDBUtilsProblems::FormCreate() {
  ui::ApplyFormStyle(this);
  setWindowTitle(QStringLiteral("Conversion Problems Found"));
  // The texts are set again after ApplyFormStyle so that adjustSize measures them with the styled
  // form.
  SetUpperLabel("Conversion did not complete because of the following problem(s):");
  SetLowerLabel("Please try to convert from backup or contact Norvex technical support.");
  memProblems->clear();
}

void TfrmDBUtilsProblems::SetUpperLabel(const std::string& text) {
  lblInfo->setText(ToQString(text));
  // adjustSize fits the label to its new text, since no layout sizes the labels.
  lblInfo->adjustSize();
}

void TfrmDBUtilsProblems::SetLowerLabel(const std::string& text) {
  lblContact->setText(ToQString(text));
  lblContact->adjustSize();
}

// Joins the lines with LF and adds no trailing break, so a, b, c becomes "a\nb\nc" and an empty
// list clears the box.
void TfrmDBUtilsProblems::SetLines(const TStringList& lines) {
  QString text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) text += QLatin1Char('\n');
    text += ToQString(lines[i]);
  }
  memProblems->setPlainText(text);
}

void TfrmDBUtilsProblems::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  // When RestoreMinimumSize returns true, the layout is left alone for this event.
  if (RestoreMinimumSize(*this)) return;
  FormResize();
}

void TfrmDBUtilsProblems::FormResize() {
  const int w = width(), h = height();
  // At 514 by 371, a 75 by 40 button goes to (431, 323), 8 pixels in from each edge.
  btnClose->move(w - btnClose->width() - 8, h - btnClose->height() - 8);
  lblContact->move(lblContact->x(), btnClose->y());
  // The text box keeps its top-left corner and ends 8 pixels short of the right edge and of the
  // lower label; at 514 by 371 it becomes 498 by 291.
  memProblems->resize(w - memProblems->x() - 8, lblContact->y() - memProblems->y() - 8);
}

void ShowTextViewer(const TStringList& lines, const std::string& caption, const std::string& upperLabel,
                    const std::string& lowerLabel, QWidget* owner) {
  // The viewer lives on the stack: exec() blocks until it is closed, and the window is destroyed
  // on return.
  TfrmDBUtilsProblems viewer(owner ? owner : MainWindow());
  if (!caption.empty()) viewer.setWindowTitle(ToQString(caption));
  if (!upperLabel.empty()) viewer.SetUpperLabel(upperLabel);
  if (!lowerLabel.empty()) viewer.SetLowerLabel(lowerLabel);
  viewer.SetLines(lines);
  viewer.exec();
}

void TfrmDBUtilsProblems::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  // Spontaneous show events come from the window system, such as restoring a minimised window, and
  // leave the position as it is.
  if (!event->spontaneous()) CenterOnScreen(*this);
}

}  // namespace rudoz
