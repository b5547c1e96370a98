#pragma once
// The application's list registry and the operations behind the language's hierarchical list
// commands. Numbers start at 1, only grow and are never given twice in a run; 0 and -1 never name
// a list. The operations never raise: they answer null, 0 or false and the commands decide what
// to report. A list is designated by its number, or (object name not empty) as the list shown by
// the form object of that name in the form context.
#include <map>
#include <vector>

#include "lists/VTreeDisplayLink.h"
#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

class VFormContext;
class VQzDatabase;
class VTree;
class VTreeItem;
namespace nexa {
class VCollator;
class VPicture;
class VStream;
}

// What a caller gets for a designated item.
struct VTreeItemInfo {
  nexa::sLONG reference = 0;
  nexa::VString text;
  nexa::sLONG subList = 0;
  bool expanded = false;
};

struct VTreeListProperties {
  nexa::sLONG appearance = 2;
  nexa::sLONG icon = 0;
  nexa::sLONG lineHeight = 0;
  bool doubleClickToggles = false;
  bool multipleSelection = false;
  bool editableByUser = false;
};

// An optional value of a command: whether the parameter was there, and its value.
template <class T>
struct VTreeGiven {
  bool given = false;
  T value{};
};

class VTreeCommands : public nexa::VRefCountable {
 public:
  VTreeCommands();

  // --- registry ---
  nexa::sLONG GetListRef(VTree* list);
  VTree* FindList(nexa::sLONG number) const;
  VTree* RetainTreeByRef(nexa::sLONG number) const;
  void UnregisterList(nexa::sLONG number);
  nexa::sLONG GetCounter() const { return fCounter; }

  // --- designation ---
  // Finds the list shown by a form object (hierarchical list, pop-up menu or tab control) of that
  // name; installed by the views.
  using ObjectListFinder = VTree* (*)(const nexa::VString& name, VFormContext* form);
  static void SetObjectListFinder(ObjectListFinder finder);
  VTree* FindListOfObject(const nexa::VString& name, VFormContext* form) const;
  // The list of the number, or of the object when the name is not empty; retained.
  VTree* RetainDesignatedList(nexa::sLONG number, const nexa::VString& name, VFormContext* form) const;
  IDisplayLink* FindDisplay(nexa::sLONG number, const nexa::VString& name, VFormContext* form) const;
  IDisplayLink* FindArea(nexa::sLONG number, const nexa::VString& name, VFormContext* form) const;
  IDisplayLink* FindAreaAbove(nexa::sLONG number, VFormContext* form, VTreeItem** outHolder) const;
  VTreeItem* RetainTargetItem(VTree* list, const nexa::VString& name, nexa::sLONG reference, bool useSelection,
                              VFormContext* form) const;

  // --- lists ---
  nexa::sLONG NewList(VQzDatabase* database);
  void DeleteList(nexa::sLONG number, bool deep, VQzDatabase* caller);
  bool IsValidList(nexa::sLONG number, VQzDatabase* caller) const;
  nexa::sLONG CopyList(nexa::sLONG number, VFormContext* form);
  void SortList(nexa::sLONG number, bool ascending, const nexa::VCollator* collator);
  void IgnoreList(nexa::sLONG) {}
  void SetListProperties(nexa::sLONG number, nexa::sLONG appearance, VTreeGiven<nexa::sLONG> icon,
                         VTreeGiven<nexa::sLONG> lineHeight, VTreeGiven<bool> doubleClickToggles,
                         VTreeGiven<bool> multipleSelection, VTreeGiven<bool> editableByUser);
  bool GetListProperties(nexa::sLONG number, VTreeListProperties& out) const;
  nexa::sLONG CountItems(nexa::sLONG number, const nexa::VString& name, bool all, VFormContext* form) const;
  void ArrayToList(const std::vector<nexa::VString>& texts, nexa::sLONG number, const std::vector<nexa::sLONG>* refs);
  void ListToArray(nexa::sLONG number, std::vector<nexa::VString>& texts, std::vector<nexa::sLONG>* refs) const;
  bool WriteListToStream(nexa::VStream& stream, nexa::sLONG number) const;
  nexa::sLONG ReadListFromBlob(const std::vector<nexa::uBYTE>* blob, nexa::sLONG& ioOffset, VQzDatabase* database);

