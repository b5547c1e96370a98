#include "design/mover/VQzFilter.h"

#include "database/VQzDatabase.h"
#include "design/mover/VDBMover.h"
#include "forms/VFilterManager_resource.h"
#include "resources/VStyleSheet.h"
#include "resources/VStyleSheetManager_resource.h"
#include "resources/VTipsManager.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {

constexpr sLONG kMaxFilterName = 32000;

sLONG FindFilter(VQzDatabase* database, const VString& name) {
  VFilterManager_resource* filters = database ? database->GetFilterManager() : nullptr;
  return filters && !name.IsEmpty() ? filters->GetFilterIndex(name) : 0;
}

}  // namespace

VQzFilter::VQzFilter(VQzDatabase* database, sLONG id, const char* kindSuffix)
    : VQzNamedToolboxObject(database, id, kindSuffix) {
  if (VFilterManager_resource* filters = database ? database->GetFilterManager() : nullptr)
    filters->GetFilterName(id, fName);
}

std::unique_ptr<MoverData> VQzFilter::ExportData() {
  VFilterManager_resource* filters = fDatabase ? fDatabase->GetFilterManager() : nullptr;
  if (!filters || fID <= 0 || fID > filters->GetCount()) return nullptr;
  VFilter* filter = filters->RetainFilterAt(fID);
  if (!filter) return nullptr;
  VValueBag bag;
  bag.SetString(VString("name"), filter->GetName());
  bag.SetString(VString("value"), filter->GetValue());
  filter->Release();
  return BagToData(bag);
}

bool VQzFilter::ExistsIn(VQzDatabase* database) { return FindFilter(database ? database : fDatabase, fName) > 0; }

bool VQzFilter::GetUniqueName(VString& outName, VQzDatabase* database) {
  if (!database) database = fDatabase;
  outName = MakeUniqueObjectName(fName, kMaxFilterName, [database](const VString& c) { return FindFilter(database, c) <= 0; });
  return !outName.IsEmpty();
}

bool VQzFilter::Import(VQzDatabase* target, bool, bool) {
  if (fAction == kMoverSkip) return false;
  if (!target) target = fDatabase;
  if (fImported || !target || !fData) return fImported;
  if (fAction == kMoverUseExisting || fAction == kMoverUseOther) {
    const sLONG found = FindFilter(target, fName);
    fID = found > 0 ? found : 0;
    return fImported;
  }
  VFilterManager_resource* filters = target->GetFilterManager();
  VValueBag bag;
  if (!filters || !DataToBag(*fData, bag)) return fImported;
  VString name, value;
  bag.GetString(VString("name"), name);
  bag.GetString(VString("value"), value);
  if (fName.IsEmpty()) fName = name;
  sLONG id = 0;
  VString original;
  if (fAction == kMoverReplace && FindFilter(target, fName) > 0 && filters->GetFilterValue(fName, original)) {
    // Its definition changes in place: the name and number stay.
    id = filters->ReplaceFilter(fName, fName, value);
    if (id > 0)
      RestoreReplacedOnRefusal(*this, [target, name = fName, original] {
        VFilterManager_resource* store = target->GetFilterManager();
        return store && store->ReplaceFilter(name, name, original) > 0 && store->Save();
      });
  } else {
    GetUniqueName(fName, target);
    id = filters->AddNewFilter(fName, value);
  }
  if (id <= 0 || !filters->Save()) return fImported;
  fDatabase = target;
  fID = id;
  fImported = true;
  return fImported;
}

bool VQzFilter::Withdraw(VQzDatabase* target) {
  VFilterManager_resource* filters = target && fImported ? target->GetFilterManager() : nullptr;
  if (!filters || FindFilter(target, fName) <= 0) return false;
  filters->RemoveFilter(fName);
  return filters->Save();
}

// --- tips ---

