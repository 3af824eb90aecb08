#pragma once
// TFixedBitBtnActionLink: keeps a TFixedBitBtn in step with the action it is linked to, and
// draws the action's image from its image list when the button has no glyph of its own.
#include <QAction>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QVector>

namespace rudoz::ui {

class TFixedBitBtn;

// A list of images of one size.
class TImageList : public QObject {
  Q_OBJECT
 public:
  explicit TImageList(QSize size, QObject* parent = nullptr) : QObject(parent), size_(size) {}
  QSize ImageSize() const { return size_; }
  int Count() const { return images_.size(); }
  int Add(const QPixmap& image) {
    images_.push_back(image);
    return images_.size() - 1;
  }
  // Draws image index at (x, y); false when the list has no such image.
  bool Draw(QPainter& painter, int x, int y, int index) const;

 private:
  QSize size_;
  QVector<QPixmap> images_;
};

// An action with an image from an image list.
class TAction : public QAction {
  Q_OBJECT
 public:
  explicit TAction(QObject* parent = nullptr) : QAction(parent) {}
  TImageList* Images() const { return images_; }
  void SetImages(TImageList* images);
  int ImageIndex() const { return imageIndex_; }
  void SetImageIndex(int index);

 signals:
  void ImageChanged();

 private:
  QPointer<TImageList> images_;
  int imageIndex_ = -1;
};

class TFixedBitBtnActionLink : public QObject {
  Q_OBJECT
 public:
  TFixedBitBtnActionLink(TFixedBitBtn* client, QAction* action);
  QAction* Action() const { return action_; }
  // True when the action's image list holds its image index.
  bool IsImageIndexLinked() const;
  // The action's image on a bitmap of the image list's size filled with fuchsia, which then
  // counts as transparent; null when the image is not linked.
  QPixmap ImageGlyph() const;

 private:
  void AssignClient();
  void SetImageIndex();

  TFixedBitBtn* client_;
  QPointer<QAction> action_;
};

}  // namespace rudoz::ui
