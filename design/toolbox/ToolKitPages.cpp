#include "design/toolbox/ToolKitPages.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "commands/DatabaseParameters.h"
#include "app/base/VQzLocalizationManager.h"
#include "app/base/VQzMenuBar.h"
#include "database/VParameterResource.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "design/VMethodInfo.h"
#include "design/VMethodListIterator.h"
#include "design/formeditor/EditorDialogs.h"
#include "design/toolbox/PropertyDisplayers.h"
#include "forms/VFilterManager_resource.h"
#include "forms/objects/FormObjectEvents.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/CommandParameters.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "lists/PropertyBagUtilities.h"
#include "lists/VEnumManager.h"
#include "lists/VTree.h"
#include "lists/VTreeCommands.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fundus/VLong.h"
#include "resources/VQzUserLockManager.h"
#include "resources/VStyleSheetManager_resource.h"
#include "resources/VTipsManager.h"
#include "runtime/QzAlerts.h"
#include "security/VSecurityManager.h"
#include "ui/VMenuList.h"
#include "ui/VTreeMenu.h"
#include "ui/VTreeMenuManager.h"
#include "ui/dialogs/ToolKitPictureLibrary.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

CommandCall& Call(void* record) { return *static_cast<CommandCall*>(record); }

VQzUserLockManager* LocksOf(VQzDatabase* database) { return database ? GetUserLockManager(database) : nullptr; }

VString TextParameter(CommandCall& call, sLONG n) {
  VString text;
  GetTextParameter(call, n, text);
  return text;
}

// The variable a pointer parameter points to; null when it points to no variable.
VRefPtr<VDataSource> PointedVariable(CommandCall& call, sLONG n) {
  VariableReference reference;
  VDBLanguageContext* language = GetCallLanguageContext(call);
  if (!language || !GetPointerParameter(call, n, &reference) || !reference.isVariable) return nullptr;
  return VRefPtr<VDataSource>::Adopt(new VDataSource_variable(language, reference, kDataSourceConvert));
}

std::unique_ptr<VDataSource_array> ArrayOfParameter(CommandCall& call, sLONG n) {
  VRefPtr<VDataSource> source = PointedVariable(call, n);
  return source ? std::make_unique<VDataSource_array>(source.Get()) : nullptr;
}

VString PointedText(CommandCall& call, sLONG n) {
  VString text;
  if (VRefPtr<VDataSource> source = PointedVariable(call, n)) source->GetString(text);
  return text;
}

void SetPointedText(CommandCall& call, sLONG n, const VString& text) {
  if (VRefPtr<VDataSource> source = PointedVariable(call, n)) source->SetString(text);
}

// The array a pointer parameter points to made of the values: emptied, of the type, then filled.
template <class T, class Append>
void FillArrayParameter(CommandCall& call, sLONG n, uint8_t type, const std::vector<T>& values, Append append) {
  std::unique_ptr<VDataSource_array> array = ArrayOfParameter(call, n);
  if (!array || array->EnsureArrayKind(type, 0) != 0) return;
  if (const sLONG old = array->GetCount(); old > 0) array->DeleteElements(1, old);
  for (const T& value : values) append(*array, value);
}

void FillTextArray(CommandCall& call, sLONG n, const std::vector<VString>& texts) {
  FillArrayParameter(call, n, VT_ARRAY_UNITEXT, texts, [](VDataSource_array& a, const VString& t) { a.AppendText(t); });
}

void FillLongArray(CommandCall& call, sLONG n, const std::vector<sLONG>& values) {
  FillArrayParameter(call, n, VT_ARRAY_LONGINT, values, [](VDataSource_array& a, sLONG v) { a.AppendLong(v); });
}

// --- tips --------------------------------------------------------------------------------------------

void ListOfTips(void* record) {
  CommandCall& call = Call(record);
  std::vector<sLONG> numbers;
  std::vector<VString> names, texts;
  ToolKitTips* page = CurrentPage<ToolKitTips>();
  if (VTipsManager_resource* tips = page ? page->GetTips() : nullptr) {
    tips->FillTipLists(names, numbers);
    for (sLONG number : numbers) {
      VString text;
      tips->GetTipText(number, text, false);
      texts.push_back(text);
    }
  }
  FillLongArray(call, 1, numbers);
  FillTextArray(call, 2, names);
  FillTextArray(call, 3, texts);
}

void SaveTip(void* record) {
  CommandCall& call = Call(record);
  const sLONG number = GetLongParameter(call, 1);
  const VString name = TextParameter(call, 2), text = TextParameter(call, 3);
  ToolKitTips* page = CurrentPage<ToolKitTips>();
  VTipsManager_resource* tips = page ? page->GetTips() : nullptr;
  if (!tips || page->IsReadOnly()) return SetLongResult(call, -1);
  page->SetModified(true);
  if (number <= 0) return SetLongResult(call, tips->SaveTip(name, text, true, page->GetDesignLock()));
  const bool saved = tips->RenameTip(number, name, page->GetDesignLock()) &&
                     tips->SetTipText(number, text, page->GetDesignLock());
  SetLongResult(call, saved ? number : -1);
}

void DeleteTip(void* record) {
  CommandCall& call = Call(record);
  const sLONG number = GetLongParameter(call, 1);
  ToolKitTips* page = CurrentPage<ToolKitTips>();
  VTipsManager_resource* tips = page ? page->GetTips() : nullptr;
  const bool deleted = tips && !page->IsReadOnly() && tips->DeleteTip(number, page->GetDesignLock());
  if (deleted) page->SetModified(true);
  SetLongResult(call, deleted ? 0 : -1);
}

// --- choice lists ------------------------------------------------------------------------------------

VEnumManager_resource* EnumsOf(ToolKit* page) {
  VQzDatabase* database = page ? page->GetDatabase() : nullptr;
  return database ? database->GetEnumManager() : nullptr;
}

void ListOfChoiceLists(void* record) {
  CommandCall& call = Call(record);
  std::vector<sLONG> ids;
  std::vector<VString> names;
  ToolKitEnums* page = CurrentPage<ToolKitEnums>();
  if (VEnumManager_resource* enums = EnumsOf(page)) {
    std::vector<VRefPtr<VEnumInfo>> infos;
    enums->CollectEnumInfos(infos);
    for (const auto& info : infos) {
      VString name;
      info->GetName(name);
      ids.push_back(info->GetID());
      names.push_back(name);
    }
  }
  FillLongArray(call, 1, ids);
  FillTextArray(call, 2, names);
}

void LoadChoiceList(void* record) {
  CommandCall& call = Call(record);
  const VString name = TextParameter(call, 1);
  ToolKitEnums* page = CurrentPage<ToolKitEnums>();
  VEnumManager_resource* enums = EnumsOf(page);
  sLONG id = 0;
  const bool known = enums && enums->FindIdByName(name, &id) && id != 0;
  SetLongResult(call, known && GetTreeCommands() ? GetTreeCommands()->LoadChoiceListNative(name, page->GetDatabase()) : 0);
}

