#include "design/formeditor/PropertiesDelegate.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/base/taskuser.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/FormTableChoices.h"
#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "design/formeditor/LayoutEditor.h"
#include "design/formeditor/PropsPlugIn.h"
#include "forms/objects/VFormObject.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "legacy/compat/ValueBridges.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/controls/VDropDown.h"
#include "legacy/toolbox/docking/VPlugIn.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/fenestra/VWindow.h"
#include "platform/vuzorere/MacSystem.h"
#include "platform/vuzorere/Windows.h"
#include "runtime/QzStringLists.h"
#include "security/VSecurityManager.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

sWORD PropertiesDelegate::gDisplayOption = 1;
sWORD PropertiesDelegate::gSortOption = 1;
bool PropertiesDelegate::gUseThemes = true;

namespace {

const VString kDropObject("dropObject"), kDropObjRef("dropObjRef"), kThemes("chkThemes"),
    kThemeTabs("onglet_domaine"), kDisplay("pl_option_affichage"), kSort("pl_option_tri"), kMode("PL_bMode"),
    kPlus("pl_b_plus"), kMinus("pl_b_moins"), kListArea("listProps");

// The view of the dialog's area "listProps", hosted by the dialog's area machinery in the
// dialog's own window (it moves and sizes with it): the pane with the list fills it.
class PropertyListAreaView : public oldbox::VPlugIn {
 public:
  PropertyListAreaView(PropertiesDelegate* delegate, const oldbox::VString& name, oldbox::VAreaRecord* area,
                       LayoutEditor* editor)
      : VPlugIn(nullptr, name, area), fDelegate(delegate), fPane(new PropsPlugIn(this, editor)) {
    // Enabled, the area takes the dialog's focus on a click: the keys then come here.
    SetEnabled(true);
    fPane->SetDelegate(delegate);
    SetContentView(fPane);
    // The dialog's edit menu reaches the area as its edit commands: Undo and Redo go to the
    // document, the others to the cell being typed in.
    for (const auto& [number, name] : {std::pair<sLONG, const char*>{1, "Undo"}, {2, "Redo"}, {3, "Cut"}, {4, "Copy"},
                                       {5, "Paste"}, {6, "Clear"}, {7, "Select All"}})
      if (oldbox::VCommand* command = AddCommand(number, name)) command->SetEnabled(true, 0);
  }
  void HandleAreaEvent(oldbox::VAreaRecord& area) override {
    // The dialog sends its edit menu's commands without asking their state first (its shortcuts):
    // they go as things are now, the cell's text selected since the state was last asked.
    const uWORD what = area.event ? area.event->what : 0;
    if (what >= oldbox::kAreaUndo && what <= oldbox::kAreaRedo) RefreshEditCommands(false, nullptr, nullptr);
    VPlugIn::HandleAreaEvent(area);
  }
  bool HasEditActions(oldbox::VFrame* frame) const override { return frame == this; }
  // Bit 0: the document can undo, bit 1: redo.
  uLONG GetEditState() override { return uLONG(fPane->GetUndoState()); }
  intptr_t Notify(oldbox::VFrame* sender, sLONG message, void* data) override {
    if (message == 1 || message == 2) return fPane->Notify(sender, message, data);
    return VPlugIn::Notify(sender, message, data);
  }
  ~PropertyListAreaView() override {
    if (fDelegate) fDelegate->AreaViewGone();
  }
  PropertyListAreaView(const PropertyListAreaView&) = delete;
  PropertyListAreaView& operator=(const PropertyListAreaView&) = delete;
  // The palette goes first: the view tells it nothing more.
  void Forget() { fDelegate = nullptr; }
  PropsPlugIn* GetPane() const { return fPane; }

