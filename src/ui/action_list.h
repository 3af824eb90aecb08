#pragma once
// TActionList: a named, ordered list of actions that rich-label links run by name ("action"
// links) or by position ("action_id" links). Each action is a QAction whose object name is the
// action's name; triggering it runs whatever is connected to its triggered signal.
#include <QAction>
#include <QObject>
#include <QString>
#include <vector>

namespace rudoz::ui {

class TActionList : public QObject {
  Q_OBJECT

 public:
  explicit TActionList(QObject* parent = nullptr) : QObject(parent) {}

  // A new action named name, owned by the list, appended at the end.
  QAction* Add(const QString& name);
  int Count() const { return static_cast<int>(actions_.size()); }
  // The action at a position, or nullptr when out of range.
  QAction* At(int index) const;
  // The first action whose name equals name ignoring case, or nullptr.
  QAction* Find(const QString& name) const;

 private:
  std::vector<QAction*> actions_;
};

}  // namespace rudoz::ui
