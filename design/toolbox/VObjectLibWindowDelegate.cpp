#include "design/toolbox/VObjectLibWindowDelegate.h"

#include <algorithm>

#include "commands/DatabaseParameters.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDBLanguageRoot.h"
#include "database/NativeMethodRegistry.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_Library.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/VLayoutDocument.h"
#include "design/toolbox/ToolKit.h"
#include "design/toolbox/VObjectLibDoc.h"
#include "design/toolbox/VObjectLibItem.h"
#include "design/toolbox/VObjectLibManager.h"
#include "forms/objects/VFormObject.h"
#include "forms/saisierec.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/CommandParameters.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VScrap.h"
#include "platform/tagwork/VPreferences.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzStringLists.h"
#include "ui/dialogs/VFormObject_Chooser.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

const char* const kObjectLibraryScrapKind = "com.qz.private.object.library";

namespace {

// The preview pass's place, one for every library window of the process.
sLONG gPreviewIndex = -1;

const char* const kThumbPath = "internal_prefs_qz/object_lib";
const char* const kThumbKey = "thumb_size";

VString LocalizedText(const char* key, const char* fallback) {
  VString out;
  GetLocalizedStringOrDefault(out, VString(key), fallback);
  return out;
}

VObjectLibItem* ItemOf(VAdvancedChooserItem* cell) {
  auto* own = dynamic_cast<VObjectLibCell*>(cell);
  return own ? own->GetItem() : nullptr;
}

ScrapKind Kind(const char* identifier) { return VScrapKindManager::Get()->GetCode(VString(identifier)); }

bool ScrapHoldsObjects(VScrap* scrap) { return scrap && scrap->HasData(Kind(kLayoutObjectScrapKind)); }

// The settings the thumbnail size of the built-in library is kept in.
VPreferences* ThumbnailSettings() {
  VQzDatabase* host = VQzDatabase::GetCurrentDatabase();
  return host ? host->GetUserPreferences() : nullptr;
}

// The library window whose form's code calls: the one whose form runs the event (several
// library windows of a process share its language context).
VObjectLibWindowDelegate* CallingWindow(CommandCall& call) {
  VDBLanguageContext* context = GetCallLanguageContext(call);
  VObjectLibManager* manager = GetObjectLibraryManager();
  void* form = context ? context->GetEventFormContext() : nullptr;
  if (!form || !manager) return nullptr;
  for (VObjectLibDoc* document : manager->GetLibraries()) {
    VQzDialog* window = document->GetWindow();
    saisierec* controller = window ? window->GetFormController() : nullptr;
    if (!controller || controller->GetFormContext() != form) continue;
    if (auto* delegate = dynamic_cast<VObjectLibWindowDelegate*>(window->GetDelegate())) return delegate;
  }
  return nullptr;
}

void SetPointedLong(CommandCall& call, sLONG n, sLONG value) {
  VariableReference reference;
  VDBLanguageContext* language = GetCallLanguageContext(call);
  if (!language || !GetPointerParameter(call, n, &reference) || !reference.isVariable) return;
  VRefPtr<VDataSource>::Adopt(new VDataSource_variable(language, reference, kDataSourceConvert))->SetLong(value);
}

void GetChooserInfos(void* record) {
  CommandCall& call = *static_cast<CommandCall*>(record);
  VObjectLibWindowDelegate* window = CallingWindow(call);
  if (!window) return;
  SetPointedLong(call, 1, window->GetDocument()->IsModifiable() ? 1 : 0);
  SetPointedLong(call, 2, ScrapHoldsObjects(VScrap::GetPublicScrap()) ? 1 : 0);
  SetPointedLong(call, 3, sLONG(window->GetSelectedCells().size()));
}

void ExecuteMethod(void* record) {
  CommandCall& call = *static_cast<CommandCall*>(record);
  VObjectLibWindowDelegate* window = CallingWindow(call);
  VString action;
  if (window && GetTextParameter(call, 1, action)) window->ExecuteAction(action);
}

}  // namespace

// --- cells ---

VObjectLibCell::VObjectLibCell(VObjectLibItem* item) : fItem(item) {
  if (fItem) fItem->Retain();
}

VObjectLibCell::~VObjectLibCell() {
  if (fItem) fItem->Release();
}

const VString* VObjectLibCell::GetText() const { return fItem ? &fItem->GetDisplayName() : nullptr; }

// --- the window ---