 private:
  PropertiesDelegate* fDelegate;
  PropsPlugIn* fPane;
};

std::vector<VPropertyTheme*>& Themes() {
  static std::vector<VPropertyTheme*> themes;
  return themes;
}

struct ThemeRow {
  const char* nameKey;
  sLONG kind;
  std::vector<sLONG> groups;
};

const std::vector<ThemeRow>& ThemeTable() {
  static const std::vector<ThemeRow> rows = {
      {"PL_allThemes", 0, {2000, 2001, 2031, 2002, 2015, 2028, 2016, 2021, 2003, 2034, 2035, 2009, 2017, 2033, 2022, 2019,
                           2024, 2023, 2004, 2010, 2014, 2020, 2005, 2007, 2011, 2008, 2018, 2025, 2026, 2030, 2013, 2012,
                           2006, 2032, 2036}},
      {"PL_definition", 0, {2000, 2002, 2015, 2023, 2030}},
      {"PL_action", 2, {2012, 2006}},
      {"PL_geometry", 2, {2001, 2031, 2004, 2010}},
      {"PL_value", 2, {2015, 2014, 2020, 2005}},
      {"PL_look", 2, {2007, 2011, 2008}},
      {"PL_specific", 1, {2028, 2016, 2021, 2003, 2034, 2035, 2009, 2017, 2033, 2022, 2019, 2024, 2023, 2018, 2025, 2026,
                          2013, 2032, 2036}},
  };
  return rows;
}

// The dialog's text array of that name.
class DialogArray {
 public:
  DialogArray(VQzDialog& dialog, const VString& name)
      : fVariable(VRefPtr<VDataSource_variable>::Adopt(new VDataSource_variable(dialog.GetLanguageContext(), 1, name, 5))),
        fArray(fVariable.Get()) {}
  // Read as it is: the form may keep its pop-ups as arrays of another text kind, which a text
  // array written over would empty.
  void Set(const std::vector<VString>& texts) {
    sLONG width = 0;
    const uint8_t type = fArray.GetValueType(&width);
    if (type != VT_ARRAY_STRING && type != VT_ARRAY_TEXT) fArray.EnsureArrayKind(VT_ARRAY_TEXT, 0);
    fArray.DeleteElements(1, fArray.GetCount());
    for (const VString& t : texts) fArray.AppendText(t);
  }
  std::vector<VString> Get() {
    std::vector<VString> texts;
    for (sLONG i = 1; i <= fArray.GetCount(); ++i) {
      VString t;
      fArray.GetTextElement(i, t);
      texts.push_back(t);
    }
    return texts;
  }
  sLONG Count() { return fArray.GetCount(); }
  sLONG Selected() { return fArray.GetSelectedElement(); }
  void Select(sLONG n) { fArray.SetSelectedElement(sWORD(n)); }

 private:
  VRefPtr<VDataSource_variable> fVariable;
  VDataSource_array fArray;
};

VString Identity(const LayoutObject* object) {
  char text[32];
  std::snprintf(text, sizeof text, "%llX", static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(object)));
  return VString(text);
}

VString FormNameOf(const VLayoutDocument& document) {
  VString name;
  if (VFormInfo* info = document.GetFormInfo()) {
    name = info->GetName();
    info->Release();
  }
  return name;
}

}  // namespace

VString Localized(sLONG list, sLONG item, const char* fallback) {
  VString text;
  if (!LookupIndexedString(text, list, item)) text = VString(fallback);
  return text;
}

namespace {

void PaletteBeep() { vuzorere::SysBeep(5); }

// The objects of a chain (groups and list boxes descended), in chain order.
void Walk(LayoutObject* first, std::vector<LayoutObject*>& out) {
  for (LayoutObject* o = first; o; o = o->GetNext()) {
    out.push_back(o);
    if (o->GetFirstChild()) Walk(o->GetFirstChild(), out);
  }
}

// Texts sorted by name, their references moving with them.
void SortWithReferences(std::vector<VString>& texts, std::vector<VString>& references) {
  std::vector<size_t> order(texts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    return texts[a].CompareTo(texts[b], false) == CR_SMALLER;
  });
  std::vector<VString> t, r;
  for (size_t i : order) t.push_back(texts[i]), r.push_back(references[i]);
  texts.swap(t);
  references.swap(r);
}

bool TextBefore(const VString& a, const VString& b) { return a.CompareTo(b, false) == CR_SMALLER; }


// The names of a form list's forms but the one of that key, sorted.
std::vector<VString> FormNamesBut(const VFormList* list, sLONG skippedKey) {
  std::vector<VString> names;
  for (sLONG i = 1; list && i <= list->CountForms(); ++i) {
    sLONG key = 0;
    VString name;
    if (list->GetFormAt(i, &key, &name) && key != skippedKey && !name.IsEmpty()) names.push_back(name);
  }
  std::sort(names.begin(), names.end(), TextBefore);
  return names;
}

