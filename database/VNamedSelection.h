#pragma once
// Named selections: an ordered selection of records of one table kept under a name, with the
// index of the record that was current. Names follow the rules of the named sets (without
// "UserSet"): plain names are the process's, "<>" or U+25CA first the interprocess ones. A
// selection "cut" into its name is handed back to the table itself when used, and the name ends.
//
// Codes: 0 done, -9977 using a name that does not exist, -9946 clearing one, -108 no selection
// could be made, copied or stored.
#include <vector>

#include "platform/fundus/VString.h"
#include "platform/storex/CDBQzSelection.h"

class VDBBaseContext;
class VDBLanguageContext;
class VDBQzTableProxy;
class VDBTableContext;

enum : nexa::sWORD { kSelectionErr_NoSuchSelection = -9977, kSelectionErr_NoSuchToClear = -9946 };

class VNamedSelection : public nexa::VRefCountable {
 public:
  // Holds its own reference to the selection.
  VNamedSelection(nexa::sLONG tableNumber, const nexa::VString& name, nexa::CDBQzSelection* selection,
                  nexa::sLONG index, bool cut);

  VDBQzTableProxy* GetTableProxy() const { return fTable; }
  nexa::sWORD GetTableNumber() const { return fTableNumber; }
  const nexa::VString& GetName() const { return fName; }
  nexa::CDBQzSelection* GetSelection() const { return fSelection.Get(); }
  nexa::sLONG GetIndex() const { return fIndex; }
  bool IsCut() const { return fCut; }
  nexa::uLONG GetStamp() const { return fStamp; }
  void SetStamp(nexa::uLONG stamp) { fStamp = stamp; }

  nexa::sLONG CountRecords() const { return fSelection ? fSelection->Count() : 0; }
  // -1 outside 0..count-1 or without a base context.
  nexa::sLONG GetRecordNumberAt(nexa::sLONG index, VDBBaseContext* base) const;

 private:
  VDBQzTableProxy* fTable;  // not owned
  nexa::sWORD fTableNumber;
  nexa::VString fName;
  nexa::VRefPtr<nexa::CDBQzSelection> fSelection;
  nexa::sLONG fIndex;
  nexa::uLONG fStamp;
  bool fCut;
};

// Null for a null selection.
nexa::VRefPtr<VNamedSelection> NewNamedSelection(nexa::sLONG tableNumber, const nexa::VString& name,
                                                 nexa::CDBQzSelection* selection, nexa::sLONG index, bool cut);

nexa::sLONG ParseSelectionName(VDBLanguageContext* context, const nexa::VString& name, nexa::VString& outBareName);
void BuildSelectionName(nexa::sLONG kind, const nexa::VString& bareName, nexa::VString& outFullName);
nexa::VRefPtr<VNamedSelection> FindNamedSelection(VDBLanguageContext* context, nexa::sLONG kind,
                                                  const nexa::VString& bareName);
nexa::sWORD StoreNamedSelection(VDBLanguageContext* context, nexa::sLONG kind, VNamedSelection* selection);
bool RemoveNamedSelectionEntry(VDBLanguageContext* context, nexa::sLONG kind, const nexa::VString& bareName);
// The bare names of the kind's named selections, in the order they were made.
std::vector<nexa::VString> GetNamedSelectionNames(VDBLanguageContext* context, nexa::sLONG kind);

nexa::VRefPtr<VNamedSelection> GetNamedSelection(VDBLanguageContext* context, const nexa::VString& name);
// The named selection without the records the table no longer holds (see RecordsNotInTable), in
// its order, and ioIndex moved to its stored record's place there (-1 when that one is gone);
// null, ioIndex unchanged, when the table holds them all.
nexa::VRefPtr<nexa::CDBQzSelection> LeaveOutDeletedRecords(VDBTableContext* table, const VNamedSelection& named,
                                                           nexa::sLONG& ioIndex);
// The table of the named selection takes it as its current selection (a copy, or the selection
// itself for a cut one, whose name then ends); with load, the stored record (or the first).
nexa::sWORD UseNamedSelection(VDBLanguageContext* context, const nexa::VString& name, bool load);
nexa::sWORD ClearNamedSelection(VDBLanguageContext* context, const nexa::VString& name);
// A copy of the table's current selection (an empty one without) under the name.
nexa::sWORD CopyNamedSelection(VDBLanguageContext* context, const nexa::VString& name, nexa::sLONG tableNumber);
// The table's current selection itself goes under the name; the table is left without one.
nexa::sWORD CutNamedSelection(VDBLanguageContext* context, const nexa::VString& name, nexa::sLONG tableNumber);
// The caller keeps its own reference.
nexa::sWORD StoreSelectionAsNamedSelection(VDBLanguageContext* context, const nexa::VString& name,
                                           nexa::sLONG tableNumber, nexa::CDBQzSelection* selection,
                                           nexa::sLONG index, bool cut);
