#pragma once
// The results of a design search: one object per design object that matched or holds matches
// (tables, fields, forms, methods, menu bars, lists, tips, filters, pictures, users, plug-ins,
// components, comments), and under them one per occurrence (a method line, a form object's
// property, a comment line, a user's startup method, a text in a tip, filter, menu or list).
// The results list asks them for their title, tip, icon and kind, opens them, and replaces
// through them: containers prepare their object once per run (its lock, its code as lines) and
// store it whole at the end; a container whose lock is refused replaces nothing.
#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "design/VCodeDescriptor.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VDBQzTableProxy;
class VFormInfo;
class VFormList;
class VQzDatabase;
class VQzTokens;
class VQzUserLock;
class VQzUserLockManager;
class VSREngine;
class VSRParams;
class VComment;

// Kind codes.
enum : nexa::sLONG {
  kSRKindField = 1,
  kSRKindTable = 2,
  kSRKindForm = 3,
  kSRKindFormObject = 4,
  kSRKindMethod = 5,
  kSRKindPicture = 6,
  kSRKindMenu = 7,
  kSRKindList = 8,
  kSRKindTip = 9,
  kSRKindComment = 10,
  kSRKindVariable = 11,
  kSRKindStaticText = 12,
  kSRKindFilter = 13,
  kSRKindReferenceInMethod = 14,
  kSRKindScript = 15,
  kSRKindReferenceInForm = 16,
  kSRKindVariableDeclaration = 17,
  kSRKindTextInObject = 18,
  kSRKindExplorerComment = 19,
  kSRKindReferenceInComment = 20,
  kSRKindPluginCommand = 21,
  kSRKindPlugin = 22,
  kSRKindComponent = 23,
  kSRKindStyleSheet = 24,
  kSRKindUser = 25,
  kSRKindReferenceInUser = 26,
};

class VSRObject : public nexa::VRefCountable {
 public:
  explicit VSRObject(nexa::sLONG kind, nexa::sLONG hits = 0) : fKindCode(kind), fHitCount(hits) {}

  virtual nexa::sLONG GetIconNumber() const { return 0; }
  virtual void GetTitle(nexa::VString& /*out*/) const {}
  virtual bool GetTip(nexa::VString& /*out*/) const { return false; }
  virtual nexa::sLONG GetKind() const { return fKindCode; }
  virtual bool GetFormKey(VDBQzTableProxy** /*outTable*/, nexa::VString& /*outName*/) const { return false; }
  // Retained; null when the result names no form or the form is gone.
  virtual VFormInfo* RetainFormInfo() const;
  virtual VCodeDescriptor* GetCodeDescriptor() const { return nullptr; }
  virtual VQzDatabase* GetDatabase() const { return nullptr; }
  virtual void OpenInEditor(VSRParams* /*params*/) {}
  virtual VSRObject* GetParent() const { return nullptr; }
  VSRObject* GetListParent() const { return GetParent(); }
  // Before a replace changes anything, what changing the result will need is taken (its design
  // lock; the unsaved lines of its editor stored): a replace refused for one result changes none.
  // False when refused, the refusal shown. Given back by ReleaseReservation or by the result's
  // FinishReplace.
  virtual bool ReserveForReplace(VSREngine& /*engine*/) { return true; }
  virtual void ReleaseReservation() {}
  virtual bool StartReplace(VSREngine& /*engine*/) { return true; }
  virtual bool FinishReplace(VSREngine& /*engine*/) { return true; }
  virtual void ExploreDependencies(VSREngine& /*engine*/) {}
  virtual bool GetDragInfo(VQzDatabase** /*outDatabase*/, nexa::VString& /*outType*/, nexa::sLONG& /*outNumber*/) const {
    return false;
  }

