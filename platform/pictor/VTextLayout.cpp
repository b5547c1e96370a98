#include "platform/pictor/VTextLayout.h"

#include <algorithm>
#include <cmath>

#include "platform/pictor/PictorPrivate.h"

namespace nexa {

namespace {

guint16 To16(uBYTE v) { return guint16(v * 257); }

void AddColorAttributes(PangoAttrList* list, const VColor& c, bool background, guint start, guint end) {
  PangoAttribute* a = background ? pango_attr_background_new(To16(c.GetRed()), To16(c.GetGreen()), To16(c.GetBlue()))
                                 : pango_attr_foreground_new(To16(c.GetRed()), To16(c.GetGreen()), To16(c.GetBlue()));
  a->start_index = start;
  a->end_index = end;
  pango_attr_list_insert(list, a);
  if (!c.IsOpaque()) {
    PangoAttribute* alpha = background ? pango_attr_background_alpha_new(To16(c.GetAlpha()))
                                       : pango_attr_foreground_alpha_new(To16(c.GetAlpha()));
    alpha->start_index = start;
    alpha->end_index = end;
    pango_attr_list_insert(list, alpha);
  }
}

void Insert(PangoAttrList* list, PangoAttribute* a, guint start, guint end) {
  a->start_index = start;
  a->end_index = end;
  pango_attr_list_insert(list, a);
}

}  // namespace

VTextLayout::VTextLayout(bool, bool) : fFont(VRefPtr<VFont>::Adopt(VFont::RetainStdFont(VFont::STDF_APPLICATION))) {}

VTextLayout::~VTextLayout() { Invalidate(); }

void VTextLayout::Invalidate() {
  if (fLayout) g_object_unref(fLayout);
  fLayout = nullptr;
}

void VTextLayout::SetText(const VString& text) {
  fText = text;
  Invalidate();
}

void VTextLayout::SetDefaultFont(VFont* font) {
  if (font)
    fFont.Set(font);
  else
    fFont = VRefPtr<VFont>::Adopt(VFont::RetainStdFont(VFont::STDF_APPLICATION));
  Invalidate();
}

void VTextLayout::SetDefaultTextColor(const VColor& color) {
  fColor = color;
  Invalidate();
}

void VTextLayout::ApplyStyle(const VTextStyle& style) {
  fStyles.push_back(style);
  Invalidate();
}

void VTextLayout::ClearStyles() {
  fStyles.clear();
  Invalidate();
}

void VTextLayout::SetMaxWidth(GReal width) {
  fMaxWidth = std::isfinite(width) && width > 0 ? width : 0;
  Invalidate();
}

void VTextLayout::SetMaxHeight(GReal height) {
  fMaxHeight = std::isfinite(height) && height > 0 ? height : 0;
  Invalidate();
}

void VTextLayout::SetLayoutMode(uLONG mode) {
  fLayoutMode = mode;
  Invalidate();
}

void VTextLayout::SetTextAlign(AlignStyle align) {
  fTextAlign = align;
  Invalidate();
}

void VTextLayout::SetParaAlign(AlignStyle align) {
  fParaAlign = align;
  Invalidate();
}

void VTextLayout::SetRenderingMode(uLONG mode) {
  if ((mode & TRM_LEGACY_ON) == (fRenderingMode & TRM_LEGACY_ON)) {
    fRenderingMode = mode;
    return;
  }
  fRenderingMode = mode;
  Invalidate();
}

void VTextLayout::Build() const {
  if (fLayout) return;
  PangoContext* context = PictorNewPangoContext((fRenderingMode & TRM_LEGACY_ON) != 0);
  fLayout = pango_layout_new(context);
  g_object_unref(context);

  PictorUTF8Text text;
  PictorToUTF8(fText, text);
  fByteOffsets = std::move(text.byteOffsets);
  pango_layout_set_text(fLayout, text.utf8.c_str(), int(text.utf8.size()));
  pango_layout_set_font_description(fLayout, fFont->GetPangoDescription());

  const guint end = guint(text.utf8.size());
  auto byteAt = [&](sLONG index) { return guint(fByteOffsets[size_t(std::clamp(index, sLONG(0), fText.GetLength()))]); };
  PangoAttrList* attrs = pango_attr_list_new();
  // A word cut at a line's end is cut as it is: Pango's hyphen there read as part of a label's text
  // ("Defini-tion" in a tab, "Fals-e" in a pop-up).
  Insert(attrs, pango_attr_insert_hyphens_new(FALSE), 0, end);
  AddColorAttributes(attrs, fColor, false, 0, end);
  if (fFont->IsUnderline()) Insert(attrs, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE), 0, end);
  if (fFont->IsStrikeOut()) Insert(attrs, pango_attr_strikethrough_new(TRUE), 0, end);
  for (const VTextStyle& s : fStyles) {
    const guint b = byteAt(s.GetBegin()), e = byteAt(s.GetEnd());
    if (e <= b) continue;
    if (s.HasFontName()) Insert(attrs, pango_attr_family_new(s.GetFontName().ToUTF8().c_str()), b, e);
    if (s.GetFontSize() > 0) Insert(attrs, pango_attr_size_new_absolute(int(std::lround(s.GetFontSize() * PANGO_SCALE))), b, e);
    if (s.GetBold() != VTextStyle::kUnset)
      Insert(attrs, pango_attr_weight_new(s.GetBold() == VTextStyle::kOn ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL), b, e);
    if (s.GetItalic() != VTextStyle::kUnset)
      Insert(attrs, pango_attr_style_new(s.GetItalic() == VTextStyle::kOn ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL), b, e);
    if (s.GetUnderline() != VTextStyle::kUnset)
      Insert(attrs, pango_attr_underline_new(s.GetUnderline() == VTextStyle::kOn ? PANGO_UNDERLINE_SINGLE : PANGO_UNDERLINE_NONE), b, e);
    if (s.GetStrikeout() != VTextStyle::kUnset) Insert(attrs, pango_attr_strikethrough_new(s.GetStrikeout() == VTextStyle::kOn), b, e);
    if (s.HasColor()) AddColorAttributes(attrs, s.GetColor(), false, b, e);
    if (s.HasBackColor()) AddColorAttributes(attrs, s.GetBackColor(), true, b, e);
  }
  pango_layout_set_attributes(fLayout, attrs);
  pango_attr_list_unref(attrs);