void AppendChoiceList(void* record) {
  CommandCall& call = Call(record);
  const sLONG reference = GetLongParameter(call, 1);
  const VString name = TextParameter(call, 2);
  ToolKitEnums* page = CurrentPage<ToolKitEnums>();
  VEnumManager_resource* enums = EnumsOf(page);
  VTree* list = GetTreeCommands() ? GetTreeCommands()->FindList(reference) : nullptr;
  sLONG id = 0;
  if (!enums || !list || page->IsReadOnly() || enums->SaveList(list, name, page->GetDesignLock(), &id) != 0)
    return SetLongResult(call, -1);
  page->CountChange();
  SetLongResult(call, id);
}

void SaveChoiceList(void* record) {
  CommandCall& call = Call(record);
  const sLONG id = GetLongParameter(call, 1);
  const VString newName = PointedText(call, 2);
  const sLONG reference = GetLongParameter(call, 3);
  ToolKitEnums* page = CurrentPage<ToolKitEnums>();
  VEnumManager_resource* enums = EnumsOf(page);
  VTree* list = GetTreeCommands() ? GetTreeCommands()->FindList(reference) : nullptr;
  sLONG result = -1;
  VString current;
  if (enums && list && !page->IsReadOnly() && enums->GetEnumName(id, current)) {
    result = id;
    if (!current.EqualToString(newName, true)) {
      sLONG other = 0;
      if (enums->FindIdByName(newName, &other) && other != 0 && other != id)
        result = -1;
      else if (enums->RenameList(id, newName, page->GetDesignLock()))
        current = newName;
      else
        result = -1;
    }
    if (result == id) {
      if (enums->UpdateList(list, id, page->GetDesignLock()) != 0)
        result = -1;
      else
        page->CountChange();
    }
  }
  // A refused rename puts the list's own name back in the form.
  if (result != id && !current.IsEmpty()) SetPointedText(call, 2, current);
  SetLongResult(call, result);
}

void DeleteChoiceList(void* record) {
  CommandCall& call = Call(record);
  const sLONG id = GetLongParameter(call, 1);
  ToolKitEnums* page = CurrentPage<ToolKitEnums>();
  VEnumManager_resource* enums = EnumsOf(page);
  const bool deleted = enums && !page->IsReadOnly() && id != 0 && enums->DeleteList(id, page->GetDesignLock());
  if (deleted) page->CountChange();
  SetLongResult(call, deleted ? 0 : -1);
}

// --- style sheets ------------------------------------------------------------------------------------

// The platform looks in the order of the form's rows.
constexpr sLONG kStyleRows[4] = {VStyleSheet::kMacOSX, VStyleSheet::kWin2000, VStyleSheet::kWinXP,
                                 VStyleSheet::kWinVista};

VStyleSheetManager_resource* StylesOf(ToolKit* page) {
  VQzDatabase* database = page ? page->GetDatabase() : nullptr;
  return database ? database->GetStyleSheetManager() : nullptr;
}

void ListOfStyles(void* record) {
  CommandCall& call = Call(record);
  std::vector<sLONG> ids;
  std::vector<VString> names;
  if (VStyleSheetManager_resource* styles = StylesOf(CurrentPage<ToolKitStyles>())) {
    std::vector<VRefPtr<VStyleSheet>> sheets;
    styles->GetStyleSheets(sheets);
    for (const auto& sheet : sheets) {
      ids.push_back(sheet->GetID());
      names.push_back(sheet->GetName());
    }
  }
  FillLongArray(call, 1, ids);
  FillTextArray(call, 2, names);
}

void LoadStyle(void* record) {
  CommandCall& call = Call(record);
  const sLONG id = GetLongParameter(call, 1);
  std::vector<VString> fonts;
  std::vector<sLONG> sizes, faces;
  VStyleSheetManager_resource* styles = StylesOf(CurrentPage<ToolKitStyles>());
  if (VStyleSheet* sheet = styles ? styles->FindStyleSheetById(id) : nullptr) {
    for (sLONG platform : kStyleRows) {
      VString font;
      sheet->GetFontName(platform, font);
      fonts.push_back(font);
      sizes.push_back(sheet->GetSize(platform));
      faces.push_back(sheet->GetFace(platform));
    }
  }
  FillTextArray(call, 2, fonts);
  FillLongArray(call, 3, sizes);
  FillLongArray(call, 4, faces);
}

void AppendStyle(void* record) {
  CommandCall& call = Call(record);
  const VString name = TextParameter(call, 1);
  ToolKitStyles* page = CurrentPage<ToolKitStyles>();
  VStyleSheetManager_resource* styles = StylesOf(page);
  sLONG id = -1;
  if (!styles || page->IsReadOnly() || name.IsEmpty() || styles->FindStyleSheet(name)) return SetLongResult(call, -1);
  VStyleSheet* sheet = styles->AddNewDefaultStyleSheet(name);
  if (sheet) {
    id = sheet->GetID();
    sheet->Release();
    if (!styles->Save()) id = -1;
  }
  if (id != -1) page->SetModified(true);
  SetLongResult(call, id);
}

void RenameStyle(void* record) {
  CommandCall& call = Call(record);
  const sLONG id = GetLongParameter(call, 1);
  const VString name = PointedText(call, 2);
  ToolKitStyles* page = CurrentPage<ToolKitStyles>();
  VStyleSheetManager_resource* styles = StylesOf(page);
  VStyleSheet* sheet = styles && !page->IsReadOnly() ? styles->FindStyleSheetById(id) : nullptr;
  if (!sheet) return SetLongResult(call, -1);
  if (sheet->GetName() == name) return SetLongResult(call, 0);
  VStyleSheet* other = styles->FindStyleSheet(name);
  if (!other && styles->RenameStyleSheet(id, name)) {
    page->SetModified(true);
    return SetLongResult(call, 0);
  }
  SetPointedText(call, 2, sheet->GetName());
  SetLongResult(call, -1);
}