struct Palettes {
  PropertiesDelegate* current = nullptr;
  PropertiesDelegate* design = nullptr;
  PropertiesDelegate* endUser = nullptr;
  // Palettes whose dialog closes once the list dropped down in them has left its loop.
  std::vector<PropertiesDelegate*> closing;
};
Palettes& GetPalettes() {
  static Palettes palettes;
  return palettes;
}

// A list dropped down in the palette runs its loop inside one of the palette's events: it ends
// first, and when that loop is below the caller the dialog closes once the loop is left.
void ClosePaletteDialog(PropertiesDelegate* palette) {
  Palettes& p = GetPalettes();
  if (!oldbox::VDropDown::EndOpenLists()) {
    if (std::find(p.closing.begin(), p.closing.end(), palette) == p.closing.end()) p.closing.push_back(palette);
    return;
  }
  std::erase(p.closing, palette);
  palette->CloseDialog();
}

}  // namespace

oldbox::VArrayString* ChoiceArray(const std::vector<VString>& texts) {
  auto* array = new oldbox::VArrayString();
  for (const VString& t : texts) {
    auto* text = new oldbox::VStr<255>();
    VStringToOldString(t, *text);
    array->AppendStringPtr(text, false);
  }
  return array;
}

// --- the delegate ----------------------------------------------------------------------------------

PropertiesDelegate::PropertiesDelegate(bool endUser) : fUntitled(Localized(679, 3, "Untitled")), fEndUser(endUser) {}

PropertiesDelegate::~PropertiesDelegate() {
  if (fAreaView) static_cast<PropertyListAreaView*>(fAreaView)->Forget();
  if (fOwnContext) {
    fOwnContext->ClearContextChain();
    fOwnContext->Release();
  }
}

VDBLanguageContext* PropertiesDelegate::OwnContext(VQzDatabase* dialogs) {
  if (!fOwnContext && dialogs) fOwnContext = dialogs->NewProcessContext(nullptr, nullptr);
  return fOwnContext;
}

void PropertiesDelegate::DialogCreated(VQzDialog* dialog) {
  fDialog = dialog;
  DialogArray(*dialog, kDropObject).Set({});
  DialogArray(*dialog, kDropObjRef).Set({});
  dialog->SetLongVariable(kThemes, gUseThemes ? 1 : 0);
  BuildThemeList(dialog);
}

void PropertiesDelegate::DialogOpened(VQzDialog* dialog) {
  fDialog = dialog;
  dialog->SetWindowTag(MakeOsType('F', 'O', 'R', 'M'));
  dialog->SetLongVariable(kThemes, gUseThemes ? 1 : 0);
  DialogArray display(*dialog, kDisplay);
  display.Set({VString("By object name"), VString("By data source")});
  display.Select(gDisplayOption ? 2 : 1);
  DialogArray sort(*dialog, kSort);
  sort.Set({VString("In form order"), VString("Sorted by name")});
  sort.Select(gSortOption ? 2 : 1);
  dialog->MarkVariablesChanged();
  dialog->RefreshIfChanged();
  dialog->InstallAreaViews(kListArea);
}

void PropertiesDelegate::DialogClosing(VQzDialog*) {
  fDialog = nullptr;
  Palettes& p = GetPalettes();
  if (p.current == this) p.current = nullptr;
  std::erase(p.closing, this);
}

void PropertiesDelegate::DialogClosed(VQzDialog* dialog) {
  if (!dialog || dialog != fKeptDialog) return;
  fKeptDialog = nullptr;
  dialog->Release();
}

void PropertiesDelegate::CloseDialog() {
  if (fKeptDialog) fKeptDialog->Close(false);
}

void PropertiesDelegate::DialogDestroyed(VQzDialog* dialog) {
  if (fDialog == dialog) fDialog = nullptr;
}

void PropertiesDelegate::CloseBoxClicked(VQzDialog* dialog) {
  if (dialog == fDialog) CloseDialog();
}

