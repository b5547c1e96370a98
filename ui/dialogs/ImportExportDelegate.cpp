#include "ui/dialogs/ImportExportDelegate.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <iterator>

#include "data/ImportExportEngine.h"
#include "data/QueryFiles.h"
#include "database/QzValueTypes.h"
#include "database/TableProxyHelpers.h"
#include "database/VDBBaseContext.h"
#include "database/VDBQzTableProxy.h"
#include "database/VDBTableContext.h"
#include "app/base/VQzLocalizationManager.h"
#include "app/base/VQzMenuBar.h"
#include "database/VQzDatabase.h"
#include "database/StructureProperties.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/VFilterManager_resource.h"
#include "forms/FormPreviewPicture.h"
#include "platform/pictor/VPicture.h"
#include "forms/records/VFormList.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/input/DialQzRec.h"
#include "forms/objects/VFormObject.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext.h"
#include "language/values/VDataSource_proxy.h"
#include "language/interpreter/VDataSource_variable.h"
#include "runtime/QzAlerts.h"
#include "runtime/QzFileDialog.h"
#include "runtime/DisplayFormats.h"
#include "security/VSecurityManager.h"
#include "runtime/QzStringLists.h"
#include "platform/fundus/VTextConverters.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "ui/dialogs/DialogArrays.h"
#include "ui/dialogs/DialogEventWatcher.h"
#include "ui/dialogs/FormRecordUtilities.h"
#include "ui/dialogs/IE_PaneView.h"
#include "platform/fenestra/VMenu.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "ui/dialogs/VQzDialog.h"

using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

ImportExportDelegate* gCurrentDelegate = nullptr;

// The width of an "m" of the preview's 12-point Courier, in pixels.
constexpr double kPaneCharacterWidth = 7.0;
constexpr sLONG kCustomDelimiterPage = 3;
constexpr sLONG kXMLPage = 5;

struct DelimiterEntry {
  const char* key;
  const char* fallback;
  IE_Settings::Bytes4 bytes;
};
const DelimiterEntry kFieldDelimiters[] = {{"ImpExp_Delimiter_Tab", "Tab", {9, 0, 0, 0}},
                                           {"ImpExp_Delimiter_Semicolon", "Semicolon", {';', 0, 0, 0}},
                                           {"ImpExp_Delimiter_Comma", "Comma", {',', 0, 0, 0}},
                                           {"ImpExp_Delimiter_Space", "Space", {' ', 0, 0, 0}},
                                           {"ImpExp_Delimiter_None", "None", {0, 0, 0, 0}},
                                           {"ImpExp_Delimiter_Other", "Other", {0, 0, 0, 0}}};
const DelimiterEntry kRecordDelimiters[] = {{"ImpExp_Delimiter_Return", "Return", {13, 0, 0, 0}},
                                            {"ImpExp_Delimiter_Return_Linefeed", "Return and line feed", {13, 10, 0, 0}},
                                            {"ImpExp_Delimiter_Linefeed", "Line feed", {10, 0, 0, 0}},
                                            {"ImpExp_Delimiter_None", "None", {0, 0, 0, 0}},
                                            {"ImpExp_Delimiter_Other", "Other", {0, 0, 0, 0}}};
const DelimiterEntry kPaddings[] = {{"ImpExp_Padding_Space", "Space", {' ', 0, 0, 0}},
                                    {"ImpExp_Padding_Zero", "Zero", {'0', 0, 0, 0}},
                                    {"ImpExp_Delimiter_None", "None", {0, 0, 0, 0}},
                                    {"ImpExp_Delimiter_Other", "Other", {0, 0, 0, 0}}};
const std::pair<const char*, const char*> kPlatforms[] = {{"ImpExp_Platform_Automatic", "Automatic"},
                                                          {"ImpExp_Platform_Mac", "Mac OS"},
                                                          {"ImpExp_Platform_Windows", "Windows"},
                                                          {"ImpExp_Platform_Unix", "Unix"},
                                                          {"ImpExp_Platform_Custom", "Custom"}};
const char* const kNotations[] = {"Characters", "Decimal", "Hexadecimal"};
const char* const kFormats[] = {"Text", "Fixed-length text", "DIF", "SYLK", "dBASE", "Qz transfer file", "XML"};

VString Localized(const char* key, const char* fallback) {
  VString text;
  GetLocalizedStringOrDefault(text, VString(key), fallback);
  return text;
}

// The entries of a delimiter or padding menu (the end of the file takes the record's).
const DelimiterEntry* EntriesOf(const char* menu, size_t& count) {
  if (std::string(menu) == "a_EndField") {
    count = std::size(kFieldDelimiters);
    return kFieldDelimiters;
  }
  if (std::string(menu).starts_with("a_Pad")) {
    count = std::size(kPaddings);
    return kPaddings;
  }
  count = std::size(kRecordDelimiters);
  return kRecordDelimiters;
}

using dialogarrays::DialogVariable;
using dialogarrays::FillTextArray;
using dialogarrays::SelectedElement;
using dialogarrays::SelectElement;

constexpr char kSettingsRoot[] = "settings-import-export";

// A page map: a count byte, then per tab its text's item in string list 432, its icon offset and
// its page. Entries the resource's bytes do not hold are left out.
std::vector<IE_PageTab> ReadPageMap(sWORD id) {
  std::vector<IE_PageTab> tabs;
  oldbox::VResourceFile* file = oldbox::GetHostResourceFile();
  oldbox::VHandle handle = file ? file->GetResource(0x784D4150 /* xMAP */, id, nullptr) : nullptr;
  if (!handle) return tabs;
  if (const auto* data = reinterpret_cast<const uint8_t*>(file->LockResource(handle))) {
    const sLONG size = file->GetResourceSize(handle);
    const sLONG count = size > 0 ? std::min<sLONG>(data[0], (size - 1) / 3) : 0;
    for (sLONG i = 0; i < count; ++i) tabs.push_back({data[1 + 3 * i], data[3 + 3 * i]});
    file->UnlockResource(handle);
  }
  file->ReleaseResource(handle);
  return tabs;
}

// The texts of a string list from item 1 up to the first empty one.
std::vector<VString> ListTexts(sLONG list) {
  std::vector<VString> texts;
  for (sLONG item = 1;; ++item) {
    VString text;
    if (!LookupIndexedString(text, list, item) || text.IsEmpty()) return texts;
    texts.push_back(text);
  }
}

// The database's entry filters as named formats, "|" before each name.
std::vector<VString> NamedFilterFormats() {
  std::vector<VString> texts;
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  const VFilterManager* filters = database ? database->GetFilterManager() : nullptr;
  if (!filters) return texts;
  VFilterIterator iterator(filters);
  for (VFilter* filter; (filter = iterator.GetCurrent()) != nullptr; iterator.Next()) {
    VString named("|");
    named.AppendString(filter->GetName());
    texts.push_back(named);
    filter->Release();
  }
  return texts;
}

bool Named(const VString& name, const char* expected) { return name.EqualToString(VString(expected)); }

VString ObjectName(VFormObject* object) {
  VString name;
  if (object) object->GetName(name);
  return name;
}

}  // namespace

bool IsFieldKindSuitedToColumn(uint8_t field, uint8_t column) {
  if (field == column) return true;
  if (column == 0 || column == 33) return field == 0 || field == 2 || field == 24 || field == 33;
  if (column == 1) return field == 1 || field == 8 || field == 9 || field == 25 || field == 28;
  if (column == 8 || column == 9 || column == 25) return field == 8 || field == 9 || field == 25;
  return false;
}

// --- the shared delegate ---------------------------------------------------------------------

ImportExportDelegate::ImportExportDelegate(IE_Settings* settings, bool restoring)
    : fSettings(settings), fRestoring(restoring) {
  gCurrentDelegate = this;
}

ImportExportDelegate::~ImportExportDelegate() {
  if (fView) fView->Forget();
  if (gCurrentDelegate == this) gCurrentDelegate = nullptr;
}

static const char* ItemPaneAreaName(bool import) { return import ? "ImportView" : "ExportView"; }

oldbox::VPlugIn* ImportExportDelegate::CreateAreaView(VQzDialog*, const VString& area, oldbox::VAreaRecord* record) {
  // A legacy toolbox view: without the toolbox's memory the pane is not shown (the dialog's
  // buttons and lists still edit the items).
  if (area != VString(ItemPaneAreaName(IsImport())) || fView || !oldbox::VMemoryMgr::Get()) return nullptr;
  oldbox::VStr<40> name;
  name.SetCString(ItemPaneAreaName(IsImport()), oldbox::kCharSetAnsi);
  fView = new IE_PaneView(this, name, record);
  return fView;
}

void ImportExportDelegate::PaneViewGone(IE_PaneView* view) {
  if (fView == view) fView = nullptr;
}

void ImportExportDelegate::PaneEdited() {
  if (!fDialog) return;
  UpdateFormatPopups();
  UpdateOKButton();
}

namespace {

// The entries shown at the point: the chosen one, from 1 (a separator, at `separator` when given,
// counts as one); 0 for none.
sLONG PopUpTexts(const std::vector<VString>& texts, sLONG selected, sLONG screenX, sLONG screenY, sLONG separator = 0) {
  auto menu = nexa::VRefPtr<nexa::VMenu>::Adopt(new nexa::VMenu);
  std::vector<nexa::VMenuItem*> items;
  for (size_t i = 0; i < texts.size(); ++i) {
    if (sLONG(items.size() + 1) == separator) items.push_back(menu->AppendSeparator());
    items.push_back(menu->AppendItem(texts[i]));
    items.back()->SetChecked(sLONG(i + 1) == selected);
  }
  nexa::VRefPtr<nexa::VMenuItem> chosen =
      menu->TrackPopup(nexa::VPoint(nexa::GReal(screenX), nexa::GReal(screenY)), nexa::WindowID(0), false);
  const auto at = std::find(items.begin(), items.end(), chosen.Get());
  return chosen && at != items.end() ? sLONG(at - items.begin() + 1) : 0;
}

// The kinds a new table's column may take, in the order of the field type menu.
// Their texts are the strings of that number in the dialogs' group "FieldType".
const struct {
  const char* text;
  uint8_t kind;
  uint8_t string;
} kNewColumnKinds[] = {{"Alpha", 0, 1},           {"Text", 2, 2},   {"Real", 1, 3},  {"Float", 35, 12},
                       {"Integer", 8, 4},         {"Long Integer", 9, 5}, {"Integer 64 bits", 25, 13},
                       {"Date", 4, 6},            {"Time", 11, 7},  {"Boolean", 6, 8}, {"Picture", 3, 9},
                       {"BLOB", 30, 11}};

}  // namespace

