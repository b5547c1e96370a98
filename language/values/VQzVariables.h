#pragma once
// The named variables of one scope: the locals of one call level, the process variables of one
// process, or the interprocess variables of one database. Every variable is one record block;
// the table keeps them in an index sorted under the collator of the process's main language
// context, and, once it holds a few, a cache keyed by the exact bytes of the names answers the
// common lookups.
//
// Names are length-prefixed strings in the legacy character set. A name is at most 31
// characters: longer names are cut to their first 31 wherever they enter the table, so every
// operation given the long spelling reaches the variable it made.
//
// Results: 0, -1 no such variable, -2 kind refused, -3 out of memory, -5 kind not declarable.
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "language/values/ValueCell.h"
#include "platform/fundus/VObject.h"

namespace nexa {
class VCollator;
class VStream;
class VString;
}  // namespace nexa
class VDBLanguageContext;

// Bits of a variable's flags word.
constexpr nexa::uWORD kVariableFlagBit = 0x8000;
constexpr nexa::uWORD kVariableDeclaredBit = 0x2000;

// Options of SetVariable (those of AssignValueCell pass on).
enum : nexa::sLONG {
  kSetVariableNewStamp = 1,  // a new stamp even when the value did not change
  kSetVariableTake = 2,      // the table takes over the cell's contents
};

// One variable. The block holds the head and only the bytes of the value that its kind uses
// (VariableRecordSize); the record owns what its value holds.
struct VariableRecord {
  uint8_t name[32];  // length-prefixed, at most 31 characters
  nexa::uWORD flags;
  nexa::uLONG stamp;  // 1 at creation unless given; advanced by every change
  ValueCell value;
};

// Copies a name into 32 bytes, cut to its first 31 characters.
void CutVariableName(const uint8_t* name, uint8_t* out);

// The hash of the exact-name caches: h = n, then h = h * 257 + c over all n bytes (n <= 16) or
// over the first 8 and the last 8; the result is h + (h << (n mod 32)); 0 for the empty name.
nexa::uLONG VariableNameHash(const uint8_t* pstring);
// Bytes of a record holding that value.
nexa::sLONG VariableRecordSize(const ValueCell* cell);
// True when the two values differ. Texts other than strings, pictures, BLOBs, arrays, pointers,
// objects and undefined values always count as different.
bool ValueCellsDiffer(const ValueCell* a, const ValueCell* b);

class VQzVariables : public nexa::VRefCountable {
 public:
  // unicodeMode: text variables take the Unicode text kind (33), else the legacy kinds.
  explicit VQzVariables(bool unicodeMode);

  bool IsUnicodeMode() const { return fUnicodeMode; }
  nexa::sLONG GetCount() const { return fCount; }
  // Record n (0-based) in index order; null outside.
  Handle GetRecordAt(nexa::sLONG n) const;

  // Lookups. The position is 1-based: where a missing name would be inserted (0 for an empty
  // table); FindVariable writes it only when the variable is missing.
  bool FindVariable(const nexa::VCollator* collator, const uint8_t* name, Handle* outRecord,
                    nexa::sLONG* outPosition) const;
  Handle FindVariableHandle(const nexa::VCollator* collator, const uint8_t* name) const;
  Handle FindCachedVariable(const uint8_t* name) const;
  bool SearchVariableIndex(const nexa::VCollator* collator, const uint8_t* name, nexa::sLONG* outPosition) const;
  // The value as a borrowed copy (its contents stay the record's); a missing variable gives an
  // undefined cell, false flags and stamp 0. Every out argument may be null.
  bool LookupVariable(const nexa::VCollator* collator, const uint8_t* name, ValueCell* outCell, bool* outDeclared,
                      bool* outVariableFlag, nexa::uLONG* outStamp) const;
  // The same for a record found earlier.
  static void ReadVariableRecord(Handle record, ValueCell* outCell, bool* outDeclared, bool* outVariableFlag,
                                 nexa::uLONG* outStamp);
  // The record of a variable, for reading its flags, stamp and value in place; null when missing.
  VariableRecord* PeekVariable(const nexa::VCollator* collator, const uint8_t* name) const;

  // The record takes over the cell's contents as they are (undefined without cell); outRecord,
  // when given, receives the record made.
  bool CreateVariable(const uint8_t* name, nexa::sLONG position, ValueCell* cell, const bool* variableFlag,
                      const nexa::uLONG* stamp, bool declared, Handle* outRecord = nullptr);
  // The record takes over the cell's contents; its previous contents are left to the caller.
  bool UpdateVariableRecord(Handle record, ValueCell* cell, bool forceStamp, const bool* variableFlag,
                            const nexa::uLONG* stamp);

