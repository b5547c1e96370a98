#pragma once
// The list of the forms of a table, or of the project forms: one resource 'TFQZ' of the
// structure, big-endian: count, default input form and default output form (32-bit each, the
// forms by 1-based index; anything outside 1..count means none), then one 282-byte entry per
// form: the 280-byte descriptor and a trailing 16-bit word. Descriptor: 0 the name (length byte
// then at most 31 characters in the legacy character set), 32 the form key (its 'FOQZ'
// definition), 36 the form method id, 52 and 56 the design and use access groups, 64 the help
// reference, 88 the form type, 90 the list option, 92 the print record (120 bytes), 212 eight
// option flags, 221 hidden, 228 and 232 the form bounds A and B, 236.. the geometry block.
// A new list is 294 bytes: the header and one zeroed entry. Every change is written at once.
#include <vector>

#include "platform/fundus/VString.h"

class VQzDatabase;
class VDBQzTableProxy;

constexpr size_t kFormListHeaderSize = 12;
constexpr size_t kFormEntrySize = 282;
constexpr size_t kFormDescriptorBytes = 280;
constexpr size_t kFormEntryKey = 32;
constexpr size_t kFormEntryMethod = 36;

class VFormList;

// A snapshot of one entry of a form list; it does not follow later changes of the list.
class VFormInfo : public nexa::VRefCountable {
 public:
  VFormInfo(const VFormList* list, VDBQzTableProxy* table, const nexa::uBYTE* entry);

  void GetName(nexa::VString& out) const;
  nexa::VString GetName() const;
  // "[Table].name" for a table's form, the bare name for a project form; a component's form
  // ends with " (component name)".
  void GetFullName(nexa::VString& out) const;
  nexa::sLONG GetFormKey() const;
  nexa::sLONG GetFormMethodID() const;
  nexa::sWORD GetFormKind() const;  // the form type, 0 to 6; list forms are 2
  nexa::uBYTE GetListOption() const { return fDescriptor[90]; }
  nexa::sLONG GetHelpReference() const;
  // What a list form takes at load: the two form bounds and the 23 words of the geometry block
  // (footer, header, detail and break markers first).
  nexa::sLONG GetFormBoundA() const;
  nexa::sLONG GetFormBoundB() const;
  void GetGeometryBlock(nexa::sWORD out[23]) const;
  // The access groups moved 15000 away from zero (0 and values beyond 15000 stay).
  nexa::sLONG GetDesignGroup() const { return fDesignGroup; }
  nexa::sLONG GetUseGroup() const { return fUseGroup; }
  bool IsDescriptorFlagClear() const { return fDescriptor[221] == 0; }
  const nexa::uBYTE* GetDescriptor() const { return fDescriptor; }
  nexa::sWORD GetTrailingWord() const { return fTrailingWord; }
  VDBQzTableProxy* GetTable() const { return fTable; }
  const VFormList* GetList() const { return fList; }
  VQzDatabase* GetDatabase() const;
  // A descriptor whose bound A exceeds 23 lost its markers: it is reset to working values and
  // stored back into its list. True when it was repaired.
  bool RepairDescriptor();

  static nexa::sLONG AdjustGroupId(nexa::sLONG group);

 private:
  const VFormList* fList;
  VDBQzTableProxy* fTable;
  nexa::uBYTE fDescriptor[kFormDescriptorBytes];
  nexa::sWORD fTrailingWord;
  nexa::sLONG fDesignGroup;
  nexa::sLONG fUseGroup;
};

// Who follows the form lists (the explorer's lists, the method editors' panes): told after each
// change a list stored, with the list's table (null for the project forms).
using FormListChangeListener = void (*)(VQzDatabase* database, VDBQzTableProxy* table);
void SetFormListChangeListener(FormListChangeListener listener);

class VFormList : public nexa::VObject {
 public:
  // A new empty list stored under a new id; null when it cannot be stored. A read-only
  // structure's list is kept in memory only (id 0).
  static VFormList* New(VQzDatabase& database, VDBQzTableProxy* table, nexa::sLONG* outID);
  // The stored list of that id; null when missing or shorter than its count says.
  static VFormList* Load(VQzDatabase& database, VDBQzTableProxy* table, nexa::sLONG id);
  static VFormList* FromBlock(std::vector<nexa::uBYTE> block);  // not stored

  nexa::sLONG GetID() const { return fID; }
  VQzDatabase* GetDatabase() const { return fDatabase; }
  VDBQzTableProxy* GetTable() const { return fTable; }
  const std::vector<nexa::uBYTE>& GetBlock() const { return fBlock; }
  nexa::sLONG CountForms() const;
  bool GetFormAt(nexa::sLONG index, nexa::sLONG* outKey, nexa::VString* outName) const;

