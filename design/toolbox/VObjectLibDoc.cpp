#include "design/toolbox/VObjectLibDoc.h"

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase_Library.h"
#include "design/EditableObject.h"
#include "design/FieldObject.h"
#include "design/ImageObject.h"
#include "design/LayoutObject.h"
#include "design/LayoutObjectIterator.h"
#include "design/VLayoutDocument.h"
#include "design/VarObject.h"
#include "design/toolbox/VObjectLibItem.h"
#include "design/toolbox/VObjectLibManager.h"
#include "design/toolbox/VObjectLibResourceEntry.h"
#include "forms/VFilterManager_resource.h"
#include "forms/records/VFormList.h"
#include "platform/storex/CDBQzBase.h"
#include "resources/CPseudoResContainer.h"
#include "resources/CPseudoResManager.h"
#include "resources/QzResourceTypes.h"
#include "resources/VPictureLibrary.h"
#include "resources/VQzPictureManager.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzStringLists.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

ObjectLibraryWindowMaker gWindowMaker = nullptr;

constexpr sLONG kMaxFormName = 31;

VFormList* FormListOf(VQzDatabase* database, VDBQzTableProxy* table) {
  if (!database) return nullptr;
  return table ? database->GetTableFormList(table) : database->GetProjectFormList();
}

// The number a picture reference names: ":12" or "?12" read as 12; a name is looked up in the
// picture library when byName is set (the reference may name a picture that was renumbered).
sLONG PictureOfReference(VQzDatabase* database, const VString& text, bool byName) {
  if (text.GetLength() < 2 || (text[0] != u':' && text[0] != u'?')) return 0;
  const std::string rest = text.GetSubString(2, text.GetLength() - 1).ToUTF8();
  char* end = nullptr;
  const long number = std::strtol(rest.c_str(), &end, 10);
  const bool numeric = !rest.empty() && end && *end == 0;
  if (byName && !numeric) {
    VQzPictureManager* pictures = database ? database->GetPictureLibrary() : nullptr;
    VPictureLibrary* library = pictures ? pictures->GetPictureLibrary() : nullptr;
    sLONG found = 0;
    if (library && library->FindPictureByName(text.GetSubString(2, text.GetLength() - 1), found)) return found;
  }
  return numeric ? sLONG(number) : 0;
}

// The string list a title refers to: ":id,index" within its first 31 characters.
sLONG StringListOfTitle(const VString& title) {
  const std::string text = title.GetSubString(1, std::min<sLONG>(title.GetLength(), 31)).ToUTF8();
  if (text.size() < 4 || text[0] != ':') return 0;
  const size_t comma = text.find(',');
  if (comma == std::string::npos || comma < 2) return 0;
  char* end = nullptr;
  const long id = std::strtol(text.c_str() + 1, &end, 10);
  if (end != text.c_str() + comma) return 0;
  char* indexEnd = nullptr;
  std::strtol(text.c_str() + comma + 1, &indexEnd, 10);
  return indexEnd != text.c_str() + comma + 1 && *indexEnd == 0 ? sLONG(id) : 0;
}

// The third ';'-separated part of a picture button's title.
VString ThirdPart(const VString& title) {
  std::vector<VString> parts;
  title.GetSubStrings(u';', parts, true);
  return parts.size() >= 3 ? parts[2] : VString();
}

using ResourceVisitor = std::function<void(OsType, sLONG, const VString*)>;