void ImportExportDelegate::ChooseItemSource(IE_ItemView* item, sLONG screenX, sLONG screenY) {
  if (!item || !fDialog || InFormMode()) return;
  if (IsImport() && fSettings->fCreateTable) {
    std::vector<VString> group, texts;
    if (VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager())
      manager->GetOrderedStringsOfGroup(VString("FieldType"), group);
    sLONG current = 1;
    for (size_t i = 0; i < std::size(kNewColumnKinds); ++i) {
      const size_t string = kNewColumnKinds[i].string;
      texts.push_back(string <= group.size() && !group[string - 1].IsEmpty() ? group[string - 1]
                                                                             : VString(kNewColumnKinds[i].text));
      if (kNewColumnKinds[i].kind == item->GetColumnKind()) current = sLONG(i + 1);
    }
    const sLONG chosen = PopUpTexts(texts, current, screenX, screenY);
    if (chosen > 0 && item->GetColumn()) {
      item->GetColumn()->SetKind(kNewColumnKinds[chosen - 1].kind);
      FillFieldList();
    }
  } else {
    // Import offers no field first, the default item's name, and a separator: the column then
    // feeds nothing.
    std::vector<VString> texts;
    const VString unboundName = IEListText(440, 10, "Item");
    if (IsImport()) texts.push_back(unboundName);
    for (sLONG i = 1; i <= fFields->GetItemCount(); ++i) texts.push_back(fFields->GetItemAt(i)->GetTextRef());
    const sLONG chosen = PopUpTexts(texts, 0, screenX, screenY, IsImport() ? 2 : 0);
    const sLONG position = IsImport() ? chosen - 2 : chosen;
    if (position > 0) {
      AssignListFieldToItem(position, item);
      if (IsImport() && item->GetColumn() && item->GetItem().NamesField())
        item->GetColumn()->SetKind(item->GetItem().GetValueKind());
      if (!IsImport() && fSettings->GetFormat() != kIE_FixedText) fPane->ItemsChanged();
    } else if (IsImport()) {
      // The first entry, or none chosen: the item stands for no field.
      IE_Item unbound;
      unbound.Set(nullptr, 0, &unboundName);
      item->SetItem(unbound);
      item->SetColumn(item->GetColumn());
    }
  }
  UpdateFormatPopups();
  if (fView) fView->Refresh();
}

void ImportExportDelegate::ChooseItemFormat(IE_ItemView* item, sLONG screenX, sLONG screenY) {
  IE_FormatPopup popup;
  if (!item || !fDialog || IsImport() || InFormMode() || !item->GetColumn() ||
      !FormatPopupOfKind(item->GetColumnKind(), popup))
    return;
  nexa::VRefPtr<VDataSource_variable> variable = DialogVariable(fDialog, FormatPopupName(popup));
  VDataSource_array array(variable.Get());
  std::vector<VString> elements;
  for (sLONG n = 1; n <= array.GetCount(); ++n) {
    VString text;
    array.GetTextElement(n, text);
    elements.push_back(text);
  }
  std::vector<VString> texts;
  const bool none = FormatMenuLeadsWithNoFormat(popup);
  if (none) texts.push_back(IEListText(440, 11, "No format"));
  texts.insert(texts.end(), elements.begin(), elements.end());
  const sLONG chosen = PopUpTexts(texts, 0, screenX, screenY, none ? 2 : 0);
  if (!ApplyFormatMenuEntry(*item->GetColumn(), popup, chosen, elements)) return;
  PaneEdited();
  if (fView) fView->Refresh();
}

void ImportExportDelegate::PageShown(VQzDialog* dialog, sLONG) {
  fDialog = dialog;
  dialog->InstallAreaViews(VString(ItemPaneAreaName(IsImport())));
}

ImportExportDelegate* GetCurrentImportExportDelegate() { return gCurrentDelegate; }

VDBLanguageContext* ImportExportDelegate::GetContext() const {
  IE* engine = fSettings->GetEngine();
  return engine ? engine->GetLanguageContext() : nullptr;
}

VDBQzTableProxy* ImportExportDelegate::GetTable() const {
  VDBLanguageContext* context = GetContext();
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  VDBTableContext* table = base && fSettings->GetTableNumber() > 0
                               ? base->GetTableContextByNumber(fSettings->GetTableNumber(), true)
                               : nullptr;
  return table ? table->GetTableProxy() : nullptr;
}

void ImportExportDelegate::DialogCreated(VQzDialog* dialog) {
  fDialog = dialog;
  dialog->SetTextVariable(VString("v_FileName"), fSettings->GetFilePath());
  // The data source page belongs to the ODBC runs.
  dialog->SetObjectVisible(VString("b_Page4"), false, false);
  if (IsImport()) {
    fPane = std::make_unique<IE_ImportPlugIn>(fSettings, kPaneCharacterWidth);
  } else {
    fPane = std::make_unique<IE_ExportPlugIn>(fSettings, kPaneCharacterWidth);
  }
  fPane->SetItemGoing([this](const IE_ItemView* item) {
    if (fView) fView->ItemGoing(item);
  });
  fFields = nexa::VRefPtr<VTree>::Adopt(new VTree);
  fForms = nexa::VRefPtr<VTree>::Adopt(new VTree);
  for (const char* menu : {"a_EndField", "a_EndRec", "a_EndFile", "a_PadAlpha", "a_PadNum", "a_PadDate"}) {
    size_t count = 0;
    const DelimiterEntry* entries = EntriesOf(menu, count);
    std::vector<VString> texts;
    for (size_t i = 0; i < count; ++i) texts.push_back(Localized(entries[i].key, entries[i].fallback));
    FillTextArray(dialog, menu, texts, 1);
  }
  std::vector<VString> notations;
  for (int i = 0; i < 3; ++i) notations.push_back(IEListText(434, i + 1, kNotations[i]));
  FillTextArray(dialog, "a_FormDel", notations, sWORD(NotationOfCharDisplay(fSettings->fCharDisplay)));
  FillValueFormatMenus();
  std::vector<VString> formats;
  const int offered = IsImport() ? 0 : int(std::size(kFormats));
  for (int i = 0; i < offered; ++i) formats.push_back(IEListText(431, i + 1, kFormats[i]));
  if (!IsImport()) FillTextArray(dialog, "a_Format", formats, sWORD(fSettings->GetFormat() + 1));
  FillTableMenu();
}

void ImportExportDelegate::DialogOpened(VQzDialog* dialog) {
  fDialog = dialog;
  if (saisierec* controller = dialog->GetFormController(); controller && !fWatcher) {
    fWatcher = std::make_unique<DialogEventWatcher>(controller->dialogObserver);
    fWatcher->Install(controller);
  }
  ShowSettingsControls();
  FillFieldList();
  fPane->SetFixedLengthLayout(fSettings->GetFormat() == kIE_FixedText);
  if (!fSettings->GetFilePath().IsEmpty()) dialog->SetTextVariable(VString("v_FileName"), fSettings->GetFilePath());
  RebuildItems(true);
  fRestoring = false;
  dialog->InstallAreaViews(VString(ItemPaneAreaName(IsImport())));
}

void ImportExportDelegate::DialogClosing(VQzDialog* dialog) {
  if (fWatcher) fWatcher->Remove(dialog->GetFormController());
}

void ImportExportDelegate::DialogDestroyed(VQzDialog*) {
  fDialog = nullptr;
}

void ImportExportDelegate::RebuildItems(bool byType) {
  fPane->RemoveAllItems();
  // A form gives the columns, which the items then show as given ones.
  const bool creating = IsImport() && fSettings->fCreateTable;
  const bool fromForm = !fRestoring && !creating && InFormMode() &&
                        (IsImport() ? fSettings->ImportColumnsFromForm(GetContext(), &fSettings->fFormName)
                                    : fSettings->ExportColumnsFromForm(GetContext(), &fSettings->fFormName));
  if (fromForm) fRestoring = true;
  BuildItems(byType);
  if (fromForm) fRestoring = false;
  // The first column is the one the next field chosen goes to.
  if (IsImport() && fPane->GetFirstItem()) fPane->ClickItem(fPane->GetFirstItem());
  if (IE* engine = fSettings->GetEngine()) engine->PrepareRun();
  ShowRecordCount();
  ShowItems();
  UpdateOKButton();
}

void ImportExportDelegate::FillTableMenu() {
  std::vector<std::pair<VString, sWORD>> tables;
  VDBLanguageContext* context = GetContext();
  VDBBaseContext* base = context ? context->GetBaseContext() : nullptr;
  for (sLONG n = 1; base && n <= CountTables(); ++n) {
    VDBTableContext* table = base->GetTableContextByNumber(n, true);
    if (!table || !table->GetTableProxy()) continue;
    VString name;
    GetTableName(table->GetTableProxy(), name);
    tables.emplace_back(name, sWORD(n));
  }
  fTablePositions.clear();
  for (size_t i = 0; i < tables.size(); ++i) fTablePositions[tables[i].second] = sWORD(i + 1);
  std::stable_sort(tables.begin(), tables.end(), [](const auto& a, const auto& b) {
    return a.first.CompareToString(b.first) < 0;
  });
  if (fSettings->GetTableNumber() <= 0 && !tables.empty()) fSettings->SetTable(tables.front().second, context);
  std::vector<VString> names;
  sWORD selected = 0;
  nexa::VRefPtr<VDataSource_variable> ids = DialogVariable(fDialog, "a_C_TableID");
  VDataSource_array idArray(ids.Get());
  idArray.EnsureArrayKind(VT_ARRAY_LONGINT, 0);
  idArray.DeleteElements(1, idArray.GetCount());
  for (size_t i = 0; i < tables.size(); ++i) {
    names.push_back(tables[i].first);
    idArray.AppendLong(tables[i].second);
    if (tables[i].second == fSettings->GetTableNumber()) selected = sWORD(i + 1);
  }
  FillTextArray(fDialog, "a_Table", names, selected);
}

void ImportExportDelegate::FillFieldList() {
  fFields->RemoveAllItems(true, false, true, false, 1);
  fFields->SetEditableByUser(false);
  const int format = fSettings->GetFormat();
  const bool binaries = format == kIE_Native || format == kIE_XML || (IsImport() && format == kIE_ODBC);
  if (VDBQzTableProxy* table = GetTable()) {
    for (sWORD field = table->GetFirstFieldNumber(); field > 0; field = table->GetNextFieldNumber(field)) {
      const sLONG kind = GetFieldValueType(table, field, nullptr, 0);
      if (kind == kQzType_Subtable || (!binaries && (kind == kQzType_Picture || kind == kQzType_Blob))) continue;
      VString name;
      GetFieldName(table, field, name);
      fFields->AppendItem(name, field);
    }
  }
  fDialog->SetLongVariable(VString("l_Fields"), fFields->GetListRef());
  if (fFields->GetItemCount() > 0) SelectDialogListItem(fFields.Get(), fDialog->GetRecord(), fFields->GetItemAt(1));
}

