#pragma once
// A style sheet: a named, numbered font choice with a font name, size and face per platform
// look, each look a value bag ("fontname", "specialfontid", "face", "size"). Made once and not
// changed afterwards: edits build a VStyleSheet_mutable and make a new style sheet of it.
#include "platform/fundus/VValueBag.h"

class VStyleSheet : public nexa::VRefCountable {
 public:
  // Platform looks, as the saved bags name them; the program draws with the Vista look's font.
  enum Platform : nexa::sLONG { kWin2000 = 2, kMacOSX = 3, kWinXP = 4, kWinVista = 5 };
  static constexpr nexa::sLONG kCurrentPlatform = kWinVista;

  // The platform bags in the order Mac OS X, Windows XP, Windows 2000, Windows Vista (retained;
  // a null one is made empty when first asked for).
  VStyleSheet(nexa::sLONG id, const nexa::VString& name, nexa::VValueBag* const bags[4]);
  // From a saved "stylesheet" element.
  explicit VStyleSheet(const nexa::VValueBag& bag);

  const nexa::VString& GetName() const { return fName; }
  nexa::sLONG GetID() const { return fID; }
  // The same id, cached values and platform bags (shared) under another name.
  VStyleSheet* CloneWithName(const nexa::VString& name) const;
  // Null for a code other than 2 to 5.
  nexa::VValueBag* GetPlatformBag(nexa::sLONG platform) const;

  // A negative special font id names a localized special font (-3 the second, else the first).
  void GetFontName(nexa::sLONG platform, nexa::VString& outName) const;
  nexa::uBYTE GetFace(nexa::sLONG platform) const;
  nexa::uBYTE GetSize(nexa::sLONG platform) const;
  nexa::sWORD GetSpecialFontId(nexa::sLONG platform) const;
  // The current platform's values; face and size are read once.
  nexa::uBYTE GetCurrentFace() const;
  nexa::uBYTE GetCurrentSize() const;
  void GetCurrentFontName(nexa::VString& outName) const { GetFontName(kCurrentPlatform, outName); }
  nexa::sWORD GetCurrentSpecialFontId() const { return GetSpecialFontId(kCurrentPlatform); }

  // Writes "name", "id" and the four platform elements.
  void SaveToBag(nexa::VValueBag& bag) const;

 protected:
  ~VStyleSheet() override = default;

 private:
  nexa::sLONG GetLong(nexa::sLONG platform, const char* attribute) const;

  nexa::VString fName;
  nexa::sLONG fID = 0;
  mutable nexa::uBYTE fFace = 0;
  mutable bool fFaceRead = false;
  mutable nexa::uBYTE fSize = 0;
  mutable bool fSizeRead = false;
  mutable nexa::VRefPtr<nexa::VValueBag> fBags[4];
};

// A style sheet being built: a name and four platform bags of its own.
class VStyleSheet_mutable : public nexa::VObject {
 public:
  explicit VStyleSheet_mutable(const nexa::VString& name = nexa::VString());
  const nexa::VString& GetName() const { return fName; }
  void SetName(const nexa::VString& name) { fName = name; }
  nexa::VValueBag* GetPlatformBag(nexa::sLONG platform) const;

  // A literal name is kept as it is; otherwise the localized name of a special font is stored
  // as its special font id. Codes other than 2 to 5 are ignored.
  void SetPlatformFont(nexa::sLONG platform, const nexa::VString& name, nexa::sLONG size, nexa::sLONG face, bool literal);
  void SetPlatformFontId(nexa::sLONG platform, nexa::sWORD fontNumber, nexa::sLONG size, nexa::sLONG face);

 private:
  nexa::VString fName;
  nexa::VRefPtr<nexa::VValueBag> fBags[4];
};

// New style sheets (the caller owns one reference): one of copies of a mutable's bags; one of
// the localized default fonts of each look.
VStyleSheet* NewStyleSheetFromMutable(nexa::sLONG id, const VStyleSheet_mutable& sheet);
VStyleSheet* NewDefaultStyleSheet(nexa::sLONG id, const nexa::VString& name);

// The localized name of special font 1 or 2 (string list 805), read once.
const nexa::VString& GetSpecialFontName(nexa::sLONG which);