VObjectLibWindowDelegate::VObjectLibWindowDelegate(VObjectLibDoc* document) : fDocument(document) {}

VAdvancedChooser* VObjectLibWindowDelegate::GetChooser() const {
  return fChooserObject ? fChooserObject->GetChooser() : nullptr;
}

const VChooserItems* VObjectLibWindowDelegate::GetCells() const {
  return fChooserObject && fChooserObject->GetScroller() ? &fChooserObject->GetScroller()->GetItems() : nullptr;
}

VChooserItems VObjectLibWindowDelegate::GetSelectedCells() const {
  VChooserItems out;
  VAdvancedChooser* chooser = GetChooser();
  if (!chooser) return out;
  chooser->CollectMarkedItems(out);
  if (out.empty())
    if (VAdvancedChooserItem* current = chooser->GetSelectedItem()) out.push_back(current);
  return out;
}

void VObjectLibWindowDelegate::DialogCreated(VQzDialog* dialog) {
  fDialog = dialog;
  fChooserObject = dynamic_cast<VFormObject_Chooser*>(dialog->FindObject(VString("C_ObjectList_Chooser#")));
  dialog->SetLongVariable(VString("C_CellsCount"), sLONG(fDocument->GetItems().size()));
  for (const char* name : {"C_CurrentCell", "bObjectLibFilterWin", "bObjectLibFilterMac"})
    dialog->SetLongVariable(VString(name), 0);
  for (const char* name : {"C_ObjectName", "C_ObjectCategory", "C_ObjectComment"}) dialog->SetTextVariable(VString(name), VString());
  dialog->SetPictureVariable(VString("C_ObjectPreview"), VPicture());
  if (fDocument->IsBuiltIn()) {
    const VPreferences* settings = ThumbnailSettings();
    if (const sLONG stored = settings ? settings->GetLongPref(kThumbPath, kThumbKey, 0) : 0; stored >= 1)
      dialog->SetLongVariable(VString("OL_ThumbSize"), stored);
  } else {
    dialog->SetLongVariable(VString("OL_ThumbSize"), 0);
  }
  std::vector<VString> categories;
  if (!fDocument->GetCategories().empty()) {
    categories.push_back(LocalizedText("OL_AllObjects", "All Objects"));
    categories.insert(categories.end(), fDocument->GetCategories().begin(), fDocument->GetCategories().end());
  }
  SetDialogTextArray(*dialog, VString("C_CategoryList"), categories);
  if (!categories.empty())
    if (VDBLanguageContext* context = dialog->GetLanguageContext()) {
      auto variable = VRefPtr<VDataSource>::Adopt(new VDataSource_variable(context, 1, VString("C_CategoryList"), 0));
      VDataSource_array(variable.Get()).SetSelectedElement(1);
    }
  dialog->SetTimer(1, 0);
}

void VObjectLibWindowDelegate::DialogOpened(VQzDialog* dialog) {
  if (VAdvancedChooser* chooser = GetChooser()) {
    chooser->SetBackground(false, VColor(255, 255, 255, 255));
    chooser->SetItemDelegate(this);
    chooser->SetDragDelegate(this);
    chooser->SetMultipleSelection(true);
    if (!fDocument->IsBuiltIn()) chooser->SetCellSize(120, 135);
    FillChooser(dialog, VString());
  }
  VString title = LocalizedText("OL_ObjectLibrary", "Object Library");
  if (!fDocument->IsBuiltIn() && fDocument->GetLibraryDatabase()) {
    VString name;
    fDocument->GetLibraryDatabase()->GetName(name, true);
    title.AppendCString(" : ");
    title.AppendString(name);
  }
  dialog->SetTitle(title);
  dialog->SetWindowTag(MakeOsType('O', 'b', 'j', 'L'));
}