void ImportExportDelegate::FillPlatformMenu() {
  fPlatformCodes.clear();
  std::vector<VString> texts;
  for (uint8_t code = 0; code < std::size(kPlatforms); ++code) {
    if (!PlatformOffered(!IsImport(), fSettings->GetFormat(), code)) continue;
    fPlatformCodes.push_back(code);
    texts.push_back(Localized(kPlatforms[code].first, kPlatforms[code].second));
  }
  FillTextArray(fDialog, "a_Platform", texts, 0);
  // dBASE and the native file have no line ends, nor has XML read in.
  const sLONG format = fSettings->GetFormat();
  const bool lineEnds = format != kIE_DBF && format != kIE_Native && !(IsImport() && format == kIE_XML);
  for (const char* name : {"a_Platform", "destination.comment", "destination.label"})
    fDialog->SetObjectVisible(VString(name), false, lineEnds);
  SelectPlatform();
}

void ImportExportDelegate::FillEncodingMenu() {
  const sLONG format = fSettings->GetFormat();
  std::vector<nexa::CharSet> sets;
  VString fallback("UTF-8");
  bool enabled = true;
  if (format == kIE_Text || format == kIE_FixedText || format == kIE_SYLK) {
    // Every character set the converters know but the two-byte and four-byte Unicode forms.
    for (sLONG code = nexa::VTC_UCS_4_BIGENDIAN; code <= nexa::VTC_UTF_7; ++code) sets.push_back(nexa::CharSet(code));
    for (sLONG code = nexa::VTC_MAC_ROMAN; code < nexa::VTC_MAC_ROMAN + 200; ++code) sets.push_back(nexa::CharSet(code));
  } else if (format == kIE_DIF || format == kIE_DBF) {
    // These formats are written in the one character set they have always used.
    enabled = false;
    fallback = fSettings->fEncoding.IsEmpty() ? VString("IBM437") : fSettings->fEncoding;
  } else if (format == kIE_XML && !IsImport()) {
    sets = {nexa::VTC_UTF_8, nexa::VTC_UTF_16_BIGENDIAN, nexa::VTC_ISO_8859_1, nexa::VTC_US_ASCII,
            nexa::VTC_WINDOWS_1252};
  }
  fEncodingNames.clear();
  std::vector<VString> texts;
  if (format == kIE_Text || format == kIE_FixedText || format == kIE_SYLK) {
    fEncodingNames.push_back(VString());
    texts.push_back(Localized("DefinedProgrammatically", "Defined by the program"));
  }
  const nexa::VTextConverters* converters = nexa::VTextConverters::Get();
  for (nexa::CharSet set : sets) {
    VString name;
    if (!converters->IsKnownCharSet(set) || !converters->GetNameFromCharSet(set, name) || name.IsEmpty()) continue;
    if (std::find_if(fEncodingNames.begin(), fEncodingNames.end(),
                     [&](const VString& n) { return n.EqualToString(name, true); }) != fEncodingNames.end())
      continue;
    fEncodingNames.push_back(name);
    texts.push_back(name);
  }
  if (format == kIE_DIF || format == kIE_DBF) {
    fEncodingNames.push_back(fallback);
    texts.push_back(fallback);
  }
  // An encoding the menu does not offer becomes its default.
  auto offered = [&](const VString& name) {
    return std::find_if(fEncodingNames.begin(), fEncodingNames.end(),
                        [&](const VString& n) { return n.EqualToString(name, true); });
  };
  if (!fEncodingNames.empty() && offered(fSettings->fEncoding) == fEncodingNames.end())
    fSettings->fEncoding = offered(fallback) != fEncodingNames.end() ? fallback : fEncodingNames.front();
  const auto selected = offered(fSettings->fEncoding);
  FillTextArray(fDialog, "a_Encode", texts,
                selected == fEncodingNames.end() ? 0 : sWORD(selected - fEncodingNames.begin() + 1));
  const bool shown = !fEncodingNames.empty();
  fDialog->SetObjectVisible(VString("a_Encode"), false, shown);
  fDialog->SetObjectVisible(VString("encoding.label"), false, shown);
  fDialog->SetObjectEnabled(VString("a_Encode"), false, enabled && fEncodingNames.size() > 1);
  // A byte-order mark belongs to the text formats.
  fDialog->SetObjectVisible(VString("ck_BOM"), false, format == kIE_Text || format == kIE_FixedText);
  fDialog->SetLongVariable(VString("ck_BOM"), fSettings->fWithBOM ? 1 : 0);
}

void ImportExportDelegate::SelectPlatform() {
  auto found = std::find(fPlatformCodes.begin(), fPlatformCodes.end(), fSettings->fPlatform);
  SelectElement(fDialog, "a_Platform", found == fPlatformCodes.end() ? 0 : sWORD(found - fPlatformCodes.begin() + 1));
}

void ImportExportDelegate::ShowDelimiter(const char* menu, const char* field, const IE_Settings::Bytes4& setting) {
  size_t count = 0;
  const DelimiterEntry* entries = EntriesOf(menu, count);
  sWORD selected = sWORD(count);  // "Other"
  for (size_t i = 0; i + 1 < count; ++i) {
    if (std::equal(setting.begin(), std::find(setting.begin(), setting.end(), 0), entries[i].bytes.begin(),
                   std::find(entries[i].bytes.begin(), entries[i].bytes.end(), 0))) {
      selected = sWORD(i + 1);
      break;
    }
  }
  SelectElement(fDialog, menu, selected);
  fDialog->SetTextVariable(VString(field), FormatCharCodes(setting, NotationOfCharDisplay(fSettings->fCharDisplay)));
}

void ImportExportDelegate::ShowDelimiters() {
  ShowDelimiter("a_EndField", "v_EndField", fSettings->fFieldDelimiter);
  ShowDelimiter("a_EndRec", "v_EndRec", fSettings->fRecordDelimiter);
  ShowDelimiter("a_EndFile", "v_EndFile", fSettings->fEndDelimiter);
  for (const PaddingControls& padding : Paddings()) ShowDelimiter(padding.menu, padding.field, *padding.setting);
  fDialog->MarkVariablesChanged();
}

std::vector<ImportExportDelegate::PaddingControls> ImportExportDelegate::Paddings() {
  return {{"a_PadAlpha", "v_PadAlpha", &fSettings->fAlphaPadding},
          {"a_PadNum", "v_PadNum", &fSettings->fNumericPadding},
          {"a_PadDate", "v_PadDate", &fSettings->fDatePadding}};
}

ImportExportDelegate::PaddingControls* ImportExportDelegate::PaddingOf(const VString& name, bool menu) {
  fPaddings = Paddings();
  for (PaddingControls& padding : fPaddings)
    if (Named(name, menu ? padding.menu : padding.field)) return &padding;
  return nullptr;
}

void ImportExportDelegate::DelimiterMenuChanged(const char* menu, const char* field, IE_Settings::Bytes4& setting) {
  size_t count = 0;
  const DelimiterEntry* entries = EntriesOf(menu, count);
  const sWORD chosen = SelectedElement(fDialog, menu);
  if (chosen < 1 || size_t(chosen) >= count) {
    // "Other": the user types the bytes.
    fDialog->GotoObject(VString(field));
    return;
  }
  setting = entries[chosen - 1].bytes;
  ShowDelimiter(menu, field, setting);
}

bool ImportExportDelegate::ReadDelimiterText(const char* menu, const char* field, IE_Settings::Bytes4& setting) {
  VString typed;
  fDialog->GetTextVariable(VString(field), typed);
  const IENotation notation = NotationOfCharDisplay(fSettings->fCharDisplay);
  if (typed.EqualToString(FormatCharCodes(setting, notation), true)) return false;
  setting = ParseCharCodes(typed, notation);
  ShowDelimiter(menu, field, setting);
  return true;
}

void ImportExportDelegate::SetPlatform(uint8_t platform) {
  fSettings->fPlatform = platform;
  fSettings->fRecordDelimiter = LineEndBytes(platform, fSettings->fRecordDelimiter);
  ShowDelimiters();
  if (platform == kIEPlatformCustom) fDialog->GotoPage(kCustomDelimiterPage);
}

void ImportExportDelegate::DelimitersChanged() {
  if (!IsImport()) return;
  if (IE* engine = fSettings->GetEngine()) {
    engine->ReleaseConverters();
    engine->OpenImportFile();
  }
  fPane->RemoveAllItems();
  fPane->ItemsChanged();
  RebuildItems(true);
}

void ImportExportDelegate::ShowItems() {
  if (fView) fView->Refresh();
  UpdateFormatPopups();
}

void ImportExportDelegate::FillValueFormatMenus() {
  std::vector<VString> alpha = NamedFilterFormats();
  std::vector<VString> numeric = alpha;
  for (const VString& text : ListTexts(156)) alpha.push_back(text);
  for (const VString& text : ListTexts(GetNumericFormatListId())) numeric.push_back(text);
  FillTextArray(fDialog, "a_FormAlpha", alpha, 0);
  FillTextArray(fDialog, "a_FormNum", numeric, 0);
  FillTextArray(fDialog, "a_FormBool", ListTexts(450), 0);
  FillDateTimeFormatMenus();
  for (size_t popup = 0; popup < kIE_FormatPopupCount; ++popup)
    fDialog->SetObjectEnabled(VString(FormatPopupName(IE_FormatPopup(popup))), false, false);
}

void ImportExportDelegate::FillDateTimeFormatMenus() {
  std::vector<VString> dates, times;
  if (fSettings->GetFormat() == kIE_XML) {
    // XML has forms of its own, numbered as the conversion numbers them.
    if (VQzLocalizationManager* manager = VQzLocalizationManager::GetApplicationManager()) {
      manager->GetOrderedStringsOfGroup(VString("ExpDate"), dates);
      manager->GetOrderedStringsOfGroup(VString("ExpTime"), times);
    }
  } else {
    dates = ListTexts(73);
    times = ListTexts(148);
  }
  FillTextArray(fDialog, "a_FormDate", dates, 0);
  FillTextArray(fDialog, "a_FormTime", times, 0);
}