  nexa::VString GetTitleText() const {
    nexa::VString title;
    GetTitle(title);
    return title;
  }
  nexa::sLONG GetKindCode() const { return fKindCode; }
  nexa::sLONG GetHitCount() const { return fHitCount; }
  void SetHitCount(nexa::sLONG hits) { fHitCount = hits; }
  void AddHits(nexa::sLONG hits) { fHitCount += hits; }
  bool IsReplaced() const { return fReplaced; }
  void SetReplaced(bool replaced) { fReplaced = replaced; }
  nexa::sLONG GetReplaceCount() const { return fReplaceCount; }
  void SetReplaceCount(nexa::sLONG count) { fReplaceCount = count; }

 protected:
  ~VSRObject() override = default;

 private:
  nexa::sLONG fKindCode;
  nexa::sLONG fHitCount;
  bool fReplaced = false;
  nexa::sLONG fReplaceCount = 0;
};

// The private drag type identifiers' prefix.
extern const char* const kSRDragTypePrefix;

class VSRTable : public VSRObject {
 public:
  explicit VSRTable(VDBQzTableProxy* table) : VSRObject(kSRKindTable), fTable(table) {}
  nexa::sLONG GetIconNumber() const override { return 450; }
  void GetTitle(nexa::VString& out) const override;
  VQzDatabase* GetDatabase() const override;
  void ExploreDependencies(VSREngine& engine) override;
  bool GetDragInfo(VQzDatabase** outDatabase, nexa::VString& outType, nexa::sLONG& outNumber) const override;
  VDBQzTableProxy* GetTable() const { return fTable; }

 private:
  VDBQzTableProxy* fTable;  // not retained: the database keeps its proxies
};

class VSRField : public VSRObject {
 public:
  VSRField(VSRTable* table, nexa::sLONG field) : VSRObject(kSRKindField, 1), fTable(table), fField(field) {}
  nexa::sLONG GetIconNumber() const override { return 450; }
  void GetTitle(nexa::VString& out) const override;
  VQzDatabase* GetDatabase() const override { return fTable ? fTable->GetDatabase() : nullptr; }
  VSRTable* GetTableResult() const { return fTable.Get(); }
  nexa::sLONG GetFieldNumber() const { return fField; }

 private:
  nexa::VRefPtr<VSRTable> fTable;
  nexa::sLONG fField;
};

class VSRNamedObject : public VSRObject {
 public:
  VSRNamedObject(nexa::sLONG kind, VQzDatabase* database, const nexa::VString& name, nexa::sLONG icon)
      : VSRObject(kind), fDatabase(database), fName(name), fIcon(icon) {}
  nexa::sLONG GetIconNumber() const override { return fIcon; }
  void GetTitle(nexa::VString& out) const override { out = fName; }
  VQzDatabase* GetDatabase() const override { return fDatabase; }
  const nexa::VString& GetName() const { return fName; }

 protected:
  ~VSRNamedObject() override { ReleaseReservedLock(); }
  // A manager's lock (the tips', the filters') taken for a whole replace; false when refused,
  // the refusal shown.
  using LockTaker = VQzUserLock* (VQzUserLockManager::*)(nexa::sLONG flags, void* window, VQzUserLock* held);
  bool ReserveLock(VSREngine& engine, LockTaker take);
  void ReleaseReservedLock();
  VQzUserLock* fReservedLock = nullptr;

 private:
  VQzDatabase* fDatabase;
  nexa::VString fName;
  nexa::sLONG fIcon;
};

// A named object replaced under a manager's lock held for the whole replace: the lock goes when
// the replace finishes or its reservation is dropped.
class VSRLockedNamedObject : public VSRNamedObject {
 public:
  using VSRNamedObject::VSRNamedObject;
  void ReleaseReservation() override { ReleaseReservedLock(); }
  bool FinishReplace(VSREngine&) override {
    ReleaseReservedLock();
    return true;
  }
};

class VSRTextInObject;

class VSRTip : public VSRLockedNamedObject {
 public:
  VSRTip(VQzDatabase* database, const nexa::VString& name, nexa::sLONG number)
      : VSRLockedNamedObject(kSRKindTip, database, name, 457), fNumber(number) {}
  bool GetDragInfo(VQzDatabase** outDatabase, nexa::VString& outType, nexa::sLONG& outNumber) const override;
  nexa::sLONG GetTipNumber() const { return fNumber; }
  bool ReserveForReplace(VSREngine& engine) override;
  // The tip's text replaced and stored under the tips' lock; false when refused or unchanged.
  bool ReplaceInText(VSRTextInObject& occurrence, VSREngine& engine);