void VObjectLibWindowDelegate::FillChooser(VQzDialog* dialog, const VString& category) {
  VAdvancedChooserScroller* scroller = fChooserObject ? fChooserObject->GetScroller() : nullptr;
  VAdvancedChooser* chooser = GetChooser();
  if (!dialog || !scroller || !chooser) return;
  for (const char* name : {"bObjectLibFilterWin", "bObjectLibFilterMac", "C_CategoryList"})
    dialog->SetObjectEnabled(VString(name), false, false);
  sLONG width = 0, height = 0;
  GetThumbnailSize(dialog, width, height);
  sLONG mask = 3;
  if (dialog->GetLongVariable(VString("bObjectLibFilterWin")) == 1) mask = 2;
  if (dialog->GetLongVariable(VString("bObjectLibFilterMac")) == 1) mask &= ~2;
  chooser->ClearMarks();
  const auto& categories = fDocument->GetCategories();
  const bool filtered = std::any_of(categories.begin(), categories.end(),
                                    [&](const VString& c) { return c.EqualToString(category, false); });
  std::vector<VObjectLibCell*> cells;
  for (VObjectLibItem* item : fDocument->GetItems()) {
    if (filtered && !item->GetCategory().EqualToString(category, false)) continue;
    if (!VObjectLibItem::IsShownForPlatforms(*item, mask)) continue;
    auto* cell = new VObjectLibCell(item);
    if (item->GetPreview().GetWidth() != width || item->GetPreview().GetHeight() != height) item->SetPreviewOutdated();
    else cell->picture = item->GetPreview();
    cells.push_back(cell);
  }
  std::stable_sort(cells.begin(), cells.end(),
                   [](VObjectLibCell* a, VObjectLibCell* b) { return CompareLibraryItems(*a->GetItem(), *b->GetItem()); });
  scroller->DeleteItems();
  for (VObjectLibCell* cell : cells) scroller->AddItem(cell);
  chooser->SetItems(&scroller->GetItems());
  gPreviewIndex = -1;
  dialog->SetTimer(1, 0);
  ShowCurrentItem(dialog, 0);
  for (const char* name : {"bObjectLibFilterWin", "bObjectLibFilterMac", "C_CategoryList"})
    dialog->SetObjectEnabled(VString(name), false, true);
}

bool VObjectLibWindowDelegate::ShowCurrentItem(VQzDialog* dialog, sLONG index) {
  const VChooserItems* cells = GetCells();
  if (!dialog || !cells) return false;
  const sLONG count = sLONG(cells->size());
  if (index == -1) index = count;
  VObjectLibItem* item = index >= 0 && index < count ? ItemOf((*cells)[size_t(index)]) : nullptr;
  dialog->SetTextVariable(VString("C_ObjectComment"), item ? item->GetComment() : VString());
  dialog->SetTextVariable(VString("C_ObjectName"), item ? item->GetDisplayName() : VString());
  dialog->SetTextVariable(VString("C_ObjectCategory"), item ? item->GetCategory() : VString());
  dialog->SetPictureVariable(VString("C_ObjectPreview"), item ? item->GetPreview() : VPicture());
  dialog->SetLongVariable(VString("C_CellsCount"), count);
  dialog->SetLongVariable(VString("C_CurrentCell"), index);
  if (VAdvancedChooser* chooser = GetChooser(); chooser && index < count) chooser->SelectIndex(index, true);
  dialog->MarkVariablesChanged();
  dialog->RefreshIfChanged();
  return true;
}

void VObjectLibWindowDelegate::GetThumbnailSize(VQzDialog* dialog, sLONG& width, sLONG& height) {
  if (fDocument->IsBuiltIn() && dialog) {
    width = height = dialog->GetLongVariable(VString("OL_ThumbSize"));
    return;
  }
  VAdvancedChooser* chooser = GetChooser();
  width = chooser ? chooser->GetCellWidth() : 0;
  height = chooser ? chooser->GetCellHeight() : 0;
}

void VObjectLibWindowDelegate::InvalidatePreviews() {
  if (const VChooserItems* cells = GetCells())
    for (VAdvancedChooserItem* cell : *cells) {
      if (VObjectLibItem* item = ItemOf(cell)) item->SetPreviewOutdated();
      if (auto* own = dynamic_cast<VObjectLibCell*>(cell)) own->picture = VPicture();
    }
  gPreviewIndex = -1;
  if (fDialog) fDialog->SetTimer(1, 0);
}

void VObjectLibWindowDelegate::TimerEvent(VQzDialog* dialog) {
  if (!fChooserObject) return;
  const VChooserItems* cells = GetCells();
  const sLONG next = gPreviewIndex + 1;
  if (!cells || next >= sLONG(cells->size())) {
    dialog->StopTimer();
    gPreviewIndex = -1;
    return;
  }
  gPreviewIndex = next;
  VAdvancedChooserItem* cell = (*cells)[size_t(next)];
  if (!ItemOf(cell)) return;
  sLONG width = 0, height = 0;
  GetThumbnailSize(dialog, width, height);
  VPicture picture;
  bool ok = false;
  GetItemPicture(picture, GetChooser(), cell, width, height, ok);
  if (ok)
    if (auto* own = dynamic_cast<VObjectLibCell*>(cell)) own->picture = picture;
}

