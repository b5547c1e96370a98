#pragma once
// An open object library: a ".QzLibrary" package holding a structure file (".QIL") opened as a
// library database. Every form of that database is one item; the resources the items' objects
// use are counted, so that a library closed after items were removed sheds what no item uses.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/fundus/VString.h"

namespace nexa {
class VScrap;
}
class CPseudoResManager;
class LayoutObject;
class VDBQzTableProxy;
class VLayoutDocument;
class VObjectLibItem;
class VObjectLibResourceEntry;
class VQzDatabase;
class VQzDatabase_Library;
class VQzDialog;

class VObjectLibDoc : public nexa::VRefCountable {
 public:
  // Nothing is opened yet; the built-in library is never modifiable.
  VObjectLibDoc(const nexa::VString& file, bool restricted);

  // Loads the library the first time, then shows its window (or brings it to the front).
  bool Show();
  bool OpenDatabase();
  bool LoadItems();
  // The item of a loaded form (none for a form with object methods in a restricted library).
  void AddItem(VLayoutDocument& document, const nexa::VString& name, VObjectLibItem** outItem);
  // A new project form made of the scrap's objects; false when a step is refused.
  bool AddItemFromScrap(nexa::VScrap* scrap, VObjectLibItem** outItem);
  bool RemoveItem(VObjectLibItem* item);
  void EraseItem(nexa::sLONG formNumber);
  // False for the same name; a name another form of the list has is refused with an alert.
  bool RenameItem(VObjectLibItem* item, const nexa::VString& name);
  // Any object (groups searched through) with an object method.
  static bool HasObjectMethods(VLayoutDocument& document, LayoutObject* first = nullptr);

  CPseudoResManager* GetResourceStore() const;
  nexa::VString GetLibraryUUID() const;
  bool IsSameLibrary(const VObjectLibDoc& other) const;

  // --- the resources the items use ---
  void CollectResources(VLayoutDocument& document, LayoutObject* first = nullptr);
  void ReleaseResources(VLayoutDocument& document, LayoutObject* first = nullptr);
  void AddResourceEntry(VQzDatabase* database, nexa::OsType type, nexa::sLONG id, const nexa::VString* name);
  VObjectLibResourceEntry* FindResourceEntry(VQzDatabase* database, nexa::OsType type, nexa::sLONG id,
                                             const nexa::VString* name) const;
  VObjectLibResourceEntry* ReleaseResourceEntry(VQzDatabase* database, nexa::OsType type, nexa::sLONG id,
                                                const nexa::VString* name);

  VQzDialog* GetWindow() const { return fWindow; }
  void SetWindow(VQzDialog* window);  // retained
  const std::vector<VObjectLibItem*>& GetItems() const { return fItems; }
  bool IsModifiable() const { return fModifiable; }
  bool IsRestricted() const { return fRestricted; }
  bool IsBuiltIn() const { return fBuiltIn; }
  VQzDatabase_Library* GetLibraryDatabase() const { return fDatabase; }
  const nexa::VString& GetPath() const { return fPath; }
  const std::vector<nexa::VString>& GetCategories() const { return fCategories; }
  const std::vector<VObjectLibResourceEntry*>& GetResourceEntries() const { return fEntries; }

 protected:
  // The entries go first, while the library is still open, so that their deletions reach it.
  ~VObjectLibDoc() override;

 private:
  VQzDialog* fWindow = nullptr;
  std::vector<VObjectLibItem*> fItems;  // retained
  bool fModifiable;
  bool fRestricted;
  bool fBuiltIn;
  std::vector<VObjectLibResourceEntry*> fEntries;  // retained
  VQzDatabase_Library* fDatabase = nullptr;         // retained
  nexa::VString fPath;
  std::vector<nexa::VString> fCategories;  // sorted, distinct
};

// A stored form of the library database in a new layout document (released by the caller);
// null when it does not load.
VLayoutDocument* LoadLibraryForm(VQzDatabase* database, VDBQzTableProxy* table, nexa::sLONG formNumber);

// The window of a document; installed by the window's code (null: the library shows none).
using ObjectLibraryWindowMaker = VQzDialog* (*)(VObjectLibDoc& document);
void SetObjectLibraryWindowMaker(ObjectLibraryWindowMaker maker);
