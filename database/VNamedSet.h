#pragma once
// Named sets: sets of records of one table kept under a name for the language. The records are
// held by an engine set; the object adds the name, the table, the record that was current when
// the set was made and a change stamp that readers compare to notice changes.
//
// Names: an empty name or a plain one is a process set (kind 1), "<>" or U+25CA first an
// interprocess set (kind 2), "UserSet" and, on a client of a server, "$" first a client-local set
// (kind 3). The lists are the language's: the process's in its main language context, the
// interprocess one in the language root. This holds the local sets; sets kept on a server join
// when the client/server layer does.

#include "platform/fundus/VString.h"
#include "platform/storex/CDBQzSet.h"

class VDBLanguageContext;
class VDBQzTableProxy;

enum : nexa::sLONG { kSetKind_Process = 1, kSetKind_Interprocess = 2, kSetKind_ClientLocal = 3 };

// Codes of the set operations.
enum : nexa::sWORD { kSetErr_NoSuchSet = 39, kSetErr_OtherTable = 35, kSetErr_Memory = -108 };

class VNamedSet : public nexa::VRefCountable {
 public:
  // Holds its own reference to the engine set.
  VNamedSet(nexa::sLONG tableNumber, const nexa::VString& name, nexa::CDBQzSet* set, nexa::sLONG recordNumber,
            nexa::sLONG index);

  VDBQzTableProxy* GetTableProxy() const { return fTable; }
  nexa::sWORD GetTableNumber() const { return fTableNumber; }
  const nexa::VString& GetName() const { return fName; }
  nexa::CDBQzSet* GetEngineSet() const { return fSet.Get(); }
  nexa::sLONG GetRecordNumber() const { return fRecordNumber; }
  nexa::sLONG GetIndex() const { return fIndex; }
  nexa::uLONG GetStamp() const { return fStamp; }

  nexa::sLONG8 CountRecords() const;
  bool ContainsRecord(nexa::sLONG recordNumber) const;
  void AddRecord(nexa::sLONG recordNumber);
  void RemoveRecord(nexa::sLONG recordNumber);
  void ClearRecords();
  void ReplaceEngineSet(nexa::CDBQzSet* set);
  // The engine set goes to the caller; a new empty one of the table takes its place. Null, and
  // nothing changed, when the table gives none.
  nexa::VRefPtr<nexa::CDBQzSet> SwapInEmptySet();

 private:
  VDBQzTableProxy* fTable;  // not owned
  nexa::sWORD fTableNumber;
  nexa::VString fName;
  nexa::VRefPtr<nexa::CDBQzSet> fSet;
  nexa::sLONG fRecordNumber;
  nexa::sLONG fIndex;
  nexa::uLONG fStamp;
};

// The set "UserSet" every table context owns.
class VUserSet : public VNamedSet {
 public:
  VUserSet(nexa::sLONG tableNumber, nexa::CDBQzSet* set);
  bool GetFlag() const { return fFlag; }
  void SetFlag(bool flag) { fFlag = flag; }

 private:
  bool fFlag = true;
};

// Null when the engine set is null.
nexa::VRefPtr<VNamedSet> NewNamedSet(nexa::sLONG tableNumber, const nexa::VString& name, nexa::CDBQzSet* set,
                                     nexa::sLONG recordNumber, nexa::sLONG index);
// On a new empty engine set of the table; null when the table gives none.
nexa::VRefPtr<VNamedSet> NewEmptyNamedSet(nexa::sLONG tableNumber, const nexa::VString& name);
nexa::VRefPtr<VUserSet> NewUserSet(nexa::sLONG tableNumber);

nexa::sLONG ParseSetName(VDBLanguageContext* context, const nexa::VString& name, nexa::VString& outBareName);
// The name as the user writes it, from a kind and a bare name (the inverse of ParseSetName); an
// unknown kind leaves the output as it was.
void BuildSetName(nexa::sLONG kind, const nexa::VString& bareName, nexa::VString& outFullName);
nexa::VRefPtr<VNamedSet> FindNamedSet(VDBLanguageContext* context, nexa::sLONG kind, const nexa::VString& bareName);
// 0, or -108 when the list cannot be had.
nexa::sWORD StoreNamedSet(VDBLanguageContext* context, nexa::sLONG kind, VNamedSet* set);
nexa::sWORD RemoveNamedSetEntry(VDBLanguageContext* context, nexa::sLONG kind, const nexa::VString& bareName);
// The set is stored under the name (the caller keeps its reference); a null set stores an empty
// one of the table, and when even that cannot be made the name is removed. 0, or -108 when no
// list can be had.
nexa::sWORD StoreSetAsNamedSet(VDBLanguageContext* context, const nexa::VString& name, nexa::sLONG tableNumber,
                               nexa::CDBQzSet* set, nexa::sLONG recordNumber, nexa::sLONG index);