  // The language's assignment; outRecord, when given, receives the variable's record (null when
  // nothing was stored).
  nexa::sWORD SetVariable(const nexa::VCollator* collator, const uint8_t* name, ValueCell* cell, nexa::sLONG options,
                          const bool* variableFlag, const nexa::uLONG* stamp, Handle* outRecord = nullptr);
  // The same for a variable already found (a record of this table).
  nexa::sWORD SetRecordValue(Handle record, ValueCell* cell, nexa::sLONG options, const bool* variableFlag = nullptr,
                             const nexa::uLONG* stamp = nullptr);
  // StoreVariable for a variable already found.
  nexa::sWORD StoreRecordValue(Handle record, ValueCell* cell);
  // Moves whenever a variable is removed: a record found earlier is still this table's while
  // the generation is the one seen then.
  nexa::uLONG GetGeneration() const { return fGeneration; }
  // Where the generation is kept, for a reader that checks it often without the table's class.
  const nexa::uLONG* GenerationCounter() const { return &fGeneration; }
  // Moves whenever a name comes or goes, to a value no table had before: a search that missed
  // misses again while it stays.
  const uint64_t* NamesStampCounter() const { return &fNamesStamp; }
  // Stores the cell as it is, without type rules, taking over its contents. The record's previous
  // contents are not freed: the caller stores contents it shares with the record, or frees the
  // old ones itself.
  nexa::sWORD StoreVariable(const nexa::VCollator* collator, const uint8_t* name, ValueCell* cell,
                            const bool* variableFlag, const nexa::uLONG* stamp);
  nexa::sWORD DeclareVariable(const nexa::VCollator* collator, const uint8_t* name, uint8_t type,
                              nexa::sLONG declaredLength);
  // Sets the declared flag of an existing variable; false when missing.
  bool MarkVariableDeclared(const nexa::VCollator* collator, const uint8_t* name);
  // Removes every variable whose name begins with the prefix under the collator.
  void ClearVariablesByPrefix(const nexa::VCollator* collator, const nexa::VString& prefix);
  // Removes every variable: the table is as new (the blocks it grew are kept for reuse).
  void RemoveAllVariables();
  // Makes this empty table a copy of the other, whose values are numbers and texts only: names,
  // flags, stamps, values and sort keys. False, and the table left empty, otherwise.
  bool CopyVariablesFrom(const VQzVariables& other);
  // The same names in the same order, each of the other's value kind (a table such a copy made
  // and used since).
  bool HasTheShapeOf(const VQzVariables& other) const;
  // Makes this table what CopyVariablesFrom would make of an empty one: in place when it has the
  // other's shape (no record made or freed), else emptied and copied. Records found earlier are
  // to be found again (the generation moves).
  bool ResetToCopyOf(const VQzVariables& other);
  // The variables changed since their creation (stamp above 1), in index order: their count and
  // the byte size of the block (32 bits each, in the stream's byte order), then the block of
  // names (length byte and characters) each followed by its value. Two zeros for a table that
  // never had a variable.
  nexa::VError WriteChangedVariables(nexa::VStream* stream, const VDBLanguageContext* context) const;

 protected:
  ~VQzVariables() override;

 private:
  // Names are looked up as they are, without making a string of them.
  struct NameHash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const;
  };
  Handle* IndexEntries() const;
  bool HoldsNumbersAndTextsOnly() const;
  void RemoveFromIndex(nexa::sLONG n);
  // Files the sort key of the record just put at the 0-based index position.
  void AddKeyAt(nexa::sLONG n, const uint8_t* cutName);
  void DropKeys();
  void NamesChanged();
  Handle NewRecordBlock(nexa::sLONG size);
  // Files a record just put in the index in the exact-name cache, which is filled only once the
  // table holds a few names: below, comparing the names one by one costs less than hashing one.
  // False when the cache cannot take it.
  bool CacheNewRecord(Handle record);
  void ForgetCachedRecords();
  static constexpr nexa::sLONG kCachedFromCount = 16;
  // True, with the position, when the name is the one this thread last sought here in vain and
  // the names have not changed since.
  bool MissedLately(const nexa::VCollator* collator, const uint8_t* cutName, nexa::sLONG* outPosition) const;
  bool ConvertTextKind(ValueCell* cell, bool releaseOld, bool* converted) const;
  // The contents of `cell` raw in `incoming`, a text of the kind the table does not use converted;
  // a conversion hands the new contents over (options take kSetVariableTake). False out of memory.
  bool IncomingOfTableKind(ValueCell* cell, ValueCell* incoming, nexa::sLONG& options) const;

  std::unordered_map<std::string, Handle, NameHash, std::equal_to<>> fCache;  // key: length byte and characters
  bool fCacheFilled = false;  // the cache holds every record
  Handle fIndex = nullptr;
  nexa::sLONG fCount = 0;
  // The names' collation keys in index order, under fKeysCollator (retained): searches under
  // that collator compare bytes. Empty and null when a key could not be made: searches compare
  // names through the collator then.
  std::vector<std::string> fKeys;
  const nexa::VCollator* fKeysCollator = nullptr;
  nexa::uLONG fGeneration = 0;
  // Moves whenever the names change, to a value no table had before: a search that missed may
  // be answered again while the stamp is the one it saw.
  uint64_t fNamesStamp;
  // Blocks of records removed all at once, taken again by the next records made (the same few
  // locals come back at every call).
  std::vector<Handle> fSpareRecords;
  bool fUnicodeMode;
};