void ImportExportDelegate::UpdateFormatPopups() {
  const IE_FormatPopupState state = fPane->GetFormatPopupState();
  for (size_t popup = 0; popup < kIE_FormatPopupCount; ++popup) {
    const char* name = FormatPopupName(IE_FormatPopup(popup));
    fDialog->SetObjectEnabled(VString(name), false, state.enabled[popup]);
    if (IE_FormatPopup(popup) == IE_FormatPopup::Date || IE_FormatPopup(popup) == IE_FormatPopup::Time) {
      SelectElement(fDialog, name, state.commonNumber[popup]);
    } else {
      dialogarrays::SetTextElement(fDialog, name, 0, state.commonText[popup]);
    }
  }
  fDialog->MarkVariablesChanged();
}

bool ImportExportDelegate::ValueFormatChosen(const VString& name) {
  for (size_t popup = 0; popup < kIE_FormatPopupCount; ++popup) {
    const char* popupName = FormatPopupName(IE_FormatPopup(popup));
    if (!Named(name, popupName)) continue;
    nexa::VRefPtr<VDataSource_variable> variable = DialogVariable(fDialog, popupName);
    VDataSource_array array(variable.Get());
    const sWORD element = array.GetSelectedElement();
    VString text;
    if (element < 1 || array.GetTextElement(element, text) != 0) return true;
    fPane->ApplyFormatFromPopup(IE_FormatPopup(popup), element, text);
    UpdateFormatPopups();
    return true;
  }
  return false;
}

std::vector<IE_PageTab> ImportExportDelegate::PageTabsOfFormat() const {
  const int format = fSettings->GetFormat();
  static const sWORD kImportMaps[] = {431, 432, 433, 433, 433, 431, 439};
  static const sWORD kExportMaps[] = {434, 435, 436, 436, 436, 431, 438};
  if (format < 0 || format >= int(std::size(kImportMaps))) return {};
  std::vector<IE_PageTab> tabs = ReadPageMap(IsImport() ? kImportMaps[format] : kExportMaps[format]);
  if (format == kIE_Native) {
    // The transfer file shows one tab; on import its page comes from a map of its own.
    // Erased, not resized: GCC 12 optimising warns in resize's growing path, which cannot run here.
    if (tabs.size() > 1) tabs.erase(tabs.begin() + 1, tabs.end());
    const std::vector<IE_PageTab> pages = IsImport() ? ReadPageMap(437) : std::vector<IE_PageTab>{};
    if (!tabs.empty()) tabs[0].page = pages.empty() ? 1 : pages[0].page;
  }
  return tabs;
}

sLONG ImportExportDelegate::PageOfButton(sLONG button) const {
  const std::vector<IE_PageTab> tabs = PageTabsOfFormat();
  if (tabs.empty()) return button == 3 && fSettings->GetFormat() == kIE_XML ? kXMLPage : button;
  return button >= 1 && size_t(button) <= tabs.size() ? tabs[size_t(button - 1)].page : 1;
}

void ImportExportDelegate::UpdatePageButtons() {
  const std::vector<IE_PageTab> tabs = PageTabsOfFormat();
  static const char* const kButtons[] = {"b_Page1", "b_Page2", "b_Page3"};
  static const char* const kFallbacks[] = {"Fields", "Options", "Delimiters", "XML"};
  if (tabs.empty()) {
    const bool xml = fSettings->GetFormat() == kIE_XML;
    fDialog->SetObjectTitle(VString("b_Page3"), false, IEListText(432, xml ? 4 : 3, kFallbacks[xml ? 3 : 2]));
    if (fDialog->GetCurrentPage() == kXMLPage && !xml) fDialog->GotoPage(1);
    return;
  }
  bool shown = false;
  for (size_t i = 0; i < std::size(kButtons); ++i) {
    // A button the format has no tab for goes, as the tab would.
    const bool there = i < tabs.size();
    fDialog->SetObjectEnabled(VString(kButtons[i]), false, there);
    fDialog->SetObjectVisible(VString(kButtons[i]), false, there);
    if (!there) continue;
    const uint8_t text = tabs[i].text;
    fDialog->SetObjectTitle(VString(kButtons[i]), false,
                            IEListText(432, text, text >= 1 && text <= 4 ? kFallbacks[text - 1] : ""));
    shown = shown || tabs[i].page == fDialog->GetCurrentPage();
  }
  // A page the format has no tab for gives way to the first.
  if (!shown && fDialog->GetCurrentPage() != 4) fDialog->GotoPage(tabs[0].page);
}

void ImportExportDelegate::UpdateXMLControls() {
  IE_Settings& s = *fSettings;
  auto set = [&](const char* name, bool on) { fDialog->SetLongVariable(VString(name), on ? 1 : 0); };
  auto enable = [&](const char* name, bool on) { fDialog->SetObjectEnabled(VString(name), false, on); };
  set("ck_EncodePicture", s.fPNGPictures);
  set("ck_EncodeBinary", s.fBase64Binaries);
  if (IsImport()) {
    set("ck_Validation", s.fValidateXML);
    // Not validating keeps the alternate DTD's setting, only shown as off.
    set("ck_ReferAlternalDTD", s.fValidateXML && s.fHasAlternateDTD);
    enable("ck_ReferAlternalDTD", s.fValidateXML);
    enable("b_BrowseAlternalDTD", s.fValidateXML && s.fHasAlternateDTD);
    VString shown;
    if (s.fValidateXML && s.fHasAlternateDTD) shown = s.fAlternateDTD;
    fDialog->SetTextVariable(VString("v_ReferAlternalDTD"), shown);
    fDialog->MarkVariablesChanged();
    return;
  }
  set("ck_Indented", s.fWithIndentation);
  set("ck_ReplaceSP", s.fReplaceSpaces);
  // Exactly one DTD mode holds: no DTD unless one is made or referred to.
  if (!s.fGenerateDTD && !s.fReferenceDTD) s.fNoDTD = true;
  set("r_NoDTD", s.fNoDTD);
  set("r_GenerateDTD", s.fGenerateDTD);
  set("r_InsideDTD", s.fGenerateDTD && s.fDTDInside);
  set("r_OutsideDTD", s.fGenerateDTD && !s.fDTDInside);
  set("r_ReferExternalDTD", s.fReferenceDTD);
  enable("b_BrowseExternalDTD", s.fReferenceDTD);
  fDialog->SetTextVariable(VString("v_ReferExternalDTD"), s.fReferenceDTD ? s.fDTDName : VString());
  // A style sheet is applied unless it is only referred to.
  if (!s.fReferenceXSL && !s.fApplyXSL) s.fApplyXSL = true;
  set("ck_ReferExternalXSL", s.fUseXSL);
  set("r_Insert_XSLT", s.fReferenceXSL);
  set("r_Apply_XSLT", s.fApplyXSL);
  for (const char* name : {"r_Insert_XSLT", "r_Apply_XSLT", "b_BrowseExternalXSL"}) enable(name, s.fUseXSL);
  VString sheet;
  if (s.fUseXSL) sheet = s.fApplyXSL ? s.fXSLToApply : s.fXSLToReference;
  fDialog->SetTextVariable(VString("v_ReferExternalXSL"), sheet);
  fDialog->MarkVariablesChanged();
}

void ImportExportDelegate::UpdateOptionControls() {
  IE_Settings& s = *fSettings;
  auto set = [&](const char* name, bool on) { fDialog->SetLongVariable(VString(name), on ? 1 : 0); };
  set("ck_ColumnTitle", s.fWithColumnTitles);
  if (IsImport()) {
    set("rb_Create", s.fImportMode == 0);
    set("rb_Replace", s.fImportMode == 1);
    set("rb_Update", s.fImportMode == 2);
    set("ck_Index", s.fRebuildIndexes);
    fDialog->SetLongVariable(VString("v_FirstLine"), s.fFirstImportedLine);
    // Column names only matter to the fields of a new table.
    fDialog->SetObjectVisible(VString("ck_ColumnTitle"), false, s.fCreateTable);
  } else {
    set("r_All", s.fAllRecords);
    set("r_Select", !s.fAllRecords);
    set("ck_Title", s.fHasTitle);
    set("ck_LineNumber", s.fWithLineNumbers);
    // Without a title the field goes, empty, and its text waits in the settings.
    fDialog->SetObjectEnabled(VString("v_Title"), false, s.fHasTitle);
    fDialog->SetObjectVisible(VString("v_Title"), false, s.fHasTitle);
    fDialog->SetTextVariable(VString("v_Title"), s.fHasTitle ? s.fTitle : VString());
  }
  fDialog->MarkVariablesChanged();
}

bool ImportExportDelegate::OptionControlClicked(const VString& name) {
  IE_Settings& s = *fSettings;
  auto checked = [&](const char* control) { return fDialog->GetLongVariable(VString(control)) != 0; };
  if (Named(name, "rb_Create") || Named(name, "rb_Replace") || Named(name, "rb_Update")) {
    s.fImportMode = Named(name, "rb_Create") ? 0 : Named(name, "rb_Replace") ? 1 : 2;
  } else if (Named(name, "ck_Index")) {
    s.fRebuildIndexes = checked("ck_Index");
  } else if (Named(name, "r_All") || Named(name, "r_Select")) {
    // The count follows; the selection itself is left as it is until the export runs.
    s.fAllRecords = Named(name, "r_All");
    if (IE* engine = s.GetEngine()) engine->PrepareRun();
    ShowRecordCount();
  } else if (Named(name, "ck_Title")) {
    // A title cleared is kept (read on the way in), so that checking the box again brings it back.
    s.fHasTitle = checked("ck_Title");
  } else if (Named(name, "ck_LineNumber")) {
    s.fWithLineNumbers = checked("ck_LineNumber");
  } else if (Named(name, "ck_ColumnTitle")) {
    const bool on = checked("ck_ColumnTitle");
    if (on == s.fWithColumnTitles) return true;
    s.fWithColumnTitles = on;
    if (IsImport() && s.GetEngine()) {
      // The line of the names is not a record.
      s.fFirstImportedLine = std::max<sLONG>(1, s.fFirstImportedLine + (on ? 1 : -1));
      UpdateOptionControls();
      DelimitersChanged();
    }
  } else if (Named(name, "v_FirstLine")) {
    const sLONG first = std::max<sLONG>(1, fDialog->GetLongVariable(VString("v_FirstLine")));
    if (first == s.fFirstImportedLine) return true;
    s.fFirstImportedLine = first;
    UpdateOptionControls();
    DelimitersChanged();
  } else {
    return false;
  }
  UpdateOptionControls();
  UpdateXMLControls();
  return true;
}