// Every resource an object chain uses, groups walked through their members. Counting down
// differs in two places: a tip counts when its reference is not empty, a picture button's named
// picture is looked up by name.
void VisitResources(VLayoutDocument& document, LayoutObject* first, bool down, const ResourceVisitor& visit) {
  VQzDatabase* database = document.database;
  for (LayoutObjectIterator it(first ? first : document.firstObject, false, true, true); it.GetCurrent();
       it.Advance()) {
    LayoutObject& object = *it.GetCurrent();
    if (object.IsGroup()) continue;
    if (const VLayoutObjectFontSpec* font = object.GetFontSpec(); font && font->styleSheet > 0)
      visit(kLibResStyleSheet, font->styleSheet, nullptr);
    if (object.GetObjectType() == kObjectLibraryPicture)
      if (auto* image = dynamic_cast<LibraryImageObject*>(&object); image && image->pictureNumber != 0)
        visit(kLibResPicture, image->pictureNumber, nullptr);
    auto* editable = dynamic_cast<EditableObject*>(&object);
    if (!editable) continue;
    const VString title = editable->GetFormatString();
    if (const sLONG list = StringListOfTitle(title); list != 0) visit(kLibResStrings, list, nullptr);
    const VTipRef& tip = editable->GetHelpTip();
    if (down ? tip.GetTipNumber() != -1 && !tip.IsEmpty() && tip.GetTipNumber() > 0 : tip.GetTipNumber() > 0)
      visit(kLibResTip, tip.GetTipNumber(), nullptr);
    // Code and choice lists are counted down too: else a removed object's would never go.
    if (object.GetObjectMethodID() > 0) visit(kLibResCode, object.GetObjectMethodID(), nullptr);
    if (editable->GetChoiceListID() > 0) visit(kLibResChoiceList, editable->GetChoiceListID(), nullptr);
    if (const sLONG type = object.GetObjectType(); type == 18 || type == 29)
      if (const sLONG picture = PictureOfReference(database, ThirdPart(title), down); picture != 0)
        visit(kLibResPicture, picture, nullptr);
    if (!dynamic_cast<VarObject*>(&object) && !dynamic_cast<FieldObject*>(&object)) continue;
    VFilterManager_resource* filters = database ? database->GetFilterManager() : nullptr;
    VString filter;
    editable->GetEntryFilter(filter);
    for (const VString& text : {title, filter}) {
      if (!filters || text.GetLength() < 2 || text[0] != u'|') continue;
      const VString name = text.GetSubString(2, text.GetLength() - 1);
      if (const sLONG number = filters->GetFilterIndex(name); number > 0) visit(kLibResFilter, number, &name);
    }
  }
}

}  // namespace

void SetObjectLibraryWindowMaker(ObjectLibraryWindowMaker maker) { gWindowMaker = maker; }

VLayoutDocument* LoadLibraryForm(VQzDatabase* database, VDBQzTableProxy* table, sLONG formNumber) {
  CPseudoResManager* store = database ? database->GetPseudoResourceManager() : nullptr;
  std::vector<uBYTE> bytes;
  if (!store || formNumber <= 0 || !store->GetResource(kResType_Form, formNumber, bytes)) return nullptr;
  auto* document = new VLayoutDocument(table, formNumber, formNumber, database);
  if (document->LoadFromBytes(bytes, 0) != 0) {
    document->Release();
    return nullptr;
  }
  document->SetCurrentPage(1, false);
  return document;
}

VObjectLibDoc::VObjectLibDoc(const VString& file, bool restricted) : fRestricted(restricted), fPath(file) {
  VString builtIn;
  GetDefaultObjectLibraryPath(builtIn);
  fBuiltIn = IsSameLibraryPath(builtIn, file);
  fModifiable = !fBuiltIn && !fRestricted;
}

VObjectLibDoc::~VObjectLibDoc() {
  // A window still open (the manager goes first) is closed as its close box closes it: its
  // closing forgets this document and lets its references go.
  if (VQzDialog* window = fWindow) {
    window->Retain();
    window->Close();
    if (fWindow) SetWindow(nullptr);
    window->Release();
  }
  std::vector<VObjectLibResourceEntry*> entries;
  entries.swap(fEntries);
  for (VObjectLibResourceEntry* entry : entries) entry->Release();
  fCategories.clear();
  for (VObjectLibItem* item : fItems) item->Release();
  fItems.clear();
  if (fDatabase) fDatabase->Release();
}

void VObjectLibDoc::SetWindow(VQzDialog* window) {
  if (window) window->Retain();
  if (fWindow) fWindow->Release();
  fWindow = window;
}

bool VObjectLibDoc::Show() {
  if (fItems.empty()) {
    if (!fDatabase && !OpenDatabase()) return false;
    LoadItems();
  }
  if (fWindow) {
    fWindow->BringToFront();
  } else if (gWindowMaker) {
    if (VQzDialog* window = gWindowMaker(*this)) SetWindow(window);
  }
  return true;
}

