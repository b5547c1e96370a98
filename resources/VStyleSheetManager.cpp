#include "resources/VStyleSheetManager.h"

#include <algorithm>
#include <cstring>

#include "app/base/MacFontFace.h"
#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VGraphicContext.h"
#include "resources/CPseudoResManager.h"
#include "resources/VQzUserLockManager.h"
#include "resources/QzResourceTypes.h"
#include "resources/VLegacyStyleSheets.h"
#include "resources/VResourceChain.h"

using namespace nexa;

namespace {

constexpr OsType kStyleSheets = MakeOsType('S', 't', 'l', 'N');
constexpr OsType kLegacyStyleSheets = MakeOsType('S', 't', 'l', 'x');
constexpr sLONG kStyleSheetsID = 128;

bool NameBefore(const VStyleSheet* a, const VString& name) {
  return a->GetName().CompareToString(name, false) == CR_SMALLER;
}

// A bag in the toolbox's stream form; false when the bytes are not one.
bool BagFromBytes(const std::vector<uBYTE>& bytes, VValueBag& out) {
  void* copy = VMemory::Malloc(bytes.size());
  if (!copy) return false;
  std::memcpy(copy, bytes.data(), bytes.size());
  VPtrStream stream;
  stream.SetDataPtr(copy, bytes.size());
  const bool ok = stream.OpenReading() == VE_OK && out.ReadFromStream(&stream) == VE_OK;
  stream.CloseReading();
  return ok;
}

}  // namespace

VStyleSheetManager::~VStyleSheetManager() = default;

bool VStyleSheetManager::AddMissingStyleSheet(sLONG) { return false; }

void VStyleSheetManager::Clear() {
  fByName.clear();
  fByID.clear();
}

VStyleSheet* VStyleSheetManager::FindStyleSheet(const VString& name) const {
  auto it = std::lower_bound(fByName.begin(), fByName.end(), name, NameBefore);
  return it != fByName.end() && (*it)->GetName().EqualToString(name, false) ? *it : nullptr;
}

bool VStyleSheetManager::FindStyleSheet(const VString& name, sLONG& outID) const {
  VStyleSheet* sheet = FindStyleSheet(name);
  if (sheet) outID = sheet->GetID();
  return sheet != nullptr;
}

VStyleSheet* VStyleSheetManager::FindStyleSheetById(sLONG id) const {
  auto it = fByID.find(id);
  return it == fByID.end() ? nullptr : it->second.Get();
}

sLONG VStyleSheetManager::GetIndexOfStyleSheet(sLONG id) const {
  for (size_t i = 0; i < fByName.size(); ++i)
    if (fByName[i]->GetID() == id) return sLONG(i + 1);
  return 0;
}

sLONG VStyleSheetManager::GetStyleSheetIdAt(sLONG position) const {
  if (position < 1 || size_t(position) > fByName.size()) return 0;
  return fByName[size_t(position - 1)]->GetID();
}

void VStyleSheetManager::GetStyleSheetNames(std::vector<VString>& outNames) const {
  outNames.clear();
  for (const VStyleSheet* sheet : fByName) outNames.push_back(sheet->GetName());
}

void VStyleSheetManager::GetStyleSheets(std::vector<VRefPtr<VStyleSheet>>& outSheets) const {
  outSheets.clear();
  for (VStyleSheet* sheet : fByName) outSheets.emplace_back(sheet);
}

bool VStyleSheetManager::AddStyleSheet(VStyleSheet* sheet) {
  if (!sheet) return false;
  if (auto old = fByID.find(sheet->GetID()); old != fByID.end())
    fByName.erase(std::find(fByName.begin(), fByName.end(), old->second.Get()));
  fByID[sheet->GetID()].Set(sheet);
  fByName.insert(std::lower_bound(fByName.begin(), fByName.end(), sheet->GetName(), NameBefore), sheet);
  return true;
}

void VStyleSheetManager::RemoveStyleSheet(sLONG id) {
  auto it = fByID.find(id);
  if (it == fByID.end()) return;
  fByName.erase(std::find(fByName.begin(), fByName.end(), it->second.Get()));
  fByID.erase(it);
}