oldbox::VPlugIn* PropertiesDelegate::CreateAreaView(VQzDialog* dialog, const VString& area,
                                                    oldbox::VAreaRecord* record) {
  // Without the list (the legacy toolbox has not installed it) the palette keeps its own controls.
  if (area != kListArea || fAreaView || !HasPropertyListMaker() || !oldbox::VMemoryMgr::Get()) return nullptr;
  fDialog = dialog;
  oldbox::VStr<40> name;
  name.SetCString("listProps", oldbox::kCharSetAnsi);
  auto* view = new PropertyListAreaView(this, name, record, GetCurrentEditor());
  fAreaView = view;
  fPlugIn = view->GetPane();
  BindChoiceLists();
  if (fDocument) SetDocument(fDocument.Get(), true, true);
  return view;
}

void PropertiesDelegate::AreaViewGone() {
  fAreaView = nullptr;
  fPlugIn = nullptr;
}

bool PropertiesDelegate::LocateRow(sLONG propertyId, WindowID window, sLONG& x, sLONG& y) const {
  VFormObject* area = fDialog && fPlugIn && fPlugIn->GetPropertyList() ? fDialog->FindObject(kListArea) : nullptr;
  if (!area || fDialog->GetWindow().GetNativeWindow() != window) return false;
  // The list answers in its area's coordinates.
  if (!fPlugIn->GetPropertyList()->LocateRow(propertyId, x, y)) return false;
  VRect r;
  area->GetWindowBounds(r);
  x += sLONG(r.GetX()) - fAreaView->GetX();
  y += sLONG(r.GetY()) - fAreaView->GetY();
  return true;
}

LayoutEditor* PropertiesDelegate::GetCurrentEditor() const {
  return fDocument ? dynamic_cast<LayoutEditor*>(fDocument->GetEditor()) : nullptr;
}

oldbox::VCommand* PropertiesDelegate::GetPropertyCommand(sLONG id) const {
  return fPlugIn ? fPlugIn->GetCommands().GetCommand(id) : nullptr;
}

sLONG PropertiesDelegate::BuildThemeList(VQzDialog* dialog) {
  std::vector<VPropertyTheme*>& themes = Themes();
  if (themes.empty())
    for (const ThemeRow& row : ThemeTable()) themes.push_back(new VPropertyTheme(VString(row.nameKey), row.kind, row.groups));
  if (dialog) {
    std::vector<VString> names;
    for (VPropertyTheme* theme : themes) {
      VString name;
      GetLocalizedStringOrDefault(name, theme->name, theme->name.ToUTF8().c_str());
      names.push_back(name);
    }
    DialogArray tabs(*dialog, kThemeTabs);
    tabs.Set(names);
    if (tabs.Selected() < 1) tabs.Select(1);
  }
  return sLONG(themes.size());
}

void PropertiesDelegate::ReleasePropertyThemes() {
  for (VPropertyTheme* theme : Themes()) delete theme;
  Themes().clear();
}

const std::vector<VPropertyTheme*>& PropertiesDelegate::GetPropertyThemes() { return Themes(); }

std::vector<std::pair<sLONG, VString>> AccessChoices(VQzDatabase* database) {
  std::vector<std::pair<sLONG, VString>> choices{{0, Localized(132, 12, "Everybody")}};
  VQzDatabase* host = database ? database->GetHostDatabase() : nullptr;
  VSecurityManager* security = host ? host->GetSecurityManager() : database ? database->GetSecurityManager() : nullptr;
  if (!security) return choices;
  // Groups only: the form list keeps a group's id, and would read a user's back as another
  // group's, so a user offered here could never be chosen.
  for (auto& item : security->GetUsersOrGroups(1)) choices.push_back(std::move(item));
  return choices;
}

void PropertiesDelegate::FillUserAndGroupNames(std::vector<VString>& names) const {
  names.clear();
  for (auto& choice : AccessChoices(fDocument ? fDocument->database : nullptr)) names.push_back(std::move(choice.second));
}

std::vector<VString> PropertiesDelegate::GetObjectEntries() const {
  return fDialog ? DialogArray(*fDialog, kDropObject).Get() : std::vector<VString>();
}

std::vector<VString> PropertiesDelegate::GetObjectReferences() const {
  return fDialog ? DialogArray(*fDialog, kDropObjRef).Get() : std::vector<VString>();
}

sLONG PropertiesDelegate::GetSelectedObjectEntry() const {
  return fDialog ? DialogArray(*fDialog, kDropObject).Selected() : 0;
}

