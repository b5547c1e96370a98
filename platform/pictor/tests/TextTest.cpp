#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>
#include <type_traits>

#include "platform/pictor/PictorPrivate.h"
#include "platform/pictor/PictorSetup.h"
#include "platform/pictor/StGraphicContextGuards.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VFontMetrics.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VTextLayout.h"

using namespace nexa;

// Layout modes are bits of one set: the words-only break is one of them and shares no bit with
// the others, so a box asked for both keeps both.
static_assert(std::is_same_v<decltype(TLM_WORDS_ONLY), TextLayoutMode>);
static_assert((TLM_WORDS_ONLY & (TLM_DONT_WRAP | TLM_TRUNCATE_END | TLM_TRUNCATE_MIDDLE | TLM_VERTICAL |
                                 TLM_RIGHT_TO_LEFT | TLM_LEGACY_MULTILINE)) == 0);

namespace {

VRefPtr<VFont> Font(const char* name, uLONG face, GReal size) {
  return VRefPtr<VFont>::Adopt(VFont::RetainFont(VString(name), face, size));
}

const VString kSample("Hamburgefonstiv 0123");

// Static: were a font map finalized late, on one of Pango's threads, the flag outlives the test.
std::atomic<bool> gMapFinalized{false};
void NoteMapFinalized(gpointer, GObject*) { gMapFinalized = true; }

}  // namespace

// The pinned fonts: these numbers are what DejaVu Sans 12 measures at 72 dpi without hinting.
// A change means the fonts or their rendering changed on this machine, and every golden with it.
TEST(Text, DejaVuSans12At72DpiHasPinnedMetrics) {
  VRefPtr<VFont> font = Font("DejaVu Sans", KFS_NORMAL, 12);
  VFontMetrics m(font.Get());
  EXPECT_EQ(font->GetResolvedFamilyName(), VString("DejaVu Sans"));
  EXPECT_NEAR(m.GetAscent(), 11.1328, 0.01);
  EXPECT_NEAR(m.GetDescent(), 2.8281, 0.01);
  EXPECT_NEAR(m.GetTextWidth(kSample), 137.9297, 0.01);
  EXPECT_EQ(m.GetNormalizedTextHeight(), 15);
  // Units are pixels at 72 dpi: 12 points make an em of 12 units.
  EXPECT_NEAR(m.GetTextWidth(VString("M")), 12 * 0.8632, 0.01);
}

TEST(Text, FacesChangeWhatTheyShould) {
  VRefPtr<VFont> plain = Font("DejaVu Sans", KFS_NORMAL, 12);
  VRefPtr<VFont> bold = Font("DejaVu Sans", KFS_BOLD, 12);
  VRefPtr<VFont> italic = Font("DejaVu Sans", KFS_ITALIC, 12);
  VRefPtr<VFont> underline = Font("DejaVu Sans", KFS_UNDERLINE, 12);
  const GReal w = VFontMetrics(plain.Get()).GetTextWidth(kSample);
  EXPECT_GT(VFontMetrics(bold.Get()).GetTextWidth(kSample), w * 1.05);  // bold glyphs are wider
  // The slanted upright face keeps the advances; underline changes no metric.
  EXPECT_NEAR(VFontMetrics(italic.Get()).GetTextWidth(kSample), w, 0.01);
  EXPECT_NEAR(VFontMetrics(underline.Get()).GetTextWidth(kSample), w, 0.01);
  EXPECT_EQ(VFontMetrics(bold.Get()).GetNormalizedTextHeight(), VFontMetrics(plain.Get()).GetNormalizedTextHeight());

  // Drawn, each face puts different pixels down: italic slants, underline adds a line below
  // the baseline.
  auto draw = [](VFont* font) {
    VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateBitmapGraphicContext(160, 20));
    gc->SetFont(font);
    gc->SetTextColor(VColor(0, 0, 0));
    gc->DrawText(VString("Hamburg"), VPoint(2, 14));
    gc->Flush();
    VRefPtr<VDrawSurface> s(gc->GetDrawSurface());
    return s;
  };
  // The coverage of a band of rows, in pixels.
  auto inkRows = [](const VDrawSurface& s, sLONG top, sLONG bottom) {
    sLONG ink = 0;
    for (sLONG y = top; y < bottom; ++y)
      for (sLONG x = 0; x < s.GetPixelWidth(); ++x) ink += s.GetPixelColor(x, y).GetAlpha();
    return ink / 255;
  };
  VRefPtr<VDrawSurface> p = draw(plain.Get()), i = draw(italic.Get()), u = draw(underline.Get());
  EXPECT_EQ(VDrawSurface::CountDifferentPixels(*p, *p, 0), 0);
  EXPECT_GT(VDrawSurface::CountDifferentPixels(*p, *i, 32), 20);
  // Below the baseline (y 14) only "g" descends; the underline adds a run across the word.
  EXPECT_GT(inkRows(*u, 14, 18), inkRows(*p, 14, 18) + 20);
  EXPECT_EQ(inkRows(*u, 0, 14), inkRows(*p, 0, 14));  // above the baseline, the same glyphs
}