namespace {

constexpr sLONG kMaxTipName = 15;

// The number of the first tip of that name; 0 when none.
sLONG FindTip(VQzDatabase* database, const VString& name) {
  VTipsManager_resource* tips = database ? database->GetTipsManager() : nullptr;
  if (!tips || name.IsEmpty()) return 0;
  std::vector<VString> names;
  std::vector<sLONG> numbers;
  tips->FillTipLists(names, numbers);
  for (size_t i = 0; i < names.size() && i < numbers.size(); ++i)
    if (names[i].EqualToString(name, false)) return numbers[i];
  return 0;
}

}  // namespace

VQzTip::VQzTip(VQzDatabase* database, sLONG id) : VQzNamedToolboxObject(database, id, kMoverKindTip) {
  VTipsManager_resource* tips = database ? database->GetTipsManager() : nullptr;
  if (tips && id > 0 && tips->CountTips(true) > 0) tips->GetTipName(id, fName);
}

std::unique_ptr<MoverData> VQzTip::ExportData() {
  VTipsManager_resource* tips = fDatabase ? fDatabase->GetTipsManager() : nullptr;
  VString text;
  if (!tips || tips->CountTips(false) == 0 || !tips->GetTipText(fID, text, false)) return nullptr;
  VValueBag bag;
  bag.SetString(VString("name"), fName);
  bag.SetString(VString("text"), text);
  return BagToData(bag);
}

bool VQzTip::ExistsIn(VQzDatabase* database) { return FindTip(database ? database : fDatabase, fName) > 0; }

bool VQzTip::GetUniqueName(VString& outName, VQzDatabase* database) {
  if (!database) database = fDatabase;
  outName = MakeUniqueObjectName(fName, kMaxTipName, [database](const VString& c) { return FindTip(database, c) == 0; });
  return !outName.IsEmpty();
}

bool VQzTip::Import(VQzDatabase* target, bool, bool) {
  if (fAction == kMoverSkip) return false;
  if (!target) target = fDatabase;
  if (fImported || !target || !fData) return fImported;
  if (fAction == kMoverUseExisting || fAction == kMoverUseOther) {
    fID = FindTip(target, fName);
    return fImported;
  }
  VTipsManager_resource* tips = target->GetTipsManager();
  VValueBag bag;
  if (!tips || !DataToBag(*fData, bag)) return fImported;
  VString name, text;
  bag.GetString(VString("name"), name);
  bag.GetString(VString("text"), text);
  if (fName.IsEmpty()) fName = name;
  // A replaced tip takes the new text in place: the old one is never deleted first.
  const sLONG replaced = fAction == kMoverReplace ? FindTip(target, fName) : 0;
  VString originalText;
  if (replaced <= 0) GetUniqueName(fName, target);
  else tips->GetTipText(replaced, originalText, false);
  const sLONG number = tips->SaveTip(fName, text, replaced > 0, nullptr);
  if (number <= 0) return fImported;
  if (replaced > 0)
    RestoreReplacedOnRefusal(*this, [target, name = fName, originalText] {
      VTipsManager_resource* store = target->GetTipsManager();
      return store && store->SaveTip(name, originalText, true, nullptr) > 0;
    });
  fDatabase = target;
  fID = number;
  fImported = true;
  return fImported;
}

bool VQzTip::Withdraw(VQzDatabase* target) {
  VTipsManager_resource* tips = target && fImported ? target->GetTipsManager() : nullptr;
  return tips && fID > 0 && tips->DeleteTip(fID, nullptr);
}

// --- style sheets ---

namespace {

constexpr sLONG kMaxStyleSheetName = 32000;

sLONG FindStyleSheetNumber(VQzDatabase* database, const VString& name) {
  VStyleSheetManager_resource* sheets = database ? database->GetStyleSheetManager() : nullptr;
  sLONG id = 0;
  return sheets && !name.IsEmpty() && sheets->FindStyleSheet(name, id) ? id : -1;
}

// The four platform entries' fonts, sizes and styles.
void CopyFonts(const VStyleSheet& from, VStyleSheet_mutable& to) {
  for (sLONG platform : {VStyleSheet::kWin2000, VStyleSheet::kMacOSX, VStyleSheet::kWinXP, VStyleSheet::kWinVista}) {
    VString font;
    from.GetFontName(platform, font);
    to.SetPlatformFont(platform, font, from.GetSize(platform), from.GetFace(platform), true);
  }
}

}  // namespace

