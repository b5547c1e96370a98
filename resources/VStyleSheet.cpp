#include "resources/VStyleSheet.h"

#include <array>
#include <cstdlib>
#include <string>

#include "app/base/VQzLocalizationManager.h"

using namespace nexa;

namespace {

// Bags in the order the style sheet keeps them: Mac OS X, Windows XP, Windows 2000, Vista.
int SlotOf(sLONG platform) {
  switch (platform) {
    case VStyleSheet::kMacOSX: return 0;
    case VStyleSheet::kWinXP: return 1;
    case VStyleSheet::kWin2000: return 2;
    case VStyleSheet::kWinVista: return 3;
    default: return -1;
  }
}

const char* const kElements[4] = {"info_OSX", "info_XP", "info_Win2000", "info_WinVista"};
const char* const kDefaultFontKeys[4] = {"k_Default_OSX_Font", "k_Default_WXP_Font", "k_Default_W2K_Font",
                                         "k_Default_WinVista_Font"};
const char* const kDefaultSizeKeys[4] = {"k_Default_OSX_Size", "k_Default_WXP_Size", "k_Default_W2K_Size",
                                         "k_Default_WinVista_Size"};

VValueBag* NewBag() { return new VValueBag; }

// The leading decimal number of at most the first 31 characters.
sLONG LeadingNumber(const VString& text) {
  std::string digits = text.ToUTF8().substr(0, 31);
  return sLONG(std::strtol(digits.c_str(), nullptr, 10));
}

}  // namespace

const VString& GetSpecialFontName(sLONG which) {
  // The current platform is never Mac OS X here, so the names are those of list 805.
  static const std::array<VString, 2> names = [] {
    VString first, second;
    GetIndexedStringOrRef(805, 1, first);
    GetIndexedStringOrRef(805, 2, second);
    return std::array<VString, 2>{first, second};
  }();
  return names[which == 2 ? 1 : 0];
}

VStyleSheet::VStyleSheet(sLONG id, const VString& name, VValueBag* const bags[4]) : fName(name), fID(id) {
  for (int i = 0; i < 4; ++i) fBags[i].Set(bags ? bags[i] : nullptr);
}

VStyleSheet::VStyleSheet(const VValueBag& bag) {
  bag.GetString(VString("name"), fName);
  bag.GetLong(VString("id"), fID);
  for (int i = 0; i < 4; ++i)
    if (const VValueBag* look = bag.GetElement(VString(kElements[i]))) fBags[i].Set(const_cast<VValueBag*>(look));
}

VStyleSheet* VStyleSheet::CloneWithName(const VString& name) const {
  VValueBag* bags[4];
  for (int i = 0; i < 4; ++i) bags[i] = fBags[i].Get();
  auto* clone = new VStyleSheet(fID, name, bags);
  clone->fFace = fFace;
  clone->fFaceRead = fFaceRead;
  clone->fSize = fSize;
  clone->fSizeRead = fSizeRead;
  return clone;
}

VValueBag* VStyleSheet::GetPlatformBag(sLONG platform) const {
  const int slot = SlotOf(platform);
  if (slot < 0) return nullptr;
  if (!fBags[slot]) fBags[slot] = VRefPtr<VValueBag>::Adopt(NewBag());
  return fBags[slot].Get();
}

sLONG VStyleSheet::GetLong(sLONG platform, const char* attribute) const {
  sLONG value = 0;
  if (const VValueBag* bag = GetPlatformBag(platform)) bag->GetLong(VString(attribute), value);
  return value;
}

void VStyleSheet::GetFontName(sLONG platform, VString& outName) const {
  outName.Clear();
  const sWORD special = GetSpecialFontId(platform);
  if (special < 0) {
    outName = GetSpecialFontName(special == -3 ? 2 : 1);
  } else if (const VValueBag* bag = GetPlatformBag(platform)) {
    bag->GetString(VString("fontname"), outName);
  }
}

uBYTE VStyleSheet::GetFace(sLONG platform) const { return uBYTE(GetLong(platform, "face") & 0xFF); }

uBYTE VStyleSheet::GetSize(sLONG platform) const { return uBYTE(GetLong(platform, "size") & 0xFF); }