 private:
  nexa::sLONG fNumber;
};

class VSRFilter : public VSRLockedNamedObject {
 public:
  VSRFilter(VQzDatabase* database, const nexa::VString& name)
      : VSRLockedNamedObject(kSRKindFilter, database, name, 1601) {}
  bool ReserveForReplace(VSREngine& engine) override;
  // The filter's text replaced and the filters stored under their lock.
  bool ReplaceInText(VSRTextInObject& occurrence, VSREngine& engine);
};

class VSRPicture : public VSRNamedObject {
 public:
  VSRPicture(VQzDatabase* database, const nexa::VString& name) : VSRNamedObject(kSRKindPicture, database, name, 462) {}
  // By the picture's number in the library now: none once the name changed.
  bool GetDragInfo(VQzDatabase** outDatabase, nexa::VString& outType, nexa::sLONG& outNumber) const override;
};

class VSRTextInMenu;
class VTreeMenu;
class VTreeMenuItem;

// A menu bar, or a shared menu that bars link to.
class VSRMenu : public VSRNamedObject {
 public:
  VSRMenu(VQzDatabase* database, const nexa::VString& name, const nexa::VString& key, bool shared = false)
      : VSRNamedObject(kSRKindMenu, database, name, 451), fKey(key), fShared(shared) {}
  ~VSRMenu() override;
  const nexa::VString& GetMenuBarKey() const { return fKey; }
  bool IsSharedMenu() const { return fShared; }
  bool ReserveForReplace(VSREngine& engine) override;
  void ReleaseReservation() override { ReleaseLock(); }
  bool StartReplace(VSREngine& engine) override;
  bool FinishReplace(VSREngine& engine) override;
  // Replaces in the item's title or method under the menus' lock, taken on the first one of the
  // run, and stores the menu at once; false when refused, gone, unchanged or not stored.
  bool ReplaceInItem(VSRTextInMenu& occurrence, VSREngine& engine);

 private:
  void ReleaseLock();

  nexa::VString fKey;
  bool fShared;
  VQzUserLock* fLock = nullptr;
  bool fFailed = false;
};

// The items of a menu and of its own submenus, depth first (an item, then the items below it),
// numbered from 1; stops when the visitor answers true. The item it stopped at, or null.
VTreeMenuItem* VisitMenuItems(VTreeMenu* menu, const std::function<bool(VTreeMenuItem& item, nexa::sLONG number)>& visit);
// The bars, then the shared menus, of the database's menu list, each retained once.
std::vector<nexa::VRefPtr<VTreeMenu>> ListMenusOf(VQzDatabase* database, bool withShared);

class VTree;

class VSRList : public VSRNamedObject {
 public:
  VSRList(VQzDatabase* database, const nexa::VString& name);
  ~VSRList() override;
  bool GetDragInfo(VQzDatabase** outDatabase, nexa::VString& outType, nexa::sLONG& outNumber) const override;
  bool ReserveForReplace(VSREngine& engine) override;
  void ReleaseReservation() override { ReleaseReplaceState(); }
  bool StartReplace(VSREngine& engine) override;
  bool FinishReplace(VSREngine& engine) override;
  // The item at the path replaced in the list loaded (under the lists' lock) for this run; the
  // list is stored whole when the run finishes with it.
  bool ReplaceInItem(VSRTextInObject& occurrence, const std::vector<nexa::sLONG>& path, VSREngine& engine);

 private:
  void ReleaseReplaceState();

  VQzUserLock* fLock = nullptr;
  bool fFailed = false;
  nexa::sLONG fListID = 0;
  nexa::VRefPtr<VTree> fTree;
  // The rows replaced in the loaded list, with their new texts: shown once the list is stored.
  std::vector<std::pair<nexa::VRefPtr<VSRTextInObject>, nexa::VString>> fPending;
};