bool ImportExportDelegate::InFormMode() const {
  return fSettings->SupportsForm() && !fSettings->fFormName.IsEmpty();
}

void ImportExportDelegate::FillModeTabs() {
  const bool offered = fSettings->SupportsForm() && !(IsImport() && fSettings->fCreateTable);
  FillTextArray(fDialog, "t_Mode", {IEListText(433, 1, "Fields"), IEListText(433, 2, "Form")}, InFormMode() ? 2 : 1);
  fDialog->SetObjectVisible(VString("t_Mode"), false, fSettings->SupportsForm());
  fDialog->SetObjectEnabled(VString("t_Mode"), false, offered);
}

void ImportExportDelegate::ShowModeControls() {
  const bool form = InFormMode();
  for (const char* name : {"l_Fields", "b_AddField", "b_AddAll", "b_DelField", "b_DelAll"})
    fDialog->SetObjectVisible(VString(name), false, !form);
  // A new table has no fields to default to.
  fDialog->SetObjectVisible(VString("b_DefaultFields"), false, !form && !ListNamesNewFields());
  fDialog->SetObjectVisible(VString("PictDfltField"), false, !form && !ListNamesNewFields());
  fDialog->SetObjectVisible(VString("l_Form"), false, form);
  fDialog->SetObjectVisible(VString("Preview"), false, form);
  if (IsImport()) fDialog->SetObjectVisible(VString("ck_Create"), false, !form && CreateTableOffered());
  ShowFormPreview();
}

void ImportExportDelegate::ShowFormPreview() {
  // The chosen form's first page, drawn from its definition (no record, no method run).
  std::unique_ptr<nexa::VPicture> preview;
  VDBQzTableProxy* table = GetTable();
  VFormList* forms = table && VQzDatabase::GetCurrentDatabase()
                         ? VQzDatabase::GetCurrentDatabase()->GetTableFormList(table)
                         : nullptr;
  const sLONG index = forms && InFormMode() ? forms->FindFormByName(fSettings->fFormName) : 0;
  sLONG key = 0;
  VString name;
  if (index > 0 && forms->GetFormAt(index, &key, &name))
    preview.reset(NewFormPreviewPicture(VQzDatabase::GetCurrentDatabase(), GetContext(), table, key));
  SetDialogPicture(fDialog->GetRecord(), VString("Preview"), preview.get());
}

void ImportExportDelegate::FillFormList() {
  fForms->RemoveAllItems(true, false, true, false, 1);
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  VDBQzTableProxy* table = GetTable();
  VFormList* forms = database && table ? database->GetTableFormList(table) : nullptr;
  VTreeItem* chosen = nullptr;
  for (sLONG i = 1; forms && i <= forms->CountForms(); ++i) {
    sLONG key = 0;
    VString name;
    if (!forms->GetFormAt(i, &key, &name)) continue;
    fForms->AppendItem(name, key);
    if (name.EqualToString(fSettings->fFormName, true)) chosen = fForms->GetItemAt(fForms->GetItemCount());
  }
  fDialog->SetLongVariable(VString("l_Form"), fForms->GetListRef());
  if (chosen) SelectDialogListItem(fForms.Get(), fDialog->GetRecord(), chosen);
}

void ImportExportDelegate::ModeTabChosen() {
  const sWORD tab = SelectedElement(fDialog, "t_Mode");
  fPane->RemoveAllItems();
  if (tab == 2) {
    fSettings->fFormName.Clear();
    FillFormList();
    // The first form of the table, until another is chosen.
    if (fForms->GetItemCount() > 0) {
      fSettings->fFormName = fForms->GetItemAt(1)->GetTextRef();
      SelectDialogListItem(fForms.Get(), fDialog->GetRecord(), fForms->GetItemAt(1));
    }
  } else {
    fSettings->fFormName.Clear();
    FillFieldList();
  }
  ShowModeControls();
  if (IsImport()) fPane->ItemsChanged();
  RebuildItems(false);
}

void ImportExportDelegate::FormChosen() {
  nexa::VRefPtr<VTreeItem> selected =
      nexa::VRefPtr<VTreeItem>::Adopt(RetainDialogListSelection(fForms.Get(), fDialog->GetRecord()));
  if (!selected || selected->GetTextRef().EqualToString(fSettings->fFormName, true)) return;
  fSettings->fFormName = selected->GetTextRef();
  if (IsImport()) fPane->ItemsChanged();
  RebuildItems(false);
  ShowFormPreview();
}

void ImportExportDelegate::ShowSettingsControls() {
  FillPlatformMenu();
  FillEncodingMenu();
  ShowDelimiters();
  UpdatePageButtons();
  UpdateXMLControls();
  UpdateOptionControls();
  UpdateFormatControls();
  FillModeTabs();
  if (InFormMode()) FillFormList();
  ShowModeControls();
}

void ImportExportDelegate::FileButton() {
  const std::string chosen = ChooseImportExportDocument(!IsImport(), fSettings->GetFormat());
  if (chosen.empty()) return;
  if (!IsImport()) {
    fSettings->SetFilePath(VString(chosen));
    fDialog->SetTextVariable(VString("v_FileName"), fSettings->GetFilePath());
    return;
  }
  VDBLanguageContext* context = GetContext();
  const VString previous = fSettings->GetFilePath();
  fPane->RemoveAllItems();
  // A file no engine reads is reported, and the dialog goes on with the one it had.
  if (!fSettings->SetImportFile(context, VString(chosen), true) && !fSettings->SetImportFile(context, previous, false)) {
    fDialog->SetTextVariable(VString("v_FileName"), VString());
    return;
  }
  fDialog->SetTextVariable(VString("v_FileName"), fSettings->GetFilePath());
  fPane->SetFixedLengthLayout(fSettings->GetFormat() == kIE_FixedText);
  ShowSettingsControls();
  fPane->ItemsChanged();
  RebuildItems(true);
}

bool ImportExportDelegate::ChooseXMLFile(const char* kind, const char* promptKey, const char* prompt, VString& outPath,
                                         VString& outName) {
  std::vector<nexa::VFilePath> paths;
  if (!ShowFileDialog(nexa::VFilePath(), VString(), VString(kind), Localized(promptKey, prompt), 0, paths, 0) ||
      paths.empty())
    return false;
  outPath = VString(paths.front().GetPosixPathUTF8());
  paths.front().GetFileName(outName);
  return true;
}

bool ImportExportDelegate::XMLControlClicked(const VString& name) {
  IE_Settings& s = *fSettings;
  auto checked = [&](const char* control) { return fDialog->GetLongVariable(VString(control)) != 0; };
  VString path, file;
  if (Named(name, "ck_EncodePicture")) {
    s.fPNGPictures = checked("ck_EncodePicture");
  } else if (Named(name, "ck_EncodeBinary")) {
    s.fBase64Binaries = checked("ck_EncodeBinary");
  } else if (Named(name, "ck_Indented")) {
    s.fWithIndentation = checked("ck_Indented");
  } else if (Named(name, "ck_ReplaceSP")) {
    s.fReplaceSpaces = checked("ck_ReplaceSP");
  } else if (Named(name, "r_NoDTD")) {
    s.fNoDTD = true, s.fGenerateDTD = false, s.fReferenceDTD = false;
  } else if (Named(name, "r_GenerateDTD")) {
    s.fNoDTD = false, s.fGenerateDTD = true, s.fReferenceDTD = false;
  } else if (Named(name, "r_InsideDTD") || Named(name, "r_OutsideDTD")) {
    s.fNoDTD = false, s.fGenerateDTD = true, s.fReferenceDTD = false;
    s.fDTDInside = Named(name, "r_InsideDTD");
  } else if (Named(name, "r_ReferExternalDTD")) {
    s.fNoDTD = false, s.fGenerateDTD = false, s.fReferenceDTD = true;
  } else if (Named(name, "b_BrowseExternalDTD")) {
    if (ChooseXMLFile("dtd", "ImpExp_Browse_DTD", "Choose a DTD", path, file)) s.fDTDName = file;
  } else if (Named(name, "ck_ReferExternalXSL")) {
    s.fUseXSL = checked("ck_ReferExternalXSL");
  } else if (Named(name, "r_Insert_XSLT")) {
    s.fReferenceXSL = true, s.fApplyXSL = false;
  } else if (Named(name, "r_Apply_XSLT")) {
    s.fReferenceXSL = false, s.fApplyXSL = true;
  } else if (Named(name, "b_BrowseExternalXSL")) {
    if (ChooseXMLFile("xsl;xslt", "ImpExp_Browse_XSL", "Choose a style sheet", path, file)) {
      s.fXSLToApply = path;
      s.fXSLToReference = file;
    }
  } else if (Named(name, "ck_Validation")) {
    s.fValidateXML = checked("ck_Validation");
  } else if (Named(name, "ck_ReferAlternalDTD")) {
    s.fHasAlternateDTD = checked("ck_ReferAlternalDTD");
  } else if (Named(name, "b_BrowseAlternalDTD")) {
    if (ChooseXMLFile("dtd", "ImpExp_Browse_DTD", "Choose a DTD", path, file)) s.fAlternateDTD = path;
  } else {
    return false;
  }
  UpdateXMLControls();
  // The radio buttons of other settings share the form's group: theirs are shown again.
  UpdateOptionControls();
  return true;
}

void ImportExportDelegate::ShowRecordCount() {
  IE* engine = fSettings->GetEngine();
  fDialog->SetLongVariable(VString("v_SelRec"), engine ? engine->GetRecordCountMagnitude() : 0);
}

sLONG ImportExportDelegate::SelectedFieldPosition() {
  nexa::VRefPtr<VTreeItem> selected =
      nexa::VRefPtr<VTreeItem>::Adopt(RetainDialogListSelection(fFields.Get(), fDialog->GetRecord()));
  for (sLONG i = 1; selected && i <= fFields->GetItemCount(); ++i)
    if (fFields->GetItemAt(i) == selected.Get()) return i;
  return 0;
}

void ImportExportDelegate::SelectFieldAt(sLONG position) {
  if (position >= 1 && position <= fFields->GetItemCount())
    SelectDialogListItem(fFields.Get(), fDialog->GetRecord(), fFields->GetItemAt(position));
}

bool ImportExportDelegate::ListNamesNewFields() const { return IsImport() && fSettings->fCreateTable; }

