/*
 * Keeps actions in insertion order, each parented to the list so Qt deletes it with the list. An
 * action's destroyed signal removes it from the vector, so lookups never return a deleted action.
 */
#include "ui/action_list.h"

namespace rudoz::ui {

QAction* TActionList::Add(const QString& name) {
  auto* action = new QAction(name, this);
  action->setObjectName(name);
  actions_.push_back(action);
  connect(action, &QObject::destroyed, this, [this, action] { std::erase(actions_, action); });
  return action;
}

QAction* TActionList::At(int index) const {
  if (index < 0 || index >= Count()) return nullptr;
  return actions_[static_cast<std::size_t>(index)];
}

QAction* TActionList::Find(const QString& name) const {
  for (QAction* action : actions_)
    if (action->objectName().compare(name, Qt::CaseInsensitive) == 0) return action;
  return nullptr;
}

}  // namespace rudoz::ui
