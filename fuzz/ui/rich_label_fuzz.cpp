// libFuzzer target for the rich label and rich table: arbitrary captions (markup and table
// markup, with inputs and images of every source but web addresses) are set on a label on a
// window and laid out offscreen: measured, pre-passed for alignment and drawn. The label's program
// folder holds a picture file ("pic.png") and a storage file ("pics.stg" with "logo.png"), it has
// an image list of two pictures, and the form a picture control "imgLogo", so that every source
// finds something. Build with the preset that has the windows switched on:
//   cmake --preset fuzz-ui && cmake --build build/fuzz-ui --target rich_label_fuzz
//   build/fuzz-ui/bin/rich_label_fuzz -max_total_time=600 -rss_limit_mb=2048 fuzz/ui/corpus-run fuzz/ui/corpus
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "platform/ignore_case.h"
#include "storage/file_modes.h"
#include "storage/file_storage.h"
#include "ui/fixed_bit_btn_action_link.h"
#include "ui/rich_label.h"
#include "ui/rich_table.h"

namespace {

QApplication* app = nullptr;
std::string programDir;
rudoz::ui::TImageList* images = nullptr;

QByteArray Png(QSize size, QColor colour) {
  QImage image(size, QImage::Format_RGB32);
  image.fill(colour);
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "png");
  return bytes;
}

void MakeProgramFolder() {
  programDir = QDir::tempPath().toStdString() + "/rich_label_fuzz_" + std::to_string(getpid()) + "/";
  QDir().mkpath(QString::fromStdString(programDir));
  QFile pic(QString::fromStdString(programDir + "pic.png"));
  if (pic.open(QIODevice::WriteOnly)) pic.write(Png({7, 5}, Qt::red));
  rudoz::storage::TFileStorageSystem file(programDir + "pics.stg", rudoz::storage::fmCreate);
  const QByteArray png = Png({12, 3}, Qt::green);
  const auto handle = file.CreateEntry("logo.png");
  file.WriteHandle(handle, png.constData(), static_cast<std::int32_t>(png.size()));
  file.CloseHandle(handle);
  file.Close();
}

}  // namespace

// The font configuration library keeps its caches until the process ends.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig\n"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  app = new QApplication(*argc, *argv);
  MakeProgramFolder();
  images = new rudoz::ui::TImageList(QSize(13, 10));
  images->Add(QPixmap(13, 10));
  images->Add(QPixmap(13, 10));
  std::atexit([] { QDir(QString::fromStdString(programDir)).removeRecursively(); });
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string caption(reinterpret_cast<const char*>(data), size);
  // Web addresses would leave the machine.
  if (rudoz::platform::ContainsIgnoreCase(caption, "http")) return -1;
  QWidget form;
  form.resize(640, 480);
  auto* logo = new QLabel(&form);
  logo->setObjectName(QStringLiteral("imgLogo"));
  logo->setPixmap(QPixmap(11, 2));
  auto* label = new rudoz::ui::TKVPOSRichLabel(&form);
  label->setObjectName(QStringLiteral("lbl"));
  label->SetProgramDirectory(programDir);
  label->SetImages(images);
  label->SetWordWrap(size % 2 == 0);
  label->resize(300, 50);
  label->SetCaption(caption);  // parses and measures (auto-size)
  label->SetAlignment(size % 3 == 0 ? rudoz::ui::taCenter : rudoz::ui::taRightJustify);
  QImage image(320, 240, QImage::Format_ARGB32_Premultiplied);
  {
    QPainter painter(&image);
    rudoz::ui::TRect r{0, 0, 320, 240};
    label->DoDrawText(r, rudoz::ui::DT_WORDBREAK | rudoz::ui::DT_CENTER, &painter);
    label->setEnabled(false);
    label->DoDrawText(r, rudoz::ui::DT_RIGHT, &painter);
  }
  form.grab();  // the window system's own paint of the label, its tables and inputs
  rudoz::ui::TKVPOSRichTable table(&form);
  table.SetCaption(caption);
  table.PlaceLabels();
  return 0;
}