TEST(Text, WindowsNamesResolveToThePinnedFonts) {
  struct Case {
    const char* asked;
    const char* resolved;
  } cases[] = {
      {"Arial", "Liberation Sans"},          {"Times New Roman", "Liberation Serif"}, {"Courier New", "Liberation Mono"},
      {"Segoe UI", "DejaVu Sans"},           {"Tahoma", "DejaVu Sans"},               {"No Such Font At All", "DejaVu Sans"},
      {"monospace", "DejaVu Sans Mono"},     {"Georgia", "DejaVu Serif"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Font(c.asked, KFS_NORMAL, 12)->GetResolvedFamilyName(), VString(c.resolved)) << c.asked;
  std::vector<VString> names;
  VFont::GetFontNameList(names);
  EXPECT_NE(std::find(names.begin(), names.end(), VString("DejaVu Sans")), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), VString("Liberation Sans")), names.end());
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end(), [](const VString& a, const VString& b) { return a.View() < b.View(); }));
}

TEST(Text, FontsAreSharedAndSizedAt72Dpi) {
  VRefPtr<VFont> a = Font("DejaVu Sans", KFS_BOLD, 12);
  VRefPtr<VFont> b = Font("dejavu sans", KFS_BOLD, 12);
  EXPECT_EQ(a.Get(), b.Get());
  VRefPtr<VFont> at96 = VRefPtr<VFont>::Adopt(VFont::RetainFont(VString("DejaVu Sans"), KFS_BOLD, 9, 96));
  EXPECT_EQ(at96.Get(), a.Get());  // 9 points at 96 dpi are 12 units
  VRefPtr<VFont> std2 = VRefPtr<VFont>::Adopt(VFont::RetainStdFont(VFont::STDF_APPLICATION));
  EXPECT_EQ(std2->GetSize(), 12);

  VFont::ClearLastUsedFontNameList();
  for (const char* n : {"A", "B", "a", "C"}) VFont::AddLastUsedFontName(VString(n));
  std::vector<VString> used;
  VFont::GetLastUsedFontNameList(used);
  ASSERT_EQ(used.size(), 3u);  // "a" moved "A" to the front
  EXPECT_EQ(used[0], VString("C"));
  EXPECT_EQ(used[1], VString("a"));
  VFont::ClearLastUsedFontNameList();
}

TEST(Text, LayoutWrapsAlignsAndReportsLines) {
  VRefPtr<VTextLayout> layout = VRefPtr<VTextLayout>::Adopt(new VTextLayout);
  layout->SetDefaultFont(Font("DejaVu Sans", KFS_NORMAL, 12).Get());
  layout->SetText(VString("one two three four five six seven"));
  layout->SetMaxWidth(70);
  EXPECT_GT(layout->GetLineCount(), 2);
  std::vector<std::pair<sLONG, sLONG>> lines;
  layout->GetLineRanges(lines);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().first, 0);
  EXPECT_EQ(lines.back().second, layout->GetText().GetLength());
  VRect bounds;
  layout->GetLayoutBounds(bounds);
  EXPECT_LE(bounds.GetWidth(), 70);

  // A one-line text, right-aligned, ends at the right of the box; centred vertically, it sits
  // in the middle of the height.
  layout->SetText(VString("xy"));
  layout->SetTextAlign(AL_RIGHT);
  layout->SetMaxHeight(100);
  layout->SetParaAlign(AL_CENTER);
  layout->GetLayoutBounds(bounds);
  EXPECT_NEAR(bounds.GetRight(), 70, 0.01);
  EXPECT_NEAR(bounds.GetY() + bounds.GetHeight() / 2, 50, 0.01);

  // Styled runs: a bold run widens the text.
  VRefPtr<VTextLayout> styled = VRefPtr<VTextLayout>::Adopt(new VTextLayout);
  styled->SetDefaultFont(Font("DejaVu Sans", KFS_NORMAL, 12).Get());
  styled->SetText(kSample);
  VRect plainBounds, boldBounds;
  styled->GetLayoutBounds(plainBounds);
  VTextStyle bold(0, 5);
  bold.SetBold(true);
  styled->ApplyStyle(bold);
  styled->GetLayoutBounds(boldBounds);
  EXPECT_GT(boldBounds.GetWidth(), plainBounds.GetWidth());
  EXPECT_EQ(styled->GetCharIndexFromPos(VPoint(0.5, 5)), 0);
  EXPECT_NEAR(styled->GetCharBounds(0).GetX(), 0, 0.01);
}