void ImportExportDelegate::AssignListFieldToItem(sLONG position, IE_ItemView* item) {
  VTreeItem* entry = position >= 1 && position <= fFields->GetItemCount() ? fFields->GetItemAt(position) : nullptr;
  if (!entry || !item) return;
  if (ListNamesNewFields()) {
    // The entry names a field of the table to be made, not one of the table the menu selects.
    IE_Item named;
    named.Set(nullptr, 0, &entry->GetTextRef());
    item->SetItem(named);
    item->SetColumn(item->GetColumn());
    if (IE_Field* column = item->GetColumn()) column->SetTitle(entry->GetTextRef());
    return;
  }
  AssignFieldToItem(GetTable(), sWORD(entry->GetRef()), item);
}

void ImportExportDelegate::AddListEntry(sLONG position, bool split) {
  VTreeItem* entry = position >= 1 && position <= fFields->GetItemCount() ? fFields->GetItemAt(position) : nullptr;
  if (!entry) return;
  const bool named = ListNamesNewFields();
  VDBQzTableProxy* table = named ? nullptr : GetTable();
  const sWORD field = named ? sWORD(0) : sWORD(entry->GetRef());
  const VString* name = named ? &entry->GetTextRef() : nullptr;
  if (split) {
    fPane->SplitItem(table, field, name);
  } else {
    fPane->AddItem(table, field, name);
  }
}

void ImportExportDelegate::AddSelectedField() {
  AddListEntry(SelectedFieldPosition(), fSettings->GetFormat() == kIE_FixedText && IsImport());
}

void ImportExportDelegate::HandleMouseEvent(VQzDialog* dialog, VFormObject* object, nexa::VMouseEvent*) {
  fDialog = dialog;
  if (!Named(ObjectName(object), "l_Fields") || !fWatcher || fWatcher->GetCode() != kFormEventDoubleClick) return;
  FieldListDoubleClicked();
  ShowItems();
  UpdateOKButton();
}

void ImportExportDelegate::ObjectDataChanged(VQzDialog* dialog, VFormObject* object) {
  fDialog = dialog;
  const VString name = ObjectName(object);
  if (ValueFormatChosen(name)) {
    ShowItems();
  } else if (Named(name, "a_Table")) {
    const sWORD element = SelectedElement(dialog, "a_Table");
    nexa::VRefPtr<VDataSource_variable> ids = DialogVariable(dialog, "a_C_TableID");
    VDataSource_array idArray(ids.Get());
    sLONG table = 0;
    if (element > 0 && idArray.GetLongElement(element, &table) == 0 && table != fSettings->GetTableNumber()) {
      fSettings->SetTable(sWORD(table), GetContext());
      fPane->RemoveAllItems();
      // Another table has forms of its own: the items go back to its fields.
      fSettings->fFormName.Clear();
      FillModeTabs();
      ShowModeControls();
      FillFieldList();
      if (IsImport()) fPane->ItemsChanged();
      RebuildItems(false);
    }
  } else if (Named(name, "a_EndField")) {
    DelimiterMenuChanged("a_EndField", "v_EndField", fSettings->fFieldDelimiter);
    DelimitersChanged();
  } else if (Named(name, "a_EndRec")) {
    DelimiterMenuChanged("a_EndRec", "v_EndRec", fSettings->fRecordDelimiter);
    fSettings->fPlatform = LineEndCodeOf(fSettings->fRecordDelimiter);
    SelectPlatform();
    DelimitersChanged();
  } else if (Named(name, "a_Encode")) {
    const sWORD element = SelectedElement(dialog, "a_Encode");
    if (element >= 1 && size_t(element) <= fEncodingNames.size() &&
        !fEncodingNames[size_t(element - 1)].EqualToString(fSettings->fEncoding, true)) {
      fSettings->fEncoding = fEncodingNames[size_t(element - 1)];
      // The file is read again in the new character set.
      DelimitersChanged();
    }
  } else if (Named(name, "a_EndFile")) {
    DelimiterMenuChanged("a_EndFile", "v_EndFile", fSettings->fEndDelimiter);
    DelimitersChanged();
  } else if (PaddingControls* padding = PaddingOf(name, true)) {
    DelimiterMenuChanged(padding->menu, padding->field, *padding->setting);
    ShowItems();
  } else if (Named(name, "a_Platform")) {
    const sWORD element = SelectedElement(dialog, "a_Platform");
    const uint8_t code = element >= 1 && size_t(element) <= fPlatformCodes.size() ? fPlatformCodes[size_t(element - 1)]
                                                                                    : uint8_t(kIEPlatformWindows);
    SetPlatform(code);
    DelimitersChanged();
  } else if (Named(name, "a_FormDel")) {
    const sWORD element = SelectedElement(dialog, "a_FormDel");
    if (element >= 1 && element <= 3) fSettings->fCharDisplay = CharDisplayOfNotation(IENotation(element));
    ShowDelimiters();
  } else if (Named(name, "a_Format") && !IsImport()) {
    const sWORD element = SelectedElement(dialog, "a_Format");
    if (element >= 1 && element <= sWORD(std::size(kFormats))) {
      const bool wasXML = fSettings->GetFormat() == kIE_XML;
      const bool hadBinaries = fSettings->GetFormat() == kIE_Native || wasXML;
      fSettings->SetFormat(element - 1);
      const bool hasBinaries = fSettings->GetFormat() == kIE_Native || fSettings->GetFormat() == kIE_XML;
      if (hadBinaries && !hasBinaries) static_cast<IE_ExportPlugIn*>(fPane.get())->RemoveUnexportableItems();
      if (wasXML != (fSettings->GetFormat() == kIE_XML)) FillDateTimeFormatMenus();
      UpdatePageButtons();
      if (fSettings->GetFormat() == kIE_Text) fSettings->fFieldDelimiter = {9, 0, 0, 0};
      if (fSettings->GetFormat() == kIE_FixedText) fSettings->fFieldDelimiter = {0, 0, 0, 0};
      fPane->SetFixedLengthLayout(fSettings->GetFormat() == kIE_FixedText);
      FillPlatformMenu();
      FillEncodingMenu();
      FillFieldList();
      ShowDelimiters();
      ShowItems();
    }
  }
  UpdateOKButton();
}

void ImportExportDelegate::ObjectClicked(VQzDialog* dialog, sLONG, const VString& name) {
  fDialog = dialog;
  // The title typed so far, before any control shown again from the settings replaces it.
  if (fSettings->fHasTitle && !IsImport()) dialog->GetTextVariable(VString("v_Title"), fSettings->fTitle);
  if (Named(name, "v_EndField")) {
    if (ReadDelimiterText("a_EndField", "v_EndField", fSettings->fFieldDelimiter)) DelimitersChanged();
  } else if (Named(name, "v_EndRec")) {
    if (ReadDelimiterText("a_EndRec", "v_EndRec", fSettings->fRecordDelimiter)) {
      fSettings->fPlatform = LineEndCodeOf(fSettings->fRecordDelimiter);
      SelectPlatform();
      DelimitersChanged();
    }
  } else if (Named(name, "ck_BOM")) {
    fSettings->fWithBOM = dialog->GetLongVariable(VString("ck_BOM")) != 0;
  } else if (Named(name, "v_EndFile")) {
    if (ReadDelimiterText("a_EndFile", "v_EndFile", fSettings->fEndDelimiter)) DelimitersChanged();
  } else if (PaddingControls* padding = PaddingOf(name, false)) {
    if (ReadDelimiterText(padding->menu, padding->field, *padding->setting)) ShowItems();
  } else if (Named(name, "b_AddField")) {
    const sLONG position = SelectedFieldPosition();
    AddSelectedField();
    SelectFieldAt(position + 1);
  } else if (Named(name, "b_AddAll")) {
    for (sLONG i = 1; i <= fFields->GetItemCount(); ++i) AddListEntry(i, false);
  } else if (Named(name, "b_DelField")) {
    fPane->RemoveSelectedItems();
  } else if (Named(name, "b_DelAll")) {
    fPane->RemoveAllItems();
  } else if (Named(name, "b_DefaultFields")) {
    RebuildItems(false);
  } else if (Named(name, "b_Page1") || Named(name, "b_Page2") || Named(name, "b_Page3")) {
    dialog->GotoPage(PageOfButton(sLONG(name[6] - u'0')));
  } else if (XMLControlClicked(name) || OptionControlClicked(name)) {
  } else if (Named(name, "t_Mode")) {
    ModeTabChosen();
  } else if (Named(name, "l_Form")) {
    FormChosen();
  } else if (Named(name, "b_Browse")) {
    FileButton();
  } else if (Named(name, "b_DefaultDel")) {
    fSettings->ResetDelimiters();
    fSettings->fPlatform = LineEndCodeOf(fSettings->fRecordDelimiter);
    ShowDelimiters();
    SelectPlatform();
    DelimitersChanged();
  } else if (Named(name, "b_Save")) {
    SaveSettingsFile();
  } else if (Named(name, "b_Load")) {
    LoadSettingsFile();
  } else if (Named(name, "b_OK") || Named(name, "bOK")) {
    if (fSettings->fHasTitle) dialog->GetTextVariable(VString("v_Title"), fSettings->fTitle);
  }
  ShowItems();
  UpdateOKButton();
}

void ImportExportDelegate::SaveSettingsFile() {
  if (fSettings->fHasTitle) fDialog->GetTextVariable(VString("v_Title"), fSettings->fTitle);
  std::vector<nexa::VFilePath> paths;
  if (!ShowFileDialog(nexa::VFilePath(), VString("My Settings.xml"), VString("xml"), VString(), kFileDialogSave, paths,
                      0) ||
      paths.empty())
    return;
  auto bag = nexa::VRefPtr<nexa::VValueBag>::Adopt(new nexa::VValueBag);
  fSettings->SaveToBag(*bag);
  VString xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  const std::string path = paths.front().GetPosixPathUTF8();
  if (bag->DumpXML(xml, VString(kSettingsRoot), true) != nexa::VE_OK || !WriteFileReplacing(path, xml.ToUTF8())) {
    IE reporter(GetContext(), fSettings);
    const VString shown(path);
    reporter.ReportImportExportError(kIEError_SettingsFile, 255, &shown);
  }
}

