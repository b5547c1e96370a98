// The system's font families as the toolbox lists them, read through fontconfig, and the font
// registry filled from them.
#include <fontconfig/fontconfig.h>
#if defined(QZ_SANITIZE)
#include <sanitizer/lsan_interface.h>
#endif

#include <set>
#include <string>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/system/VFontRegistry.h"
#include "legacy/toolbox/system/VSystem.h"
#include "platform/pictor/PictorSetup.h"

namespace oldbox {

namespace {

// Each family once (the first name fontconfig gives it), with whether it has an outline face.
void CollectFontFamilies(std::set<std::string>& all, std::set<std::string>& outline) {
#if defined(QZ_SANITIZE)
  // The first list loads fontconfig's configuration, whose blocks fontconfig keeps for the
  // process: kept out of the leak check, they need no symbolizer at exit to be matched against
  // the suppressions (a third of a CPU second a run).
  __lsan::ScopedDisabler fontconfigConfiguration;
#endif
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_OUTLINE, nullptr);
  FcFontSet* fonts = pattern && objects ? FcFontList(nullptr, pattern, objects) : nullptr;
  for (int i = 0; fonts && i < fonts->nfont; ++i) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(fonts->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch || !family || !*family) continue;
    std::string name(reinterpret_cast<const char*>(family));
    if (!nexa::PictorListsFontFamily(name.c_str())) continue;
    all.insert(name);
    FcBool isOutline = FcFalse;
    if (FcPatternGetBool(fonts->fonts[i], FC_OUTLINE, 0, &isOutline) == FcResultMatch && isOutline)
      outline.insert(name);
  }
  if (fonts) FcFontSetDestroy(fonts);
  if (objects) FcObjectSetDestroy(objects);
  if (pattern) FcPatternDestroy(pattern);
}

VArrayString* MakeFontNameArray(const std::set<std::string>& names) {
  auto* array = new VArrayString;
  for (const std::string& name : names) {
    VStr<255> text;
    text.FromBlockInCharSet(name.data(), 0, sLONG(name.size()), kCharSetUTF8, nullptr);
    array->AppendString(text, false);
  }
  array->Sort(false);
  return array;
}

}  // namespace

void VSystem::LoadFontLists() {
  FreeFontLists();
  fFontListsPending = true;
  DeferFontRegistryFill([] { VSystem::Get().ListFonts(); });
}

VArrayString* VSystem::GetFontList(bool all) {
  if (fFontListsPending) ListFonts();
  return all ? fAllFonts : fOutlineFonts;
}

void VSystem::ListFonts() {
  FreeFontLists();
  std::set<std::string> all, outline;
  CollectFontFamilies(all, outline);
  fAllFonts = MakeFontNameArray(all);
  fOutlineFonts = MakeFontNameArray(outline);
  for (const std::string& name : all) {
    VStr<255> text;
    text.FromBlockInCharSet(name.data(), 0, sLONG(name.size()), kCharSetUTF8, nullptr);
    RegisterFont(text, outline.count(name) ? 3 : 1);
  }
}

void VSystem::FreeFontLists() {
  delete fAllFonts;
  delete fOutlineFonts;
  fAllFonts = fOutlineFonts = nullptr;
  fFontListsPending = false;
  FreeFontRegistry();
}

}  // namespace oldbox