VQzStyleSheet::VQzStyleSheet(VQzDatabase* database, sLONG id)
    : VQzNamedToolboxObject(database, id == 32000 ? 0 : id, kMoverKindStyleSheet) {
  VStyleSheetManager_resource* sheets = database ? database->GetStyleSheetManager() : nullptr;
  if (sheets && id > 0)
    if (VStyleSheet* sheet = sheets->FindStyleSheetById(fID)) fName = sheet->GetName();
}

std::unique_ptr<MoverData> VQzStyleSheet::ExportData() {
  VStyleSheetManager_resource* sheets = fDatabase ? fDatabase->GetStyleSheetManager() : nullptr;
  VStyleSheet* sheet = sheets ? sheets->FindStyleSheetById(fID) : nullptr;
  if (!sheet) return nullptr;
  VValueBag bag;
  sheet->SaveToBag(bag);
  return BagToData(bag);
}

bool VQzStyleSheet::ExistsIn(VQzDatabase* database) {
  return FindStyleSheetNumber(database ? database : fDatabase, fName) >= 0;
}

bool VQzStyleSheet::GetUniqueName(VString& outName, VQzDatabase* database) {
  if (!database) database = fDatabase;
  outName = MakeUniqueObjectName(fName, kMaxStyleSheetName,
                                 [database](const VString& c) { return FindStyleSheetNumber(database, c) < 0; });
  return !outName.IsEmpty();
}

bool VQzStyleSheet::Import(VQzDatabase* target, bool, bool) {
  if (fAction == kMoverSkip) return false;
  if (!target) target = fDatabase;
  if (fImported || !target || !fData) return fImported;
  if (fAction == kMoverUseExisting || fAction == kMoverUseOther) {
    const sLONG found = FindStyleSheetNumber(target, fName);
    fID = found > 0 ? found : 0;
    return fImported;
  }
  VStyleSheetManager_resource* sheets = target->GetStyleSheetManager();
  VValueBag bag;
  if (!sheets || !DataToBag(*fData, bag)) return fImported;
  auto read = VRefPtr<VStyleSheet>::Adopt(new VStyleSheet(bag));
  if (fName.IsEmpty()) fName = read->GetName();
  const sLONG replaced = fAction == kMoverReplace ? FindStyleSheetNumber(target, fName) : -1;
  if (replaced < 0) GetUniqueName(fName, target);
  VStyleSheet_mutable sheet(fName);
  CopyFonts(*read, sheet);
  sLONG id = replaced;
  VStyleSheet* original = replaced >= 0 ? sheets->FindStyleSheetById(replaced) : nullptr;
  VValueBag originalBag;
  if (original) original->SaveToBag(originalBag);
  // A replaced style sheet takes the new fonts under its own number, in place.
  const bool stored = replaced >= 0 ? sheets->AddStyleSheetWithId(replaced, sheet) : sheets->AddNewStyleSheet(sheet, &id);
  if (!stored || !sheets->Save()) return fImported;
  if (original)
    RestoreReplacedOnRefusal(*this, [target, replaced, originalBag] {
      VStyleSheetManager_resource* store = target->GetStyleSheetManager();
      if (!store) return false;
      auto read = VRefPtr<VStyleSheet>::Adopt(new VStyleSheet(originalBag));
      VStyleSheet_mutable back(read->GetName());
      CopyFonts(*read, back);
      return store->AddStyleSheetWithId(replaced, back) && store->Save();
    });
  fDatabase = target;
  fID = id;
  fImported = true;
  return fImported;
}

bool VQzStyleSheet::Withdraw(VQzDatabase* target) {
  VStyleSheetManager_resource* sheets = target && fImported ? target->GetStyleSheetManager() : nullptr;
  if (!sheets || fID < 0 || !sheets->FindStyleSheetById(fID)) return false;
  sheets->RemoveStyleSheet(fID);
  return sheets->Save();
}