void PropertiesDelegate::RebuildObjectList() {
  FillUserAndGroupNames(fUsersAndGroups);
  VString formEntry = Localized(36, 3, "Form: ");
  formEntry.AppendString(FormNameOf(*fDocument));
  std::vector<VString> texts{formEntry}, references{VString("0")};
  std::vector<VString> editable, editableRefs, others, otherRefs;
  std::vector<LayoutObject*> objects;
  Walk(fDocument->GetPageFirstObject(-1), objects);
  const VFormProperties& p = fDocument->GetProperties();
  for (LayoutObject* o : objects) {
    // Objects of hidden layers stay out of the pop-up.
    if (o->level > 9 || !p.layerVisible[o->level]) continue;
    VString source;
    if (gDisplayOption && o->IsEditable() && o->GetDataSourceName(source) && !source.IsEmpty()) {
      source.AppendCString(" (").AppendString(o->name).AppendCString(")");
      editable.push_back(source);
      editableRefs.push_back(Identity(o));
    } else {
      others.push_back(o->name);
      otherRefs.push_back(Identity(o));
    }
  }
  if (gSortOption) {
    SortWithReferences(editable, editableRefs);
    SortWithReferences(others, otherRefs);
  }
  auto append = [&](const std::vector<VString>& t, const std::vector<VString>& r) {
    texts.insert(texts.end(), t.begin(), t.end());
    references.insert(references.end(), r.begin(), r.end());
  };
  if (!editable.empty() || !others.empty()) append({VString("-")}, {VString("0")});
  append(editable, editableRefs);
  if (!editable.empty() && !others.empty()) append({VString("-")}, {VString("0")});
  append(others, otherRefs);
  DialogArray(*fDialog, kDropObject).Set(texts);
  DialogArray(*fDialog, kDropObjRef).Set(references);
  fAllObjectNames.clear();
}

void PropertiesDelegate::RebuildAllObjectNames() {
  fAllObjectNames.clear();
  std::vector<LayoutObject*> objects;
  for (sLONG page = 0; page <= fDocument->CountPages(); ++page) Walk(fDocument->GetPageFirstObject(page), objects);
  for (LayoutObject* o : objects) fAllObjectNames.push_back(o->name);
  std::sort(fAllObjectNames.begin(), fAllObjectNames.end(),
            [](const VString& a, const VString& b) { return a.CompareTo(b, false) == CR_SMALLER; });
  fAllObjectNames.insert(fAllObjectNames.begin(),
                         {Localized(803, 51, "Automatic Size"), Localized(803, 52, "Fixed Size")});
}

void PropertiesDelegate::BindChoiceLists() {
  // Each command owns its copy: the pop-ups may sort or select in them.
  auto bind = [this](sLONG id, const std::vector<VString>& texts) {
    if (oldbox::VCommand* command = GetPropertyCommand(id)) command->SetValueList(ChoiceArray(texts), false);
  };
  // The form's size mode offers the two modes, then every object of the form.
  bind(150, fAllObjectNames);
  bind(103, fUsersAndGroups);
  bind(104, fUsersAndGroups);
  bind(110, fTableNames);
  bind(111, fInheritedForms);
  bind(240, fFieldTables);
  bind(526, fFieldTables);
  bind(340, fSubformSources);
}

void PropertiesDelegate::RebuildTableLists() {
  VQzDatabase* database = fDocument->database;
  fTableNames.assign(1, fUntitled);
  for (sLONG n = database ? GetDatabaseFirstTableNumber(database) : 0; n > 0; n = GetNextTableNumber(database, n)) {
    VDBQzTableProxy* table = GetDatabaseTableProxy(database, n);
    if (!table || table->GetParent() || !IsTableVisibleAndNotTrashed(table)) continue;
    VString name;
    GetTableName(table, name);
    fTableNames.push_back(name);
  }
  std::sort(fTableNames.begin() + 1, fTableNames.end(), TextBefore);
  // The objects read and take these very texts.
  fFieldTables.clear();
  for (FormTableChoice& c : FormTableChoices(*fDocument)) fFieldTables.push_back(std::move(c.text));
  fSubformSources.clear();
  fSubformNumbers.clear();
  for (FormTableChoice& c : SubformSourceChoices(*fDocument)) {
    fSubformSources.push_back(c.table == 0 ? fUntitled : std::move(c.text));
    fSubformNumbers.push_back(c.table);
  }
}

