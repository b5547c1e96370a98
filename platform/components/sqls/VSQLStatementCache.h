#pragma once
// What a session keeps between its statements so that running the same text again costs little:
// the statements of the texts it parsed, and SQLite's prepared statements of its queries and
// inserts, for one connection and one catalog. Another connection or catalog (a structure change,
// another comparison setting) drops everything first. One session uses it at a time.
#include <list>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/components/sqls/VSQLStatement.h"

struct sqlite3;
struct sqlite3_stmt;

namespace nexa {

class VSQLStatementCache {
 public:
  VSQLStatementCache() = default;
  ~VSQLStatementCache();
  VSQLStatementCache(const VSQLStatementCache&) = delete;
  VSQLStatementCache& operator=(const VSQLStatementCache&) = delete;

  using Statements = std::shared_ptr<const std::vector<VSQLStatement>>;
  // The statements parsed and checked from the text under this catalog, shared with whoever runs
  // them; null when not kept.
  Statements FindParsed(const std::string& catalogKey, std::u16string_view text) const;
  void KeepParsed(const std::string& catalogKey, std::u16string_view text, Statements parsed);

  // A prepared statement of the text kept for the connection and catalog, reset with its
  // bindings cleared; null when none is kept, or when it is still running further up the stack.
  sqlite3_stmt* FindPrepared(sqlite3* db, const std::string& catalogKey, const std::string& sql);
  // The cache takes the statement (prepared on db under the catalog); false when it does not,
  // and the caller finalizes it.
  bool KeepPrepared(sqlite3* db, const std::string& catalogKey, const std::string& sql, sqlite3_stmt* stmt);

 private:
  void Reset(sqlite3* db, const std::string& catalogKey);
  void Clear();

  static constexpr size_t kMaxParsed = 64;
  static constexpr size_t kMaxPrepared = 64;

  sqlite3* fDB = nullptr;
  std::string fCatalogKey;
  std::string fParsedKey;
  // Looked up by the text's characters as they are, without a copy.
  struct TextHash {
    using is_transparent = void;
    size_t operator()(std::u16string_view text) const { return std::hash<std::u16string_view>()(text); }
  };
  std::unordered_map<std::u16string, Statements, TextHash, std::equal_to<>> fParsed;
  std::list<std::u16string> fParsedOrder;  // oldest first
  // The entry found last, compared first: a block run in a loop asks for the same text each time.
  mutable const std::pair<const std::u16string, Statements>* fLastFound = nullptr;
  std::unordered_map<std::string, sqlite3_stmt*> fPrepared;
  std::list<std::string> fPreparedOrder;  // oldest first
};

}  // namespace nexa
