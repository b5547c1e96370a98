#pragma once
// The design explorer's objects: one per table, project method, form and subtable form of a
// database. An object keeps only the identity of what it stands for and asks the database for
// the rest each time, so it never shows a stale name. The groups are objects too
// (ObjectQzGroup.h); every object belongs to the database's GroupMgr.
#include "platform/fundus/Kernel.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class GroupMgr;
class ObjectQzGroup;
class VDBQzTableProxy;
class VFormList;
class VMethodInfo;
class VTree;
class VTreeItem;

// The kind numbers stored in group data and carried by drags and notices.
enum : nexa::sLONG {
  kExplorerTable = 1,
  kExplorerMethod = 2,
  kExplorerGroup = 23,
  kExplorerForm = 24,
  kExplorerSubForm = 31,
};

// The stored groups' resource type, and the numbered texts of the explorer.
constexpr nexa::OsType kExplorerGroupResource = nexa::MakeOsType('#', 'G', 'R', 'P');
constexpr nexa::sLONG kExplorerStringList = 437;  // kind labels, group and trash names
constexpr nexa::sLONG kExplorerAlertList = 447;
constexpr nexa::sLONG kFormMarkStringList = 19;   // the input and output marks of forms

// The numbered text, else the fallback.
nexa::VString ExplorerText(nexa::sLONG list, nexa::sLONG index, const char* fallback);
// Alert `item` of list 447.
void ShowExplorerAlert(nexa::sLONG item);

// Icons of the explorer's items (the dialog database's 'cicn' pictures).
enum : nexa::sLONG {
  kExplorerIconTable = 600,
  kExplorerIconForm = 601,
  kExplorerIconGroup = 620,
  kExplorerIconFormTrashed = 624,
  kExplorerIconTrash = 463,
};

class ObjectQz : public nexa::VObject {
 public:
  enum : nexa::uBYTE { kFlagTrashed = 2 };

  ObjectQz(GroupMgr* manager, nexa::sLONG id) : fManager(manager), fID(id) {}

  virtual void GetName(nexa::VString& out) const = 0;
  // 0 when done; the design object keeps its name otherwise.
  virtual nexa::VError SetName(const nexa::VString& name, bool notify);
  // The text a drop into a method inserts: empty for a trashed object.
  virtual void GetCodeReference(nexa::VString& out) const;
  virtual nexa::sLONG GetKind() const = 0;
  virtual nexa::sLONG GetIconID() const = 0;
  virtual VDBQzTableProxy* GetTable() const { return nullptr; }
  virtual bool CanMoveInto(const ObjectQzGroup* group) const;
  // False when the move was refused (a taken name the user would not give up).
  virtual bool SetInTrash(bool trashed, bool notify);
  virtual void MarkTrashed(bool trashed);
  virtual bool IsLocked() const;
  virtual bool CanBeTrashed() const { return false; }
  virtual bool CanBeOpened() const { return false; }
  virtual bool HasMembers() const { return false; }
  virtual bool IsEnterable() const { return false; }
  virtual nexa::OsType GetResourceType() const;
  virtual bool IsIncomplete() const { return false; }
  virtual bool RetainInfo() { return false; }
  virtual void ReleaseInfo() {}
  // The object's item at the end of the list (retained): its name, icon, the object as user
  // data, enterable as the object is, italic when trashed, collapsed unless expanded.
  virtual VTreeItem* NewTreeItem(VTree* list);

  GroupMgr* GetManager() const { return fManager; }
  ObjectQzGroup* GetParent() const { return fParent; }
  void SetParent(ObjectQzGroup* parent) { fParent = parent; }
  nexa::sLONG GetID() const { return fID; }
  void SetID(nexa::sLONG id) { fID = id; }
  nexa::uBYTE GetFlags() const { return fFlags; }
  void SetFlags(nexa::uBYTE flags) { fFlags = flags; }
  bool IsTrashed() const { return (fFlags & kFlagTrashed) != 0; }
  bool IsExpanded() const { return (fExpanded & 1) != 0; }
  void SetExpanded(bool expanded) { fExpanded = expanded ? (fExpanded | 1) : (fExpanded & ~1); }
  // GetName as a value.
  nexa::VString GetNameText() const;

 protected:
  // Another object of the kind bears the name (the trashed object itself excluded).
  bool IsNameTaken(const nexa::VString& name) const;
  // The first free trashed form of the name among the objects of this kind.
  nexa::VString FreeTrashedName(const nexa::VString& name) const;
  // The kind's part of a restore when the stripped name is taken: asks, or takes the answer
  // given for all. False when the restore is refused.
  bool ResolveRestoreConflict(const nexa::VString& stripped, nexa::VString& outName);
  // Out of the trash: the name without its parentheses, a taken one resolved. 1 restored, 0 when
  // the name is no trashed name (nothing changes), -1 refused.
  int RestoreName(const nexa::VString& current);
  void SendNotice(nexa::sLONG action, nexa::sLONG id, nexa::sLONG table, nexa::sLONG group, nexa::sLONG parameter) const;

 private:
  GroupMgr* fManager;
  ObjectQzGroup* fParent = nullptr;
  nexa::sLONG fID;
  nexa::uBYTE fExpanded = 0;
  nexa::uBYTE fFlags = 0;
};

