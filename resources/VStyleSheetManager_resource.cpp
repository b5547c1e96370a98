#include "resources/VStyleSheetManager_resource.h"

#include <cstring>

#include "legacy/compat/MacCharset.h"
#include "platform/fundus/VPtrStream.h"
#include "resources/QzResourceTypes.h"

using namespace nexa;

namespace {

constexpr OsType kStyleSheets = MakeOsType('S', 't', 'l', 'N');
constexpr OsType kLegacyStyleSheets = MakeOsType('S', 't', 'l', 'x');
constexpr sLONG kStyleSheetsID = 128;
constexpr size_t kCurrentRecord = 376, kOlderRecord = 238, kPart = 68;

const char* PlatformElement(sLONG platform) {
  switch (platform) {
    case VStyleSheetManager_resource::kMacOSX: return "info_OSX";
    case VStyleSheetManager_resource::kWinXP: return "info_XP";
    case VStyleSheetManager_resource::kWin2000: return "info_Win2000";
    case VStyleSheetManager_resource::kWinVista: return "info_WinVista";
    default: return nullptr;
  }
}

uWORD BigWord(const uBYTE* p) { return uWORD(p[0] << 8 | p[1]); }

// One 68-byte part: a name (a length byte, or with bit 7 a font number) then size and face.
void ReadPart(const uBYTE* part, VValueBag& out) {
  VString name;
  sLONG special = 0;
  if (part[0] & 0x80) {
    special = sLONG(int8_t(part[0]));
  } else {
    size_t length = std::min<size_t>(part[0], 65);
    const void* zero = std::memchr(part + 1, 0, length);
    if (zero) length = size_t(static_cast<const uBYTE*>(zero) - (part + 1));
    MacStringToVString(part + 1, sLONG(length), name);
  }
  out.SetString(VString("fontname"), name);
  out.SetLong(VString("specialfontid"), special);
  out.SetLong(VString("size"), part[66]);
  out.SetLong(VString("face"), part[67]);
}

}  // namespace

VStyleSheetManager_resource::VStyleSheetManager_resource(CPseudoResManager* resources) : fResources(resources) {}

bool VStyleSheetManager_resource::AddFromBag(const VValueBag& bag) {
  const VString element("stylesheet");
  const VIndex count = bag.GetElementsCount(element);
  for (VIndex i = 1; i <= count; ++i) {
    const VValueBag* sheet = bag.GetElement(element, i);
    sLONG id = 0;
    if (!sheet->GetLong(VString("id"), id)) continue;
    fSheets[id] = VRefPtr<VValueBag>::Adopt(new VValueBag(*sheet));
  }
  return count > 0;
}

bool VStyleSheetManager_resource::Load() {
  fSheets.clear();
  bool ok = true;
  if (fResources) {
    std::vector<uBYTE> bytes;
    sWORD err = 0;
    if (fResources->GetResource(kStyleSheets, kStyleSheetsID, bytes, &err) && !bytes.empty()) {
      VPtrStream stream;
      void* copy = VMemory::Malloc(bytes.size());
      if (!copy) return false;
      std::memcpy(copy, bytes.data(), bytes.size());
      stream.SetDataPtr(copy, bytes.size());
      auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
      // A damaged list leaves the default style sheet: the database still opens.
      if (stream.OpenReading() == VE_OK && bag->ReadFromStream(&stream) == VE_OK) AddFromBag(*bag);
      stream.CloseReading();
    } else if (err != 0 && err != kResErr_NotFound) {
      ok = false;
    } else if (fResources->GetResource(kLegacyStyleSheets, 0, bytes, &err)) {
      ImportLegacyStyleSheets(bytes);
    }
  }
  if (fSheets.empty()) SetStyleSheet(0, VString("default"), VString("Segoe UI"), 12, 0);
  return ok;
}