bool VStyleSheetManager::AddNewStyleSheet(const VStyleSheet_mutable& sheet, sLONG* outID) {
  const sLONG id = NewStyleSheetId();
  if (!AddStyleSheet(VRefPtr<VStyleSheet>::Adopt(NewStyleSheetFromMutable(id, sheet)).Get())) return false;
  if (outID) *outID = id;
  return Save();
}

bool VStyleSheetManager::AddStyleSheetWithId(sLONG id, const VStyleSheet_mutable& sheet) {
  return AddStyleSheet(VRefPtr<VStyleSheet>::Adopt(NewStyleSheetFromMutable(id, sheet)).Get()) && Save();
}

bool VStyleSheetManager::RenameStyleSheet(sLONG id, const VString& name) {
  if (VStyleSheet* sheet = FindStyleSheetById(id))
    AddStyleSheet(VRefPtr<VStyleSheet>::Adopt(sheet->CloneWithName(name)).Get());
  return Save();
}

VStyleSheet* VStyleSheetManager::AddNewDefaultStyleSheet(const VString& name) {
  VStyleSheet* sheet = NewDefaultStyleSheet(NewStyleSheetId(), name);
  AddStyleSheet(sheet);
  return sheet;
}

bool VStyleSheetManager::AddDefaultStyleSheet() {
  return AddStyleSheet(VRefPtr<VStyleSheet>::Adopt(NewDefaultStyleSheet(0, VString("default"))).Get());
}

void VStyleSheetManager::SetStyleSheet(sLONG id, const VString& name, const VString& font, sLONG size, sLONG face) {
  VStyleSheet_mutable sheet(name);
  for (sLONG platform : {VStyleSheet::kMacOSX, VStyleSheet::kWinXP, VStyleSheet::kWin2000, VStyleSheet::kWinVista})
    sheet.SetPlatformFont(platform, font, size, face, true);
  AddStyleSheet(VRefPtr<VStyleSheet>::Adopt(NewStyleSheetFromMutable(id, sheet)).Get());
}

bool VStyleSheetManager::AddStyleSheetsFromBag(const VValueBag& bag) {
  const VString element("stylesheet");
  const VIndex count = bag.GetElementsCount(element);
  for (VIndex i = 1; i <= count; ++i)
    if (const VValueBag* sheet = bag.GetElement(element, i); sheet && sheet->AttributeExists(VString("id")))
      AddStyleSheet(VRefPtr<VStyleSheet>::Adopt(new VStyleSheet(*sheet)).Get());
  return count > 0;
}

void VStyleSheetManager::SaveStyleSheetsToBag(VValueBag& bag) const {
  for (const auto& [id, sheet] : fByID) sheet->SaveToBag(*bag.AddElement(VString("stylesheet")));
}

bool VStyleSheetManager::Save() {
  CPseudoResManager* resources = GetResources();
  CPseudoResContainer* container = resources ? resources->GetCurrentContainer() : nullptr;
  if (!container) return false;
  VValueBag bag;
  SaveStyleSheetsToBag(bag);
  VPtrStream stream;
  if (stream.OpenWriting() != VE_OK || bag.WriteToStream(&stream) != VE_OK || stream.CloseWriting() != VE_OK)
    return false;
  return container->WriteResource(kStyleSheets, kStyleSheetsID, stream.GetDataPtr(), stream.GetDataSize()) == 0;
}

bool VStyleSheetManager::LoadFromResources() {
  bool ok = true;
  if (CPseudoResManager* resources = GetResources()) {
    std::vector<uBYTE> bytes;
    sWORD err = 0;
    if (resources->GetResource(kStyleSheets, kStyleSheetsID, bytes, &err) && !bytes.empty()) {
      // A damaged list leaves the default style sheet: the database still opens.
      VValueBag bag;
      if (BagFromBytes(bytes, bag)) AddStyleSheetsFromBag(bag);
    } else if (err != 0 && err != kResErr_NotFound) {
      ok = false;
    } else if (resources->GetResource(kLegacyStyleSheets, 0, bytes, &err)) {
      ImportLegacyStyleSheets(bytes);
    }
  }
  if (fByID.empty()) AddDefaultStyleSheet();
  return ok;
}

