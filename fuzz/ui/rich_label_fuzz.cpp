// libFuzzer target for the rich label and rich table: arbitrary captions (markup and table
// markup, with inputs and images of every source but web addresses) are set on a label on a
// window and laid out offscreen: measured, pre-passed for alignment and drawn. Build with the
// fuzz preset and the windows switched on:
//   cmake --preset fuzz -B build/fuzz-ui -DRUDOZ_BUILD_GUI=ON && cmake --build build/fuzz-ui --target rich_label_fuzz
//   build/fuzz-ui/bin/rich_label_fuzz -max_total_time=600 -rss_limit_mb=2048 fuzz/ui/corpus-run fuzz/ui/corpus
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/ignore_case.h"
#include "ui/rich_label.h"
#include "ui/rich_table.h"

namespace {
QApplication* app = nullptr;
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  app = new QApplication(*argc, *argv);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string caption(reinterpret_cast<const char*>(data), size);
  // Web addresses would leave the machine.
  if (rudoz::platform::ContainsIgnoreCase(caption, "http")) return -1;
  QWidget form;
  form.resize(640, 480);
  auto* label = new rudoz::ui::TKVPOSRichLabel(&form);
  label->setObjectName(QStringLiteral("lbl"));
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
  rudoz::ui::TKVPOSRichTable table(&form);
  table.SetCaption(caption);
  return 0;
}