bool PropertiesDelegate::RebuildInheritedFormNames(bool force) {
  const sLONG table = fDocument->GetProperties().inheritedTable;
  if (!force && table == fInheritedTable) return false;
  fInheritedTable = table;
  VQzDatabase* database = fDocument->database;
  VDBQzTableProxy* proxy = table > 0 && database ? GetDatabaseTableProxy(database, table) : nullptr;
  const VFormList* list = !database ? nullptr : table > 0 ? (proxy ? database->GetTableFormList(proxy) : nullptr)
                                                          : database->GetProjectFormList();
  // The form edited never inherits from itself.
  const bool sameList = (table > 0 ? proxy : nullptr) == fDocument->table;
  fInheritedForms = FormNamesBut(list, sameList ? fDocument->formKey : 0);
  fInheritedForms.insert(fInheritedForms.begin(), fUntitled);
  return true;
}

void PropertiesDelegate::SelectEntryFromSelection() {
  LayoutEditor* editor = GetCurrentEditor();
  const std::vector<LayoutObject*> selected = editor ? editor->GetSelectedObjects(false) : std::vector<LayoutObject*>();
  sLONG entry = 1;
  if (selected.size() == 1) {
    entry = 0;
    const VString wanted = Identity(selected.front());
    const std::vector<VString> references = GetObjectReferences();
    for (size_t i = 0; i < references.size(); ++i)
      if (references[i] == wanted) {
        entry = sLONG(i) + 1;
        break;
      }
  } else if (selected.size() > 1) {
    entry = 0;
  }
  DialogArray(*fDialog, kDropObject).Select(entry);
  fDialog->MarkVariablesChanged();
  fDialog->RefreshIfChanged();
}

void PropertiesDelegate::SetDocument(VLayoutDocument* document, bool rebuild, bool refresh) {
  const bool other = document != fDocument.Get();
  bool rebind = false;
  if (document && fDialog && (rebuild || other)) {
    fDocument = VRefPtr<VLayoutDocument>(document);
    RebuildObjectList();
    rebind = true;
    refresh = true;
  }
  fDocument = VRefPtr<VLayoutDocument>(document);
  if (document && fDialog && refresh) {
    SelectEntryFromSelection();
    LayoutEditor* editor = GetCurrentEditor();
    if ((other || fAllObjectNames.empty()) && editor && editor->GetSelectedObjects(false).empty()) {
      RebuildAllObjectNames();
      rebind = true;
    }
  }
  // The table lists follow the document's table.
  if (document && (!fTablesBuilt || document->table != fCurrentTable)) {
    fTablesBuilt = true;
    fCurrentTable = document->table;
    RebuildTableLists();
    RebuildInheritedFormNames(true);
    rebind = true;
  } else if (document && RebuildInheritedFormNames(other)) {
    rebind = true;
  }
  if (rebind) BindChoiceLists();
  if (fPlugIn) {
    fPlugIn->SetEditor(GetCurrentEditor());
    fPlugIn->SetDocument(refresh || rebuild);
  }
}

void PropertiesDelegate::RefreshValues() {
  if (fPlugIn && fDocument) fPlugIn->RefreshValues();
}

void PropertiesDelegate::ChooseObject() {
  LayoutEditor* editor = GetCurrentEditor();
  if (!fDialog || !editor) return;
  const sLONG entry = DialogArray(*fDialog, kDropObject).Selected();
  if (entry < 1) return;
  if (entry == 1) {
    editor->ClearSelection(nullptr);
  } else {
    const std::vector<VString> references = DialogArray(*fDialog, kDropObjRef).Get();
    if (size_t(entry) > references.size()) return;
    std::vector<LayoutObject*> objects;
    Walk(fDocument->GetPageFirstObject(-1), objects);
    LayoutObject* chosen = nullptr;
    for (LayoutObject* o : objects)
      if (Identity(o) == references[size_t(entry) - 1]) chosen = o;
    if (!chosen) return;
    editor->ClearSelection(nullptr);
    editor->SelectObject(chosen);
  }
  editor->InvalidateAll(false);
  editor->UpdatePalettes(false, true);
  SetDocument(fDocument.Get(), false, true);
}