class LayoutEditor;
class LayoutObject;
class VSRReferenceInForm;
class VSRMethod;

class VSRComponent : public VSRObject {
 public:
  explicit VSRComponent(const nexa::VString& name) : VSRObject(kSRKindComponent), fName(name) {}
  nexa::sLONG GetIconNumber() const override { return 606; }
  void GetTitle(nexa::VString& out) const override { out = fName; }

 private:
  nexa::VString fName;
};

// A plug-in, by its identifier, and one of its commands that code calls.
class VSRPlugin : public VSRObject {
 public:
  explicit VSRPlugin(nexa::sLONG plugin) : VSRObject(kSRKindPlugin), fPlugin(plugin) {}
  nexa::sLONG GetIconNumber() const override { return 2131; }
  void GetTitle(nexa::VString& out) const override;
  nexa::sLONG GetPluginID() const { return fPlugin; }

 private:
  nexa::sLONG fPlugin;
};

class VSRPluginCommand : public VSRObject {
 public:
  VSRPluginCommand(VSRPlugin* plugin, const nexa::VString& name)
      : VSRObject(kSRKindPluginCommand), fPlugin(plugin), fName(name) {}
  nexa::sLONG GetIconNumber() const override { return 609; }
  void GetTitle(nexa::VString& out) const override { out = fName; }
  VSRObject* GetParent() const override { return fPlugin.Get(); }

 private:
  nexa::VRefPtr<VSRPlugin> fPlugin;
  nexa::VString fName;
};

class VSRForm : public VSRObject {
 public:
  VSRForm(VFormInfo* form, nexa::sLONG hits, VSRComponent* component);
  nexa::sLONG GetIconNumber() const override { return 601; }
  void GetTitle(nexa::VString& out) const override;
  VQzDatabase* GetDatabase() const override { return fDatabase; }
  VSRObject* GetParent() const override { return fComponent.Get(); }
  bool GetFormKey(VDBQzTableProxy** outTable, nexa::VString& outName) const override;
  bool GetDragInfo(VQzDatabase** outDatabase, nexa::VString& outType, nexa::sLONG& outNumber) const override;
  void ExploreDependencies(VSREngine& engine) override;
  bool ReserveForReplace(VSREngine& engine) override;
  void ReleaseReservation() override { ReleaseReplaceState(); }
  bool StartReplace(VSREngine& engine) override;
  bool FinishReplace(VSREngine& engine) override;
  VDBQzTableProxy* GetTable() const { return fTable; }
  const nexa::VString& GetFormName() const { return fName; }
  // The form's method as a result below this form; null when it has none.
  nexa::VRefPtr<VSRMethod> NewFormMethodResult(VFormInfo& form);
  // The method of one of its objects as a result below this form.
  nexa::VRefPtr<VSRMethod> NewObjectMethodResult(VFormInfo& form, const LayoutObject& object);

  // The editor to change the form in: that of its open editor window (no lock, no save), else a
  // hidden one made under the form's lock; null when refused or not loadable.
  LayoutEditor* PrepareForReplace(VSREngine& engine);
  // Object names are replaced last, in FinishReplace: every other property of the run first.
  bool QueueReplace(VSRReferenceInForm& occurrence, VSREngine& engine);
  bool ReplaceInProperty(VSRReferenceInForm& occurrence, VSREngine& engine);
  ~VSRForm() override;

 private:
  void ReleaseReplaceState();

  VQzDatabase* fDatabase;
  nexa::VString fName;
  VDBQzTableProxy* fTable;
  nexa::VRefPtr<VSRComponent> fComponent;
  // Replace state of one run.
  VQzUserLock* fLock = nullptr;
  bool fFailed = false;
  LayoutEditor* fEditor = nullptr;        // the editor changed in this run
  LayoutEditor* fHiddenEditor = nullptr;  // owned, when no window shows the form
  std::vector<nexa::VRefPtr<VSRObject>> fQueue;
  std::vector<nexa::VRefPtr<VSRObject>> fReplaced;
};