bool VObjectLibDoc::OpenDatabase() {
  // The built-in library is read-only even where its file could be written.
  VRefPtr<VQzDatabase_Library> library = OpenLibrary(fPath, fBuiltIn);
  if (!library) return false;
  if (fDatabase) fDatabase->Release();
  fDatabase = library.Get();
  fDatabase->Retain();
  return true;
}

bool VObjectLibDoc::LoadItems() {
  if (!fDatabase) return false;
  auto loadList = [this](VDBQzTableProxy* table) {
    VFormList* list = FormListOf(fDatabase, table);
    if (!list) return;
    for (sLONG i = 1; i <= list->CountForms(); ++i) {
      sLONG key = 0;
      VString name;
      if (!list->GetFormAt(i, &key, &name)) continue;
      // A form that does not load gives no item and stops nothing.
      if (VLayoutDocument* document = LoadLibraryForm(fDatabase, table, key)) {
        AddItem(*document, name, nullptr);
        document->Release();
      }
    }
  };
  for (sLONG n = 1; n <= fDatabase->CountTableProxies(); ++n)
    if (VDBQzTableProxy* table = fDatabase->GetTableProxy(n)) loadList(table);
  loadList(nullptr);
  return true;
}

void VObjectLibDoc::AddItem(VLayoutDocument& document, const VString& name, VObjectLibItem** outItem) {
  if (outItem) *outItem = nullptr;
  if (fRestricted && HasObjectMethods(document)) return;
  CollectResources(document);
  auto* item = new VObjectLibItem(document.database, document.table, document.formKey, name);
  fItems.push_back(item);
  if (outItem) *outItem = item;
  const VString& category = item->GetCategory();
  if (category.IsEmpty()) return;
  auto less = [](const VString& a, const VString& b) { return a.CompareToString(b, false) == CR_SMALLER; };
  auto at = std::lower_bound(fCategories.begin(), fCategories.end(), category, less);
  if (at == fCategories.end() || !at->EqualToString(category, false)) fCategories.insert(at, category);
}

bool VObjectLibDoc::AddItemFromScrap(VScrap* scrap, VObjectLibItem** outItem) {
  if (outItem) *outItem = nullptr;
  CPseudoResManager* store = GetResourceStore();
  CPseudoResContainer* container = store ? store->GetMainContainer() : nullptr;
  VFormList* list = fDatabase ? fDatabase->GetProjectFormList() : nullptr;
  if (!container || !list || !scrap) return false;
  const sLONG number = container->UniqueID(kResType_Form);
  if (number <= 0) return false;
  VString name;
  if (!LookupIndexedString(name, 600, 7)) name = VString("Object");
  name.AppendUniChar(u' ');
  name.AppendString(VString(std::to_string(number).c_str()));
  if (name.GetLength() > kMaxFormName) name = name.GetSubString(1, kMaxFormName);
  if (!list->AddForm(number, name)) return false;
  auto* document = new VLayoutDocument(nullptr, number, number, fDatabase);
  // A new form of its own, inheriting from none (-1: no table, the editor's "none"), with page 0
  // and page 1, page 1 current.
  document->GetProperties().inheritedTable = -1;
  if (document->CountPages() < 1) document->AddPage();
  document->SetCurrentPage(1, false);
  bool result = false;
  LayoutPasteResult pasted = LayoutPasteResult::refused;
  // A paste the mover refused (a cancelled dialog) leaves no item.
  if (document->PasteFromScrap(scrap, &pasted) && pasted != LayoutPasteResult::refused) {
    std::vector<uBYTE> layout;
    if (document->Save(layout, false) && store->WriteResource(kResType_Form, number, layout.data(), layout.size()) == 0) {
      AddItem(*document, name, outItem);
      result = true;
    } else {
      // What the paste brought into the library (the objects' code, the lists and pictures the
      // mover copied) is counted with no use, so that it goes when the library closes; what
      // other items use keeps its count (one look-up both ways).
      VisitResources(*document, nullptr, false, [&](OsType type, sLONG id, const VString* entryName) {
        AddResourceEntry(document->database, type, id, entryName);
        ReleaseResourceEntry(document->database, type, id, entryName);
      });
    }
  }
  // The form stays listed only with its layout (loading would pass over it anyway).
  if (!result) list->RemoveForm(number);
  document->Release();
  return result;
}