bool PropertiesDelegate::StepObject(sLONG step) {
  if (!fDialog || !fDocument) return false;
  // Each look at the pop-up's array is its own: choosing rebuilds the array.
  const std::vector<VString> texts = GetObjectEntries();
  const sLONG selected = GetSelectedObjectEntry();
  const sLONG from = selected >= 1 ? selected : (step > 0 ? 0 : sLONG(texts.size()) + 1);
  sLONG at = from + step;
  // A separator is stepped over.
  while (at >= 1 && at <= sLONG(texts.size()) && texts[size_t(at) - 1] == VString("-")) at += step;
  if (at < 1 || at > sLONG(texts.size())) {
    PaletteBeep();
    return false;
  }
  DialogArray(*fDialog, kDropObject).Select(at);
  ChooseObject();
  return true;
}

void PropertiesDelegate::ObjectDataChanged(VQzDialog* dialog, VFormObject* object) {
  if (!object || dialog != fDialog) return;
  VString name;
  object->GetName(name);
  if (name == kDropObject)
    ChooseObject();
  else
    ObjectClicked(dialog, 0, name);
}

void PropertiesDelegate::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  if (dialog != fDialog || !fDialog) return;
  if (name == kThemes) {
    gUseThemes = fDialog->GetLongVariable(kThemes) != 0;
  } else if (name == kThemeTabs) {
    const sLONG tab = DialogArray(*fDialog, kThemeTabs).Selected();
    if (tab < 1 || tab > sLONG(Themes().size())) return;
    if (fPlugIn && fPlugIn->GetPropertyList()) fPlugIn->GetPropertyList()->ShowThemeSet(tab);
    SetDocument(fDocument.Get(), false, true);
  } else if (name == kPlus || name == kMinus) {
    StepObject(name == kPlus ? 1 : -1);
  } else if (name == kMode) {
    // Both read with the meaning they open with: entry 2 is on.
    gDisplayOption = DialogArray(*fDialog, kDisplay).Selected() == 2 ? 1 : 0;
    gSortOption = DialogArray(*fDialog, kSort).Selected() == 2 ? 1 : 0;
    SetDocument(fDocument.Get(), true, false);
  }
}

// --- the manager's palettes -----------------------------------------------------------------------

PropertiesDelegate* GetCurrentPropertyListPalette() { return GetPalettes().current; }

bool IsPropertyListPaletteShown() {
  PropertiesDelegate* p = GetPalettes().current;
  return p && p->GetDialog();
}

bool ShowPropertyListPalette(LayoutEditor* editor, bool bringToFront) {
  if (!editor || !editor->GetDocument()) return false;
  Palettes& p = GetPalettes();
  const bool endUser = editor->IsEndUserEditor();
  if (p.current && p.current->IsEndUser() != endUser) p.current = endUser ? p.endUser : p.design;
  if (p.current && !p.current->GetDialog()) p.current = nullptr;
  // Shown again before its close came: it stays.
  if (PropertiesDelegate* closing = endUser ? p.endUser : p.design;
      !p.current && closing && closing->GetDialog() && std::erase(p.closing, closing) > 0)
    p.current = closing;
  if (!p.current) {
    PropertiesDelegate*& palette = endUser ? p.endUser : p.design;
    if (!palette) palette = new PropertiesDelegate(endUser);
    VQzDatabase* dialogs = GetDialogDatabase();
    if (!dialogs) return false;
    // The palette outlives the process that shows it first: without a language of the caller's
    // its variables live in a context of the program's dialogs made for it.
    taskuser* user = GetCurrentTaskUser();
    VDBLanguageContext* context = user ? user->GetLanguageContext() : nullptr;
    if (!context) context = palette->OwnContext(dialogs);
    VQzDialog* d = NewDialogFromFormInContext(dialogs, context, VString(endUser ? "PropertyList_EF" : "PropertyList"),
                                              palette, false);
    if (!d) return false;
    if (!d->OpenWindow(2, 0)) {
      VQzDialog::CloseAndReleaseDialog(&d);
      return false;
    }
    d->SetTitle(VString("Properties"));
    palette->KeepDialog(d);
    p.current = palette;
    palette->SetDocument(editor->GetDocument(), true, true);
    bringToFront = true;
  }
  if (bringToFront && p.current->GetDialog()) p.current->GetDialog()->BringToFront();
  p.current->SetDocument(editor->GetDocument(), false, true);
  return true;
}