bool ImportExportDelegate::LoadSettingsFile() {
  std::vector<nexa::VFilePath> paths;
  if (!ShowFileDialog(nexa::VFilePath(), VString(), VString("xml"), VString(), 0, paths, 0) || paths.empty())
    return false;
  std::FILE* file = std::fopen(paths.front().GetPosixPathUTF8().c_str(), "rb");
  if (!file) return false;
  std::string bytes;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) bytes.append(buffer, n);
  std::fclose(file);
  auto bag = nexa::VRefPtr<nexa::VValueBag>::Adopt(new nexa::VValueBag);
  VString root;
  // A file that is no settings document leaves the dialog as it was.
  if (bag->LoadFromXMLBytes(bytes.data(), nexa::VSize(bytes.size()), &root) != nexa::VE_OK ||
      !root.EqualToString(VString(kSettingsRoot)))
    return false;
  fPane->RemoveAllItems();
  const VString path = fSettings->GetFilePath();
  const int format = fSettings->GetFormat();
  fSettings->LoadFromBag(*bag);
  // The file stays the one the dialog works on.
  fSettings->SetFilePath(path);
  if (IsImport()) {
    fSettings->SetFormat(format);
    if (IE* engine = fSettings->GetEngine()) {
      engine->ReleaseConverters();
      fSettings->DeleteImportColumns();
      engine->OpenImportFile();
      engine->AnalyseImportFile();
    }
    fSettings->LoadImportFields(*bag);
  } else {
    fSettings->LoadExportFields(*bag);
  }
  fRestoring = true;
  FillTableMenu();
  FillPlatformMenu();
  FillEncodingMenu();
  FillFieldList();
  ShowDelimiters();
  SelectElement(fDialog, "a_FormDel", sWORD(NotationOfCharDisplay(fSettings->fCharDisplay)));
  if (!IsImport()) SelectElement(fDialog, "a_Format", sWORD(fSettings->GetFormat() + 1));
  UpdatePageButtons();
  UpdateXMLControls();
  UpdateOptionControls();
  fPane->SetFixedLengthLayout(fSettings->GetFormat() == kIE_FixedText);
  RebuildItems(true);
  fRestoring = false;
  FillModeTabs();
  ShowModeControls();
  return true;
}

// --- import ----------------------------------------------------------------------------------

IE_ImportDelegate::IE_ImportDelegate(IE_Settings* settings, bool restoring) : ImportExportDelegate(settings, restoring) {}

void IE_ImportDelegate::DialogCreated(VQzDialog* dialog) {
  ImportExportDelegate::DialogCreated(dialog);
  UpdateFormatControls();
  ShowCreateTableControls();
}

void IE_ImportDelegate::UpdateFormatControls() {
  const int format = fSettings->GetFormat();
  const bool chosen = format == kIE_Text || format == kIE_FixedText;
  std::vector<VString> formats;
  for (int i = 0; i < 2; ++i) formats.push_back(IEListText(431, i + 1, kFormats[i]));
  FillTextArray(fDialog, "a_Format", formats, chosen ? sWORD(format + 1) : 0);
  fDialog->SetObjectVisible(VString("a_Format"), false, chosen);
  fDialog->SetObjectVisible(VString("v_Format"), false, !chosen);
  fDialog->SetTextVariable(VString("v_Format"), IEListText(431, format + 1, format < int(std::size(kFormats)) ? kFormats[format] : ""));
  fDialog->MarkVariablesChanged();
}

void IE_ImportDelegate::ObjectDataChanged(VQzDialog* dialog, VFormObject* object) {
  fDialog = dialog;
  if (!Named(ObjectName(object), "a_Format")) return ImportExportDelegate::ObjectDataChanged(dialog, object);
  const sWORD element = SelectedElement(dialog, "a_Format");
  if (element == 1 || element == 2) ChangeImportFormat(element - 1);
  UpdateOKButton();
}

void IE_ImportDelegate::ChangeImportFormat(int format) {
  IE* old = fSettings->GetEngine();
  if (format == fSettings->GetFormat() || !old) return;
  VDBLanguageContext* context = old->GetLanguageContext();
  const uint8_t platform = fSettings->fPlatform;
  fPane->RemoveAllItems();
  fSettings->fFieldDelimiter = format == kIE_Text ? IE_Settings::Bytes4{9, 0, 0, 0} : IE_Settings::Bytes4{0, 0, 0, 0};
  fSettings->DeleteImportColumns();
  const VString path = fSettings->GetFilePath();
  if (!fSettings->CreateEngineForFormat(context, path, format)) {
    // The file stays read as it was.
    fSettings->CreateEngineForFormat(context, path, format == kIE_Text ? kIE_FixedText : kIE_Text);
  }
  fSettings->fPlatform = platform;
  if (IE* engine = fSettings->GetEngine()) engine->OpenImportFile();
  fPane->SetFixedLengthLayout(fSettings->GetFormat() == kIE_FixedText);
  ShowSettingsControls();
  fPane->ItemsChanged();
  RebuildItems(false);
}

bool IE_ImportDelegate::CreateTableOffered() const {
  // Only a database that may change its structure takes a new table, and only from a designer.
  VQzDatabase* database = VQzDatabase::GetCurrentDatabase();
  VSecurityManager* security = database ? database->GetSecurityManager() : nullptr;
  return database && !database->IsCompiledMode() && (!security || security->CheckUserAccess(0));
}

bool IE_ImportDelegate::LoadSettingsFile() {
  const bool wasCreating = fSettings->fCreateTable;
  if (!ImportExportDelegate::LoadSettingsFile()) return false;
  const bool loadedCreating = fSettings->fCreateTable;
  // The loaded document decides where the records go: the controls show it, under the rights check.
  ShowCreateTableControls();
  if (fSettings->fCreateTable) {
    // The fields list names the new fields, as the loaded items name them.
    fFields->RemoveAllItems(true, false, true, false, 1);
    for (size_t i = 0; i < fPane->CountItems(); ++i) {
      VString name = fPane->GetItem(i)->GetItem().GetName();
      if (name.IsEmpty()) {
        name = IEListText(79, 4, "Field_");
        name.AppendLong(sLONG(i + 1));
      }
      fFields->AppendItem(name, sLONG(i + 1));
      fFields->GetItemAt(fFields->GetItemCount())->SetEnterable(true);
    }
    fFields->SetEditableByUser(true);
    fDialog->SetLongVariable(VString("l_Fields"), fFields->GetListRef());
  } else if (loadedCreating || wasCreating) {
    // A new table refused, or one no longer wanted: the columns go to the selected table's fields.
    fPane->RemoveAllItems();
    FillFieldList();
    fPane->ItemsChanged();
    RebuildItems(false);
  }
  FillModeTabs();
  return true;
}

void IE_ImportDelegate::ShowCreateTableControls() {
  const bool offered = CreateTableOffered();
  if (!offered) fSettings->fCreateTable = false;
  const bool creating = fSettings->fCreateTable;
  fDialog->SetObjectVisible(VString("ck_Create"), false, offered);
  fDialog->SetLongVariable(VString("ck_Create"), creating ? 1 : 0);
  fDialog->SetObjectVisible(VString("a_Table"), false, !creating);
  fDialog->SetObjectVisible(VString("v_TableName"), false, creating);
  fDialog->SetObjectVisible(VString("b_DefaultFields"), false, !creating);
  fDialog->SetTextVariable(VString("v_TableName"), fSettings->fTableName);
  fDialog->SetObjectVisible(VString("ck_ColumnTitle"), false, creating);
  fDialog->MarkVariablesChanged();
}

void IE_ImportDelegate::CreateTableClicked() {
  fSettings->fCreateTable = fDialog->GetLongVariable(VString("ck_Create")) != 0;
  if (fSettings->fCreateTable && fSettings->fTableName.IsEmpty()) {
    // The name the engine would give it, which the user may change.
    fSettings->fTableName = IEListText(22, 15, "Table_");
    fSettings->fTableName.AppendLong(CountTables() + 1);
  }
  ShowCreateTableControls();
  FillModeTabs();
  fPane->RemoveAllItems();
  if (!fSettings->fCreateTable) FillFieldList();
  fPane->ItemsChanged();
  RebuildItems(true);
}

void IE_ImportDelegate::BuildItemsFromSource() {
  fFields->RemoveAllItems(true, false, true, false, 1);
  const IE_FieldList& columns = fSettings->GetImportColumns();
  for (size_t i = 0; i < columns.size(); ++i) {
    VString name = columns[i]->GetTitle();
    if (name.IsEmpty()) {
      name = IEListText(79, 4, "Field_");
      name.AppendLong(sLONG(i + 1));
    }
    fPane->AddItem(nullptr, 0, &name);
    fFields->AppendItem(name, sLONG(i + 1));
    fFields->GetItemAt(fFields->GetItemCount())->SetEnterable(true);
  }
  fFields->SetEditableByUser(true);
  fDialog->SetLongVariable(VString("l_Fields"), fFields->GetListRef());
}

void IE_ImportDelegate::RenameItemsFromFieldList() {
  for (sLONG position = 1; position <= fFields->GetItemCount(); ++position) {
    IE_ItemView* item = fPane->GetItem(size_t(position - 1));
    if (!item) return;
    const VString& text = fFields->GetItemAt(position)->GetTextRef();
    if (text.IsEmpty() || text.EqualToString(item->GetItem().GetName(), true)) continue;
    IE_Item renamed;
    renamed.Set(nullptr, 0, &text);
    item->SetItem(renamed);
    item->SetColumn(item->GetColumn());
    // The new field takes the column's name.
    if (IE_Field* column = item->GetColumn()) column->SetTitle(text);
  }
}

bool IE_ImportDelegate::CanAccept(VQzDialog* dialog) {
  fDialog = dialog;
  if (!fSettings->fCreateTable) return true;
  VString name;
  dialog->GetTextVariable(VString("v_TableName"), name);
  return CheckTableName(name, true, nullptr);
}

void IE_ImportDelegate::ObjectClicked(VQzDialog* dialog, sLONG number, const VString& name) {
  fDialog = dialog;
  if (Named(name, "ck_Create")) {
    CreateTableClicked();
  } else if (Named(name, "l_Fields") && fSettings->fCreateTable) {
    RenameItemsFromFieldList();
  } else if ((Named(name, "b_OK") || Named(name, "bOK")) && fSettings->fCreateTable) {
    dialog->GetTextVariable(VString("v_TableName"), fSettings->fTableName);
    RenameItemsFromFieldList();
  }
  ImportExportDelegate::ObjectClicked(dialog, number, name);
}

void IE_ImportDelegate::BuildItems(bool byType) {
  if (!fRestoring && fSettings->fCreateTable) return BuildItemsFromSource();
  if (!fRestoring) return MatchItemsToFields(byType);
  // The columns as the settings bound them.
  std::vector<std::unique_ptr<IE_Item>> bound;
  for (const auto& column : fSettings->GetImportColumns())
    bound.push_back(column->GetItem() ? column->GetItem()->Clone() : std::make_unique<IE_Item>());
  for (const auto& item : bound) {
    VDBQzTableProxy* table = nullptr;
    sWORD field = 0;
    VString name;
    item->Get(&table, &field, &name);
    fPane->AddItem(table, field, name.IsEmpty() ? nullptr : &name);
  }
}