  // --- items ---
  bool AppendItem(nexa::sLONG number, const nexa::VString& text, nexa::sLONG reference, nexa::sLONG subList,
                  bool expanded);
  bool InsertItemBefore(nexa::sLONG number, const nexa::VString& name, nexa::sLONG reference, bool useSelection,
                        const nexa::VString& text, nexa::sLONG newReference, nexa::sLONG subList, bool expanded,
                        VFormContext* form);
  bool SetItem(nexa::sLONG number, const nexa::VString& name, nexa::sLONG reference, bool useSelection,
               const nexa::VString& text, nexa::sLONG newReference, nexa::sLONG subList, bool expanded,
               VFormContext* form);
  void DeleteItem(nexa::sLONG number, const nexa::VString& name, nexa::sLONG reference, bool useSelection,
                  bool deleteSubList, VFormContext* form);
  // False (info untouched) when no item is found.
  bool GetItem(nexa::sLONG number, const nexa::VString& name, nexa::sLONG position, bool useSelection,
               VFormContext* form, VTreeItemInfo& out) const;
  nexa::sLONG GetItemPosition(nexa::sLONG number, const nexa::VString& name, nexa::sLONG reference,
                              VFormContext* form) const;
  nexa::sLONG GetParentItemRef(nexa::sLONG number, const nexa::VString& name, nexa::sLONG reference, bool useSelection,
                               VFormContext* form) const;
  void SetItemProperties(nexa::sLONG number, const nexa::VString& name, nexa::sLONG reference, bool useSelection,
                         bool enterable, nexa::sLONG style, nexa::sLONG icon, VTreeGiven<nexa::sLONG> color,
                         VFormContext* form);
  bool GetItemProperties(nexa::sLONG number, const nexa::VString& name, nexa::sLONG reference, bool useSelection,
                         VFormContext* form, bool* outEnterable, nexa::sLONG* outStyle, nexa::sLONG* outIcon,
                         nexa::sLONG* outColor) const;
  void SetItemFont(nexa::sLONG number, const nexa::VString& name, nexa::sLONG reference, bool useSelection,
                   nexa::sLONG fontNumber, const nexa::VString* fontName, VFormContext* form);
  nexa::VString GetItemFontName(nexa::sLONG number, const nexa::VString& name, nexa::sLONG reference,
                                bool useSelection, VFormContext* form) const;
  void SetItemIconPicture(nexa::sLONG number, const nexa::VString& name, nexa::sLONG reference, bool useSelection,
                          const nexa::VPicture& picture, VFormContext* form);
  bool GetItemIconPicture(nexa::sLONG number, const nexa::VString& name, nexa::sLONG reference, bool useSelection,
                          nexa::VPicture& out, VFormContext* form) const;
  void SetItemPropertyText(nexa::sLONG number, const nexa::VString& name, nexa::sLONG reference, bool useSelection,
                           const nexa::VString& property, const nexa::VString& value, VFormContext* form);
  void SetItemPropertyLong(nexa::sLONG number, const nexa::VString& name, nexa::sLONG reference, bool useSelection,
                           const nexa::VString& property, nexa::sLONG value, VFormContext* form);
  void SetItemPropertyReal(nexa::sLONG number, const nexa::VString& name, nexa::sLONG reference, bool useSelection,
                           const nexa::VString& property, double value, VFormContext* form);
  nexa::VString GetItemPropertyText(nexa::sLONG number, const nexa::VString& name, nexa::sLONG reference,
                                    bool useSelection, const nexa::VString& property, VFormContext* form) const;
  nexa::sLONG GetItemPropertyLong(nexa::sLONG number, const nexa::VString& name, nexa::sLONG reference,
                                  bool useSelection, const nexa::VString& property, VFormContext* form) const;
  double GetItemPropertyReal(nexa::sLONG number, const nexa::VString& name, nexa::sLONG reference, bool useSelection,
                             const nexa::VString& property, VFormContext* form) const;
  void GetItemPropertyNames(nexa::sLONG number, const nexa::VString& name, nexa::sLONG reference, bool useSelection,
                            std::vector<nexa::VString>& names, std::vector<nexa::VString>* values,
                            VFormContext* form) const;