void SaveStyle(void* record) {
  CommandCall& call = Call(record);
  const sLONG id = GetLongParameter(call, 1);
  ToolKitStyles* page = CurrentPage<ToolKitStyles>();
  VStyleSheetManager_resource* styles = StylesOf(page);
  VStyleSheet* sheet = styles && !page->IsReadOnly() ? styles->FindStyleSheetById(id) : nullptr;
  auto fonts = ArrayOfParameter(call, 2), sizes = ArrayOfParameter(call, 3), faces = ArrayOfParameter(call, 4);
  if (!sheet || !fonts || !sizes || !faces) return SetLongResult(call, -1);
  VStyleSheet_mutable edited(sheet->GetName());
  // Four looks: rows past the fourth are not the sheet's.
  const sLONG rows = std::min<sLONG>({fonts->GetCount(), sizes->GetCount(), faces->GetCount(), 4});
  for (sLONG i = 1; i <= rows; ++i) {
    VString font;
    sLONG size = 0, face = 0;
    fonts->GetTextElement(i, font);
    sizes->GetLongElement(i, &size);
    faces->GetLongElement(i, &face);
    edited.SetPlatformFont(kStyleRows[i - 1], font, std::clamp<sLONG>(size, 0, 255), std::clamp<sLONG>(face, 0, 255),
                           true);
  }
  if (!styles->AddStyleSheetWithId(id, edited)) return SetLongResult(call, -1);
  page->SetModified(true);
  SetLongResult(call, 0);
}

void DeleteStyle(void* record) {
  CommandCall& call = Call(record);
  const sLONG id = GetLongParameter(call, 1);
  ToolKitStyles* page = CurrentPage<ToolKitStyles>();
  VStyleSheetManager_resource* styles = StylesOf(page);
  if (!styles || page->IsReadOnly() || !styles->HasStyleSheet(id)) return SetLongResult(call, -1);
  styles->RemoveStyleSheet(id);
  styles->Save();
  page->SetModified(true);
  SetLongResult(call, 0);
}

// --- filters -----------------------------------------------------------------------------------------

VFilterManager_resource* FiltersOf(ToolKit* page) {
  VQzDatabase* database = page ? page->GetDatabase() : nullptr;
  return database ? database->GetFilterManager() : nullptr;
}

// The page, when it may write its filters.
ToolKitFilters* WritableFilters() {
  ToolKitFilters* page = CurrentPage<ToolKitFilters>();
  return page && !page->IsReadOnly() && FiltersOf(page) ? page : nullptr;
}

void AppendFilter(void* record) {
  CommandCall& call = Call(record);
  ToolKitFilters* page = WritableFilters();
  if (!page) return SetLongResult(call, -1);
  VFilterManager_resource* filters = FiltersOf(page);
  // The new filter is the list's last.
  VFilter* filter = filters->CreateDefaultFilter();
  const sLONG position = filter ? filters->GetCount() : -1;
  if (filter) filter->Release();
  page->SaveFilters();
  page->LoadFilterArrays(false);
  SetLongResult(call, position);
}

void DeleteFilter(void* record) {
  CommandCall& call = Call(record);
  const sLONG position = GetLongParameter(call, 1);
  ToolKitFilters* page = WritableFilters();
  VString name;
  if (!page || !FiltersOf(page)->GetFilterName(position, name)) return SetLongResult(call, -1);
  FiltersOf(page)->RemoveFilter(name);
  page->LoadFilterArrays(false);
  page->SaveFilters();
  SetLongResult(call, 0);
}

void DuplicateFilter(void* record) {
  CommandCall& call = Call(record);
  const sLONG position = GetLongParameter(call, 1);
  ToolKitFilters* page = WritableFilters();
  VString name;
  if (!page || !FiltersOf(page)->GetFilterName(position, name)) return SetLongResult(call, -1);
  const sLONG copy = FiltersOf(page)->DuplicateFilter(name);
  page->LoadFilterArrays(false);
  page->SaveFilters();
  SetLongResult(call, copy);
}

void UpdateFilter(void* record) {
  CommandCall& call = Call(record);
  const sLONG position = GetLongParameter(call, 1);
  const VString name = TextParameter(call, 2), contents = TextParameter(call, 3);
  ToolKitFilters* page = WritableFilters();
  VString oldName, oldContents;
  if (!page || !FiltersOf(page)->GetFilterName(position, oldName)) return SetLongResult(call, 0);
  VFilterManager_resource* filters = FiltersOf(page);
  filters->GetFilterValue(oldName, oldContents);
  page->fCurrentPosition = position;
  if (oldName == name && oldContents == contents) {
    page->fAlertShown = false;
    return SetLongResult(call, 0);
  }
  if (page->IsUniqueInDialogArray(VString("_bat_filters_name"), name, position)) {
    filters->ReplaceFilter(oldName, name, contents);
    page->LoadFilterArrays(false);
    page->SaveFilters();
    return SetLongResult(call, 0);
  }
  // The refusal is told on every other attempt: a form that asks again at once is not answered
  // twice with the same alert.
  if (!page->fAlertShown) ShowIndexedAlert(0, 1043, 34);
  page->fAlertShown = !page->fAlertShown;
  SetLongResult(call, -1);
}

// --- menus -------------------------------------------------------------------------------------------

void NewMenuBarID(void* record) {
  CommandCall& call = Call(record);
  ToolKitMenus* page = CurrentPage<ToolKitMenus>();
  VMenuList* menus = page ? page->GetMenuList() : nullptr;
  SetLongResult(call, menus ? menus->NextMenuBarNumber() : -1);
}

void NewMenuID(void* record) {
  CommandCall& call = Call(record);
  ToolKitMenus* page = CurrentPage<ToolKitMenus>();
  VMenuList* menus = page ? page->GetMenuList() : nullptr;
  SetLongResult(call, menus ? menus->NextSharedMenuId() : -1);
}

void TouchMethod(void*) {}

// The usable project methods of the database, then those its components share, in list order.
void MethodList(void* record) {
  CommandCall& call = Call(record);
  ToolKitMenus* page = CurrentPage<ToolKitMenus>();
  std::vector<VString> names;
  if (VQzDatabase* database = page ? page->GetDatabase() : nullptr)
    for (VMethodListIterator it(database, true); it.GetCurrent(); it.Next())
      if (it.GetCurrent()->IsUsable(false)) {
        VString name;
        it.GetCurrent()->GetName(name);
        names.push_back(name);
      }
  FillTextArray(call, 1, names);
}

// A reference number no menu item of the run has or will be given.
void NewMenuItemUniqueID(void* record) { SetLongResult(Call(record), VTreeMenuItem::TakeNewReference()); }

// The text a menu item's shortcut shows: its key and modifiers.
void ShortcutString(void* record) {
  CommandCall& call = Call(record);
  SetTextResult(call, FormatShortcut(TextParameter(call, 1), GetLongParameter(call, 2)));
}