VString VObjectLibWindowDelegate::SelectedCategory(VQzDialog* dialog) const {
  VDBLanguageContext* context = dialog ? dialog->GetLanguageContext() : nullptr;
  if (!context) return VString();
  auto variable = VRefPtr<VDataSource>::Adopt(new VDataSource_variable(context, 1, VString("C_CategoryList"), 0));
  VDataSource_array array(variable.Get());
  const sWORD selected = array.GetSelectedElement();
  VString text;
  if (selected >= 1) array.GetTextElement(selected, text);
  return text;
}

void VObjectLibWindowDelegate::ObjectDataChanged(VQzDialog* dialog, VFormObject* object) {
  if (object && object->IsNameLike(VString("Popup Drop down List"))) FillChooser(dialog, SelectedCategory(dialog));
}

void VObjectLibWindowDelegate::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  // Names as the form's own lookups compare them: case apart (the grid's name ends "_chooser#"
  // in the form, which is what makes it a grid).
  auto is = [&name](const char* n) { return name.EqualToString(VString(n), true); };
  if (is("C_CategoryList") || is("bObjectLibFilterWin") || is("bObjectLibFilterMac") || is("bObjectLibFilter")) {
    FillChooser(dialog, SelectedCategory(dialog));
  } else if (is("C_ObjectList_Chooser#")) {
    if (VAdvancedChooser* chooser = GetChooser()) ShowCurrentItem(dialog, chooser->GetSelectedIndex());
  } else if (is("OL_ThumbSize")) {
    InvalidatePreviews();
  } else if (is("b_C_Del")) {
    DeleteSelectedAfterConfirmation();
  }
}

void VObjectLibWindowDelegate::HandleMouseEvent(VQzDialog* dialog, VFormObject* object, VMouseEvent*) {
  if (!object || dialog->IsInModalLoop()) return;
  VString name;
  object->GetName(name);
  ObjectClicked(dialog, 0, name);
}

bool VObjectLibWindowDelegate::HandleKeyDown(VQzDialog*, VKeyEvent* event) {
  if (!event || !GetChooser()) return false;
  const uLONG code = event->GetKeyCode();
  if (code != 8 && code != 46) return false;
  KeyDown(GetChooser(), code, false);
  return true;
}

void VObjectLibWindowDelegate::DialogClosing(VQzDialog* dialog) {
  if (!fDocument->IsBuiltIn()) return;
  VPreferences* settings = ThumbnailSettings();
  if (!settings) return;
  const sLONG size = dialog->GetLongVariable(VString("OL_ThumbSize"));
  if (settings->GetLongPref(kThumbPath, kThumbKey, 0) != size) {
    settings->SetLongPref(kThumbPath, kThumbKey, size);
    settings->SetChanged(true);
  }
  // Written now: a crash or a kill later would lose it.
  if (settings->IsChanged())
    if (VQzDatabase* host = VQzDatabase::GetCurrentDatabase(); host && host->SaveUserPreferences()) settings->SetChanged(false);
}

void VObjectLibWindowDelegate::DialogClosed(VQzDialog* dialog) {
  VObjectLibDoc* document = fDocument;
  fDocument = nullptr;
  fChooserObject = nullptr;
  // The dialog holds itself while it closes: the document's reference to it and the window's
  // own (taken when it opened) go now.
  if (document) document->SetWindow(nullptr);
  dialog->Release();
  CloseObjectLibrary(document);
}

void VObjectLibWindowDelegate::DialogDestroyed(VQzDialog*) { delete this; }

// --- data provider ---

const VString* VObjectLibWindowDelegate::GetItemCaption(VAdvancedChooser*, VAdvancedChooserItem* cell) {
  VObjectLibItem* item = ItemOf(cell);
  return item ? &item->GetDisplayName() : nullptr;
}

void VObjectLibWindowDelegate::GetItemTip(VString& out, VAdvancedChooser*, VAdvancedChooserItem* cell) {
  VObjectLibItem* item = ItemOf(cell);
  out = item ? item->GetDisplayName() : VString();
}

sLONG VObjectLibWindowDelegate::CompareItems(VAdvancedChooser*, VAdvancedChooserItem* a, VAdvancedChooserItem* b) {
  VObjectLibItem* first = ItemOf(a);
  VObjectLibItem* second = ItemOf(b);
  if (!first || !second) return 0;
  return sLONG(first->GetNameKey().CompareToString(second->GetNameKey(), false));
}