  // --- lookup ---
  nexa::sLONG FindFormByName(const nexa::VString& name) const;  // 1-based index, 0 when none
  nexa::sLONG FindFormByKey(nexa::sLONG key) const;             // 1-based index, 0 when none
  nexa::sLONG IndexOfKey(nexa::sLONG key) const;                // -1 when none
  nexa::sLONG GetEntryValueByName(const nexa::VString& name) const;  // the key; 0 when none
  nexa::sLONG GetKeyAtIndex(nexa::sLONG index) const;
  nexa::sLONG GetFirstSelectedValue() const;   // the default input form's key, 0 when none
  nexa::sLONG GetSecondSelectedValue() const;  // the default output form's key
  // New references (the caller releases); null when not found.
  VFormInfo* NewFormInfoByKey(nexa::sLONG key) const;
  VFormInfo* NewFormInfoByName(const nexa::VString& name) const;
  VFormInfo* NewFormInfoByIndex(nexa::sLONG index) const;

  // --- changes (false for a list without a stored resource... except in memory lists) ---
  // Appends an entry with the name and method (or a whole descriptor), the key given winning.
  bool AddForm(nexa::sLONG key, const nexa::VString& name, nexa::sLONG methodID = 0);
  bool AddForm(nexa::sLONG key, const nexa::uBYTE* descriptor, nexa::sWORD trailingWord);
  bool RemoveForm(nexa::sLONG key);
  // The entry of that key, descriptor and all, goes to the other list (renamed when a name is
  // given); added there before it leaves this one.
  bool MoveFormTo(VFormList& target, nexa::sLONG key, const nexa::VString* name);
  // Null pointers leave the default unchanged; a key not in the list stores -1.
  bool SetSelectedForms(const nexa::sLONG* outputKey, const nexa::sLONG* inputKey);
  bool SetFormMethodAtIndex(nexa::sLONG index, nexa::sLONG methodID);
  bool SetKeyAtIndex(nexa::sLONG index, nexa::sLONG key);
  bool RenameAtIndex(nexa::sLONG index, const nexa::VString& name);
  bool RenameByKey(nexa::sLONG key, const nexa::VString& name);
  // Replaces the entry's descriptor, keeping its name and form method id (the kept name is put
  // into the caller's descriptor).
  bool UpdateDescriptor(nexa::sLONG key, nexa::uBYTE* descriptor, nexa::sWORD trailingWord);
  bool UpdateHiddenFlags();
  // The base followed by the smallest number 1..998 no form uses; empty when none is free.
  nexa::VString MakeUniqueName(const nexa::VString& base) const;
  // Repairs the entries whose key is 1, the mark of a lost definition: one of them may keep the
  // layout 'FOQZ' 1 when it exists (claimed tells whether another list took it already), every
  // other one gets a new empty layout and the name "NAME_Recover_ID" (31 characters at most).
  // Answers the claimed flag for the next list.
  bool RecoverForms(bool claimed);
  // Lists of this program are in the current format already.
  bool UpgradeFormat() { return true; }

 private:
  VFormList(VQzDatabase* database, VDBQzTableProxy* table, nexa::sLONG id, std::vector<nexa::uBYTE> block);
  const nexa::uBYTE* Entry(nexa::sLONG index) const;
  nexa::uBYTE* Entry(nexa::sLONG index);
  nexa::sLONG Header(size_t offset) const;
  void SetHeader(size_t offset, nexa::sLONG value);
  bool Save();

  VQzDatabase* fDatabase;  // not retained; null for a list that is not stored
  VDBQzTableProxy* fTable;
  nexa::sLONG fID;
  std::vector<nexa::uBYTE> fBlock;
};

// Walks the entries of a list in order.
class VFormListIterator {
 public:
  explicit VFormListIterator(const VFormList* list);
  ~VFormListIterator();
  VFormListIterator(const VFormListIterator&) = delete;
  VFormListIterator& operator=(const VFormListIterator&) = delete;
  VFormInfo* GetCurrent() const { return fCurrent; }
  void Next();

 private:
  const VFormList* fList;
  VFormInfo* fCurrent = nullptr;
  nexa::sLONG fIndex = 1;
};

// The stored list in the other byte order and back (the list is stored big-endian; entries and
// header swapped, the print records left as they are).
void SwapFormListResource(std::vector<nexa::uBYTE>& block, bool toNative);
// Converts a list of the previous format (6-byte header, 270-byte entries) in place.
bool ConvertLegacyFormList(std::vector<nexa::uBYTE>& block, nexa::sLONG firstVersion, nexa::sLONG secondVersion);