// A menu item's shortcut edited in the shortcut dialog: parameter 1 points to the key text (a
// special key as its bracketed name), 2 to the stored modifiers (0x100 command, 0x200 shift,
// 0x800 alt). Both written back only when the dialog is confirmed.
void GetKeys(void* record) {
  CommandCall& call = Call(record);
  static constexpr struct {
    sLONG stored, dialog;
  } kBits[] = {{0x100, 0x10}, {0x200, 0x02}, {0x800, 0x08}};
  VRefPtr<VDataSource> modifiers = PointedVariable(call, 2);
  sLONG stored = 0;
  if (modifiers) modifiers->GetLong(&stored);
  ShortcutKeys keys;
  const VString text = PointedText(call, 1);
  keys.code = MenuKeyCodeFromName(text);
  // A special key is kept by its code: the dialog shows no character for it.
  if (keys.code == 0) keys.key = text;
  for (const auto& b : kBits)
    if (stored & b.stored) keys.modifiers |= b.dialog;
  if (!EditShortcut(keys)) return;
  SetPointedText(call, 1, keys.code != 0 ? text : keys.key);
  sLONG edited = 0;
  for (const auto& b : kBits)
    if (keys.modifiers & b.dialog) edited |= b.stored;
  if (modifiers) modifiers->SetLong(edited);
}

// The standard actions a menu item may run, their codes in array 2 and, when the database has a
// localization manager, their names in array 1. Structures of format 17 on no longer offer
// codes 24 and 25.
void StandardActions(void* record) {
  CommandCall& call = Call(record);
  ToolKitMenus* page = CurrentPage<ToolKitMenus>();
  VQzDatabase* database = page ? page->GetDatabase() : nullptr;
  static constexpr sLONG kCodes[] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 17, 31,
                                     18, 19, 20, 21, 22, 23, 32, 24, 25, 26, 27, 35, 36, 37, 38, 39, 40};
  const bool newFormat = database && GetParameterVersion(database->GetParameterResource()) >= 17;
  VQzLocalizationManager* localizer = database ? database->GetLocalizationManager() : nullptr;
  std::vector<VString> names;
  std::vector<sLONG> codes;
  for (size_t i = 0; i < std::size(kCodes); ++i) {
    if (newFormat && (i == 24 || i == 25)) continue;
    codes.push_back(kCodes[i]);
    if (!localizer) continue;
    VString name;
    if (i < 30) {
      const VString key((":xliff:MenuEditorStandardAction_" + std::to_string(i + 1)).c_str());
      // The names are the program's texts; a database may give its own.
      VQzLocalizationManager* program = VQzLocalizationManager::GetApplicationManager();
      if (!localizer->ResolveLocalizedText(key, nullptr, nullptr, name) &&
          !(program && program->ResolveLocalizedText(key, nullptr, nullptr, name)))
        name.Clear();
    } else {
      GetIndexedStringOrRef(131, sLONG(i) + 4, name);  // the last four: strings 34 to 37
    }
    names.push_back(name);
  }
  FillTextArray(call, 1, names);
  FillLongArray(call, 2, codes);
}

// Saves, then shows menu bar N of the structure as the current process's bar, for the developer to try.
void TestMenuBar(void* record) {
  CommandCall& call = Call(record);
  ToolKitMenus* page = CurrentPage<ToolKitMenus>();
  // What the form changed is tried out as it will be stored.
  if (page) page->SaveFormMenuBars();
  VMenuList* menus = page ? page->GetMenuList() : nullptr;
  const sLONG number = GetLongParameter(call, 1);
  const VString reference = menus ? menus->FindMenuRefById(number) : VString();
  if (reference.IsEmpty()) return;
  VTreeMenu* instance = menus->NewInstanceOfBar(reference);
  if (!instance) return;
  GetTreeMenuManager()->SetMenuBar(instance->GetReference(), instance->GetIdProperty(), -1);
  instance->Release();
}

// A read-only page asks for the menus again; 1 when it holds their lock.
void ReloadMenus(void* record) {
  CommandCall& call = Call(record);
  ToolKitMenus* page = CurrentPage<ToolKitMenus>();
  if (!page) return SetLongResult(call, 0);
  if (page->IsReadOnly()) {
    VQzUserLockManager* locks = LocksOf(page->GetDatabase());
    if (VQzUserLock* lock = locks ? locks->LockMenus(kQzLockFlag_Dialog, nullptr, nullptr) : nullptr) {
      page->SetDesignLock(lock, "TB_C_MNU_ReadOnly");
      page->LoadEditedLists();
    }
  }
  SetLongResult(call, page->IsReadOnly() ? 0 : 1);
}

}  // namespace

// --- users and groups --------------------------------------------------------------------------------

void ToolKitUsers::AttachUsersAndGroups(VQzDialog* dialog, const char* readOnlyVariable) {
  DialogAttached(dialog);
  CheckToolboxMenuItem();
  VQzUserLockManager* locks = LocksOf(GetDatabase());
  VQzUserLock* lock = locks ? locks->LockUsersAndGroups(kQzLockFlag_Dialog, nullptr, nullptr) : nullptr;
  if (lock && GetDatabase() && GetDatabase()->GetSecurityManager()) GetDatabase()->GetSecurityManager()->Refresh();
  SetDesignLock(lock, readOnlyVariable);
  dialog->SetLongVariable(VString("bat_Call_From_Language"), IsOpenedFromLanguage() ? 1 : 0);
}

void ToolKitUsers::DialogCreated(VQzDialog* dialog) {
  AttachUsersAndGroups(dialog, "TB_C_USER_ReadOnly");
  if (auto* user = dynamic_cast<VLong*>(GetArgument())) dialog->SetLongVariable(VString("bat_userID"), user->GetLong());
}

void ToolKitUsers::ObjectClicked(VQzDialog* dialog, sLONG number, const VString& name) {
  ToolKit::ObjectClicked(dialog, number, name);
  SetModified(true);
  CommitChanges();
}

void ToolKitGroups::DialogCreated(VQzDialog* dialog) { AttachUsersAndGroups(dialog, "TB_C_GROUP_ReadOnly"); }

void ToolKitGroups::ObjectClicked(VQzDialog* dialog, sLONG number, const VString& name) {
  auto chooseFile = [&](bool save, std::string& outPath) {
    std::unique_ptr<VFileDialog> chooser(save ? static_cast<VFileDialog*>(new VPutFileDialog())
                                              : static_cast<VFileDialog*>(new VGetFileDialog()));
    chooser->SetFileTypes({"QUG"});
    VString prompt;
    if (save) {
      GetIndexedStringOrRef(141, 5, prompt);
      chooser->SetMessage(prompt);
    }
    VFilePath path;
    if (!chooser->Run(path)) return false;
    outPath = path.GetPath().ToUTF8();
    if (save && (outPath.size() < 4 || outPath.substr(outPath.size() - 4) != ".QUG")) outPath += ".QUG";
    return true;
  };
  auto exportFile = [&] {
    std::string path;
    if (chooseFile(true, path)) ExportUsersAndGroups(GetDatabase(), path);
  };
  auto importFile = [&] {
    std::string path;
    if (!IsReadOnly() && chooseFile(false, path) && ImportUsersAndGroups(GetDatabase(), path) == 0)
      dialog->MarkVariablesChanged();
  };
  if (name == VString("bAction")) {
    if (dialog->GetLongVariable(VString("bat_bExport")) == 1) {
      dialog->SetLongVariable(VString("bat_bExport"), 0);
      exportFile();
    } else if (dialog->GetLongVariable(VString("bat_bImport")) == 1) {
      dialog->SetLongVariable(VString("bat_bImport"), 0);
      importFile();
    }
  } else if (name == VString("bat_bExport")) {
    exportFile();
  } else if (name == VString("bat_bImport")) {
    importFile();
  } else {
    ToolKit::ObjectClicked(dialog, number, name);
  }
  SetModified(true);
  CommitChanges();
}