void IE_ImportDelegate::MatchItemsToFields(bool byType) {
  VDBQzTableProxy* table = GetTable();
  const IE_FieldList& columns = fSettings->GetImportColumns();
  std::vector<bool> taken(size_t(fFields->GetItemCount()) + 1, false);
  for (size_t i = 0; i < columns.size(); ++i) {
    sWORD field = 0;
    if (!byType) {
      if (sLONG(i) < fFields->GetItemCount()) field = sWORD(fFields->GetItemAt(sLONG(i + 1))->GetRef());
    } else {
      for (sLONG k = 1; k <= fFields->GetItemCount() && field == 0; ++k) {
        const sWORD candidate = sWORD(fFields->GetItemAt(k)->GetRef());
        if (taken[size_t(k)] || !IsFieldKindSuitedToColumn(uint8_t(GetFieldValueType(table, candidate, nullptr, 0)),
                                                           columns[i]->GetKind()))
          continue;
        taken[size_t(k)] = true;
        field = candidate;
      }
    }
    fPane->AddItem(field > 0 ? table : nullptr, field, nullptr);
  }
}

void IE_ImportDelegate::AssignFieldToItem(VDBQzTableProxy* table, sWORD field, IE_ItemView* item) {
  IE_Item unbound;
  const VString name = IEListText(440, 10, "Item");
  unbound.Set(nullptr, 0, &name);
  for (size_t i = 0; i < fPane->CountItems(); ++i) {
    IE_ItemView* other = fPane->GetItem(i);
    if (other != item && other->GetItem().Is(table, field)) {
      other->SetItem(unbound);
      other->SetColumn(other->GetColumn());
    }
  }
  IE_Item bound;
  bound.Set(table, field, nullptr);
  item->SetItem(bound);
  item->SetColumn(item->GetColumn());
}

void IE_ImportDelegate::FieldListDoubleClicked() {
  if (fSettings->GetFormat() == kIE_FixedText) {
    AddSelectedField();
    return;
  }
  IE_ItemView* current = fPane->GetCurrentItem() ? fPane->GetCurrentItem() : fPane->GetFirstItem();
  const sLONG position = SelectedFieldPosition();
  if (!current || position <= 0) return;
  AssignListFieldToItem(position, current);
  SelectFieldAt(position + 1);
  // The next column is the one the next double-click feeds.
  if (IE_ItemView* next = fPane->Next(current)) {
    fPane->ClickItem(next);
  } else {
    fPane->SelectAll(false);
  }
}

void IE_ImportDelegate::UpdateOKButton() {
  if (fDialog) fDialog->SetObjectEnabled(VString("b_OK"), false, fFields->GetItemCount() > 0);
}

// --- export ----------------------------------------------------------------------------------

IE_ExportDelegate::IE_ExportDelegate(IE_Settings* settings, bool restoring) : ImportExportDelegate(settings, restoring) {}

void IE_ExportDelegate::BuildItems(bool) {
  if (!fRestoring) return;
  // The settings' columns become items of their own: the pane makes its columns anew.
  IE_FieldList given;
  given.swap(fSettings->GetExportColumns());
  for (auto& column : given) {
    const IE_Item* item = column->GetItem();
    if (!item) continue;
    VDBQzTableProxy* table = nullptr;
    sWORD field = 0;
    VString name;
    item->Get(&table, &field, &name);
    if (IE_Field* made = fPane->AddItem(table, field, &name)) {
      made->SetDisplayFormat(column->GetDisplayFormat(), column->GetFormatNumber());
      made->SetWidth(column->GetWidth());
    }
  }
}

void IE_ExportDelegate::AssignFieldToItem(VDBQzTableProxy* table, sWORD field, IE_ItemView* item) {
  IE_Item bound;
  bound.Set(table, field, nullptr);
  item->SetItem(bound);
  if (IE_Field* column = item->GetColumn()) column->SetItem(&bound, false);
}

void IE_ExportDelegate::FieldListDoubleClicked() {
  const sLONG position = SelectedFieldPosition();
  AddSelectedField();
  SelectFieldAt(position + 1);
}

void IE_ExportDelegate::UpdateOKButton() {
  IE* engine = fSettings->GetEngine();
  const bool ok = !fSettings->GetExportColumns().empty() && engine && engine->GetRecordCountMagnitude() != 0;
  if (fDialog) fDialog->SetObjectEnabled(VString("b_OK"), false, ok);
}

// --- running the dialogs ---------------------------------------------------------------------

bool RunImportExportForm(ImportExportDelegate& delegate, const char* form) {
  // The form's variables live in the language of the run's process.
  VQzDialog* dialog = NewDialogFromFormInContext(GetDialogDatabase(), delegate.GetContext(), VString(form), &delegate, false);
  if (!dialog) return false;
  SetMenusForDialog(false);
  dialog->OpenWindow(1, 4);
  dialog->RunModalLoop();
  const bool accepted = dialog->IsAccepted();
  VQzDialog::CloseAndReleaseDialog(&dialog);
  SetMenusForDialog(true);
  return accepted;
}

void SetMenusForDialog(bool enabled) {
  VQzMenuBar* bar = GetCurrentProcessMenuBar();
  if (!bar) return;
  if (!enabled) HiliteCurrentMenu(0);
  constexpr sLONG kDialogMenus = 9;
  for (sLONG n = 1; n <= std::min(bar->CountMenus(), kDialogMenus); ++n) {
    vuzorere::MenuHandle menu = bar->GetMenuAt(n);
    if (enabled) {
      vuzorere::EnableMenuItem(menu, 0);
    } else if (n == 2) {
      for (sLONG item = 1; item <= kDialogMenus; ++item) vuzorere::EnableMenuItem(menu, item);
    } else {
      vuzorere::DisableMenuItem(menu, 0);
    }
  }
  UpdateMenuBarIfCurrent();
}

namespace {

// Only when the bag holds nothing yet: carriage return between records, tab between fields.
void AddDefaultTextSettings(nexa::VValueBag& bag) {
  if (!bag.IsEmpty()) return;
  nexa::VValueBag* text = new nexa::VValueBag;
  text->SetString(VString("delimiter_record"), VString("13"));
  text->SetString(VString("delimiter_field"), VString("9"));
  bag.AddElement(VString("text_settings"), text);
  text->Release();
}

}  // namespace

bool ShowImportDialog(IE_Settings& settings, bool restoring) {
  // The dialog shows the line end the file has, not the one asked for.
  IE* engine = settings.GetEngine();
  if (engine && (settings.GetFormat() == kIE_Text || settings.GetFormat() == kIE_FixedText)) {
    const std::string found = engine->GetRecordDelimiter();
    if (!found.empty() && found.size() <= 3) {
      settings.fRecordDelimiter = {0, 0, 0, 0};
      std::copy(found.begin(), found.end(), settings.fRecordDelimiter.begin());
      settings.fPlatform = LineEndCodeOf(settings.fRecordDelimiter);
    }
  }
  IE_ImportDelegate delegate(&settings, restoring);
  return RunImportExportForm(delegate, "Import");
}

bool ShowExportDialog(IE_Settings& settings, bool restoring) {
  IE_ExportDelegate delegate(&settings, restoring);
  return RunImportExportForm(delegate, "Export");
}

bool ImportData(VDBLanguageContext* context, const std::string& file, nexa::VValueBag* bag, bool show, VString& outPath) {
  outPath.Clear();
  IE_Settings settings(0, true);
  std::string path = file.empty() ? ChooseImportExportDocument(false, kIE_Text) : file;
  // No file chosen, or no engine reads it: no dialog and nothing imported.
  if (path.empty() || !settings.SetImportFile(context, VString(path), false)) return false;
  bool restoring = false;
  if (bag) {
    AddDefaultTextSettings(*bag);
    const int detected = settings.GetFormat();
    settings.LoadFromBag(*bag);
    settings.SetFilePath(VString(path));
    if (settings.GetFormat() != detected) settings.SetFormat(detected);
    IE* engine = settings.GetEngine();
    engine->ReleaseConverters();
    settings.DeleteImportColumns();
    engine->OpenImportFile();
    engine->AnalyseImportFile();
    settings.LoadImportFields(*bag);
    restoring = true;
  }
  bool run = true;
  if (show) {
    run = ShowImportDialog(settings, restoring);
  } else if (!bag) {
    settings.BindImportColumnsToTableFields(context);
  }
  if (!run) return false;
  const bool ok = settings.GetTableNumber() > 0 && settings.GetEngine()->Import();
  if (bag && show) {
    bag->Destroy();
    settings.SaveToBag(*bag);
  }
  if (ok) outPath = VString(path);
  return ok;
}

bool ExportData(VDBLanguageContext* context, const std::string& file, sLONG table, nexa::VValueBag* bag, bool show,
                VString& outPath) {
  outPath.Clear();
  IE_Settings settings(sWORD(table), false);
  settings.CreateEngine(context);
  bool restoring = false;
  if (bag) {
    AddDefaultTextSettings(*bag);
    const sWORD wanted = settings.GetTableNumber();
    settings.LoadFromBag(*bag);
    // The table asked for wins over the one the kept settings name.
    if (wanted > 0 && wanted != settings.GetTableNumber()) {
      settings.SetTable(wanted, context);
    } else {
      settings.LoadExportFields(*bag);
      restoring = !settings.GetExportColumns().empty();
    }
  }
  if (!file.empty()) settings.SetFilePath(VString(file));
  bool run = true;
  if (show) {
    run = ShowExportDialog(settings, restoring);
    if (run && bag) {
      bag->Destroy();
      settings.SaveToBag(*bag);
    }
  } else if (!bag) {
    settings.AddAllTableFieldsToExport(context);
  }
  if (!run) return false;
  IE* plain = settings.GetEngine();
  plain->PrepareRun();
  if (plain->GetRecordCountMagnitude() == 0) {
    ShowAlert(IEListText(441, 1, "There are no records to export."), 0);
    return true;
  }
  std::string path = settings.GetFilePathUTF8();
  if (path.empty()) path = ChooseImportExportDocument(true, settings.GetFormat());
  if (path.empty()) return true;
  settings.SetFilePath(VString(path));
  std::unique_ptr<IE> engine(NewEngineForFormat(settings.GetFormat(), context, &settings));
  if (!engine) return true;
  IE* raw = engine.get();
  settings.SetEngine(std::move(engine));
  const bool ok = raw->Export();
  if (ok) outPath = VString(path);
  return ok;
}