  // --- selection ---
  void GetSelectedItems(nexa::sLONG number, const nexa::VString& name, bool byReference, VFormContext* form,
                        std::vector<nexa::sLONG>& out) const;
  void SelectItemsByPosition(nexa::sLONG number, const nexa::VString& name, const std::vector<nexa::sLONG>& positions,
                             VFormContext* form);
  void SelectItemsByReference(nexa::sLONG number, const nexa::VString& name, const std::vector<nexa::sLONG>& refs,
                              VFormContext* form);
  // Matches of the like-comparison in the list's top level (scope 1: sub-lists too); the first in
  // outFirst (0 when none), every one in the array when given.
  void FindInList(nexa::sLONG number, const nexa::VString& name, const nexa::VString& pattern, nexa::sLONG scope,
                  std::vector<nexa::sLONG>* array, bool byReference, nexa::sLONG* outFirst,
                  const nexa::VCollator* collator, VFormContext* form) const;

  // --- choice lists of a database ---
  VTree* RetainChoiceListTree(nexa::sLONG choiceList, VQzDatabase* database);
  nexa::sLONG LoadChoiceList(const nexa::VString& name, VQzDatabase* database);
  nexa::sLONG LoadChoiceListById(nexa::sLONG choiceList, VQzDatabase* database);
  // The native method "C_LOAD_LIST" of the design dialogs' forms: the choice list of that name
  // of the caller's host database as a new list, its number; 0 for an unknown name.
  nexa::sLONG LoadChoiceListNative(const nexa::VString& name, VQzDatabase* caller);
  // 0 on success, else the store's error code.
  nexa::sLONG SaveChoiceList(nexa::sLONG number, const nexa::VString& name, VQzDatabase* caller);
  nexa::sLONG StoreTreeAsChoiceList(VTree* list, nexa::sLONG choiceList, VQzDatabase* database);
  void ArrayToChoiceList(const std::vector<nexa::VString>& texts, const nexa::VString& name,
                         const std::vector<nexa::sLONG>* refs, VQzDatabase* database);
  void ChoiceListToArray(const nexa::VString& name, std::vector<nexa::VString>& texts, std::vector<nexa::sLONG>* refs,
                         VQzDatabase* database);

 protected:
  ~VTreeCommands() override;

 private:
  VTree* RetainDesignatedItemList(nexa::sLONG number, const nexa::VString& name, VFormContext* form) const;
  // The designated list (retained) and the view that answers for it, with its kind.
  VTree* RetainListAndDisplay(nexa::sLONG number, const nexa::VString& name, VFormContext* form,
                              IDisplayLink** outDisplay, ETreeDisplayKind* outKind) const;

  std::map<nexa::sLONG, VTree*> fByNumber;  // not retained
  std::map<VTree*, nexa::sLONG> fByList;
  nexa::sLONG fCounter = 0;
};

// The application's registry (made on first use).
VTreeCommands* GetTreeCommands();
// The application's lists go at its end (those views and objects still hold stay).
void ReleaseApplicationLists();
// Puts another registry in place for the life of the guard (tests start numbering afresh).
class StTreeCommandsInstaller {
 public:
  explicit StTreeCommandsInstaller(VTreeCommands* registry);
  ~StTreeCommandsInstaller();
  StTreeCommandsInstaller(const StTreeCommandsInstaller&) = delete;
  StTreeCommandsInstaller& operator=(const StTreeCommandsInstaller&) = delete;

 private:
  VTreeCommands* fPrevious;
};

// A new language-owned list of the choice list (an empty one when it has no content); null for
// 0 and -1.
VTree* NewTreeFromChoiceList(nexa::sLONG choiceList, VQzDatabase* database);
// The database of a hierarchical list of the internal dialog database (lists of that database
// are deleted only by it); installed by the program.
void SetDialogDatabaseProvider(VQzDatabase* (*provider)());
// How font names and the legacy font numbers of items map (installed by the views).
void SetTreeFontNaming(nexa::sLONG (*numberOfName)(const nexa::VString&), nexa::VString (*nameOfNumber)(nexa::sLONG));
// Told when a database's choice lists changed (the design side and a server listen).
void SetChoiceListsChangedHook(void (*hook)(VQzDatabase* database));