// A word too long for its box is cut where the box ends, as it is: no hyphen is drawn at the cut
// (a label "Definition" read "Defini-tion").
TEST(Text, AWordCutAtTheEndOfALineTakesNoHyphen) {
  VRefPtr<VTextLayout> cut = VRefPtr<VTextLayout>::Adopt(new VTextLayout);
  cut->SetDefaultFont(Font("DejaVu Sans", KFS_NORMAL, 12).Get());
  cut->SetText(VString("Definition"));
  VRect whole;
  cut->GetLayoutBounds(whole);
  cut->SetMaxWidth(GReal(std::floor(whole.GetWidth() * 0.6)));
  ASSERT_EQ(cut->GetLineCount(), 2);
  std::vector<std::pair<sLONG, sLONG>> lines;
  cut->GetLineRanges(lines);
  ASSERT_EQ(lines.size(), 2u);
  // The first line is as wide as its letters alone, set by themselves.
  VRefPtr<VTextLayout> head = VRefPtr<VTextLayout>::Adopt(new VTextLayout);
  head->SetDefaultFont(Font("DejaVu Sans", KFS_NORMAL, 12).Get());
  VString first;
  cut->GetText().GetSubString(1, lines[0].second - lines[0].first, first);
  head->SetText(first);
  VRect headBounds, cutBounds;
  head->GetLayoutBounds(headBounds);
  cut->GetLayoutBounds(cutBounds);
  EXPECT_NEAR(cutBounds.GetWidth(), headBounds.GetWidth(), 0.5) << first.ToUTF8();
}

TEST(Text, LegacyRenderingMeasuresWholePixels) {
  VRefPtr<VGraphicContext> gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateForComputingMetrics());
  gc->SetFont(Font("DejaVu Sans", KFS_NORMAL, 11).Get());
  const GReal fractional = gc->GetTextWidth(kSample);
  GReal legacy;
  {
    StUseTextLegacy useLegacy(gc.Get());
    EXPECT_EQ(gc->GetTextRenderingMode() & TRM_LEGACY_ON, uLONG(TRM_LEGACY_ON));
    legacy = gc->GetTextWidth(kSample);
  }
  EXPECT_EQ(gc->GetTextRenderingMode(), uLONG(TRM_NORMAL));
  EXPECT_EQ(legacy, std::round(legacy));
  EXPECT_NE(legacy, fractional);
  EXPECT_NE(fractional, std::round(fractional));

  VRect box(0, 0, 60, 0);
  gc->GetTextBoxBounds(VString("a longer text that wraps"), box);
  EXPECT_GT(box.GetHeight(), 2 * 12);
  VRect bounds;
  gc->GetTextBounds(VString("x"), bounds);
  EXPECT_LT(bounds.GetY(), 0);  // the box rises above the baseline
}

