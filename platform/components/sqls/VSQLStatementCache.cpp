#include "platform/components/sqls/VSQLStatementCache.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstring>

namespace nexa {

VSQLStatementCache::~VSQLStatementCache() { Clear(); }

void VSQLStatementCache::Clear() {
  for (auto& [sql, stmt] : fPrepared) sqlite3_finalize(stmt);
  fPrepared.clear();
  fPreparedOrder.clear();
}

void VSQLStatementCache::Reset(sqlite3* db, const std::string& catalogKey) {
  if (db == fDB && catalogKey == fCatalogKey) return;
  Clear();
  fDB = db;
  fCatalogKey = catalogKey;
}

VSQLStatementCache::Statements VSQLStatementCache::FindParsed(const std::string& catalogKey,
                                                             std::u16string_view text) const {
  if (catalogKey != fParsedKey) return nullptr;
  // A block run again nearly always brings the text found last: memcmp settles it in a few steps
  // where a loop over its characters took hundreds (an empty view may have no data to compare).
  if (fLastFound && fLastFound->first.size() == text.size() &&
      (text.empty() || std::memcmp(fLastFound->first.data(), text.data(), text.size() * sizeof(char16_t)) == 0))
    return fLastFound->second;
  auto it = fParsed.find(text);
  if (it == fParsed.end()) return nullptr;
  fLastFound = &*it;
  return it->second;
}

void VSQLStatementCache::KeepParsed(const std::string& catalogKey, std::u16string_view text, Statements parsed) {
  fLastFound = nullptr;
  if (catalogKey != fParsedKey) {
    fParsed.clear();
    fParsedOrder.clear();
    fParsedKey = catalogKey;
  }
  if (!fParsed.emplace(std::u16string(text), std::move(parsed)).second) return;
  fParsedOrder.emplace_back(text);
  if (fParsedOrder.size() > kMaxParsed) {
    fParsed.erase(fParsedOrder.front());
    fParsedOrder.pop_front();
  }
}

sqlite3_stmt* VSQLStatementCache::FindPrepared(sqlite3* db, const std::string& catalogKey, const std::string& sql) {
  if (db != fDB || catalogKey != fCatalogKey) return nullptr;
  auto it = fPrepared.find(sql);
  if (it == fPrepared.end() || sqlite3_stmt_busy(it->second)) return nullptr;
  sqlite3_reset(it->second);
  sqlite3_clear_bindings(it->second);
  return it->second;
}

bool VSQLStatementCache::KeepPrepared(sqlite3* db, const std::string& catalogKey, const std::string& sql,
                                      sqlite3_stmt* stmt) {
  auto busy = [](const auto& entry) { return sqlite3_stmt_busy(entry.second) != 0; };
  if (db != fDB || catalogKey != fCatalogKey) {
    // Statements still running further up the stack are never finalized under them.
    if (std::any_of(fPrepared.begin(), fPrepared.end(), busy)) return false;
    Reset(db, catalogKey);
  }
  // A kept one of the same text is still running (a statement that runs itself again).
  if (!fPrepared.emplace(sql, stmt).second) return false;
  fPreparedOrder.push_back(sql);
  if (fPreparedOrder.size() > kMaxPrepared) {
    auto oldest = fPrepared.find(fPreparedOrder.front());
    if (oldest != fPrepared.end() && !busy(*oldest)) {
      sqlite3_finalize(oldest->second);
      fPrepared.erase(oldest);
      fPreparedOrder.pop_front();
    }
  }
  return true;
}

}  // namespace nexa