int ExportUsersAndGroups(VQzDatabase* database, const std::string& path) {
  VSecurityManager* security = database ? database->GetSecurityManager() : nullptr;
  if (!security) return EINVAL;
  security->SaveModifiedParts();
  const std::vector<uBYTE> block = security->ExportUsers(false);
  if (block.empty()) return EIO;
  const std::string temporary = path + ".partial";
  const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return errno;
  size_t written = 0;
  int error = 0;
  while (written < block.size()) {
    const ssize_t n = ::write(fd, block.data() + written, block.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error = n < 0 ? errno : EIO;
      break;
    }
    written += size_t(n);
  }
  if (error == 0 && ::fsync(fd) != 0) error = errno;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) ::unlink(temporary.c_str());
  return error;
}

int ImportUsersAndGroups(VQzDatabase* database, const std::string& path) {
  VSecurityManager* security = database ? database->GetSecurityManager() : nullptr;
  if (!security) return EINVAL;
  std::ifstream in(path, std::ios::binary);
  if (!in) return ENOENT;
  std::vector<uBYTE> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return EIO;
  if (!security->ImportUsers(bytes.data(), bytes.size())) return -1;
  security->SaveModifiedParts();
  return 0;
}

// --- menus -------------------------------------------------------------------------------------------

ToolKitMenus::ToolKitMenus() {
  if (VQzDatabase* database = GetDatabase()) {
    fMenuList = std::make_unique<VMenuList>(*database);
    fMenuList->LoadMenuBars();
    fBars = new VTreeMenu(database);
    fMenus = new VTreeMenu(database);
  }
}

ToolKitMenus::~ToolKitMenus() {
  ReleaseFormLists();
  if (fBars) fBars->Release();
  if (fMenus) fMenus->Release();
}

namespace {

const VString kListReference("Qz_list_ref");

void ClearMenu(VTreeMenu& menu) {
  while (menu.GetItemCount() > 0) menu.RemoveMenuItemAt(menu.GetItemCount());
}

// The item of the edited list with that reference that holds a menu.
VTreeMenuItem* FindListItem(const VTreeMenu& list, sLONG reference) {
  for (sLONG i = 1; i <= list.GetItemCount(); ++i) {
    VTreeMenuItem* item = list.GetMenuItemAt(i);
    if (ToolKitMenus::ListReference(item) == reference && item->GetSubMenu()) return item;
  }
  return nullptr;
}

// An item of an edited list named after its menu; owned by the list.
VTreeMenuItem* AppendListItem(VTreeMenu& list, VTreeMenu* menu, sLONG reference) {
  auto item = nexa::VRefPtr<VTreeMenuItem>::Adopt(list.NewMenuItemWithText(menu->GetDistantName(), 0, false));
  item->SetSubMenu(menu);
  ToolKitMenus::SetListReference(item.Get(), reference);
  return item.Get();
}

// A menu as it is stored.
std::vector<uint8_t> MenuBytesOf(const VTreeMenu& menu) {
  nexa::VValueBag bag;
  menu.SaveToBag(bag);
  return MenuBagToBytes(bag);
}

sLONG ItemLong(const VTreeMenuItem& item, const char* key) {
  nexa::VLong value;
  return item.GetAttribute(VString(key), value) ? value.GetLong() : 0;
}

// The menu a linked item opens: the edited shared menu of that id, else null.
VTreeMenu* LinkedMenu(const VTreeMenu& menus, sLONG id) {
  for (sLONG i = 1; id > 0 && i <= menus.GetItemCount(); ++i)
    if (VTreeMenu* menu = menus.GetMenuItemAt(i)->GetSubMenu(); menu && menu->GetDistantId() == id) return menu;
  return nullptr;
}

// The form's copy of the edited lists. A menu met in two places (a shared menu opened from a bar
// and listed among the menus) becomes one list under both rows, so an edit in either is an edit
// of that menu. An item linked to a shared menu shows that menu's items as its sub-list.
struct FormListsCopy {
  VQzDatabase* database;
  const VTreeMenu& menus;
  std::vector<VTreeMenuItem*>& held;
  std::map<const VTreeMenu*, VTree*> lists;  // each held by the rows that show it
};

// The items of a menu as the items of a list, at every depth; each row keeps its item (its user
// data), which the page holds while the list lives.
void CopyMenuIntoList(const VTreeMenu& menu, VTree& list, FormListsCopy& copy, bool topLevel) {
  for (sLONG i = 1; i <= menu.GetItemCount(); ++i) {
    VTreeMenuItem* item = menu.GetMenuItemAt(i);
    item->Retain();
    copy.held.push_back(item);
    auto row = VRefPtr<VTreeItem>::Adopt(list.AddNewItem(item->GetText(), ToolKitMenus::ListReference(item), 0, item, 0));
    const VTreeMenu* sub = item->GetSubMenu();
    if (!sub && !topLevel) sub = LinkedMenu(copy.menus, item->GetDistantChildrenId());
    if (sub) {
      auto known = copy.lists.find(sub);
      if (known != copy.lists.end()) {
        row->SetSubList(known->second);
      } else {
        auto subList = VRefPtr<VTree>::Adopt(new VTree(copy.database));
        copy.lists[sub] = subList.Get();
        CopyMenuIntoList(*sub, *subList, copy, false);
        row->SetSubList(subList.Get());
      }
    }
    // After the sub-list, which clears the row's "DistantChildrenID".
    row->SetPropertiesCopy(&item->GetProperties());
  }
}

// The edited lists again from the form's copy. A list shown under two rows is copied once, into
// one menu both items hold; a row linked to a shared menu keeps only its link, the menu's items
// coming back with the menu's own row.
struct FormListsBack {
  VQzDatabase* database;
  std::vector<VTreeMenuItem*>& held;
  std::vector<const VTreeMenuItem*> used;
  std::map<const VTree*, VTreeMenu*> menus;  // each held by the items that open it
};

// What the form made of a list, back into the menu, in the list's order: a row keeps its item,
// and what the list does not show of it (its fonts); a row the form added, or a second row of
// one item (a copy), gets a new one. A top-level row always has a menu (a bar, a shared menu).
void CopyListIntoMenu(const VTree& list, VTreeMenu& menu, FormListsBack& back, bool topLevel) {
  std::vector<VRefPtr<VTreeMenuItem>> items;
  for (sLONG i = 1; i <= list.GetItemCount(); ++i) {
    VTreeItem* row = list.GetItemAt(i);
    auto* kept = static_cast<VTreeMenuItem*>(row->GetUserData());
    // Only an item the page handed out is trusted, once.
    if (kept && (std::find(back.held.begin(), back.held.end(), kept) == back.held.end() ||
                 std::find(back.used.begin(), back.used.end(), kept) != back.used.end()))
      kept = nullptr;
    VRefPtr<VTreeMenuItem> item = kept ? VRefPtr<VTreeMenuItem>(kept) : VRefPtr<VTreeMenuItem>::Adopt(new VTreeMenuItem(back.database));
    if (!kept) {
      item->Retain();
      back.held.push_back(item.Get());
      row->SetUserData(item.Get());
    }
    back.used.push_back(item.Get());
    // A link stays a link: an item that opened no menu of its own before does not get one.
    const bool linked = !topLevel && GetDistantChildrenID(*row) > 0 && !(kept && kept->GetSubMenu());
    item->SetText(row->GetTextRef(), false);
    if (const nexa::VValueBag* bag = row->GetProperties()) {
      VString name;
      for (nexa::VIndex k = 1; const nexa::VValueSingle* value = bag->GetNthAttribute(k, &name); ++k)
        item->SetAttribute(name, *value);
    }
    ToolKitMenus::SetListReference(item.Get(), row->GetRef());
    const VTree* subList = linked ? nullptr : row->GetSubList();
    if (subList || topLevel) {
      auto known = subList ? back.menus.find(subList) : back.menus.end();
      if (known != back.menus.end()) {
        item->SetSubMenu(known->second);
      } else {
        if (!item->GetSubMenu()) item->SetSubMenu(VRefPtr<VTreeMenu>::Adopt(new VTreeMenu(back.database)).Get());
        if (subList) {
          back.menus[subList] = item->GetSubMenu();
          CopyListIntoMenu(*subList, *item->GetSubMenu(), back, false);
        }
      }
    } else {
      item->SetSubMenu(nullptr);
    }
    items.push_back(item);
  }
  ClearMenu(menu);
  for (const VRefPtr<VTreeMenuItem>& item : items) menu.InsertMenuItem(item.Get(), 0);
}

}  // namespace