// The object of that name on the page of the editor's form (groups entered); null when none.
LayoutObject* FindLayoutObject(LayoutEditor& editor, nexa::sLONG page, const nexa::VString& name);
// A property of an object as text; false when it does not apply or holds no text.
bool GetLayoutPropertyText(const LayoutObject& object, nexa::sLONG property, nexa::VString& out);

class VSRReferenceInMethod;
class VSRVariableDeclaration;

class VSRMethod : public VSRObject {
 public:
  explicit VSRMethod(VCodeDescriptor* descriptor, VSRForm* form = nullptr, VSRComponent* component = nullptr);
  ~VSRMethod() override;
  nexa::sLONG GetIconNumber() const override { return 602; }
  void GetTitle(nexa::VString& out) const override;
  nexa::sLONG GetKind() const override;
  VCodeDescriptor* GetCodeDescriptor() const override { return fDescriptor.Get(); }
  VQzDatabase* GetDatabase() const override;
  VSRObject* GetParent() const override {
    return fForm ? static_cast<VSRObject*>(fForm.Get()) : static_cast<VSRObject*>(fComponent.Get());
  }
  // Its design lock, or, when an editor of this process holds it, that editor (its unsaved
  // lines stored first, as the designer agrees; the replace then stores the method and the
  // editor shows it again).
  bool ReserveForReplace(VSREngine& engine) override;
  void ReleaseReservation() override;
  bool StartReplace(VSREngine& engine) override;
  bool FinishReplace(VSREngine& engine) override;
  void ExploreDependencies(VSREngine& engine) override;
  bool GetDragInfo(VQzDatabase** outDatabase, nexa::VString& outType, nexa::sLONG& outNumber) const override;

  // The method's lock and its code as lines, once per run; false when refused or not loadable.
  bool PrepareForReplace(VSREngine& engine, bool asText);
  bool ReplaceInLine(VSRReferenceInMethod& occurrence, VSREngine& engine);
  VSRVariableDeclaration* NewVariableDeclaration(nexa::sLONG line, const nexa::VString& text);
  // The table the method's code runs with (its trigger's or form's table); 0 for none.
  nexa::sLONG GetDefaultTable() const;

 private:
  void ReleaseReplaceState();

  nexa::VRefPtr<VCodeDescriptor> fDescriptor;
  nexa::VRefPtr<VSRForm> fForm;
  nexa::VRefPtr<VSRComponent> fComponent;
  // Replace state of one run.
  VQzUserLock* fLock = nullptr;
  bool fThroughEditor = false;  // an editor of this process holds the method's lock
  // Its editor stored lines the search did not see: the whole method is replaced in as it now
  // reads, not at the lines the search found.
  bool fWholeMethod = false;
  bool fFailed = false;
  bool fModified = false;
  nexa::VRefPtr<VQzTokens> fTokens;
  std::vector<nexa::VString> fLines;
  std::vector<nexa::VRefPtr<VSRObject>> fPending;
};

class VSRUser : public VSRObject {
 public:
  VSRUser(nexa::sLONG id, const nexa::VString& name) : VSRObject(kSRKindUser), fID(id), fName(name) {}
  nexa::sLONG GetIconNumber() const override { return 901; }
  void GetTitle(nexa::VString& out) const override { out = fName; }
  nexa::sLONG GetUserID() const { return fID; }
  // The user's startup method text replaced (every match for a text search, the matching tokens
  // otherwise) and stored; false when nothing changed or it could not be stored.
  bool ReplaceInStartupMethod(VSRObject& occurrence, VSREngine& engine);

 private:
  nexa::sLONG fID;
  nexa::VString fName;
};

