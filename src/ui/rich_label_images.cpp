// The rich label's images, animated pictures and storage files.
#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFrame>
#include <QLabel>
#include <QMovie>

#include "platform/ignore_case.h"
#include "ui/label_pictures.h"
#include "ui/label_storages.h"
#include "ui/qt_text.h"
#include "ui/rich_label.h"
#include "ui/rich_walk.h"
#include "ui/web_fetch.h"
#include "xml/my_xml.h"

namespace rudoz::ui {

// Reads the source, data, type, transparent and animated attributes and asks the picture cache for
// the picture. With no known source or empty data there is none. Without a type attribute, files
// and storage entries take the text after the last dot of data ("logo.png" gives "png"; no dot
// gives no type), and ids and names count as "bmp". Transparency is on unless the attribute says
// "false"; animation only when it says "true".
const LabelPicture* TKVPOSRichLabel::Picture(const xml::TMyXMLElement& e) {
  const TImageSource source = ImageSourceOf(e.GetAttribute("source"));
  const std::string data = e.GetAttribute("data");
  if (source == isNone || data.empty()) return nullptr;
  std::string type;
  if (e.HasAttribute("type"))
    type = e.GetAttribute("type");
  else if (source == isFile || source == isStorage) {
    const std::size_t dot = data.rfind('.');
    if (dot != std::string::npos) type = data.substr(dot + 1);
  } else if (source == isId || source == isName) {
    type = "bmp";
  }
  const bool transparent = !platform::EqualsIgnoreCase(e.GetAttribute("transparent"), "false");
  const bool animated = platform::EqualsIgnoreCase(e.GetAttribute("animated"), "true");
  return pictures_->Get(*this, source, data, type, transparent, animated);
}

void TKVPOSRichLabel::PlaceAnimation(RichWalk& walk, xml::TMyXMLElement& e, const LabelPicture& picture, QPoint pen) {
  QString name = ToQString(e.GetAttribute("name"));
  // An unnamed element gets a unique name built from the label's name, written back into the
  // element, so that later walks find the same panel and image through FindComponent.
  if (name.isEmpty()) {
    name = UniqueName(objectName() + QStringLiteral("_gif"));
    e.SetAttribute("name", FromQString(name));
  }
  auto* image = qobject_cast<QLabel*>(FindComponent(name));
  auto* panel = qobject_cast<QFrame*>(FindComponent(name + QStringLiteral("_panel")));
  // If either of the pair is missing, a new pair is created; the movie plays from a buffer over
  // the picture's bytes, and the buffer and movie are children of the image control.
  if (!image || !panel) {
    // A borderless panel, no bevels, empty caption, holding the image control.
    panel = new QFrame();
    panel->setObjectName(name + QStringLiteral("_panel"));
    panel->setFrameShape(QFrame::NoFrame);
    panel->resize(picture.Width(), picture.Height());
    AddComponent(panel);
    image = new QLabel();
    image->setObjectName(name);
    image->resize(picture.Width(), picture.Height());
    auto* buffer = new QBuffer(image);
    buffer->setData(picture.Data());
    buffer->open(QIODevice::ReadOnly);
    auto* movie = new QMovie(buffer, QByteArray("gif"), image);
    image->setMovie(movie);
    movie->start();
    AddComponent(image);
  }
  // The panel belongs to the label's parent, so its place is the pen shifted by the label's
  // position. It is moved in every walk mode, but reparented and shown only while drawing.
  panel->move(pos() + pen);
  if (walk.WalkMode() == RichWalk::wmDraw) {
    if (panel->parentWidget() != parentWidget()) {
      panel->setParent(parentWidget());
      panel->move(pos() + pen);
      panel->setVisible(isVisible());
      panel->setEnabled(isEnabled());
    }
    if (image->parentWidget() != panel) {
      image->setParent(panel);
      image->move(0, 0);
      image->show();
    }
  }
}

// Looks for the storage file first under the program directory, then as the given name; when
// neither exists, no storage is entered. The token returned is always null.
void* TKVPOSRichLabel::EnterStorage(const std::string& name) {
  std::string path;
  if (QFile::exists(ToQString(programDir_ + name)))
    path = programDir_ + name;
  else if (!name.empty() && QFile::exists(ToQString(name)))
    path = name;
  if (!path.empty()) storages_->Enter(path);
  return nullptr;
}

void TKVPOSRichLabel::LeaveStorage(void*) { storages_->Leave(); }

int TKVPOSRichLabel::PictureCount() const { return pictures_->Count(); }

storage::TFileStorageSystem* TKVPOSRichLabel::CurrentStorage() const { return storages_->Current(); }

// Data "Owner.Image" searches the top-level widget named Owner (ignoring case; the last match
// wins) for a QLabel named Image. Data without a dot searches the label's own window. When nothing
// matches, the image is empty.
QImage TKVPOSRichLabel::ClassPicture(const std::string& data) {
  const QString text = ToQString(data);
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  QObject* owner = nullptr;
  QString name = text;
  if (dot >= 0) {
    const QString ownerName = text.left(dot);
    name = text.mid(dot + 1);
    for (QWidget* top : QApplication::topLevelWidgets())
      if (top->objectName().compare(ownerName, Qt::CaseInsensitive) == 0) owner = top;
  } else {
    owner = window();
  }
  if (!owner) return {};
  for (QLabel* image : owner->findChildren<QLabel*>())
    if (image->objectName().compare(name, Qt::CaseInsensitive) == 0) return image->pixmap().toImage();
  return {};
}

QByteArray TKVPOSRichLabel::FetchWebPicture(const std::string& url) {
  return FetchWeb(ToQString(url), LabelWebLimits());
}

}  // namespace rudoz::ui