void ToolKitMenus::ReleaseFormLists() {
  for (VTree** list : {&fFormBars, &fFormMenus})
    if (*list) {
      (*list)->Release();
      *list = nullptr;
    }
  for (VTreeMenuItem* item : fFormItems) item->Release();
  fFormItems.clear();
}

void ToolKitMenus::MakeFormLists() {
  ReleaseFormLists();
  VQzDatabase* database = GetDatabase();
  if (!database || !fBars || !fMenus) return;
  // Lists of the program's dialogs: the application's own methods do not see them.
  VQzDatabase* dialogs = GetDialogDatabase() ? GetDialogDatabase() : database;
  fFormBars = new VTree(dialogs);
  fFormMenus = new VTree(dialogs);
  FormListsCopy copy{dialogs, *fMenus, fFormItems, {}};
  CopyMenuIntoList(*fBars, *fFormBars, copy, true);
  CopyMenuIntoList(*fMenus, *fFormMenus, copy, true);
  if (VQzDialog* dialog = GetDialog()) {
    dialog->SetLongVariable(VString("TB_X_MNU_BarReferences"), fFormBars->GetListRef());
    dialog->SetLongVariable(VString("TB_X_MNU_MenuReferences"), fFormMenus->GetListRef());
  }
}

bool ToolKitMenus::SaveFormMenuBars() {
  VQzDialog* dialog = GetDialog();
  if (!dialog || !fBars || !fFormBars) return false;
  // The form's outside call first: its code brings what it has pending into its variables.
  dialog->RunFormEventMethods(kFormEventOutsideCall);
  if (dialog->GetLongVariable(VString("bat_X_MNU_Backup")) == 0) return true;
  VQzDatabase* database = GetDatabase();
  // What the shared menus were: one changed through a bar that opens it is stored as well.
  std::map<const VTreeMenu*, std::vector<uint8_t>> before;
  for (sLONG i = 1; i <= fMenus->GetItemCount(); ++i)
    if (const VTreeMenu* menu = fMenus->GetMenuItemAt(i)->GetSubMenu()) before[menu] = MenuBytesOf(*menu);
  FormListsBack back{database, fFormItems, {}, {}};
  CopyListIntoMenu(*fFormBars, *fBars, back, true);
  CopyListIntoMenu(*fFormMenus, *fMenus, back, true);
  // Rows pair a reference with the status of the same position.
  auto rowsOf = [&](const char* references, const char* statuses) {
    const std::vector<sLONG> refs = GetDialogLongArray(*dialog, VString(references));
    const std::vector<sLONG> states = GetDialogLongArray(*dialog, VString(statuses));
    std::vector<ToolKitMenuRow> rows;
    for (size_t i = 0; i < refs.size() && i < states.size(); ++i) rows.push_back({refs[i], states[i]});
    return rows;
  };
  auto writeBack = [&](const std::vector<ToolKitMenuRow>& rows, const char* references, const char* statuses) {
    std::vector<sLONG> refs, states;
    for (const ToolKitMenuRow& row : rows) {
      refs.push_back(row.reference);
      states.push_back(row.status);
    }
    SetDialogLongArray(*dialog, VString(references), refs);
    SetDialogLongArray(*dialog, VString(statuses), states);
  };
  std::vector<ToolKitMenuRow> bars = rowsOf("bat_R_MNU_Bar_References", "bat_X_MNU_Bar_Statuts");
  std::vector<ToolKitMenuRow> menus = rowsOf("bat_R_MNU_Menu_References", "bat_X_MNU_Menu_Statuts");
  // A changed menu the form left unmarked is saved as changed; its row stays in the form's
  // arrays only while it is still to be saved.
  std::vector<sLONG> added;
  for (sLONG i = 1; i <= fMenus->GetItemCount(); ++i) {
    const VTreeMenuItem* item = fMenus->GetMenuItemAt(i);
    const auto was = before.find(item->GetSubMenu());
    if (was == before.end() || was->second == MenuBytesOf(*item->GetSubMenu())) continue;
    const sLONG reference = ListReference(item);
    auto row = std::find_if(menus.begin(), menus.end(), [&](const ToolKitMenuRow& r) { return r.reference == reference; });
    if (row == menus.end()) {
      menus.push_back({reference, 2});
      added.push_back(reference);
    } else if (row->status == 0) {
      row->status = 2;
    }
  }
  const bool saved = SaveMenuBars(bars, menus);
  if (saved) {
    std::erase_if(menus, [&](const ToolKitMenuRow& row) {
      return row.status == 0 && std::find(added.begin(), added.end(), row.reference) != added.end();
    });
    writeBack(bars, "bat_R_MNU_Bar_References", "bat_X_MNU_Bar_Statuts");
    writeBack(menus, "bat_R_MNU_Menu_References", "bat_X_MNU_Menu_Statuts");
  }
  return saved;
}

