#include "platform/pictor/VFont.h"

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <tuple>

#include "platform/pictor/PictorPrivate.h"
#include "platform/pictor/PictorSetup.h"

namespace nexa {

namespace {

struct StdFontSpec {
  sLONG number;
  const char* name;
  uLONG face;
  GReal size;
};
// Sizes at 72 dpi: the Windows 9-point interface font is 12 pixels.
constexpr StdFontSpec kStdFonts[] = {
    {VFont::STDF_SYSTEM, "Segoe UI", KFS_NORMAL, 12},
    {VFont::STDF_APPLICATION, "Segoe UI", KFS_NORMAL, 12},
    {VFont::STDF_MENU, "Segoe UI", KFS_NORMAL, 12},
    {VFont::STDF_ICON, "Segoe UI", KFS_NORMAL, 12},
    {VFont::STDF_SMALL, "Segoe UI", KFS_NORMAL, 10},
    {VFont::STDF_CAPTION, "Segoe UI", KFS_BOLD, 12},
    {VFont::STDF_LIST, "Segoe UI", KFS_NORMAL, 12},
    {VFont::STDF_TIP, "Segoe UI", KFS_NORMAL, 12},
    {VFont::STDF_WINDOW_CAPTION, "Segoe UI", KFS_NORMAL, 12},
    {VFont::STDF_WINDOW_SMALL_CAPTION, "Segoe UI", KFS_NORMAL, 10},
    {VFont::STDF_MONOSPACE, "Courier New", KFS_NORMAL, 12},
    {VFont::STDF_TEXT, "Segoe UI", KFS_NORMAL, 12},
};

// Sizes are kept to 1/1000 so that equal requests meet in the cache.
using FontKey = std::tuple<std::u16string, uLONG, sLONG8>;

struct FontCache {
  std::mutex mutex;
  std::map<FontKey, VFont*> fonts;
  std::vector<VString> lastUsed;
};

FontCache& Cache() {
  static FontCache* cache = new FontCache;
  return *cache;
}

std::u16string FoldedName(const VString& name) {
  std::u16string s(name.View());
  for (char16_t& c : s)
    if (c >= 'A' && c <= 'Z') c = char16_t(c - 'A' + 'a');
  return s;
}

}  // namespace

VFont::VFont(const VString& name, uLONG face, GReal size) : fName(name), fFace(face), fSize(size) {
  fDescription = pango_font_description_new();
  pango_font_description_set_family(fDescription, name.IsEmpty() ? "sans-serif" : name.ToUTF8().c_str());
  pango_font_description_set_weight(fDescription, (face & KFS_BOLD) ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(fDescription, (face & KFS_ITALIC) ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  PangoStretch stretch = PANGO_STRETCH_NORMAL;
  if (face & KFS_CONDENSED) stretch = PANGO_STRETCH_CONDENSED;
  if (face & KFS_EXTENDED) stretch = PANGO_STRETCH_EXPANDED;
  pango_font_description_set_stretch(fDescription, stretch);
  // In user units, which are 1/72 inch.
  pango_font_description_set_absolute_size(fDescription, size * PANGO_SCALE);
}

VFont::~VFont() { pango_font_description_free(fDescription); }

VFont* VFont::RetainFont(const VString& name, uLONG face, GReal size, sWORD dpi, bool isLocalizedName) {
  VString family(name);
  if (isLocalizedName) UnLocalizeFontName(family);
  if (dpi > 0 && dpi != 72) size = size * dpi / 72;
  if (!(size > 0) || !std::isfinite(size)) size = 12;
  size = std::min(size, GReal(10000));
  FontCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  FontKey key{FoldedName(family), face, sLONG8(std::llround(size * 1000))};
  auto it = cache.fonts.find(key);
  if (it == cache.fonts.end()) it = cache.fonts.emplace(key, new VFont(family, face, size)).first;
  it->second->Retain();
  return it->second;
}

VFont* VFont::RetainStdFont(sLONG stdFont) {
  const StdFontSpec* spec = &kStdFonts[1];
  for (const StdFontSpec& s : kStdFonts)
    if (s.number == stdFont) spec = &s;
  return RetainFont(VString(spec->name), spec->face, spec->size);
}

VFont* VFont::DeriveFontSize(GReal size, sWORD dpi) const { return RetainFont(fName, fFace, size, dpi); }

VFont* VFont::DeriveFontFace(uLONG face) const { return RetainFont(fName, face, fSize); }

VString VFont::GetResolvedFamilyName() const {
  PangoFontMap* map = PictorGetFontMap();
  PangoContext* context = PictorNewPangoContext(false);
  VString result(fName);
  if (PangoFont* font = pango_font_map_load_font(map, context, fDescription)) {
    PangoFontDescription* actual = pango_font_describe(font);
    if (const char* family = pango_font_description_get_family(actual)) result = VString(family);
    pango_font_description_free(actual);
    g_object_unref(font);
  }
  g_object_unref(context);
  return result;
}

void VFont::GetFontNameList(std::vector<VString>& out, bool) {
  out.clear();
  PictorEnsureSetUp();
  FcPattern* pattern = FcPatternCreate();
  FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, nullptr);
  FcFontSet* set = FcFontList(nullptr, pattern, objects);
  std::vector<std::string> names;
  for (int i = 0; set && i < set->nfont; ++i) {
    FcChar8* family = nullptr;
    if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) == FcResultMatch && family &&
        PictorListsFontFamily(reinterpret_cast<const char*>(family)))
      names.emplace_back(reinterpret_cast<const char*>(family));
  }
  if (set) FcFontSetDestroy(set);
  FcObjectSetDestroy(objects);
  FcPatternDestroy(pattern);
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  for (const std::string& n : names) out.emplace_back(n.c_str());
}

void VFont::GetLastUsedFontNameList(std::vector<VString>& out) {
  FontCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  out = cache.lastUsed;
}

void VFont::AddLastUsedFontName(const VString& name) {
  if (name.IsEmpty()) return;
  FontCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  auto& v = cache.lastUsed;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const VString& n) { return FoldedName(n) == FoldedName(name); }), v.end());
  v.insert(v.begin(), name);
  if (v.size() > 10) v.resize(10);
}

void VFont::ClearLastUsedFontNameList() {
  FontCache& cache = Cache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  cache.lastUsed.clear();
}

void VFont::ClearFontCache() {
  FontCache& cache = Cache();
  std::vector<VFont*> fonts;
  {
    std::lock_guard<std::mutex> lock(cache.mutex);
    for (auto& [key, font] : cache.fonts) fonts.push_back(font);
    cache.fonts.clear();
  }
  for (VFont* font : fonts) font->Release();
}

}  // namespace nexa
