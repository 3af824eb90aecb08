/*
 * Keeps a list of statement numbers with an in-use flag. Prepares take the first free number, and
 * drops free it again.
 */
#include "nativedb/statement_pool.h"

namespace rudoz::nativedb {

std::uint16_t TAsaStatementPool::FreeNumber() const {
  for (const TAsaStatement& s : items_)
    if (!s.inUse) return s.number;
  return 0;
}

void TAsaStatementPool::MarkInUse(std::uint16_t number, int interfaceVersion) {
  if (number == 0) return;
  for (TAsaStatement& s : items_)
    if (s.number == number) {
      s.inUse = true;
      return;
    }
  // A number is recorded at most once, because an existing entry returns above; numbers 0 and full
  // pools add nothing.
  if (interfaceVersion >= 6 && items_.size() < capacity_) items_.push_back({number, true});
}

void TAsaStatementPool::Release(std::uint16_t number) {
  for (TAsaStatement& s : items_)
    if (s.number == number) s.inUse = false;
}

}  // namespace rudoz::nativedb
