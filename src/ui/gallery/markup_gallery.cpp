// rudoz-markup-gallery: shows a markup file in a rich label of a chosen width, with its tables,
// inputs and images, reloads it when the file changes, and prints link clicks and input events
// to the terminal. How a developer of the product's windows tries markup.
//
//   rudoz-markup-gallery FILE [--width N] [--nowrap] [--disabled] [--shot OUT.png]
//
// --shot renders the window once into OUT.png and exits (works without a display).
#include <QApplication>
#include <QFile>
#include <QFileSystemWatcher>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>
#include <iostream>

#include "ui/fonts.h"
#include "ui/qt_text.h"
#include "ui/rich_label.h"

namespace {

std::string ReadFile(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return {};
  const QByteArray bytes = file.readAll();
  return std::string(bytes.constData(), static_cast<std::size_t>(bytes.size()));
}

const char* KindName(std::uint8_t kind) {
  return kind == rudoz::ui::lkAction ? "action" : kind == rudoz::ui::lkActionId ? "action_id" : "shell";
}

std::string Describe(QObject* sender) {
  std::string text = sender->metaObject()->className();
  text += " " + sender->objectName().toStdString();
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  rudoz::InstallProductFonts();
  QStringList args = app.arguments();
  args.removeFirst();
  QString path, shot;
  int width = 600;
  bool wrap = true, disabled = false;
  for (int i = 0; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--width") && i + 1 < args.size())
      width = args[++i].toInt();
    else if (args[i] == QLatin1String("--shot") && i + 1 < args.size())
      shot = args[++i];
    else if (args[i] == QLatin1String("--nowrap"))
      wrap = false;
    else if (args[i] == QLatin1String("--disabled"))
      disabled = true;
    else
      path = args[i];
  }
  if (path.isEmpty() || !QFile::exists(path)) {
    std::fprintf(stderr, "usage: rudoz-markup-gallery FILE [--width N] [--nowrap] [--disabled] [--shot OUT.png]\n");
    return 2;
  }

  QScrollArea window;
  window.setWindowTitle(QStringLiteral("Markup gallery - ") + path);
  auto* page = new QWidget();
  page->setFont(QFont(QStringLiteral("Tahoma"), 8));
  page->setAutoFillBackground(true);
  auto* label = new rudoz::ui::TKVPOSRichLabel(page);
  label->setObjectName(QStringLiteral("lblGallery"));
  label->move(8, 8);
  label->resize(width, 20);
  label->SetWordWrap(wrap);
  label->SetColor(rudoz::clWindow);
  label->setEnabled(!disabled);
  label->Events.OnHyperLinkClick2 = [](QObject*, const rudoz::ui::TLabelURLData& link, bool& done) {
    std::cout << "link " << KindName(link.LinkKind) << " " << link.Href << std::endl;
    done = true;
  };
  label->Events.OnInputClick = [](QObject* sender) { std::cout << "click " << Describe(sender) << std::endl; };
  label->Events.OnInputChanged = [](QObject* sender) { std::cout << "changed " << Describe(sender) << std::endl; };
  label->Events.OnAfterInputControlCreated = [](QObject* sender) {
    std::cout << "created " << Describe(sender) << std::endl;
  };
  auto load = [&] {
    label->resize(width, 20);
    label->SetCaption(ReadFile(path));
    page->resize(width + 16, label->height() + 16);
    page->update();
  };
  load();
  window.setWidget(page);
  window.resize(width + 40, std::min(900, label->height() + 40));

  QFileSystemWatcher watcher({path});
  QObject::connect(&watcher, &QFileSystemWatcher::fileChanged, [&](const QString&) {
    // Editors replace the file: watch the new one, and read it once it is complete.
    QTimer::singleShot(100, [&] {
      if (!watcher.files().contains(path)) watcher.addPath(path);
      load();
    });
  });

  if (!shot.isEmpty()) {
    window.show();
    QTimer::singleShot(200, [&] {
      page->grab().save(shot);
      app.quit();
    });
    return app.exec();
  }
  window.show();
  return app.exec();
}