  const bool wrap = fMaxWidth > 0 && !(fLayoutMode & TLM_DONT_WRAP);
  const bool truncate = fMaxWidth > 0 && (fLayoutMode & (TLM_TRUNCATE_END | TLM_TRUNCATE_MIDDLE));
  if (wrap || truncate) pango_layout_set_width(fLayout, int(std::lround(fMaxWidth * PANGO_SCALE)));
  SetLayoutWrap(fLayout, !(fLayoutMode & TLM_WORDS_ONLY));
  if (truncate) {
    pango_layout_set_ellipsize(fLayout, (fLayoutMode & TLM_TRUNCATE_MIDDLE) ? PANGO_ELLIPSIZE_MIDDLE : PANGO_ELLIPSIZE_END);
    // Wrapped text is cut at the last line that fits; unwrapped text keeps one line a paragraph.
    if (wrap && fMaxHeight > 0) pango_layout_set_height(fLayout, int(std::lround(fMaxHeight * PANGO_SCALE)));
  }
  PangoAlignment align = PANGO_ALIGN_LEFT;
  if (fTextAlign == AL_CENTER) align = PANGO_ALIGN_CENTER;
  if (fTextAlign == AL_RIGHT) align = PANGO_ALIGN_RIGHT;
  pango_layout_set_alignment(fLayout, align);
  pango_layout_set_justify(fLayout, fTextAlign == AL_JUST);
  if (fLayoutMode & TLM_RIGHT_TO_LEFT) pango_layout_set_auto_dir(fLayout, FALSE);
}