// The comment of a method, form, table or field.
class VSRExplorerComment : public VSRObject {
 public:
  explicit VSRExplorerComment(VSRObject* commented);
  VSRExplorerComment(VSRTable* table, nexa::sLONG field);
  ~VSRExplorerComment() override;
  nexa::sLONG GetIconNumber() const override { return 459; }
  void GetTitle(nexa::VString& out) const override;
  VQzDatabase* GetDatabase() const override { return fCommented ? fCommented->GetDatabase() : nullptr; }
  VSRObject* GetParent() const override { return fCommented.Get(); }
  VCodeDescriptor* GetCodeDescriptor() const override {
    return fCommented ? fCommented->GetCodeDescriptor() : nullptr;
  }
  bool GetFormKey(VDBQzTableProxy** outTable, nexa::VString& outName) const override {
    return fCommented && fCommented->GetFormKey(outTable, outName);
  }
  bool ReserveForReplace(VSREngine& engine) override;
  void ReleaseReservation() override;
  bool StartReplace(VSREngine& engine) override;
  bool FinishReplace(VSREngine& engine) override;
  // The explorer, on the commented method or form of the host, showing its comment.
  void OpenInEditor(VSRParams* params) override;

  // The comment of the commented object (created when asked), null when it has none.
  nexa::VRefPtr<VComment> FetchComment(bool create) const;
  // Replaces in line N (from 1) of the comment; how many. `row` is marked replaced once the
  // comment is stored.
  nexa::sLONG ReplaceInLine(VSRObject& row, nexa::sLONG line, const VSRParams& params, nexa::VString& outLine);
  bool IsFieldComment() const { return fField > 0; }

 private:
  nexa::VRefPtr<VSRObject> fCommented;
  nexa::sLONG fField = 0;
  nexa::VRefPtr<VComment> fComment;
  nexa::VString fText;
  std::vector<std::pair<nexa::VString, nexa::sLONG>> fLines;  // text and start (0-based)
  std::vector<std::pair<nexa::sLONG, nexa::sLONG>> fPendingRanges;  // 0-based start, length
  std::vector<nexa::VRefPtr<VSRObject>> fPendingRows;
};

// --- occurrences ---

class VSRReferenceInMethod : public VSRObject {
 public:
  VSRReferenceInMethod(VSRMethod* method, nexa::sLONG line, nexa::sLONG lineIndex, const nexa::VString& text,
                       nexa::sLONG hits, const nexa::VString& searched)
      : VSRObject(kSRKindReferenceInMethod, hits),
        fMethod(method),
        fLine(line),
        fLineIndex(lineIndex),
        fText(text),
        fSearched(searched) {}
  nexa::sLONG GetIconNumber() const override { return 986; }
  void GetTitle(nexa::VString& out) const override;
  bool GetTip(nexa::VString& out) const override;
  VCodeDescriptor* GetCodeDescriptor() const override { return fMethod->GetCodeDescriptor(); }
  VSRObject* GetParent() const override { return fMethod.Get(); }
  bool StartReplace(VSREngine& engine) override;
  nexa::sLONG GetLineNumber() const { return fLine; }
  nexa::sLONG GetLineIndex() const { return fLineIndex; }
  const nexa::VString& GetLineText() const { return fText; }
  void SetLineText(const nexa::VString& text) { fText = text; }

 private:
  nexa::VRefPtr<VSRMethod> fMethod;
  nexa::sLONG fLine;
  nexa::sLONG fLineIndex;
  nexa::VString fText;
  nexa::VString fSearched;
};

class VSRVariableDeclaration : public VSRObject {
 public:
  VSRVariableDeclaration(VSRMethod* method, nexa::sLONG line, const nexa::VString& text)
      : VSRObject(kSRKindVariableDeclaration, 1), fMethod(method), fLine(line), fText(text) {}
  nexa::sLONG GetIconNumber() const override { return 456; }
  void GetTitle(nexa::VString& out) const override { out = fText; }
  bool GetTip(nexa::VString& out) const override;
  VSRObject* GetParent() const override { return fMethod.Get(); }
  nexa::sLONG GetLineNumber() const { return fLine; }

 private:
  nexa::VRefPtr<VSRMethod> fMethod;
  nexa::sLONG fLine;
  nexa::VString fText;
};