void VObjectLibWindowDelegate::GetItemPicture(VPicture& out, VAdvancedChooser*, VAdvancedChooserItem* cell, sLONG width,
                                              sLONG height, bool& ok) {
  VObjectLibItem* item = ItemOf(cell);
  if (!item) {
    out = VPicture();
    return;
  }
  ok = true;
  bool built = false;
  out = item->IsPreviewOutdated() || item->GetPreview().IsEmpty() ? item->BuildPreview(width, height, built)
                                                                   : item->GetPreview();
}

bool VObjectLibWindowDelegate::InvalidateItemPicture(VAdvancedChooser*, VAdvancedChooserItem* cell) {
  VObjectLibItem* item = ItemOf(cell);
  if (item) item->SetPreviewOutdated();
  return item != nullptr;
}

// --- scrap and drag ---

void VObjectLibWindowDelegate::PutItemsToScrap(VAdvancedChooser*, const VChooserItems& cells, VScrap* scrap) {
  if (!scrap) return;
  scrap->Clear();
  const std::string uuid = fDocument ? fDocument->GetLibraryUUID().ToUTF8() : std::string();
  scrap->PutData(Kind(kObjectLibraryScrapKind), uuid.data(), uuid.size());
  std::vector<const VObjectLibItem*> items;
  for (VAdvancedChooserItem* cell : cells)
    if (VObjectLibItem* item = ItemOf(cell)) items.push_back(item);
  VObjectLibItem::CopyItemsToScrap(items, scrap);
}

void VObjectLibWindowDelegate::PutItemsOnScrap(VAdvancedChooser* chooser, const VChooserItems& cells, sLONG) {
  PutItemsToScrap(chooser, cells, VScrap::GetPublicScrap());
}

void VObjectLibWindowDelegate::GetDragPicture(VAdvancedChooser*, const VChooserItems& cells, VPicture& out) {
  for (VAdvancedChooserItem* cell : cells)
    if (VObjectLibItem* item = ItemOf(cell); item && !item->GetPreview().IsEmpty()) {
      out = item->GetPreview();
      return;
    }
}

void VObjectLibWindowDelegate::GetAllowedActions(VAdvancedChooser*, const VChooserItems& cells, uLONG& bits) {
  const bool some = !cells.empty();
  const bool modifiable = fDocument && fDocument->IsModifiable();
  bits = 0;
  if (some) bits |= 0x08;
  if (modifiable && some) bits |= 0x04 | 0x20;
  if (modifiable && ScrapHoldsObjects(VScrap::GetPublicScrap())) bits |= 0x10;
}

void VObjectLibWindowDelegate::PasteFromScrap(VAdvancedChooser* chooser, VScrap* scrap) {
  if (!chooser || !fDocument) return;
  if (!scrap) scrap = VScrap::GetPublicScrap();
  if (!fDocument->IsModifiable() || !ScrapHoldsObjects(scrap)) return;
  VObjectLibItem* item = nullptr;
  if (!fDocument->AddItemFromScrap(scrap, &item) || !item) return;
  // The grid shows it in its place; it becomes the current object.
  FillChooser(fDialog, SelectedCategory(fDialog));
  if (const VChooserItems* cells = GetCells())
    for (size_t i = 0; i < cells->size(); ++i)
      if (ItemOf((*cells)[i]) == item) ShowCurrentItem(fDialog, sLONG(i));
}

void VObjectLibWindowDelegate::DeleteItems(VAdvancedChooser* chooser, const VChooserItems& cells) {
  // Form code reaches this through any action text, and a restricted library's file is writable.
  if (!fDocument || !fDocument->IsModifiable()) return;
  for (VAdvancedChooserItem* cell : cells) {
    VObjectLibItem* item = ItemOf(cell);
    if (!item) continue;
    // A refused removal still takes the cell out: the item comes back at the next fill.
    fDocument->RemoveItem(item);
    if (chooser) chooser->RemoveItem(cell, true);
  }
  ShowCurrentItem(fDialog, -1);
}

