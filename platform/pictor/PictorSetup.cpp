#include "platform/pictor/PictorSetup.h"

#include <filesystem>
#include <fontconfig/fontconfig.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <string>
#if defined(QZ_SANITIZE)
#include <sanitizer/lsan_interface.h>
#endif

#include "platform/pictor/PictorPrivate.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VFont.h"
#include "platform/fundus/UTF8Append.h"

// Defined in the unit the build generates with the checkout's fonts folder.
extern const char* PictorBuiltInFontsConfPath();

namespace nexa {

namespace {

struct PictorState {
  std::recursive_mutex mutex;
  PangoFontMap* fontMap = nullptr;
  cairo_font_options_t* fontOptions = nullptr;
  // Set up, the layer loads its fonts where it first draws or measures text: a run that draws
  // none reads no font configuration. The fontconfig file to load then (empty: the machine's).
  bool pending = false;
  std::string pendingConfig;
};

PictorState& State() {
  static PictorState* state = new PictorState;  // never destroyed: shutdown may run at exit
  return *state;
}

// The pinned fonts' configuration installed beside the program (fonts/fonts.conf), else that of
// the source tree it was built from: an installed program needs no checkout.
std::string BuiltInFontsConf() {
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const std::filesystem::path beside = exe.parent_path() / "fonts" / "fonts.conf";
    if (std::filesystem::exists(beside, ec)) return beside.string();
  }
  return PictorBuiltInFontsConfPath();
}

void SetUpLocked(PictorState& s) {
#if defined(QZ_SANITIZE)
  {
    // fontconfig keeps a few blocks of its configuration's parse that it never frees. Loaded here,
    // out of the leak check, and not by the font map on a thread of Pango's own, they leave the
    // check at exit nothing to match against the suppressions, which starts the symbolizer.
    __lsan::ScopedDisabler fontconfigConfiguration;
    FcInit();
  }
#endif
  s.fontOptions = cairo_font_options_create();
  cairo_font_options_set_antialias(s.fontOptions, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(s.fontOptions, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(s.fontOptions, CAIRO_HINT_METRICS_OFF);
  cairo_font_options_set_subpixel_order(s.fontOptions, CAIRO_SUBPIXEL_ORDER_DEFAULT);
  s.fontMap = pango_cairo_font_map_new();
  pango_cairo_font_map_set_resolution(PANGO_CAIRO_FONT_MAP(s.fontMap), 72.0);
}

}  // namespace

VError PictorSetup(const VString& fontConfigFile) {
  PictorState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (s.fontMap || s.pending) return VE_OK;
  if (!fontConfigFile.IsEmpty()) {
    // Fontconfig reads a relative name from its own folder, not from ours.
    std::error_code ec;
    const std::string path = std::filesystem::absolute(fontConfigFile.ToUTF8(), ec).string();
    struct stat st;
    if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return VE_FILE_NOT_FOUND;
    // Read by fontconfig when it loads its configuration, however it is first used.
    ::setenv("FONTCONFIG_FILE", path.c_str(), 1);
    s.pendingConfig = path;
  }
  s.pending = true;
  return VE_OK;
}

void PictorEnsureSetUp() {
  PictorState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  if (s.fontMap) return;
  if (!s.pendingConfig.empty()) {
    if (FcConfig* config = FcInitLoadConfigAndFonts()) {
      FcConfigSetCurrent(config);
      FcConfigDestroy(config);  // the current configuration holds its own reference
    }
  }
  s.pending = false;
  s.pendingConfig.clear();
  SetUpLocked(s);
}

bool PictorListsFontFamily(const char* family) {
  // Told by the process's configuration, not by this layer's state: a plug-in has a copy of the
  // layer of its own that was never set up, and lists through it.
  const char* configuration = std::getenv("FONTCONFIG_FILE");
  std::error_code ec;
  if (!configuration || !std::filesystem::equivalent(configuration, BuiltInFontsConf(), ec)) return true;
  const std::string name = family ? family : "";
  return name.rfind("DejaVu", 0) == 0 || name.rfind("Liberation", 0) == 0;
}

bool IsPictorSetUp() {
  PictorState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  return s.fontMap != nullptr;
}

void PictorShutdown() {
  PictorState& s = State();
  std::lock_guard<std::recursive_mutex> lock(s.mutex);
  s.pending = false;
  s.pendingConfig.clear();
  VFont::ClearFontCache();
  // Only this layer's reference goes: the map goes with its last holder. Pango sorts and matches
  // fonts on threads of its own, each holding the map until it ends, and frees what it sorted
  // through the map's tables as it ends; a map shut down while one runs has those tables freed
  // under it (at exit, now and then, a divide error in GLib's table lookup on such a thread).
  if (s.fontMap) {
    g_object_unref(s.fontMap);
    s.fontMap = nullptr;
  }
  // Libraries that draw text on their own (the SVG renderer) use the thread's default map.
  pango_cairo_font_map_set_default(nullptr);
  if (s.fontOptions) {
    cairo_font_options_destroy(s.fontOptions);
    s.fontOptions = nullptr;
  }
  // Not cairo_debug_reset_static_data: it aborts when a font face is still referenced, and the
  // SVG renderer or Pango's font-sorting thread may hold one at exit. Cairo's caches stay
  // reachable from its globals, as fontconfig's do.
  // Not FcFini: Pango sorts fonts on a thread of its own, which may still hold fontconfig's
  // caches when the map is gone (FcFini then aborts). What fontconfig keeps stays reachable
  // from its globals, so the leak checker has nothing to report.
}

VString PictorGetBuiltInFontConfigFile() {
  const std::string path = BuiltInFontsConf();
  struct stat st;
  if (!path.empty() && ::stat(path.c_str(), &st) == 0) return VString(path.c_str());
  return VString();
}

PangoFontMap* PictorGetFontMap() {
  PictorEnsureSetUp();
  return State().fontMap;
}

const cairo_font_options_t* PictorGetFontOptions() {
  PictorEnsureSetUp();
  return State().fontOptions;
}

PangoContext* PictorNewPangoContext(bool legacyAdvances) {
  PangoContext* context = pango_font_map_create_context(PictorGetFontMap());
  pango_cairo_context_set_font_options(context, PictorGetFontOptions());
  pango_cairo_context_set_resolution(context, 72.0);
  pango_context_set_round_glyph_positions(context, legacyAdvances);
  return context;
}

void PictorToUTF8(const VString& text, PictorUTF8Text& out) {
  out.utf8.clear();
  out.byteOffsets.clear();
  const sLONG n = text.GetLength();
  const UniChar* p = text.GetCPointer();
  out.utf8.reserve(size_t(n) + 8);
  out.byteOffsets.reserve(size_t(n) + 1);
  for (sLONG i = 0; i < n; ++i) {
    out.byteOffsets.push_back(int(out.utf8.size()));
    uLONG c = p[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && p[i + 1] >= 0xDC00 && p[i + 1] <= 0xDFFF) {
      c = 0x10000 + ((c - 0xD800) << 10) + (p[i + 1] - 0xDC00);
      out.byteOffsets.push_back(int(out.utf8.size()));  // the low surrogate maps to the same char
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // a lone surrogate
    } else if (c == 0) {
      c = 0x20;  // Pango stops at a zero byte
    }
    AppendUTF8(out.utf8, c);
  }
  out.byteOffsets.push_back(int(out.utf8.size()));
}

sLONG PictorUTF16Index(const PictorUTF8Text& text, int byteOffset) {
  const auto& v = text.byteOffsets;
  auto it = std::lower_bound(v.begin(), v.end(), byteOffset);
  if (it != v.end() && *it == byteOffset) return sLONG(it - v.begin());
  return it == v.begin() ? 0 : sLONG(it - v.begin() - 1);
}

void PictorSetSourceColor(cairo_t* cr, const VColor& c) {
  cairo_set_source_rgba(cr, c.GetRed() / 255.0, c.GetGreen() / 255.0, c.GetBlue() / 255.0, c.GetAlpha() / 255.0);
}

cairo_matrix_t PictorToCairoMatrix(const VAffineTransform& t) {
  cairo_matrix_t m;
  cairo_matrix_init(&m, t.GetScaleX(), t.GetShearY(), t.GetShearX(), t.GetScaleY(), t.GetTranslateX(), t.GetTranslateY());
  return m;
}

}  // namespace nexa