void SetLayoutWrap(_PangoLayout* layout, bool breakLongWords) {
  if (layout) pango_layout_set_wrap(layout, breakLongWords ? PANGO_WRAP_WORD_CHAR : PANGO_WRAP_WORD);
}

_PangoLayout* VTextLayout::GetPangoLayout() const {
  Build();
  return fLayout;
}

VPoint VTextLayout::GetContentOffset() const {
  Build();
  PangoRectangle logical;
  pango_layout_get_extents(fLayout, nullptr, &logical);
  const GReal w = GReal(logical.width) / PANGO_SCALE, h = GReal(logical.height) / PANGO_SCALE;
  GReal x = 0, y = 0;
  // Without a Pango width, Pango aligns lines within the widest; the block goes in the box here.
  if (fMaxWidth > 0 && pango_layout_get_width(fLayout) < 0) {
    if (fTextAlign == AL_CENTER) x = (fMaxWidth - w) / 2;
    if (fTextAlign == AL_RIGHT) x = fMaxWidth - w;
  }
  if (fMaxHeight > 0) {
    if (fParaAlign == AL_CENTER) y = (fMaxHeight - h) / 2;
    if (fParaAlign == AL_BOTTOM) y = fMaxHeight - h;
  }
  return {x, y};
}

void VTextLayout::GetLayoutBounds(VRect& out) const {
  Build();
  PangoRectangle logical;
  pango_layout_get_extents(fLayout, nullptr, &logical);
  const VPoint offset = GetContentOffset();
  out = VRect(offset.GetX() + GReal(logical.x) / PANGO_SCALE, offset.GetY() + GReal(logical.y) / PANGO_SCALE,
              GReal(logical.width) / PANGO_SCALE, GReal(logical.height) / PANGO_SCALE);
}

void VTextLayout::GetBoxBounds(VRect& out) const {
  VRect text;
  GetLayoutBounds(text);
  out = VRect(0, 0, fMaxWidth > 0 ? fMaxWidth : text.GetRight(), fMaxHeight > 0 ? fMaxHeight : text.GetBottom());
}

GReal VTextLayout::GetFirstBaseline() const {
  Build();
  return GetContentOffset().GetY() + GReal(pango_layout_get_baseline(fLayout)) / PANGO_SCALE;
}

sLONG VTextLayout::GetLineCount() const {
  Build();
  return pango_layout_get_line_count(fLayout);
}

void VTextLayout::GetLineRanges(std::vector<std::pair<sLONG, sLONG>>& out) const {
  Build();
  out.clear();
  PictorUTF8Text map;
  map.byteOffsets = fByteOffsets;
  for (GSList* l = pango_layout_get_lines_readonly(fLayout); l; l = l->next) {
    const PangoLayoutLine* line = static_cast<const PangoLayoutLine*>(l->data);
    const sLONG begin = PictorUTF16Index(map, line->start_index);
    const sLONG end = PictorUTF16Index(map, line->start_index + line->length);
    out.emplace_back(begin, end);
  }
}

sLONG VTextLayout::GetCharIndexFromPos(const VPoint& pos) const {
  Build();
  const VPoint offset = GetContentOffset();
  int index = 0, trailing = 0;
  pango_layout_xy_to_index(fLayout, int(std::lround((pos.GetX() - offset.GetX()) * PANGO_SCALE)),
                           int(std::lround((pos.GetY() - offset.GetY()) * PANGO_SCALE)), &index, &trailing);
  PictorUTF8Text map;
  map.byteOffsets = fByteOffsets;
  // Trailing counts characters of the cluster: the caret goes after the whole cluster.
  const sLONG at = std::min(PictorUTF16Index(map, index), fText.GetLength());
  return trailing > 0 ? GetNextCursorPosition(at, true) : at;
}