bool VStyleSheetManager_resource::ImportLegacyStyleSheets(const std::vector<uBYTE>& legacy) {
  if (legacy.size() < 4) return false;
  const size_t count = BigWord(legacy.data());
  const size_t body = legacy.size() - 4;
  // The form follows from the size; the count must fill exactly the bytes present.
  bool current = body % kCurrentRecord == 0 && count * kCurrentRecord == body;
  const bool older = body % kOlderRecord == 0 && count * kOlderRecord == body;
  if (current && older)
    for (size_t r = 0; r < count; ++r)
      current = current && BigWord(&legacy[4 + r * kCurrentRecord + 34]) == 5;
  if (!current && !older) return false;
  const size_t recordSize = current ? kCurrentRecord : kOlderRecord;
  for (size_t r = 0; r < count; ++r) {
    const uBYTE* record = &legacy[4 + r * recordSize];
    VString name;
    MacStringToVString(record + 1, std::min<uBYTE>(record[0], 31), name);
    const sLONG id = sWORD(BigWord(record + 32));
    const uBYTE* parts = record + (current ? 36 : 34);
    // The parts each look reads: current form 2, 3, 4, 4; older form 2, 0, 2, 2 (its parts 0 to 2
    // become the current 0, 1, 2, 3 = 0 and 4 = 2).
    struct Use {
      sLONG platform;
      size_t current, older;
    } uses[] = {{kWin2000, 2, 2}, {kMacOSX, 3, 0}, {kWinXP, 4, 2}, {kWinVista, 4, 2}};
    auto sheet = VRefPtr<VValueBag>::Adopt(new VValueBag);
    sheet->SetString(VString("name"), name);
    sheet->SetLong(VString("id"), id);
    for (const Use& use : uses) ReadPart(parts + (current ? use.current : use.older) * kPart, *sheet->AddElement(VString(PlatformElement(use.platform))));
    fSheets[id] = sheet;
  }
  return true;
}

bool VStyleSheetManager_resource::GetFontOfStyleSheet(sLONG id, VString& outName, sWORD& outSize, sWORD& outFace) const {
  outName.Clear();
  outSize = 12;
  outFace = 0;
  auto it = id == -1 ? fSheets.end() : fSheets.find(id);
  if (it == fSheets.end()) return false;
  if (const VValueBag* look = it->second->GetElement(VString(PlatformElement(kWinVista)))) {
    look->GetString(VString("fontname"), outName);
    sLONG size = 12, face = 0;
    look->GetLong(VString("size"), size);
    look->GetLong(VString("face"), face);
    outSize = sWORD(size & 0xFF);
    outFace = sWORD(face & 0xFF);
  }
  return true;
}

bool VStyleSheetManager_resource::FindStyleSheet(const VString& name, sLONG& outID) const {
  for (const auto& [id, sheet] : fSheets) {
    VString each;
    if (sheet->GetString(VString("name"), each) && each.EqualToString(name)) {
      outID = id;
      return true;
    }
  }
  return false;
}

void VStyleSheetManager_resource::GetStyleSheetNames(std::vector<VString>& outNames) const {
  outNames.clear();
  for (const auto& [id, sheet] : fSheets) {
    VString name;
    if (sheet->GetString(VString("name"), name)) outNames.push_back(name);
  }
}

void VStyleSheetManager_resource::SetStyleSheet(sLONG id, const VString& name, const VString& font, sLONG size,
                                                sLONG face) {
  auto sheet = VRefPtr<VValueBag>::Adopt(new VValueBag);
  sheet->SetString(VString("name"), name);
  sheet->SetLong(VString("id"), id);
  for (sLONG platform : {kMacOSX, kWinXP, kWin2000, kWinVista}) {
    VValueBag* look = sheet->AddElement(VString(PlatformElement(platform)));
    look->SetString(VString("fontname"), font);
    look->SetLong(VString("specialfontid"), 0);
    look->SetLong(VString("size"), size);
    look->SetLong(VString("face"), face);
  }
  fSheets[id] = sheet;
}

bool VStyleSheetManager_resource::Save() {
  CPseudoResContainer* container = fResources ? fResources->GetCurrentContainer() : nullptr;
  if (!container) return false;
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  for (const auto& [id, sheet] : fSheets) bag->AddElement(VString("stylesheet"), sheet.Get());
  VPtrStream stream;
  if (stream.OpenWriting() != VE_OK || bag->WriteToStream(&stream) != VE_OK || stream.CloseWriting() != VE_OK)
    return false;
  return container->WriteResource(kStyleSheets, kStyleSheetsID, stream.GetDataPtr(), stream.GetDataSize()) == 0;
}