bool VObjectLibWindowDelegate::CanAcceptDrop(VAdvancedChooser*, VScrap* scrap) {
  if (!fDocument || !fDocument->IsModifiable() || !ScrapHoldsObjects(scrap)) return false;
  std::vector<uint8_t> bytes;
  if (!scrap->GetData(Kind(kObjectLibraryScrapKind), bytes)) return true;
  // Objects dragged out of this very library are not taken back.
  return !VString(std::string(bytes.begin(), bytes.end()).c_str()).EqualToString(fDocument->GetLibraryUUID(), false);
}

// --- keys and actions ---

sLONG VObjectLibWindowDelegate::KeyDown(VAdvancedChooser* chooser, uLONG keyCode, bool shift) {
  if (!chooser) return 0;
  if (keyCode != 8 && keyCode != 46) {
    const bool handled = chooser->KeyDown(keyCode, shift);
    if (keyCode >= 36 && keyCode <= 40) ShowCurrentItem(fDialog, chooser->GetSelectedIndex());
    return handled ? 1 : 0;
  }
  DeleteSelectedAfterConfirmation();
  return 0;
}

void VObjectLibWindowDelegate::DeleteSelectedAfterConfirmation() {
  VAdvancedChooser* chooser = GetChooser();
  if (!fDocument || !fDocument->IsModifiable() || !chooser) return;
  const VChooserItems selected = GetSelectedCells();
  if (selected.empty()) return;
  if (AskAreYouSure(VString("DelObjectFromObjectsLibrary"), 0)) DeleteItems(chooser, selected);
}

void VObjectLibWindowDelegate::RenameSelectedItem() {
  if (!fDocument || !fDocument->IsModifiable()) return;
  const VChooserItems selected = GetSelectedCells();
  VObjectLibItem* item = selected.empty() ? nullptr : ItemOf(selected.front());
  if (!item) return;
  VString prompt;
  if (!LookupIndexedString(prompt, 600, 8)) prompt = VString("New name of the object:");
  VString text = item->GetDisplayName();
  if (AskForText(prompt, text, VString(), VString(), 0) && !text.IsEmpty() && fDocument->RenameItem(item, text))
    item->SetName(text);
  ShowCurrentItem(fDialog, GetChooser() ? GetChooser()->GetSelectedIndex() : -1);
}

void VObjectLibWindowDelegate::ExecuteAction(const VString& action) {
  VAdvancedChooser* chooser = GetChooser();
  auto is = [&action](const char* name) { return action == VString(name); };
  if (is("copy_current_item")) {
    PutItemsToScrap(chooser, GetSelectedCells(), VScrap::GetPublicScrap());
  } else if (is("cut_current_item")) {
    const VChooserItems selected = GetSelectedCells();
    PutItemsToScrap(chooser, selected, VScrap::GetPublicScrap());
    DeleteItems(chooser, selected);
  } else if (is("clear_current_item")) {
    DeleteItems(chooser, GetSelectedCells());
  } else if (is("paste_clipboard")) {
    PasteFromScrap(chooser, VScrap::GetPublicScrap());
  } else if (is("rename_current_item")) {
    RenameSelectedItem();
  }
}

VQzDialog* CreateObjectLibraryWindow(VObjectLibDoc& document) {
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!dialogs) return nullptr;
  auto* delegate = new VObjectLibWindowDelegate(&document);
  VQzDialog* dialog =
      NewDialogFromForm(dialogs, VString(document.IsBuiltIn() ? "ObjectLibrary" : "ObjectLibrary_User"), delegate, false);
  if (!dialog) {
    delete delegate;
    return nullptr;
  }
  // The forms' code runs in the dialog's language context: its root's database finds the
  // handlers, which find the window through that context.
  VDBLanguageContext* context = dialog->GetLanguageContext();
  if (context && context->GetHostContext()) context = context->GetHostContext();
  VDBLanguageRoot* root = context ? context->GetRoot() : nullptr;
  if (auto* database = root ? dynamic_cast<VQzDatabase*>(root->GetDatabase()) : nullptr) {
    InstallNativeMethodFinder();
    for (const auto& [name, handler] : {std::pair{"C_OL_GET_CHOOSER_INFOS", &GetChooserInfos},
                                        std::pair{"C_OL_EXECUTE_METHOD", &ExecuteMethod}})
      if (!database->FindNativeMethod(VString(name))) database->RegisterNativeMethod(VString(name), handler);
  }
  if (!dialog->OpenWindow(0, 0)) {
    dialog->Close();
    dialog->Release();
    return nullptr;
  }
  return dialog;
}

void InstallObjectLibraryWindow() { SetObjectLibraryWindowMaker(&CreateObjectLibraryWindow); }