bool VStyleSheetManager::LoadFromChain(const VResourceChain* chain, sWORD baseID) {
  if (!chain) return false;
  const sWORD id = sWORD(baseID / 3000 * 3000);
  std::vector<uBYTE> bytes;
  if (!chain->GetResource(kStyleSheets, id, bytes) || bytes.empty()) {
    if (chain->GetResource(kLegacyStyleSheets, id, bytes)) ImportLegacyStyleSheets(bytes);
    return true;
  }
  VValueBag bag;
  if (!BagFromBytes(bytes, bag)) return false;
  AddStyleSheetsFromBag(bag);
  return true;
}

bool VStyleSheetManager::ImportLegacyStyleSheets(const std::vector<uBYTE>& legacy) {
  if (legacy.empty()) return AddDefaultStyleSheet();
  std::vector<LegacyStyleSheetRecord> records;
  if (!ReadLegacyStyleSheets(legacy, records)) return false;
  sLONG largest = 0;
  for (const LegacyStyleSheetRecord& r : records) largest = std::max(largest, r.id);
  // From the last record to the first: the later of two equal ids keeps the lower new number.
  for (auto r = records.rbegin(); r != records.rend(); ++r) {
    if (HasStyleSheet(r->id)) r->id = ++largest;
    VStyleSheet_mutable sheet(r->name);
    const struct {
      sLONG platform;
      size_t part;
    } uses[] = {{VStyleSheet::kWin2000, 2}, {VStyleSheet::kMacOSX, 3}, {VStyleSheet::kWinXP, 4}, {VStyleSheet::kWinVista, 4}};
    for (const auto& use : uses) {
      if (use.part >= r->parts.size()) continue;
      const LegacyStyleSheetPart& part = r->parts[use.part];
      if (part.fontNumber != 0)
        sheet.SetPlatformFontId(use.platform, part.fontNumber, part.size, part.face);
      else
        sheet.SetPlatformFont(use.platform, part.fontName, part.size, part.face, true);
    }
    AddStyleSheet(VRefPtr<VStyleSheet>::Adopt(NewStyleSheetFromMutable(r->id, sheet)).Get());
  }
  return true;
}

bool VStyleSheetManager::GetFontOfStyleSheet(sLONG id, VString& outName, sWORD& outSize, sWORD& outFace) const {
  outName.Clear();
  outSize = 12;
  outFace = 0;
  const VStyleSheet* sheet = id == -1 ? nullptr : FindStyleSheetById(id);
  if (!sheet) return false;
  sheet->GetCurrentFontName(outName);
  outSize = sheet->GetCurrentSize();
  outFace = sheet->GetCurrentFace();
  return true;
}

VFont* VStyleSheetManager::RetainFontOfStyleSheet(sLONG id, uLONG extraStyle, GReal scale) const {
  VString name;
  sWORD size = 0, face = 0;
  if (!GetFontOfStyleSheet(id, name, size, face)) return nullptr;
  GReal points = GReal(size);
  if (scale != 0) points *= scale;
  return VFont::RetainFont(name, MacStyleToFontFace(uBYTE(face)) | extraStyle, points, 72, false);
}

sWORD VStyleSheetManager::GetLineHeightOfStyleSheet(sLONG id, VGraphicContext* context) const {
  auto font = VRefPtr<VFont>::Adopt(RetainFontOfStyleSheet(id));
  if (!font) return 12;
  if (!context) return sWORD(VFontMetrics(font.Get()).GetNormalizedTextHeight() + 1);
  const uLONG mode = context->GetTextRenderingMode();
  context->SetTextRenderingMode(TRM_LEGACY_ON);
  const sLONG height = VFontMetrics(font.Get(), context).GetNormalizedTextHeight();
  context->SetTextRenderingMode(mode);
  return sWORD(height + 1);
}

void VStyleSheetManager::SetFontOfStyleSheet(VGraphicContext* context, sLONG id, uLONG extraStyle) const {
  if (!context) return;
  GReal scaleX = 1, scaleY = 1;
  if (!context->GetPrinterScale(scaleX, scaleY)) scaleX = 1;
  auto font = VRefPtr<VFont>::Adopt(RetainFontOfStyleSheet(id, extraStyle, scaleX));
  if (font) context->SetFont(font.Get(), 1.0);
}

VQzUserLock* VStyleSheetManager::LockStyleSheets(VQzDatabase* database, void* window, sLONG flags) {
  return GetUserLockManager(database)->LockStyleSheets(flags, window, nullptr);
}