class VSRReferenceInForm : public VSRObject {
 public:
  VSRReferenceInForm(VSRForm* form, nexa::sLONG page, const nexa::VString& object, nexa::sLONG property,
                     const nexa::VString& text)
      : VSRObject(kSRKindReferenceInForm, 1), fForm(form), fPage(page), fObject(object), fProperty(property), fText(text) {}
  nexa::sLONG GetIconNumber() const override;
  nexa::sLONG GetKind() const override;
  void GetTitle(nexa::VString& out) const override { out = fText; }
  bool GetTip(nexa::VString& out) const override;
  bool GetFormKey(VDBQzTableProxy** outTable, nexa::VString& outName) const override {
    return fForm->GetFormKey(outTable, outName);
  }
  VQzDatabase* GetDatabase() const override { return fForm->GetDatabase(); }
  VSRObject* GetParent() const override { return fForm.Get(); }
  bool StartReplace(VSREngine& engine) override {
    fForm->QueueReplace(*this, engine);
    return true;
  }
  nexa::sLONG GetPropertyID() const { return fProperty; }
  nexa::sLONG GetPage() const { return fPage; }
  const nexa::VString& GetObjectName() const { return fObject; }
  void SetObjectName(const nexa::VString& name) { fObject = name; }
  void SetPropertyText(const nexa::VString& text) { fText = text; }

 private:
  nexa::VRefPtr<VSRForm> fForm;
  nexa::sLONG fPage;
  nexa::VString fObject;
  nexa::sLONG fProperty;
  nexa::VString fText;
};

class VSRReferenceInExplorerComment : public VSRObject {
 public:
  VSRReferenceInExplorerComment(VSRExplorerComment* comment, nexa::sLONG line, const nexa::VString& text,
                                nexa::sLONG hits)
      : VSRObject(kSRKindReferenceInComment, hits), fComment(comment), fLine(line), fText(text) {}
  nexa::sLONG GetIconNumber() const override { return 459; }
  void GetTitle(nexa::VString& out) const override;
  bool GetTip(nexa::VString& out) const override;
  VCodeDescriptor* GetCodeDescriptor() const override { return fComment->GetCodeDescriptor(); }
  VQzDatabase* GetDatabase() const override { return fComment->GetDatabase(); }
  VSRObject* GetParent() const override { return fComment.Get(); }
  bool StartReplace(VSREngine& engine) override;

 private:
  nexa::VRefPtr<VSRExplorerComment> fComment;
  nexa::sLONG fLine;
  nexa::VString fText;
};

class VSRReferenceInUser : public VSRObject {
 public:
  VSRReferenceInUser(VSRUser* user, const nexa::VString& text)
      : VSRObject(kSRKindReferenceInUser, 1), fUser(user), fText(text) {}
  nexa::sLONG GetIconNumber() const override { return 986; }
  void GetTitle(nexa::VString& out) const override { out = fText; }
  VSRObject* GetParent() const override { return fUser.Get(); }
  bool StartReplace(VSREngine& engine) override { return fUser->ReplaceInStartupMethod(*this, engine); }

 private:
  nexa::VRefPtr<VSRUser> fUser;
  nexa::VString fText;
};

// The form list of a table, or the project forms for none; null when there is none.
VFormList* FormListOf(VQzDatabase* database, VDBQzTableProxy* table);
// The code id of the table's trigger; 0 when none.
nexa::sLONG TriggerCodeOf(VQzDatabase* database, VDBQzTableProxy* table);
// A text found in a menu bar: an item's title (method flag 0) or the method attached to it (1).
class VSRTextInMenu : public VSRObject {
 public:
  VSRTextInMenu(VSRMenu* menu, const nexa::VString& text, nexa::sLONG item, nexa::sLONG methodFlag)
      : VSRObject(kSRKindTextInObject, 1), fMenu(menu), fText(text), fItem(item), fMethodFlag(methodFlag) {}
  nexa::sLONG GetIconNumber() const override { return 451; }
  nexa::sLONG GetKind() const override { return kSRKindMenu; }
  void GetTitle(nexa::VString& out) const override { out = fText; }
  bool GetTip(nexa::VString& out) const override;
  VQzDatabase* GetDatabase() const override { return fMenu->GetDatabase(); }
  VSRObject* GetParent() const override { return fMenu.Get(); }
  bool StartReplace(VSREngine& engine) override {
    fMenu->ReplaceInItem(*this, engine);
    return true;
  }
  void SetText(const nexa::VString& text) { fText = text; }
  nexa::sLONG GetItemNumber() const { return fItem; }
  nexa::sLONG GetMethodFlag() const { return fMethodFlag; }

