#pragma once
// Pictures of the program's resources, addressed by number or by name, and the image control
// that shows one and sizes itself to it.
#include <QLabel>
#include <QPixmap>
#include <string>

namespace rudoz {

// Resources live under ":/res/bitmap/" as "<number>.png" or "<NAME>.png". Null when missing.
// On a screen of more device pixels per pixel (scale, by default the application's), the
// picture comes from the same art drawn at twice the size ("<name>@2x.png"), brought to the
// scale's exact size, so that it stays sharp; its size in pixels is the design size times the
// scale and its device pixel ratio the scale.
QPixmap LoadResourceBitmap(int id);
QPixmap LoadResourceBitmap(const std::string& name);
QPixmap LoadResourceBitmap(int id, double scale);
QPixmap LoadResourceBitmap(const std::string& name, double scale);

class TResBitmap : public QLabel {
  Q_OBJECT

 public:
  explicit TResBitmap(QWidget* parent = nullptr);

  // Loads the picture and, with AutoSize, takes its size. A missing resource leaves the
  // control empty.
  void SetResourceId(int id);
  void SetResourceName(const std::string& name);
  int ResourceId() const { return resourceId_; }
  void SetAutoSize(bool on);
  bool AutoSize() const { return autoSize_; }

 private:
  void Apply(const QPixmap& picture);
  int resourceId_ = 0;
  bool autoSize_ = true;
};

}  // namespace rudoz
