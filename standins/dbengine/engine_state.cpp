/*
 * Keeps the engine-wide tables behind the one mutex mu_: the served databases and the live
 * connections by number, each with its key and SQLite handle. Every method locks it, so connection
 * threads can add, look up, register and interrupt at the same time.
 */
#include "dbengine/engine_state.h"

#include "platform/ignore_case.h"

namespace rudoz::dbengine {

void EngineState::AddDatabase(ServedDatabase db) {
  std::lock_guard lock(mu_);
  databases_.push_back(std::move(db));
}

std::optional<ServedDatabase> EngineState::FindDatabase(const std::string& dbname) const {
  std::lock_guard lock(mu_);
  if (databases_.empty()) return std::nullopt;
  // An empty name picks the first database added; the result is a copy, so the caller holds
  // nothing inside the guarded vector.
  if (dbname.empty()) return databases_.front();
  for (const auto& db : databases_)
    if (platform::EqualsIgnoreCase(db.name, dbname)) return db;
  return std::nullopt;
}

void EngineState::Register(std::uint32_t number, std::uint64_t key, sqlite3* db) {
  std::lock_guard lock(mu_);
  live_[number] = {key, db};
}

void EngineState::Unregister(std::uint32_t number) {
  std::lock_guard lock(mu_);
  live_.erase(number);
}

bool EngineState::Interrupt(std::uint32_t number, std::uint64_t key) {
  std::lock_guard lock(mu_);
  const auto it = live_.find(number);
  // A cancel must present the key handed out at connect as well as the number; an unknown number
  // or a wrong key interrupts nothing and reports false.
  if (it == live_.end() || it->second.first != key) return false;
  sqlite3_interrupt(it->second.second);
  return true;
}

void EngineState::InterruptAll() {
  std::lock_guard lock(mu_);
  for (auto& [number, entry] : live_) sqlite3_interrupt(entry.second);
}

}  // namespace rudoz::dbengine