sWORD VStyleSheet::GetSpecialFontId(sLONG platform) const { return sWORD(GetLong(platform, "specialfontid") & 0xFFFF); }

uBYTE VStyleSheet::GetCurrentFace() const {
  if (!fFaceRead) {
    fFace = GetFace(kCurrentPlatform);
    fFaceRead = true;
  }
  return fFace;
}

uBYTE VStyleSheet::GetCurrentSize() const {
  if (!fSizeRead) {
    fSize = GetSize(kCurrentPlatform);
    fSizeRead = true;
  }
  return fSize;
}

void VStyleSheet::SaveToBag(VValueBag& bag) const {
  bag.SetString(VString("name"), fName);
  bag.SetLong(VString("id"), fID);
  for (int i = 0; i < 4; ++i) {
    if (!fBags[i]) fBags[i] = VRefPtr<VValueBag>::Adopt(NewBag());
    bag.AddElement(VString(kElements[i]), fBags[i].Get());
  }
}

VStyleSheet_mutable::VStyleSheet_mutable(const VString& name) : fName(name) {
  for (auto& bag : fBags) bag = VRefPtr<VValueBag>::Adopt(NewBag());
}

VValueBag* VStyleSheet_mutable::GetPlatformBag(sLONG platform) const {
  const int slot = SlotOf(platform);
  return slot < 0 ? nullptr : fBags[slot].Get();
}

void VStyleSheet_mutable::SetPlatformFont(sLONG platform, const VString& name, sLONG size, sLONG face, bool literal) {
  VValueBag* bag = GetPlatformBag(platform);
  if (!bag) return;
  VString stored = name;
  sLONG special = 0;
  if (!literal) {
    if (name.CompareTo(GetSpecialFontName(2), false) == CR_EQUAL) {
      stored.Clear();
      special = -3;
    } else if (name.CompareTo(GetSpecialFontName(1), false) == CR_EQUAL) {
      stored.Clear();
      special = -2;
    }
  }
  bag->SetString(VString("fontname"), stored);
  bag->SetLong(VString("specialfontid"), special);
  bag->SetLong(VString("face"), face);
  bag->SetLong(VString("size"), size);
}

void VStyleSheet_mutable::SetPlatformFontId(sLONG platform, sWORD fontNumber, sLONG size, sLONG face) {
  VValueBag* bag = GetPlatformBag(platform);
  if (!bag) return;
  bag->SetString(VString("fontname"), VString());
  bag->SetLong(VString("specialfontid"), fontNumber);
  bag->SetLong(VString("face"), face);
  bag->SetLong(VString("size"), size);
}

VStyleSheet* NewStyleSheetFromMutable(sLONG id, const VStyleSheet_mutable& sheet) {
  VRefPtr<VValueBag> copies[4];
  VValueBag* bags[4];
  const sLONG platforms[4] = {VStyleSheet::kMacOSX, VStyleSheet::kWinXP, VStyleSheet::kWin2000, VStyleSheet::kWinVista};
  for (int i = 0; i < 4; ++i) {
    copies[i] = VRefPtr<VValueBag>::Adopt(new VValueBag(*sheet.GetPlatformBag(platforms[i])));
    bags[i] = copies[i].Get();
  }
  return new VStyleSheet(id, sheet.GetName(), bags);
}

VStyleSheet* NewDefaultStyleSheet(sLONG id, const VString& name) {
  VRefPtr<VValueBag> looks[4];
  VValueBag* bags[4];
  for (int i = 0; i < 4; ++i) {
    looks[i] = VRefPtr<VValueBag>::Adopt(NewBag());
    VString font, size;
    GetLocalizedStringByKeyString(VString(kDefaultFontKeys[i]), font);
    GetLocalizedStringByKeyString(VString(kDefaultSizeKeys[i]), size);
    looks[i]->SetString(VString("fontname"), font);
    looks[i]->SetLong(VString("face"), 0);
    looks[i]->SetLong(VString("size"), LeadingNumber(size));
    bags[i] = looks[i].Get();
  }
  return new VStyleSheet(id, name, bags);
}