// Pango sorts and matches fonts on threads of its own, each holding the font map until it ends,
// and frees what it sorted through the map's tables as it ends: a shutdown lets go of the map
// without shutting it down under such a holder (here a context), which finds it whole, and the
// map goes with its last holder. A new set-up makes a map of its own.
TEST(Text, AShutdownLeavesTheFontMapWholeToItsLastHolder) {
  PangoFontMap* map = PictorGetFontMap();
  {
    VRefPtr<VFont> font = Font("DejaVu Sans", KFS_NORMAL, 12);
    EXPECT_GT(VFontMetrics(font.Get()).GetTextWidth(kSample), 0);
  }
  PangoContext* holder = pango_font_map_create_context(map);
  gMapFinalized = false;
  g_object_weak_ref(G_OBJECT(map), NoteMapFinalized, nullptr);
  PictorShutdown();
  ASSERT_FALSE(gMapFinalized);
  PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans 12");
  PangoFont* loaded = pango_font_map_load_font(map, holder, description);
  EXPECT_NE(loaded, nullptr) << "the map was shut down under its holder";
  if (loaded) g_object_unref(loaded);
  pango_font_description_free(description);
  g_object_weak_unref(G_OBJECT(map), NoteMapFinalized, nullptr);
  g_object_unref(holder);

  ASSERT_EQ(PictorSetup(VString(QZ_SOURCE_DIR "/platform/pictor/fonts/fonts.conf")), VE_OK);
  VRefPtr<VFont> again = Font("DejaVu Sans", KFS_NORMAL, 12);
  EXPECT_NEAR(VFontMetrics(again.Get()).GetTextWidth(kSample), 137.9297, 0.01);
}

// A run that draws no text reads no font configuration: the layer loads its fonts where text is
// first measured, from the file it was set up with; a missing file fails the set-up as before.
TEST(Text, ASetUpLayerLoadsItsFontsWhereTextIsFirstMeasured) {
  PictorShutdown();
  EXPECT_EQ(PictorSetup(VString("/no/such/folder/fonts.conf")), VE_FILE_NOT_FOUND);
  ASSERT_EQ(PictorSetup(VString(QZ_SOURCE_DIR "/platform/pictor/fonts/fonts.conf")), VE_OK);
  EXPECT_FALSE(IsPictorSetUp());
  VRefPtr<VFont> font = Font("DejaVu Sans", KFS_NORMAL, 12);
  EXPECT_NEAR(VFontMetrics(font.Get()).GetTextWidth(kSample), 137.9297, 0.01);
  EXPECT_TRUE(IsPictorSetUp());
}

// Characters the pinned faces lack fall back to a font of their script that the machine has
// (Debian's CJK fonts), as under X11, never a box; the characters the pinned face has stay in it.
TEST(Text, CharactersThePinnedFacesLackFallBackAndTheOthersStayInThem) {
  if (!std::filesystem::exists("/usr/share/fonts/truetype/wqy/wqy-microhei.ttc"))
    GTEST_SKIP() << "no CJK font (fonts-wqy-microhei) on this machine";
  PangoContext* context = pango_font_map_create_context(PictorGetFontMap());
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* description = pango_font_description_from_string("DejaVu Sans 12");
  pango_layout_set_font_description(layout, description);
  pango_layout_set_text(layout, "Ab 中文 cd", -1);
  EXPECT_EQ(pango_layout_get_unknown_glyphs_count(layout), 0);
  std::vector<std::string> families;
  PangoLayoutIter* iter = pango_layout_get_iter(layout);
  do {
    PangoLayoutRun* run = pango_layout_iter_get_run_readonly(iter);
    if (!run) continue;
    PangoFontDescription* used = pango_font_describe(run->item->analysis.font);
    families.push_back(pango_font_description_get_family(used));
    pango_font_description_free(used);
  } while (pango_layout_iter_next_run(iter));
  pango_layout_iter_free(iter);
  ASSERT_EQ(families.size(), 3u);
  EXPECT_EQ(families[0], "DejaVu Sans");
  // Whichever CJK face fontconfig prefers where several are installed, not the pinned one.
  EXPECT_NE(families[1], "DejaVu Sans");
  EXPECT_EQ(families[2], "DejaVu Sans");
  pango_font_description_free(description);
  g_object_unref(layout);
  g_object_unref(context);
  // The fallbacks draw but are not offered: the font lists are the pinned faces' alone.
  std::vector<VString> listed;
  VFont::GetFontNameList(listed, false);
  std::vector<std::string> names;
  for (const VString& name : listed) names.push_back(name.ToUTF8());
  EXPECT_NE(std::find(names.begin(), names.end(), "DejaVu Sans"), names.end());
  EXPECT_NE(std::find(names.begin(), names.end(), "Liberation Mono"), names.end());
  for (const std::string& name : names)
    EXPECT_TRUE(name.rfind("DejaVu", 0) == 0 || name.rfind("Liberation", 0) == 0) << name;
}
