/*
 * Keeps an ordered list of owned field definitions. Each definition's index and byte offset follow
 * from its position and the sizes before it. The variable-definition subclass adds the row buffer
 * those offsets point into.
 */
#include "nativedb/field_defs.h"

#include <algorithm>

#include "platform/ignore_case.h"

namespace rudoz::nativedb {

void TNativeFieldDefs::Clear() { defs_.clear(); }

TNativeFieldDef& TNativeFieldDefs::Add(TNativeFieldDef def) {
  auto p = std::make_unique<TNativeFieldDef>(std::move(def));
  p->owner_ = this;
  // The offset is the total of the sizes already added: with sizes 4 and 8 present, the third
  // definition starts at 12.
  p->index_ = Count();
  p->offset_ = TotalSize();
  defs_.push_back(std::move(p));
  return *defs_.back();
}

void TNativeFieldDefs::Delete(int index) {
  if (index < 0 || index >= Count()) return;
  defs_.erase(defs_.begin() + index);
  // Removing a definition shifts the later ones, so every index and offset is recomputed from the
  // start.
  Renumber();
}

void TNativeFieldDefs::Renumber() {
  int offset = 0;
  for (std::size_t i = 0; i < defs_.size(); ++i) {
    defs_[i]->index_ = static_cast<int>(i);
    defs_[i]->offset_ = offset;
    offset += defs_[i]->Size;
  }
}

TNativeFieldDef* TNativeFieldDefs::Get(int index) const {
  return index >= 0 && index < Count() ? defs_[static_cast<std::size_t>(index)].get() : nullptr;
}

int TNativeFieldDefs::IndexOf(std::string_view name) const {
  for (std::size_t i = 0; i < defs_.size(); ++i)
    if (platform::EqualsIgnoreCase(defs_[i]->Name, name)) return static_cast<int>(i);
  return -1;
}

TNativeFieldDef* TNativeFieldDefs::Find(std::string_view name) const { return Get(IndexOf(name)); }

int TNativeFieldDefs::TotalSize() const {
  int total = 0;
  for (const auto& d : defs_) total += d->Size;
  return total;
}

bool TNativeFieldDefs::HasLongFields() const {
  for (const auto& d : defs_)
    if (IsLongFieldType(d->FieldType)) return true;
  return false;
}

std::string TNativeFieldDefs::UniqueName(const std::string& name) const {
  std::string candidate = name;
  // With "ID" and "ID_1" taken, this tries "ID_1" and then "ID_2". Suffixes go on the original
  // name and never stack, and matching ignores case.
  for (int n = 1; IndexOf(candidate) >= 0; ++n) candidate = name + "_" + std::to_string(n);
  return candidate;
}

void TNativeVariableDefs::Clear() {
  TNativeFieldDefs::Clear();
  buffer_.clear();
  // The memory itself is released, not just emptied.
  buffer_.shrink_to_fit();
  described_ = false;
}

// The size comes from the definitions present now, so call this after all Adds.
void TNativeVariableDefs::AllocateBuffer() { buffer_.assign(static_cast<std::size_t>(TotalSize()), 0); }

void TNativeVariableDefs::ZeroBuffer() { std::fill(buffer_.begin(), buffer_.end(), std::uint8_t{0}); }

}  // namespace rudoz::nativedb
