#pragma once
#include <memory>
#include <vector>

#include "database/QzValueTypes.h"
#include "platform/storex/CDBQzTable.h"

class VQzDatabase;
class VFormList;

// The application's stable handle on one table: the language, forms and the table contexts
// name tables through it. It caches the table number, the fields with their language types,
// subtable links and six table flags, keeps the engine objects alive and follows structure
// changes made by the engine.
//
// A subtable field's table also has a second proxy, the subtable view, that hangs below the
// proxy holding the field (its parent) and is the twin of the subtable table's own proxy.
class VDBQzTableProxy : public nexa::VObject {
 public:
  struct FieldSlot {
    nexa::uBYTE type = kQzType_Undefined;      // first mode of FieldKindToValueType
    nexa::VRefPtr<nexa::CDBQzField> field;     // null: no field with this number
    VDBQzTableProxy* subtable = nullptr;       // owned; subtable fields only
    nexa::sLONG stamp = 0;
  };

  explicit VDBQzTableProxy(nexa::CDBQzTable* table);
  ~VDBQzTableProxy() override;
  VDBQzTableProxy(const VDBQzTableProxy&) = delete;
  VDBQzTableProxy& operator=(const VDBQzTableProxy&) = delete;

  // The subtable view of this (top-level) proxy for a parent; null when this proxy already has
  // a parent or a twin. The caller's slot owns it.
  VDBQzTableProxy* MakeSubtableView(VDBQzTableProxy* parent);
  // Gives every subtable field a view of the table it points to; false as soon as one gets none.
  bool LinkSubtableProxies(VQzDatabase* database);

  // Follows the engine table's structure; changed: the engine stamp differed from the one kept.
  void SyncWithEngine(bool force, bool* outChanged, nexa::sLONG* count);
  void UpdateFieldSlot(nexa::CDBQzField* field, nexa::sLONG* count);
  void RemoveFieldByUUID(const nexa::DBQzUUID& uuid);
  // The engine deleted a table: when it is this one, the proxy empties itself. True then.
  bool MarkDeletedIfUUID(const nexa::DBQzUUID& uuid);
  bool DetachFromParent(VDBQzTableProxy* parent);
  void ReloadTableFlags();

  nexa::VRefPtr<nexa::CDBQzTable> RetainEngineTable() const { return fEngineTable; }
  bool HasTableUUID(const nexa::DBQzUUID& uuid) const;
  nexa::VRefPtr<nexa::CDBQzField> RetainField(nexa::sLONG field) const;
  bool IsFieldSlotEmpty(nexa::sLONG field) const;
  // The engine field of a number, not retained; null for an unused or out-of-range number.
  nexa::CDBQzField* GetField(nexa::sWORD field) const;
  // The smallest used field number above `field` (numbers past 32767 are never answered); 0
  // when there is none.
  nexa::sWORD GetNextFieldNumber(nexa::sWORD field) const;
  nexa::sWORD GetFirstFieldNumber() const { return GetNextFieldNumber(0); }
  nexa::sLONG FindSlotOfSubtable(const VDBQzTableProxy* subtable) const;
  bool SetTrashed(bool trashed, nexa::CDBQzBaseContext* context);

  nexa::sWORD GetTableNumber() const { return fTableNumber; }
  VDBQzTableProxy* GetParent() const { return fParent; }
  VDBQzTableProxy* GetTwin() const { return fTwin; }
  nexa::sLONG GetStructureStamp() const { return fStructureStamp; }
  nexa::sLONG CountSlots() const { return nexa::sLONG(fSlots.size()); }
  const FieldSlot* GetSlot(nexa::sLONG field) const;
  bool IsVisible() const { return fVisible; }
  bool IsTrashed() const { return fTrashed; }
  // Trigger switches: insert, update, delete, load.
  bool HasTrigger(int which) const { return which >= 0 && which < 4 && fTriggers[which]; }
  VFormList* GetFormList() const { return fFormList; }
  void SetFormList(VFormList* list);  // owned by a top-level proxy
  size_t CountDetachedSubtables() const { return fDetached.size(); }

  // Forms own their form lists; they install how one is destroyed.
  static void (*sDisposeFormList)(VFormList*);

 private:
  VDBQzTableProxy() = default;
  void EmptySlots();
  void ApplyFieldSlot(nexa::CDBQzField* field, nexa::sLONG* count);
  void DetachSlotSubtable(FieldSlot& slot);

  nexa::sWORD fTableNumber = 0;
  VFormList* fFormList = nullptr;
  bool fTriggers[4] = {false, false, false, false};
  VDBQzTableProxy* fParent = nullptr;
  VDBQzTableProxy* fTwin = nullptr;
  nexa::VRefPtr<nexa::CDBQzTable> fEngineTable;
  nexa::sLONG fStructureStamp = 0;
  std::vector<FieldSlot> fSlots;  // index = field number - 1
  bool fVisible = true;
  bool fTrashed = false;
  std::vector<std::unique_ptr<VDBQzTableProxy>> fDetached;
};

// The language type of an engine field. mode 0: the type reported to the language and to
// plug-ins (alpha with its length, text beyond 255); any other mode: the value-cell type.
QzValueType FieldKindToValueType(const nexa::CDBQzField* field, nexa::sWORD* outLength, int mode);

// A field named by one code: table number in the high 16 bits, field number in the low 16.
constexpr nexa::sLONG PackFieldReference(nexa::sWORD table, nexa::sWORD field) {
  return nexa::sLONG((nexa::uLONG(nexa::uWORD(table)) << 16) | nexa::uWORD(field));
}