void ToolKitMenus::DialogClosing(VQzDialog*) {
  if (!fBars) return;
  SaveFormMenuBars();
  CommitChanges();
}

void ToolKitMenus::FormDeactivated(VQzDialog*) {
  if (fBars) SaveFormMenuBars();
}

sLONG ToolKitMenus::ListReference(const VTreeMenuItem* item) { return item ? ItemLong(*item, "Qz_list_ref") : 0; }

void ToolKitMenus::SetListReference(VTreeMenuItem* item, sLONG reference) {
  if (item) item->SetAttribute(kListReference, nexa::VLong(reference));
}

void ToolKitMenus::LoadEditedLists() {
  VQzDatabase* database = GetDatabase();
  if (!database || !fBars || !fMenus) return;
  // A list of its own each time: the lock may have changed, and menus read before are dropped.
  fMenuList = std::make_unique<VMenuList>(*database);
  fMenuList->LoadMenuBars(IsReadOnly());
  ClearMenu(*fBars);
  ClearMenu(*fMenus);
  std::vector<VTreeMenu*> bars, menus;
  fMenuList->ListMenuBars(bars);
  for (VTreeMenu* bar : bars) {
    VTreeMenuItem* item = AppendListItem(*fBars, bar, bar->GetIdProperty());
    item->SetAttribute(VString("Qz_id"), nexa::VLong(bar->GetIdProperty()));
    bar->Release();
  }
  std::vector<sLONG> menuIds;
  fMenuList->ListSharedMenus(menus);
  for (VTreeMenu* menu : menus) {
    VTreeMenuItem* item = AppendListItem(*fMenus, menu, menu->GetDistantId());
    item->SetDistantChildrenId(menu->GetDistantId());
    item->SetAttribute(VString("DistantName"), nexa::VString(menu->GetDistantName()));
    item->SetAttribute(VString("DistantID"), nexa::VLong(menu->GetDistantId()));
    menuIds.push_back(menu->GetDistantId());
    menu->Release();
  }
  // The items of the menus get list references no menu has.
  sLONG counter = 1;
  for (sLONG i = 1; i <= fMenus->GetItemCount(); ++i) {
    VTreeMenu* menu = fMenus->GetMenuItemAt(i)->GetSubMenu();
    for (sLONG j = 1; menu && j <= menu->GetItemCount(); ++j) {
      while (std::find(menuIds.begin(), menuIds.end(), counter) != menuIds.end()) ++counter;
      SetListReference(menu->GetMenuItemAt(j), counter++);
    }
  }
  MakeFormLists();
}

bool ToolKitMenus::SaveMenuBars(std::vector<ToolKitMenuRow>& bars, std::vector<ToolKitMenuRow>& menus) {
  if (!fBars || !fMenuList) return false;
  VQzDialog* dialog = GetDialog();
  if (dialog && dialog->GetLongVariable(VString("bat_X_MNU_Backup")) == 0) return true;
  if (IsReadOnly() || fMenuList->IsReadOnly()) return false;
  for (ToolKitMenuRow& row : bars) {
    if (row.status == 0) continue;
    if (row.status == -1) {
      const VString reference = fMenuList->FindMenuRefById(row.reference);
      if (!reference.IsEmpty()) fMenuList->DeleteMenuBar(reference);
      continue;
    }
    VTreeMenuItem* item = FindListItem(*fBars, row.reference);
    if (!item) continue;
    VTreeMenu* bar = item->GetSubMenu();
    bar->SetIdProperty(ItemLong(*item, "Qz_id"));
    bar->SetDistantName(item->GetText());
    if (fMenuList->SaveMenuBar(bar)) row.status = 0;
  }
  std::erase_if(bars, [](const ToolKitMenuRow& row) { return row.status == -1; });
  for (ToolKitMenuRow& row : menus) {
    if (row.status == 0) continue;
    if (row.status == -1) {
      const VString reference = fMenuList->GetRefOfSharedId(row.reference);
      if (!reference.IsEmpty()) fMenuList->DeleteSharedMenu(reference);
      continue;
    }
    VTreeMenuItem* item = fMenus ? FindListItem(*fMenus, row.reference) : nullptr;
    if (!item) continue;
    VTreeMenu* menu = item->GetSubMenu();
    nexa::VString name;
    if (item->GetAttribute(VString("DistantName"), name)) menu->SetDistantName(name);
    sLONG id = ItemLong(*item, "DistantID");
    // A menu without an id of its own takes its row's.
    if (id == 0 || id == -1) id = row.reference;
    menu->SetDistantId(id);
    if (fMenuList->SaveSharedMenu(menu)) row.status = 0;
  }
  std::erase_if(menus, [](const ToolKitMenuRow& row) { return row.status == -1; });
  if (dialog) dialog->SetLongVariable(VString("bat_X_MNU_Backup"), 0);
  // The database's own list shows what was stored.
  if (VMenuList* design = GetDatabase()->GetMenuList()) {
    design->Clear();
    design->LoadMenuBars();
    design->AddDefaultMenuBar();
  }
  SetModified(true);
  return true;
}

void ToolKitMenus::DialogCreated(VQzDialog* dialog) {
  DialogAttached(dialog);
  CheckToolboxMenuItem();
  VQzUserLockManager* locks = LocksOf(GetDatabase());
  SetDesignLock(locks ? locks->LockMenus(kQzLockFlag_Dialog, nullptr, nullptr) : nullptr, "TB_C_MNU_ReadOnly");
  LoadEditedLists();
  RegisterNativeMethods({{"C_TOUCH_METHOD", &TouchMethod},
                         {"C_METHOD_LIST", &MethodList},
                         {"C_MNU_RELOAD", &ReloadMenus},
                         {"C_GET_SHORTCUT_STRING", &ShortcutString},
                         {"C_GET_KEYS", &GetKeys},
                         {"C_GET_STANDARD_ACTIONS", &StandardActions},
                         {"TB_C_MNU_TestMenuBar", &TestMenuBar},
                         {"C_MenuEditor_Get_Bar_ID", &NewMenuBarID},
                         {"C_MenuEditor_Get_Menu_ID", &NewMenuID},
                         // Cut to the 31 characters a method name may have, so that methods can call it.
                         {"C_MenuEditor_Get_MenuItem_Uniqu", &NewMenuItemUniqueID}});
}