 private:
  nexa::VRefPtr<VSRMenu> fMenu;
  nexa::VString fText;
  nexa::sLONG fItem;
  nexa::sLONG fMethodFlag;
};

// A text found in a tip, a filter or a choice list item: shown with its container's icon and
// kind, replaced through it.
class VSRTextInObject : public VSRObject {
 public:
  VSRTextInObject(VSRNamedObject* container, const nexa::VString& text, const char* tipKey)
      : VSRObject(kSRKindTextInObject, 1), fContainer(container), fText(text), fTipKey(tipKey) {}
  nexa::sLONG GetIconNumber() const override { return fContainer->GetIconNumber(); }
  nexa::sLONG GetKind() const override { return fContainer->GetKindCode(); }
  void GetTitle(nexa::VString& out) const override { out = fText; }
  bool GetTip(nexa::VString& out) const override;
  VQzDatabase* GetDatabase() const override { return fContainer->GetDatabase(); }
  VSRObject* GetParent() const override { return fContainer.Get(); }
  void SetText(const nexa::VString& text) { fText = text; }

 protected:
  nexa::VRefPtr<VSRNamedObject> fContainer;
  nexa::VString fText;
  const char* fTipKey;
};

class VSRTextInTip : public VSRTextInObject {
 public:
  VSRTextInTip(VSRTip* tip, const nexa::VString& text) : VSRTextInObject(tip, text, "SR_TipOnTip") {}
  bool StartReplace(VSREngine& engine) override {
    static_cast<VSRTip*>(fContainer.Get())->ReplaceInText(*this, engine);
    return true;
  }
};

class VSRTextInFilter : public VSRTextInObject {
 public:
  VSRTextInFilter(VSRFilter* filter, const nexa::VString& text) : VSRTextInObject(filter, text, "SR_TipOnFilter") {}
  bool StartReplace(VSREngine& engine) override {
    static_cast<VSRFilter*>(fContainer.Get())->ReplaceInText(*this, engine);
    return true;
  }
};

class VSRTextInList : public VSRTextInObject {
 public:
  VSRTextInList(VSRList* list, const nexa::VString& text, std::vector<nexa::sLONG> path)
      : VSRTextInObject(list, text, "SR_TipOnList"), fPath(std::move(path)) {}
  bool StartReplace(VSREngine& engine) override {
    static_cast<VSRList*>(fContainer.Get())->ReplaceInItem(*this, fPath, engine);
    return true;
  }
  const std::vector<nexa::sLONG>& GetPath() const { return fPath; }

 private:
  std::vector<nexa::sLONG> fPath;  // 0-based positions, from the top
};

// The line title of method and comment lines: the localized word for a line and the number,
// " : ", the text; the text alone for line 0.
nexa::VString MakeLineTitle(nexa::sLONG line, const nexa::VString& text);
// A text of the design tools: the key's localized text, else the default, with the bag's
// "{name}" placeholders filled.
nexa::VString FormatSearchText(const char* key, const char* defaultText,
                               const std::vector<std::pair<const char*, nexa::VString>>& values);
class VQzTokens;
// A method's code as source text lines: each token line printed, and split at its carriage
// returns when asked (a line that goes on prints as several), with the 1-based token line each
// text line comes from.
std::vector<std::pair<nexa::VString, nexa::sLONG>> MethodTextLines(const VQzTokens& tokens, nexa::sLONG table, bool split);
// Comment lines: cut after every CR or LF (a CR LF pair ends one line), the last needing none;
// each with the 0-based start of its first character.
std::vector<std::pair<nexa::VString, nexa::sLONG>> SplitCommentLines(const nexa::VString& text);