void HidePropertyListPalette(LayoutEditor* editor) {
  Palettes& p = GetPalettes();
  if (!editor || !p.current) return;
  if (editor->IsEndUserEditor() && p.current->GetCurrentEditor() != editor) return;
  PropertiesDelegate* shown = p.current;
  ClosePaletteDialog(shown);
  PropertiesDelegate* other = shown->IsEndUser() ? p.design : p.endUser;
  p.current = other && other->GetDialog() ? other : nullptr;
}

void TogglePropertyListPalette(LayoutEditor* editor) {
  if (IsPropertyListPaletteShown())
    HidePropertyListPalette(editor);
  else
    ShowPropertyListPalette(editor, true);
}

void UpdatePropertyListPalette(LayoutEditor* editor, bool rebuild) {
  PropertiesDelegate* p = GetPalettes().current;
  if (!p || !p->GetDialog()) return;
  p->SetDocument(editor ? editor->GetDocument() : nullptr, rebuild, true);
}

void ForgetPropertyListEditor(LayoutEditor* editor) {
  Palettes& p = GetPalettes();
  for (PropertiesDelegate* palette : {p.design, p.endUser})
    if (palette && editor && palette->GetCurrentEditor() == editor) palette->SetDocument(nullptr, false, false);
}

bool CommitPropertyListTyping(LayoutEditor* editor) {
  Palettes& p = GetPalettes();
  for (PropertiesDelegate* palette : {p.design, p.endUser}) {
    if (!palette || !editor || !palette->GetDialog() || palette->GetCurrentDocument() != editor->GetDocument()) continue;
    PropsPlugIn* pane = palette->GetPlugInView();
    if (!pane || !pane->GetPropertyList()) continue;
    // The list taking the focus back ends the cell's editing, which applies what was typed.
    pane->GetPropertyList()->EndCellEditing(false);
    return true;
  }
  return false;
}

void PropertyListEditorClosed(LayoutEditor* editor, LayoutEditor* next) {
  Palettes& p = GetPalettes();
  if (!editor) return;
  for (PropertiesDelegate* palette : {p.design, p.endUser}) {
    if (!palette || !palette->GetDialog() || palette->GetCurrentDocument() != editor->GetDocument()) continue;
    if (next && next->GetDocument() && next->IsEndUserEditor() == palette->IsEndUser()) {
      palette->SetDocument(next->GetDocument(), true, true);
      continue;
    }
    // Nothing left for it to show: a palette open on a closed form would take edits that are
    // never stored.
    palette->SetDocument(nullptr, false, false);
    ClosePaletteDialog(palette);
    if (p.current == palette) {
      PropertiesDelegate* other = palette->IsEndUser() ? p.design : p.endUser;
      p.current = other && other->GetDialog() ? other : nullptr;
    }
  }
}

void PumpPropertyListPalette() {
  if (!GetPalettes().closing.empty() && oldbox::VDropDown::EndOpenLists())
    for (PropertiesDelegate* palette : std::vector<PropertiesDelegate*>(GetPalettes().closing)) ClosePaletteDialog(palette);
  PropertiesDelegate* p = GetPalettes().current;
  PropsPlugIn* pane = p ? p->GetPlugInView() : nullptr;
  if (!pane) return;
  // The list's own windows (a drop-down's list, a chooser's grid) are the toolbox's.
  oldbox::VWindow::ProcessPendingEvents(0);
  if ((pane = p->GetPlugInView())) pane->FlushPendingRows();
}

void ClosePropertyListPalettes() {
  Palettes& p = GetPalettes();
  oldbox::VDropDown::EndOpenLists();
  p.closing.clear();
  for (PropertiesDelegate** palette : {&p.design, &p.endUser}) {
    if (!*palette) continue;
    (*palette)->CloseDialog();
    delete *palette;
    *palette = nullptr;
  }
  p.current = nullptr;
  PropertiesDelegate::ReleasePropertyThemes();
  ReleasePropertyListTables();
}