bool VObjectLibDoc::RemoveItem(VObjectLibItem* item) {
  if (!item || !fDatabase) return false;
  VFormList* list = FormListOf(fDatabase, item->GetTable());
  if (!list) return false;
  const sLONG number = item->GetFormNumber();
  if (VLayoutDocument* document = LoadLibraryForm(fDatabase, item->GetTable(), number)) {
    ReleaseResources(*document);
    document->Release();
  }
  if (!list->RemoveForm(number)) return false;
  const sWORD code = GetResourceStore() ? GetResourceStore()->RemoveResource(kResType_Form, number) : -1;
  EraseItem(number);
  return code == 0;
}

void VObjectLibDoc::EraseItem(sLONG formNumber) {
  auto it = std::find_if(fItems.begin(), fItems.end(),
                         [formNumber](VObjectLibItem* i) { return i->GetFormNumber() == formNumber; });
  if (it == fItems.end()) return;
  (*it)->Release();
  fItems.erase(it);
}

bool VObjectLibDoc::RenameItem(VObjectLibItem* item, const VString& wanted) {
  // The name as it is stored: two names that differ only past its length are one name.
  const VString name = wanted.GetLength() > kMaxFormName ? wanted.GetSubString(1, kMaxFormName) : wanted;
  if (!item || name.EqualToString(item->GetDisplayName(), false)) return false;
  VFormList* list = FormListOf(fDatabase, item->GetTable());
  if (!list) return false;
  if (list->FindFormByName(name) != 0) {
    VString text;
    GetLocalizedStringOrDefault(text, VString("OL_ObjNameAlreadyUsed"), "An object of this name is already in the library.");
    ShowAlert(text, 0);
    return false;
  }
  return list->RenameByKey(item->GetFormNumber(), name);
}

bool VObjectLibDoc::HasObjectMethods(VLayoutDocument& document, LayoutObject* first) {
  for (LayoutObjectIterator it(first ? first : document.firstObject, false, true, true); it.GetCurrent();
       it.Advance())
    if (it.GetCurrent()->IsEditable() && it.GetCurrent()->GetObjectMethodID() > 0) return true;
  return false;
}

CPseudoResManager* VObjectLibDoc::GetResourceStore() const {
  return fDatabase ? fDatabase->GetPseudoResourceManager() : nullptr;
}

VString VObjectLibDoc::GetLibraryUUID() const {
  CDBQzBase* base = fDatabase ? fDatabase->GetEngineDatabase() : nullptr;
  return base ? VString(base->GetUUID().ToText().c_str()) : VString();
}

bool VObjectLibDoc::IsSameLibrary(const VObjectLibDoc& other) const {
  const VString mine = GetLibraryUUID();
  return !mine.IsEmpty() && mine == other.GetLibraryUUID();
}

void VObjectLibDoc::CollectResources(VLayoutDocument& document, LayoutObject* first) {
  VisitResources(document, first, false, [&](OsType type, sLONG id, const VString* name) {
    AddResourceEntry(document.database, type, id, name);
  });
}

void VObjectLibDoc::ReleaseResources(VLayoutDocument& document, LayoutObject* first) {
  VisitResources(document, first, true, [&](OsType type, sLONG id, const VString* name) {
    ReleaseResourceEntry(document.database, type, id, name);
  });
}

void VObjectLibDoc::AddResourceEntry(VQzDatabase* database, OsType type, sLONG id, const VString* name) {
  if (VObjectLibResourceEntry* entry = FindResourceEntry(database, type, id, name)) entry->AddUse();
  else fEntries.push_back(new VObjectLibResourceEntry(database, type, id, name));
}

VObjectLibResourceEntry* VObjectLibDoc::FindResourceEntry(VQzDatabase* database, OsType type, sLONG id,
                                                          const VString* name) const {
  for (VObjectLibResourceEntry* entry : fEntries)
    if (entry->IsSame(database, type, id, name)) return entry;
  return nullptr;
}

VObjectLibResourceEntry* VObjectLibDoc::ReleaseResourceEntry(VQzDatabase* database, OsType type, sLONG id,
                                                             const VString* name) {
  VObjectLibResourceEntry* entry = FindResourceEntry(database, type, id, name);
  if (entry && entry->GetUseCount() > 0) entry->RemoveUse();
  return entry;
}