VRect VTextLayout::GetCharBounds(sLONG index) const {
  Build();
  PangoRectangle r;
  pango_layout_index_to_pos(fLayout, fByteOffsets[size_t(std::clamp(index, sLONG(0), fText.GetLength()))], &r);
  const VPoint offset = GetContentOffset();
  return VRect(offset.GetX() + GReal(r.x) / PANGO_SCALE, offset.GetY() + GReal(r.y) / PANGO_SCALE,
               GReal(r.width) / PANGO_SCALE, GReal(r.height) / PANGO_SCALE);
}

sLONG VTextLayout::GetNextCursorPosition(sLONG index, bool forward) const {
  Build();
  const sLONG length = fText.GetLength();
  index = std::clamp<sLONG>(index, 0, length);
  gint count = 0;
  const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(fLayout, &count);
  PictorUTF8Text map;
  map.byteOffsets = fByteOffsets;
  // Log attributes go by characters: find the character of the index, step to the next caret
  // position, and come back to UTF-16.
  const char* utf8 = pango_layout_get_text(fLayout);
  const glong chars = g_utf8_pointer_to_offset(utf8, utf8 + fByteOffsets[size_t(index)]);
  glong c = chars;
  if (forward) {
    do ++c;
    while (c < count - 1 && !attrs[c].is_cursor_position);
    c = std::min<glong>(c, count - 1);
  } else {
    do --c;
    while (c > 0 && !attrs[c].is_cursor_position);
    c = std::max<glong>(c, 0);
  }
  const int byte = int(g_utf8_offset_to_pointer(utf8, c) - utf8);
  return std::min(PictorUTF16Index(map, byte), length);
}

sLONG VTextLayout::MoveCursorVisually(sLONG index, bool right) const {
  Build();
  const sLONG length = fText.GetLength();
  index = std::clamp<sLONG>(index, 0, length);
  int newIndex = 0, trailing = 0;
  pango_layout_move_cursor_visually(fLayout, TRUE, fByteOffsets[size_t(index)], 0, right ? 1 : -1, &newIndex, &trailing);
  if (newIndex < 0) return -1;
  if (newIndex == G_MAXINT) return length + 1;
  PictorUTF8Text map;
  map.byteOffsets = fByteOffsets;
  sLONG at = std::min(PictorUTF16Index(map, newIndex), length);
  // Trailing: after the cluster that starts there.
  for (; trailing > 0; --trailing) at = GetNextCursorPosition(at, true);
  return at;
}

bool VTextLayout::IsRightToLeft() const {
  Build();
  PangoLayoutLine* line = pango_layout_get_line_readonly(fLayout, 0);
  return line && line->resolved_dir == PANGO_DIRECTION_RTL;
}

sLONG VTextLayout::FitToCursorPosition(const VString& text, sLONG count) {
  const sLONG length = text.GetLength();
  if (count >= length) return length;
  if (count <= 0) return 0;
  PictorUTF8Text utf;
  PictorToUTF8(text, utf);
  const glong chars = g_utf8_strlen(utf.utf8.c_str(), glong(utf.utf8.size()));
  std::vector<PangoLogAttr> attrs(size_t(chars) + 1);
  pango_get_log_attrs(utf.utf8.c_str(), int(utf.utf8.size()), -1, nullptr, attrs.data(), int(attrs.size()));
  // The character that holds unit count, then back to the nearest caret position.
  glong c = g_utf8_pointer_to_offset(utf.utf8.c_str(), utf.utf8.c_str() + utf.byteOffsets[size_t(count)]);
  while (c > 0 && !attrs[size_t(c)].is_cursor_position) --c;
  const int byte = int(g_utf8_offset_to_pointer(utf.utf8.c_str(), c) - utf.utf8.c_str());
  const sLONG at = PictorUTF16Index(utf, byte);
  return std::min(at, count);
}

}  // namespace nexa