class ObjectQzTable : public ObjectQz {
 public:
  using ObjectQz::ObjectQz;
  void GetName(nexa::VString& out) const override;
  nexa::VError SetName(const nexa::VString& name, bool notify) override;
  void GetCodeReference(nexa::VString& out) const override;
  nexa::sLONG GetKind() const override { return kExplorerTable; }
  nexa::sLONG GetIconID() const override { return kExplorerIconTable; }
  VDBQzTableProxy* GetTable() const override;
  bool SetInTrash(bool trashed, bool notify) override;
  bool CanBeTrashed() const override { return !IsTrashed(); }
  bool CanBeOpened() const override { return !IsTrashed(); }
  bool IsEnterable() const override { return !IsTrashed() && !IsLocked(); }
};

class ObjectQzMethod : public ObjectQz {
 public:
  using ObjectQz::ObjectQz;
  ~ObjectQzMethod() override;
  void GetName(nexa::VString& out) const override;
  nexa::VError SetName(const nexa::VString& name, bool notify) override;
  nexa::sLONG GetKind() const override { return kExplorerMethod; }
  nexa::sLONG GetIconID() const override;
  bool SetInTrash(bool trashed, bool notify) override;
  bool CanBeTrashed() const override { return !IsTrashed(); }
  bool CanBeOpened() const override { return !IsTrashed(); }
  bool IsEnterable() const override { return !IsTrashed() && !IsLocked(); }
  nexa::OsType GetResourceType() const override;
  bool RetainInfo() override;
  void ReleaseInfo() override;

 private:
  VMethodInfo* fInfo = nullptr;
  nexa::sLONG fInfoUses = 0;
};

class ObjectQzForm : public ObjectQz {
 public:
  ObjectQzForm(GroupMgr* manager, nexa::sLONG key, VDBQzTableProxy* table) : ObjectQz(manager, key), fTable(table) {}
  void GetName(nexa::VString& out) const override;
  nexa::VError SetName(const nexa::VString& name, bool notify) override;
  void GetCodeReference(nexa::VString& out) const override;
  nexa::sLONG GetKind() const override { return kExplorerForm; }
  nexa::sLONG GetIconID() const override { return CanBeOpened() ? kExplorerIconForm : kExplorerIconFormTrashed; }
  VDBQzTableProxy* GetTable() const override { return fTable; }
  bool SetInTrash(bool trashed, bool notify) override;
  bool CanBeTrashed() const override;
  bool CanBeOpened() const override { return !IsTrashed(); }
  bool IsEnterable() const override { return !IsTrashed() && !IsLocked(); }
  virtual void GetTableReference(nexa::VString& out) const;
  // With the input / output mark of a table form.
  VTreeItem* NewTreeItem(VTree* list) override;

  void SetTable(VDBQzTableProxy* table) { fTable = table; }
  // The form's own name, without its table.
  void GetFormName(nexa::VString& out) const;
  // The form list that holds the form: its table's, or the project forms.
  VFormList* GetFormList() const;
  bool IsInputForm() const;
  bool IsOutputForm() const;
  // A table form becomes a project form under a free name. False when refused or impossible.
  bool ConvertToProjectForm(bool notify);

 private:
  VDBQzTableProxy* fTable;  // the engine's proxy, owned by the database
};

class ObjectQzSubForm : public ObjectQzForm {
 public:
  ObjectQzSubForm(GroupMgr* manager, nexa::sLONG key, VDBQzTableProxy* parent, nexa::sWORD field);
  void GetName(nexa::VString& out) const override;
  void GetCodeReference(nexa::VString& out) const override;
  nexa::sLONG GetKind() const override { return kExplorerSubForm; }
  void GetTableReference(nexa::VString& out) const override;
  VDBQzTableProxy* GetParentTable() const { return fParentTable; }
  nexa::sWORD GetField() const { return fField; }

 private:
  VDBQzTableProxy* fParentTable;
  nexa::sWORD fField;
};

// "(name)", or "(name_n)" for n > 0.
nexa::VString FormatTrashedName(const nexa::VString& name, nexa::sLONG n);
// A name as the trash gives it: "(" first and ")" last.
bool IsTrashedName(const nexa::VString& name);
// String `kind` of list 437, singular or plural.
nexa::VString GetKindLabel(nexa::sLONG kind, bool singular);
// "Table(s)" -> "Table" / "Tables".
nexa::VString SingularForm(const nexa::VString& text);
nexa::VString PluralForm(const nexa::VString& text);
nexa::VString RemoveParentheses(const nexa::VString& text);
// The first "^" becomes first, the next one after it second; later carets stay.
nexa::VString ReplaceCarets(const nexa::VString& text, const nexa::VString& first, const nexa::VString& second);
// "[T]F" -> T, F; without "]" the table part is empty and the form part the whole text.
void SplitFormReference(const nexa::VString& text, nexa::VString& outTable, nexa::VString& outForm);
// The conflict dialog of a restore: 1 OK, 2 no for all, 3 cancel, 4 yes for all.
nexa::sWORD ShowYesNoForAllDialog(const nexa::VString& message);
// The dialog's stand-in where no window can be shown (a headless run, tests): answers instead.
using YesNoForAllResponder = nexa::sWORD (*)(const nexa::VString& message);
void SetYesNoForAllResponder(YesNoForAllResponder responder);