// --- tips --------------------------------------------------------------------------------------------

VTipsManager_resource* ToolKitTips::GetTips() const {
  return GetDatabase() ? GetDatabase()->GetTipsManager() : nullptr;
}

void ToolKitTips::DialogCreated(VQzDialog* dialog) {
  DialogAttached(dialog);
  CheckToolboxMenuItem();
  dialog->SetLongVariable(VString("bat_tips_lock"), 0);
  VTipsManager_resource* tips = GetTips();
  VQzUserLockManager* locks = LocksOf(GetDatabase());
  SetDesignLock(tips && locks ? locks->LockTips(kQzLockFlag_Dialog, nullptr, nullptr) : nullptr, "TB_C_TIP_ReadOnly");
  RegisterNativeMethods({{"C_LIST_OF_TIPS", &ListOfTips}, {"C_SAVE_TIP", &SaveTip}, {"C_BAT_DELETE", &DeleteTip}});
}

// --- choice lists ------------------------------------------------------------------------------------

void ToolKitEnums::DialogCreated(VQzDialog* dialog) {
  DialogAttached(dialog);
  CheckToolboxMenuItem();
  RegisterNativeMethods({{"C_LOAD_LIST", &LoadChoiceList},
                         {"C_LIST_APPEND", &AppendChoiceList},
                         {"C_SAVE_LIST", &SaveChoiceList},
                         {"C_BAT_DELETE", &DeleteChoiceList},
                         {"C_LIST_OF_CHOICE_LISTS", &ListOfChoiceLists}});
  VQzUserLockManager* locks = LocksOf(GetDatabase());
  SetDesignLock(locks ? locks->LockLists(kQzLockFlag_Dialog, nullptr, nullptr) : nullptr, "TB_C_ENUM_ReadOnly");
}

void ToolKitEnums::ObjectClicked(VQzDialog* dialog, sLONG number, const VString& name) {
  fCurrentListID = dialog->GetLongVariable(VString("bat_enum_id"));
  ToolKit::ObjectClicked(dialog, number, name);
  if (fChangeCount > 0) {
    fChangeCount = 0;
    SendNoticeToOtherClients(kToolboxNoticeChoiceLists, -1);
  }
}

// --- style sheets ------------------------------------------------------------------------------------

void ToolKitStyles::DialogCreated(VQzDialog* dialog) {
  DialogAttached(dialog);
  CheckToolboxMenuItem();
  VQzUserLockManager* locks = LocksOf(GetDatabase());
  SetDesignLock(locks ? locks->LockStyleSheets(kQzLockFlag_Dialog, nullptr, nullptr) : nullptr,
                "TB_C_STYLE_ReadOnly");
  RegisterNativeMethods({{"C_LIST_OF_STYLES", &ListOfStyles},
                         {"C_LOAD_STYLE", &LoadStyle},
                         {"C_STYLE_APPEND", &AppendStyle},
                         {"C_STYLE_RENAME", &RenameStyle},
                         {"C_STYLE_SAVE", &SaveStyle},
                         {"C_BAT_DELETE", &DeleteStyle}});
  dialog->SetLongVariable(VString("bat_C_Styles_Message"), 0);
}

// --- filters -----------------------------------------------------------------------------------------

ToolKitFilters::ToolKitFilters() {
  VFilterManager_resource* filters = FiltersOf(this);
  fCurrentPosition = filters && filters->GetCount() > 0 ? 1 : -1;
}

void ToolKitFilters::DialogCreated(VQzDialog* dialog) {
  DialogAttached(dialog);
  CheckToolboxMenuItem();
  RegisterNativeMethods({{"C_BAT_APPEND", &AppendFilter},
                         {"C_BAT_DELETE", &DeleteFilter},
                         {"C_BAT_DUPLICATE", &DuplicateFilter},
                         {"C_FILTERS_UPDATE", &UpdateFilter}});
  VQzUserLockManager* locks = LocksOf(GetDatabase());
  SetDesignLock(locks ? locks->LockFilters(kQzLockFlag_Dialog, nullptr, nullptr) : nullptr, "TB_C_FILTER_ReadOnly");
  LoadFilterArrays(true);
}

void ToolKitFilters::DialogClosing(VQzDialog*) {
  if (!IsReadOnly()) SaveFilters();
}

void ToolKitFilters::SaveFilters() {
  if (VFilterManager_resource* filters = FiltersOf(this)) filters->Save();
  SetModified(true);
}

void ToolKitFilters::LoadFilterArrays(bool firstLoad) {
  VQzDialog* dialog = GetDialog();
  VFilterManager_resource* filters = FiltersOf(this);
  if (!dialog || !filters) return;
  std::vector<VString> names, contents;
  std::vector<sLONG> positions;
  if (filters->GetCount() == 0) fCurrentPosition = -1;
  for (sLONG i = 1; i <= filters->GetCount(); ++i) {
    VString name, value;
    filters->GetFilterName(i, name);
    filters->GetFilterValue(name, value);
    names.push_back(name);
    contents.push_back(value);
    positions.push_back(i);
    if (i == 1 && firstLoad) dialog->SetTextVariable(VString("bat_filters_name"), name);
  }
  SetDialogTextArray(*dialog, VString("_bat_filters_name"), names);
  SetDialogTextArray(*dialog, VString("_bat_filters_contents"), contents);
  SetDialogLongArray(*dialog, VString("_bat_filters_id"), positions);
}

// --- picture library ---------------------------------------------------------------------------------

ToolKitPictureLibraryPage::ToolKitPictureLibraryPage()
    : fEditor(std::make_unique<ToolKitPictureLibrary>(GetDatabase())) {}

ToolKitPictureLibraryPage::~ToolKitPictureLibraryPage() = default;

void ToolKitPictureLibraryPage::DialogCreated(VQzDialog* dialog) {
  DialogAttached(dialog);
  CheckToolboxMenuItem();
  // The editor takes the picture library's own lock as it changes a picture.
  fEditor->DialogCreated(dialog);
}

void ToolKitPictureLibraryPage::DialogOpened(VQzDialog* dialog) { fEditor->DialogOpened(dialog); }

void ToolKitPictureLibraryPage::DialogClosing(VQzDialog* dialog) { fEditor->DialogClosing(dialog); }

void ToolKitPictureLibraryPage::ObjectClicked(VQzDialog* dialog, sLONG number, const VString& name) {
  fEditor->ObjectClicked(dialog, number, name);
  ToolKit::ObjectClicked(dialog, number, name);
}

void ToolKitPictureLibraryPage::ObjectSelectionChanged(VQzDialog* dialog, VFormObject* object) {
  fEditor->ObjectSelectionChanged(dialog, object);
}
