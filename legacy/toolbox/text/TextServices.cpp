#include "legacy/toolbox/text/TextServices.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <cwctype>
#include <optional>
#include <string>
#include <vector>

#include "legacy/toolbox/text/TextDropTarget.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VTextEditLayout.h"
#include "platform/fenestra/VTextEditModel.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/tagwork/VRTFText.h"
#include "platform/winlook/XWinSystem.h"

using namespace win32;
using nexa::AlignStyle;
using nexa::AL_CENTER;
using nexa::AL_JUST;
using nexa::AL_LEFT;
using nexa::AL_RIGHT;
using nexa::GReal;
using nexa::sLONG;
using nexa::uLONG;

const GUID IID_IUnknown = {0x00000000, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};
const GUID IID_ITextHost = {0xD764B0BB, 0x39E9, 0x4307, {0x9C, 0xA7, 0x70, 0x7F, 0xB2, 0xC1, 0xB6, 0x89}};
const GUID IID_ITextServices = {0x8D33F740, 0xCF58, 0x11CE, {0xA8, 0x9D, 0x00, 0xAA, 0x00, 0x6C, 0xAD, 0xC5}};
const GUID IID_ITextEditControl = {0x0E5C1B8D, 0xDBAE, 0x409D, {0x84, 0x09, 0x76, 0x54, 0x28, 0xE7, 0x47, 0xC7}};
const GUID IID_IDropTarget = {0x00000122, 0x0000, 0x0000, {0xC0, 0, 0, 0, 0, 0, 0, 0x46}};

namespace win32 {

COLORREF GetSysColor(int index) {
  const nexa::VColor c = nexa::XWinSystem::GetSysColor(index);
  return RGB(c.GetRed(), c.GetGreen(), c.GetBlue());
}

}  // namespace win32

namespace {

using nexa::VString;
using nexa::VTextStyle;

// The layout works in points (Pango at 72 dpi); the screen has 96 pixels an inch, other devices
// their own.
constexpr GReal kLayoutDpi = 72;
constexpr GReal kScreenDpi = 96;
constexpr LONG kLineScrollFallback = 16;

const char16_t kHigh1252[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
                                0x2039, 0x0152, 0x8D,   0x017D, 0x8F,   0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
                                0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};

}  // namespace

// The ANSI code page of these services is Windows-1252.
std::u16string TextServicesFromAnsi(const uint8_t* bytes, size_t count) {
  std::u16string out;
  out.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    out += b >= 0x80 && b < 0xA0 ? kHigh1252[b - 0x80] : char16_t(b);
  }
  return out;
}

std::string TextServicesToAnsi(std::u16string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
      out += char(c);
      continue;
    }
    const char16_t* hit = std::find(std::begin(kHigh1252), std::end(kHigh1252), c);
    out += hit != std::end(kHigh1252) ? char(0x80 + (hit - kHigh1252)) : '?';
  }
  return out;
}

namespace {

std::u16string View(const VString& s) { return std::u16string(s.View()); }
VString Str(std::u16string_view s) { return VString(s.data(), sLONG(s.size())); }

// Line ends come in as CR, LF or CRLF and are kept as CR, as the text services keep paragraphs.
std::u16string NormalizeBreaks(std::u16string_view in) {
  std::u16string out;
  out.reserve(in.size());
  for (size_t i = 0; i < in.size(); ++i) {
    if (in[i] == u'\r') {
      out += u'\r';
      if (i + 1 < in.size() && in[i + 1] == u'\n') ++i;
    } else if (in[i] == u'\n') {
      out += u'\r';
    } else if (in[i] == u'\0') {
      // Never kept: the ways out (TxGetText, the RTF written, C strings) would end the text there.
      continue;
    } else {
      out += in[i];
    }
  }
  return out;
}

bool IsWordUnit(char16_t c) { return std::iswalnum(wint_t(c)) || c == u'_' || c == u'\''; }

nexa::VColor ColorOf(COLORREF c) { return nexa::VColor(GetRValue(c), GetGValue(c), GetBValue(c)); }
COLORREF RefOf(const nexa::VColor& c) { return RGB(c.GetRed(), c.GetGreen(), c.GetBlue()); }

sLONG WordEdge(const VString& text, sLONG pos, bool forward) {
  const sLONG length = text.GetLength();
  if (forward) {
    while (pos < length && !IsWordUnit(text[pos])) ++pos;
    while (pos < length && IsWordUnit(text[pos])) ++pos;
  } else {
    while (pos > 0 && !IsWordUnit(text[pos - 1])) --pos;
    while (pos > 0 && IsWordUnit(text[pos - 1])) --pos;
  }
  return pos;
}

// The effective character attributes at one position.
struct CharAttributes {
  VString face;
  GReal size = 0;  // pixels at 96 dpi; 0: the default
  bool bold = false, italic = false, underline = false, strike = false;
  bool hasColor = false, hasBack = false;
  nexa::VColor color, back;
  bool link = false;
};

class CTextServicesImpl;

class CServicesDropTarget final : public IDropTarget {
 public:
  explicit CServicesDropTarget(CTextServicesImpl* owner) : fOwner(owner) {}
  HRESULT QueryInterface(const GUID& iid, void** out) override {
    return QueryOneInterface(static_cast<IDropTarget*>(this), IID_IDropTarget, iid, out);
  }
  uint32_t AddRef() override { return ++fRef; }
  uint32_t Release() override {
    const uint32_t r = --fRef;
    if (r == 0) delete this;
    return r;
  }
  HRESULT DragEnter(IDataObject* data, DWORD keys, POINT pt, DWORD* effect) override;
  HRESULT DragOver(DWORD keys, POINT pt, DWORD* effect) override;
  HRESULT DragLeave() override { return S_OK; }
  HRESULT Drop(IDataObject* data, DWORD keys, POINT pt, DWORD* effect) override;
  void Detach() { fOwner = nullptr; }

 private:
  ~CServicesDropTarget() = default;
  CTextServicesImpl* fOwner;
  uint32_t fRef = 1;
};

class CTextServicesImpl final : public ITextServices {
 public:
  explicit CTextServicesImpl(ITextHost* host) : fHost(host) { RefreshProperties(); }

  HRESULT QueryInterface(const GUID& iid, void** out) override {
    return QueryOneInterface(static_cast<ITextServices*>(this), IID_ITextServices, iid, out);
  }
  uint32_t AddRef() override { return ++fRef; }
  uint32_t Release() override {
    const uint32_t r = --fRef;
    if (r == 0) {
      if (fDropTarget) {
        fDropTarget->Detach();
        fDropTarget->Release();
      }
      delete this;
    }
    return r;
  }

  HRESULT TxSendMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;
  HRESULT TxDraw(DWORD aspect, HDC dc, const RECT* bounds, const RECT* update, LONG viewId) override;
  HRESULT TxGetHScroll(LONG* min, LONG* max, LONG* pos, LONG* page, BOOL* enabled) override {
    return GetScroll(false, min, max, pos, page, enabled);
  }
  HRESULT TxGetVScroll(LONG* min, LONG* max, LONG* pos, LONG* page, BOOL* enabled) override {
    return GetScroll(true, min, max, pos, page, enabled);
  }
  HRESULT OnTxSetCursor(DWORD, HDC, const RECT*, int x, int y) override {
    const sLONG at = CharFromClient(x, y);
    const bool overLink = LinkAt(at) >= 0;
    fHost->TxSetCursor(LoadCursorW(nullptr, overLink ? uintptr_t(32649) : uintptr_t(IDC_IBEAM)), !overLink);
    return S_OK;
  }
  HRESULT OnTxInPlaceActivate(const RECT*) override {
    fInPlace = true;
    return S_OK;
  }
  HRESULT OnTxInPlaceDeactivate() override {
    fInPlace = false;
    return S_OK;
  }
  HRESULT TxGetText(char16_t** out) override {
    if (!out) return E_INVALIDARG;
    const std::u16string t = View(fModel.GetText());
    *out = new char16_t[t.size() + 1];
    std::copy(t.begin(), t.end(), *out);
    (*out)[t.size()] = 0;
    return S_OK;
  }
  HRESULT TxSetText(const char16_t* text) override {
    SetAllText(text ? NormalizeBreaks(text) : std::u16string(), false);
    return S_OK;
  }
  HRESULT TxGetNaturalSize(DWORD aspect, HDC dc, HDC target, DWORD mode, const SIZE* extent, LONG* width,
                           LONG* height) override;
  HRESULT TxGetDropTarget(IDropTarget** out) override {
    if (!out) return E_INVALIDARG;
    if (!fDropTarget) fDropTarget = new CServicesDropTarget(this);
    fDropTarget->AddRef();
    *out = fDropTarget;
    return S_OK;
  }
  HRESULT OnTxPropertyBitsChange(DWORD mask, DWORD) override {
    RefreshProperties();
    if (mask & (TXTBIT_CHARFORMATCHANGE | TXTBIT_USEPASSWORD | TXTBIT_RICHTEXT)) fFont = nexa::VRefPtr<nexa::VFont>();
    if (mask & TXTBIT_MAXLENGTHCHANGE) {
      DWORD max = 0;
      if (fHost->TxGetMaxLength(&max) == S_OK) fMaxLength = sLONG(std::min<DWORD>(max, 0x7FFFFFFF));
    }
    Invalidate();
    return S_OK;
  }

  // Drops: the text (UTF-16, or RTF bytes) at a point of the client area.
  bool AcceptsDrops() const { return !fReadOnly; }
  void DropText(const std::u16string& text, bool rtf, const std::string& rtfBytes, POINT client, bool move);

 private:
  ~CTextServicesImpl() = default;

  // ---- Properties and geometry
  void RefreshProperties() {
    DWORD bits = 0;
    fHost->TxGetPropertyBits(0xFFFFFFFF, &bits);
    fRich = bits & TXTBIT_RICHTEXT;
    fMultiLine = bits & TXTBIT_MULTILINE;
    fReadOnly = bits & TXTBIT_READONLY;
    fPassword = bits & TXTBIT_USEPASSWORD;
    fWordWrap = bits & TXTBIT_WORDWRAP;
    fHideSelection = bits & TXTBIT_HIDESELECTION;
    DWORD max = 0;
    if (fHost->TxGetMaxLength(&max) == S_OK) fMaxLength = sLONG(std::min<DWORD>(max, 0x7FFFFFFF));
  }
  GReal Zoom() const { return fZoomNum > 0 && fZoomDen > 0 ? GReal(fZoomNum) / fZoomDen : 1.0; }
  // Layout points to client pixels.
  GReal Scale() const { return kScreenDpi / kLayoutDpi * Zoom(); }
  // The formatting rectangle in client pixels.
  RECT FormatRect() const {
    RECT client, inset;
    fHost->TxGetClientRect(&client);
    fHost->TxGetViewInset(&inset);
    auto px = [](LONG h) { return LONG(std::lround(h * kScreenDpi / 2540.0)); };
    RECT r{client.left + px(inset.left), client.top + px(inset.top), client.right - px(inset.right),
           client.bottom - px(inset.bottom)};
    if (r.right < r.left) r.right = r.left;
    if (r.bottom < r.top) r.bottom = r.top;
    return r;
  }
  const win32::CHARFORMAT2W& DefaultFormat() const {
    const win32::CHARFORMAT2W* f = nullptr;
    fHost->TxGetCharFormat(&f);
    static const win32::CHARFORMAT2W kNone = [] {
      win32::CHARFORMAT2W c{};
      c.size = sizeof c;
      c.height = 200;
      c.effects = CFE_AUTOCOLOR;
      return c;
    }();
    return f ? *f : kNone;
  }
  GReal DefaultSize() const { return std::max<GReal>(1, DefaultFormat().height * kLayoutDpi / 1440.0); }
  VString DefaultFace() const {
    const auto& f = DefaultFormat();
    size_t n = 0;
    while (n < 32 && f.faceName[n]) ++n;
    return n ? Str(std::u16string_view(reinterpret_cast<const char16_t*>(f.faceName), n)) : VString("Arial");
  }
  COLORREF DefaultColor() const {
    const auto& f = DefaultFormat();
    return f.effects & CFE_AUTOCOLOR ? fHost->TxGetSysColor(COLOR_WINDOWTEXT) : f.textColor;
  }
  nexa::VFont* Font() {
    if (!fFont) {
      const auto& f = DefaultFormat();
      uLONG face = 0;
      if (f.effects & CFE_BOLD) face |= nexa::KFS_BOLD;
      if (f.effects & CFE_ITALIC) face |= nexa::KFS_ITALIC;
      if (f.effects & CFE_UNDERLINE) face |= nexa::KFS_UNDERLINE;
      if (f.effects & CFE_STRIKEOUT) face |= nexa::KFS_STRIKEOUT;
      fFont = nexa::VRefPtr<nexa::VFont>::Adopt(nexa::VFont::RetainFont(DefaultFace(), face, DefaultSize()));
    }
    return fFont.Get();
  }
  // The layout, brought up to the settings of the moment.
  nexa::VTextEditLayout& Layout() {
    const RECT fr = FormatRect();
    nexa::VTextEditLayout::Settings s;
    s.font = nexa::VRefPtr<nexa::VFont>(Font());
    s.color = ColorOf(DefaultColor());
    const GReal width = (fr.right - fr.left) / Scale();
    s.maxWidth = fMultiLine && fWordWrap ? std::max<GReal>(width, 1) : 0;
    s.alignWidth = width;
    s.password = fPassword;
    s.styled = true;
    fLayout.SetSettings(s);
    if (fLayoutStamp != fModel.GetChangeStamp()) {
      fLayout.SetText(fModel.GetText(), LayoutStyles());
      fLayout.SetParagraphStyles(fModel.GetParagraphStyles());
      fLayoutStamp = fModel.GetChangeStamp();
    }
    return fLayout;
  }
  std::vector<VTextStyle> LayoutStyles() const {
    std::vector<VTextStyle> out;
    if (fBaseRun) {
      VTextStyle all = *fBaseRun;
      all.SetRange(0, fModel.GetLength());
      out.push_back(all);
    }
    if (fRich) out.insert(out.end(), fModel.GetStyles().begin(), fModel.GetStyles().end());
    for (const auto& link : Links()) {
      VTextStyle shown{link.begin, link.end};
      shown.SetUnderline(true);
      shown.SetColor(nexa::VColor(0, 0, 255));
      out.push_back(shown);
    }
    return out;
  }
  // The links: the text's own (read from RTF) and, while detection is on, the addresses found.
  std::vector<nexa::VTextReference> Links() const {
    std::vector<nexa::VTextReference> out = fModel.GetReferences();
    if (!fAutoUrl) return out;
    const std::u16string t = View(fModel.GetText());
    static const std::u16string kStarts[] = {u"http://", u"https://", u"mailto:", u"ftp://", u"www."};
    for (size_t i = 0; i < t.size();) {
      bool found = false;
      for (const auto& start : kStarts)
        if (t.compare(i, start.size(), start) == 0 && (i == 0 || !IsWordUnit(t[i - 1]))) {
          size_t e = i + start.size();
          while (e < t.size() && !std::iswspace(wint_t(t[e])) && t[e] != u'\r' && t[e] != u'"' && t[e] != u'<' &&
                 t[e] != u'>')
            ++e;
          while (e > i + start.size() && (t[e - 1] == u'.' || t[e - 1] == u',' || t[e - 1] == u')')) --e;
          nexa::VTextReference ref;
          ref.kind = nexa::VTextReference::kURL;
          ref.begin = sLONG(i);
          ref.end = sLONG(e);
          ref.source = Str(std::u16string_view(t).substr(i, e - i));
          bool overlaps = false;
          for (const auto& own : fModel.GetReferences()) overlaps |= own.begin < ref.end && ref.begin < own.end;
          if (!overlaps) out.push_back(ref);
          i = e;
          found = true;
          break;
        }
      if (!found) ++i;
    }
    return out;
  }
  sLONG LinkAt(sLONG pos) const {
    const auto links = Links();
    for (size_t i = 0; i < links.size(); ++i)
      if (pos >= links[i].begin && pos < links[i].end) return sLONG(i);
    return -1;
  }

  // ---- Edits
  void Changed() {
    fLayoutStamp = ~0u;
    Invalidate();
  }
  void Invalidate() {
    if (fRedraw) fHost->TxInvalidateRect(nullptr, 0);
  }
  // Replaces [start, end) (clamped), keeping the layout in step; the caret after the text.
  void Replace(sLONG start, sLONG end, std::u16string text, bool typing) {
    const sLONG length = fModel.GetLength();
    start = std::clamp<sLONG>(start, 0, length);
    end = std::clamp<sLONG>(end, start, length);
    // The text limit cuts what is inserted, never what is there.
    const sLONG room = std::max<sLONG>(fMaxLength - (length - (end - start)), 0);
    if (sLONG(text.size()) > room) {
      sLONG keep = room;
      if (keep > 0 && keep < sLONG(text.size()) && (text[size_t(keep)] & 0xFC00) == 0xDC00) --keep;
      text.resize(size_t(keep));
    }
    if (start == end && text.empty()) return;
    const bool incremental = fLayoutStamp == fModel.GetChangeStamp() && fRich && !fAutoUrl;
    fModel.Replace(start, end, Str(text), typing);
    if (incremental) {
      fLayout.TextReplaced(fModel.GetText(), LayoutStyles(), start, end - start, sLONG(text.size()));
      fLayout.SetParagraphStyles(fModel.GetParagraphStyles(), true);
      fLayoutStamp = fModel.GetChangeStamp();
    }
    fSelStart = fSelEnd = fAnchor = start + sLONG(text.size());
    if (fPending && typing && !text.empty()) {
      VTextStyle run = *fPending;
      run.SetRange(start, start + sLONG(text.size()));
      fModel.ApplyStyle(run);
    }
    if (!typing) fPending.reset();
    Invalidate();
    Notify(EN_CHANGE_INTERNAL);
  }
  void SetAllText(const std::u16string& text, bool keepUndo) {
    if (keepUndo) {
      Replace(0, fModel.GetLength(), text, false);
    } else {
      fModel.SetText(Str(text));
      fLayoutStamp = ~0u;
    }
    fSelStart = fSelEnd = fAnchor = 0;
    fPending.reset();
    Invalidate();
  }
  void ReplaceSelection(const std::u16string& text, bool typing) {
    const sLONG a = std::min(fSelStart, fSelEnd), b = std::max(fSelStart, fSelEnd);
    Replace(a, b, text, typing);
  }
  // Styled text into [start, end): the plain text and its runs moved to the place.
  void ReplaceStyled(sLONG start, sLONG end, const VString& plain, const std::vector<VTextStyle>& styles,
                     const std::vector<nexa::VTextReference>& links, const std::vector<nexa::VRTFParagraph>& paragraphs) {
    const std::u16string text = NormalizeBreaks(View(plain));
    if (start == 0 && end >= fModel.GetLength() && fModel.GetLength() == 0 && fModel.GetStyles().empty() &&
        !fModel.CanUndo()) {
      // A new text as a whole: its runs and links as they are.
      fModel.SetText(Str(text), fRich ? styles : std::vector<VTextStyle>(), links);
      std::vector<nexa::VTextParagraphStyle> paras;
      for (const auto& p : paragraphs) {
        nexa::VTextParagraphStyle ps;
        ps.begin = p.begin;
        ps.end = p.end;
        ps.align = p.align;
        paras.push_back(ps);
      }
      fModel.SetParagraphStyles(paras);
      fSelStart = fSelEnd = fAnchor = 0;
      Changed();
      return;
    }
    const size_t mark = fModel.GetUndoMark();
    Replace(start, end, text, false);
    const sLONG at = std::clamp<sLONG>(start, 0, fModel.GetLength());
    if (fRich) {
      for (VTextStyle run : styles) {
        run.SetRange(run.GetBegin() + at, run.GetEnd() + at);
        fModel.ApplyStyle(run);
      }
      for (const auto& p : paragraphs) {
        nexa::VTextParagraphStyle ps = fModel.GetParagraphStyleAt(at + p.begin);
        ps.begin = at + p.begin;
        ps.end = at + std::max(p.begin, p.end - 1);
        ps.align = p.align;
        fModel.ApplyParagraphStyle(ps);
      }
    }
    if (!links.empty()) {
      std::vector<nexa::VTextReference> refs = fModel.GetReferences();
      for (auto link : links) {
        link.begin += at;
        link.end += at;
        refs.push_back(link);
      }
      std::sort(refs.begin(), refs.end(), [](const auto& x, const auto& y) { return x.begin < y.begin; });
      fModel.SetReferences(refs);
    }
    fModel.JoinStepsSince(mark);
    Changed();
  }
  // RTF read into [start, end); RTF that does not read goes in as its text, so nothing is lost.
  void InsertRTF(sLONG start, sLONG end, const std::string& given) {
    // A NUL is no part of RTF: read, it would end up in a font or a text that nothing can write.
    std::string bytes = given;
    bytes.erase(std::remove(bytes.begin(), bytes.end(), '\0'), bytes.end());
    const VString source = Str(TextServicesFromAnsi(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    VString plain;
    std::vector<VTextStyle> styles;
    std::vector<nexa::VTextReference> links;
    std::vector<nexa::VRTFParagraph> paragraphs;
    if (nexa::ReadRTF(source, plain, styles, links, paragraphs)) {
      ReplaceStyled(start, end, plain, styles, links, paragraphs);
    } else {
      Replace(start, end, NormalizeBreaks(View(source)), false);
    }
  }
  std::string WriteRTF(sLONG a, sLONG b) const {
    const sLONG length = fModel.GetLength();
    a = std::clamp<sLONG>(a, 0, length);
    b = std::clamp<sLONG>(b, a, length);
    VString plain;
    fModel.GetText().GetSubString(a + 1, b - a, plain);
    std::vector<VTextStyle> styles;
    if (fBaseRun) {
      VTextStyle all = *fBaseRun;
      all.SetRange(0, b - a);
      styles.push_back(all);
    }
    for (VTextStyle run : fModel.GetStyles()) {
      const sLONG rb = std::max(run.GetBegin(), a), re = std::min(run.GetEnd(), b);
      if (re <= rb) continue;
      run.SetRange(rb - a, re - a);
      styles.push_back(run);
    }
    std::vector<nexa::VTextReference> links;
    for (auto link : fModel.GetReferences())
      if (link.begin >= a && link.end <= b) {
        link.begin -= a;
        link.end -= a;
        links.push_back(link);
      }
    std::vector<nexa::VRTFParagraph> paragraphs;
    const std::u16string t = View(fModel.GetText());
    for (sLONG p = a; p <= b;) {
      sLONG ps = 0, pe = 0;
      fModel.GetParagraphAt(p, ps, pe);
      const auto style = fModel.GetParagraphStyleAt(ps);
      const sLONG end = std::min(pe + (pe < length ? 1 : 0), b);
      if (style.align != AL_LEFT) paragraphs.push_back(nexa::VRTFParagraph{std::max(ps, a) - a, end - a, style.align});
      if (pe >= b || pe >= length) break;
      p = pe + 1;
    }
    VString rtf;
    nexa::WriteRTF(plain, fRich ? styles : std::vector<VTextStyle>(), links, paragraphs, rtf);
    return TextServicesToAnsi(View(rtf));
  }

  // ---- Formats
  CharAttributes AttributesAt(sLONG pos) const {
    CharAttributes a;
    const auto apply = [&a](const VTextStyle& run) {
      if (run.HasFontName()) a.face = run.GetFontName();
      if (run.GetFontSize() > 0) a.size = run.GetFontSize();
      if (run.GetBold() != VTextStyle::kUnset) a.bold = run.GetBold() == VTextStyle::kOn;
      if (run.GetItalic() != VTextStyle::kUnset) a.italic = run.GetItalic() == VTextStyle::kOn;
      if (run.GetUnderline() != VTextStyle::kUnset) a.underline = run.GetUnderline() == VTextStyle::kOn;
      if (run.GetStrikeout() != VTextStyle::kUnset) a.strike = run.GetStrikeout() == VTextStyle::kOn;
      if (run.HasColor()) {
        a.hasColor = true;
        a.color = run.GetColor();
      }
      if (run.HasBackColor()) {
        a.hasBack = true;
        a.back = run.GetBackColor();
      }
    };
    const auto& d = DefaultFormat();
    a.bold = d.effects & CFE_BOLD;
    a.italic = d.effects & CFE_ITALIC;
    a.underline = d.effects & CFE_UNDERLINE;
    a.strike = d.effects & CFE_STRIKEOUT;
    if (fBaseRun) apply(*fBaseRun);
    if (!fRich) return a;
    for (const VTextStyle& run : fModel.GetStyles())
      if (run.GetBegin() <= pos && pos < run.GetEnd()) apply(run);
    for (const auto& l : fModel.GetReferences())
      if (l.begin <= pos && pos < l.end) a.link = true;
    return a;
  }
  void FillFormat(const CharAttributes& a, win32::CHARFORMAT2W& f, bool wide) const {
    const auto& d = DefaultFormat();
    f.effects = 0;
    if (a.bold) f.effects |= CFE_BOLD;
    if (a.italic) f.effects |= CFE_ITALIC;
    if (a.underline) f.effects |= CFE_UNDERLINE;
    if (a.strike) f.effects |= CFE_STRIKEOUT;
    if (a.link) f.effects |= CFE_LINK;
    if (a.hasColor) f.textColor = RefOf(a.color);
    else if (d.effects & CFE_AUTOCOLOR) f.effects |= CFE_AUTOCOLOR;
    else f.textColor = d.textColor;
    f.height = a.size > 0 ? LONG(std::lround(a.size * 1440 / kLayoutDpi)) : d.height;
    f.offset = 0;
    f.charSet = fCharSetAll >= 0 ? uint8_t(fCharSetAll) : d.charSet;
    f.pitchAndFamily = d.pitchAndFamily;
    std::memset(f.faceName, 0, sizeof f.faceName);
    const std::u16string face = a.face.IsEmpty() ? View(DefaultFace()) : View(a.face);
    for (size_t i = 0; i < face.size() && i < 31; ++i) f.faceName[i] = face[i];
    if (wide) {
      if (a.hasBack) f.backColor = RefOf(a.back);
      else f.effects |= CFE_AUTOBACKCOLOR;
      f.weight = a.bold ? 700 : 400;
    }
  }
  // The format of [a, b) with the mask of what is the same all over (the caret: the character before it).
  LRESULT GetCharFormat(win32::CHARFORMAT2W& f, bool wide, bool defaultFormat) const {
    const uint32_t size = f.size;
    if (defaultFormat) {
      std::memcpy(&f, &DefaultFormat(), wide ? sizeof(win32::CHARFORMAT2W) : sizeof(CHARFORMATW));
      f.size = size;
      return f.mask;
    }
    sLONG a = std::min(fSelStart, fSelEnd), b = std::max(fSelStart, fSelEnd);
    if (a == b) {
      CharAttributes at = AttributesAt(std::max<sLONG>(a - 1, 0));
      if (fPending) MergePending(at);
      FillFormat(at, f, wide);
      f.mask = wide ? 0xFC00003F : 0xF800003F;
      f.size = size;
      return f.mask;
    }
    const CharAttributes first = AttributesAt(a);
    uint32_t mask = wide ? 0xFC00003F : 0xF800003F;
    // Positions where the runs change; between them the attributes are the same.
    std::vector<sLONG> cuts;
    for (const VTextStyle& run : fModel.GetStyles()) {
      if (run.GetBegin() > a && run.GetBegin() < b) cuts.push_back(run.GetBegin());
      if (run.GetEnd() > a && run.GetEnd() < b) cuts.push_back(run.GetEnd());
    }
    for (const auto& l : fModel.GetReferences()) {
      if (l.begin > a && l.begin < b) cuts.push_back(l.begin);
      if (l.end > a && l.end < b) cuts.push_back(l.end);
    }
    for (sLONG cut : cuts) {
      const CharAttributes x = AttributesAt(cut);
      if (!x.face.EqualToStringRaw(first.face)) mask &= ~CFM_FACE;
      if (x.size != first.size) mask &= ~CFM_SIZE;
      if (x.bold != first.bold) mask &= ~CFM_BOLD;
      if (x.italic != first.italic) mask &= ~CFM_ITALIC;
      if (x.underline != first.underline) mask &= ~CFM_UNDERLINE;
      if (x.strike != first.strike) mask &= ~CFM_STRIKEOUT;
      if (x.link != first.link) mask &= ~CFM_LINK;
      if (x.hasColor != first.hasColor || (x.hasColor && !(x.color == first.color))) mask &= ~CFM_COLOR;
      if (x.hasBack != first.hasBack || (x.hasBack && !(x.back == first.back))) mask &= ~CFM_BACKCOLOR;
    }
    FillFormat(first, f, wide);
    f.mask = mask;
    f.size = size;
    return mask;
  }
  void MergePending(CharAttributes& at) const {
    const VTextStyle& p = *fPending;
    if (p.GetBold() != VTextStyle::kUnset) at.bold = p.GetBold() == VTextStyle::kOn;
    if (p.GetItalic() != VTextStyle::kUnset) at.italic = p.GetItalic() == VTextStyle::kOn;
    if (p.GetUnderline() != VTextStyle::kUnset) at.underline = p.GetUnderline() == VTextStyle::kOn;
    if (p.GetStrikeout() != VTextStyle::kUnset) at.strike = p.GetStrikeout() == VTextStyle::kOn;
    if (p.HasColor()) {
      at.hasColor = true;
      at.color = p.GetColor();
    }
    if (p.GetFontSize() > 0) at.size = p.GetFontSize();
    if (p.HasFontName()) at.face = p.GetFontName();
  }
  // A run of what the format sets; autoColor and autoBack tell that the colours go back to
  // automatic (taken off the range).
  VTextStyle RunOf(const win32::CHARFORMAT2W& f, bool wide, bool& autoColor, bool& autoBack) const {
    VTextStyle run;
    autoColor = autoBack = false;
    if (f.mask & CFM_BOLD) run.SetBold(f.effects & CFE_BOLD);
    if (f.mask & CFM_ITALIC) run.SetItalic(f.effects & CFE_ITALIC);
    if (f.mask & CFM_UNDERLINE) run.SetUnderline(f.effects & CFE_UNDERLINE);
    if (f.mask & CFM_STRIKEOUT) run.SetStrikeout(f.effects & CFE_STRIKEOUT);
    if (f.mask & CFM_COLOR) {
      if (f.effects & CFE_AUTOCOLOR) autoColor = true;
      else run.SetColor(ColorOf(f.textColor));
    }
    if (wide && (f.mask & CFM_BACKCOLOR)) {
      if (f.effects & CFE_AUTOBACKCOLOR) autoBack = true;
      else run.SetBackColor(ColorOf(f.backColor));
    }
    if (f.mask & CFM_SIZE) run.SetFontSize(std::max<GReal>(1, f.height * kLayoutDpi / 1440.0));
    if (f.mask & CFM_FACE) {
      size_t n = 0;
      while (n < 32 && f.faceName[n]) ++n;
      if (n) run.SetFontName(Str(std::u16string_view(reinterpret_cast<const char16_t*>(f.faceName), n)));
    }
    return run;
  }
  LRESULT SetCharFormat(WPARAM scope, const win32::CHARFORMAT2W& f, bool wide) {
    bool autoColor = false, autoBack = false;
    VTextStyle run = RunOf(f, wide, autoColor, autoBack);
    if (f.mask & CFM_CHARSET && scope & SCF_ALL) fCharSetAll = f.charSet;
    if (!fRich || scope & SCF_ALL) {
      // The format of all the text, what is typed later included (plain text has only it).
      VTextStyle merged = fBaseRun ? *fBaseRun : VTextStyle();
      MergeRun(merged, run);
      if (autoColor) merged = WithoutColor(merged, false);
      if (autoBack) merged = WithoutColor(merged, true);
      fBaseRun = merged;
      if (fRich && fModel.GetLength() > 0) {
        // Over the runs the text has.
        run.SetRange(0, fModel.GetLength());
        fModel.ApplyStyle(run);
        if (autoColor || autoBack) {
          std::vector<VTextStyle> kept;
          for (const VTextStyle& r : fModel.GetStyles()) SplitOff(r, 0, fModel.GetLength(), autoColor, autoBack, kept);
          fModel.ReplaceStyles(kept);
        }
      }
      Changed();
      return 1;
    }
    sLONG a = std::min(fSelStart, fSelEnd), b = std::max(fSelStart, fSelEnd);
    if (scope & SCF_ALL) {
      a = 0;
      b = fModel.GetLength();
    } else if (scope & SCF_WORD && a == b) {
      fModel.GetWordAt(a, a, b);
    }
    if (a == b) {
      // At the caret: what is typed next takes it.
      VTextStyle pending = fPending ? *fPending : VTextStyle();
      MergeRun(pending, run);
      fPending = pending;
      return 1;
    }
    run.SetRange(a, b);
    fModel.ApplyStyle(run);
    if (autoColor || autoBack) {
      std::vector<VTextStyle> kept;
      for (const VTextStyle& r : fModel.GetStyles()) SplitOff(r, a, b, autoColor, autoBack, kept);
      fModel.ReplaceStyles(kept);
    }
    if (f.mask & CFM_LINK && !(f.effects & CFE_LINK)) {
      std::vector<nexa::VTextReference> refs;
      for (const auto& l : fModel.GetReferences())
        if (l.end <= a || l.begin >= b) refs.push_back(l);
      fModel.SetReferences(refs);
    }
    Changed();
    return 1;
  }
  static void MergeRun(VTextStyle& into, const VTextStyle& run) {
    if (run.GetBold() != VTextStyle::kUnset) into.SetBold(run.GetBold() == VTextStyle::kOn);
    if (run.GetItalic() != VTextStyle::kUnset) into.SetItalic(run.GetItalic() == VTextStyle::kOn);
    if (run.GetUnderline() != VTextStyle::kUnset) into.SetUnderline(run.GetUnderline() == VTextStyle::kOn);
    if (run.GetStrikeout() != VTextStyle::kUnset) into.SetStrikeout(run.GetStrikeout() == VTextStyle::kOn);
    if (run.HasColor()) into.SetColor(run.GetColor());
    if (run.HasBackColor()) into.SetBackColor(run.GetBackColor());
    if (run.GetFontSize() > 0) into.SetFontSize(run.GetFontSize());
    if (run.HasFontName()) into.SetFontName(run.GetFontName());
  }
  static VTextStyle WithoutColor(const VTextStyle& r, bool back) {
    VTextStyle copy{r.GetBegin(), r.GetEnd()};
    if (r.HasFontName()) copy.SetFontName(r.GetFontName());
    copy.SetFontSize(r.GetFontSize());
    if (r.GetBold() != VTextStyle::kUnset) copy.SetBold(r.GetBold() == VTextStyle::kOn);
    if (r.GetItalic() != VTextStyle::kUnset) copy.SetItalic(r.GetItalic() == VTextStyle::kOn);
    if (r.GetUnderline() != VTextStyle::kUnset) copy.SetUnderline(r.GetUnderline() == VTextStyle::kOn);
    if (r.GetStrikeout() != VTextStyle::kUnset) copy.SetStrikeout(r.GetStrikeout() == VTextStyle::kOn);
    if (back && r.HasColor()) copy.SetColor(r.GetColor());
    if (!back && r.HasBackColor()) copy.SetBackColor(r.GetBackColor());
    return copy;
  }
  // The run with its colours taken off [a, b): the parts outside as they were, the part inside without.
  static void SplitOff(const VTextStyle& r, sLONG a, sLONG b, bool color, bool back, std::vector<VTextStyle>& out) {
    if (r.GetEnd() <= a || r.GetBegin() >= b || (!(color && r.HasColor()) && !(back && r.HasBackColor()))) {
      out.push_back(r);
      return;
    }
    if (r.GetBegin() < a) {
      VTextStyle before = r;
      before.SetRange(r.GetBegin(), a);
      out.push_back(before);
    }
    VTextStyle inside = r;
    if (color) inside = WithoutColor(inside, false);
    if (back) inside = WithoutColor(inside, true);
    inside.SetRange(std::max(r.GetBegin(), a), std::min(r.GetEnd(), b));
    out.push_back(inside);
    if (r.GetEnd() > b) {
      VTextStyle after = r;
      after.SetRange(b, r.GetEnd());
      out.push_back(after);
    }
  }
  static uint16_t AlignCode(AlignStyle a) {
    switch (a) {
      case AL_CENTER: return PFA_CENTER;
      case AL_RIGHT: return PFA_RIGHT;
      case AL_JUST: return PFA_JUSTIFY;
      case nexa::AL_DEFAULT: return 0;
      default: return PFA_LEFT;
    }
  }
  static AlignStyle AlignOf(uint16_t code) {
    switch (code) {
      case PFA_CENTER: return AL_CENTER;
      case PFA_RIGHT: return AL_RIGHT;
      case PFA_JUSTIFY: return AL_JUST;
      case PFA_LEFT: return AL_LEFT;
      default: return nexa::AL_DEFAULT;  // kept as given: it reads back as 0 and lays out left
    }
  }
  // Calls f with the start of each paragraph the selection reaches.
  template <class F>
  void ForSelectedParagraphs(F f) const {
    const sLONG a = std::min(fSelStart, fSelEnd), b = std::max(fSelStart, fSelEnd);
    sLONG ps = 0, pe = 0;
    for (sLONG p = a;;) {
      fModel.GetParagraphAt(p, ps, pe);
      f(ps);
      if (pe >= b || pe >= fModel.GetLength()) break;
      p = pe + 1;
    }
  }
  LRESULT GetParaFormat(win32::PARAFORMAT& f) const {
    const uint32_t size = f.size;
    win32::PARAFORMAT first{};
    bool have = false;
    uint32_t mask = 0x8000003F;
    ForSelectedParagraphs([&](sLONG ps) {
      const auto style = fModel.GetParagraphStyleAt(ps);
      win32::PARAFORMAT p{};
      p.alignment = AlignCode(style.align);
      p.startIndent = LONG(std::lround(style.startIndent * 1440 / kLayoutDpi));
      p.rightIndent = LONG(std::lround(style.rightIndent * 1440 / kLayoutDpi));
      p.tabCount = int16_t(std::min<size_t>(style.tabs.size(), 32));
      for (int i = 0; i < p.tabCount; ++i) p.tabs[i] = LONG(std::lround(style.tabs[size_t(i)] * 1440 / kLayoutDpi));
      if (!have) {
        first = p;
        have = true;
        return;
      }
      if (p.alignment != first.alignment) mask &= ~PFM_ALIGNMENT;
      if (p.startIndent != first.startIndent) mask &= ~PFM_STARTINDENT;
      if (p.rightIndent != first.rightIndent) mask &= ~PFM_RIGHTINDENT;
      if (p.tabCount != first.tabCount || std::memcmp(p.tabs, first.tabs, sizeof p.tabs) != 0) mask &= ~PFM_TABSTOPS;
    });
    if (first.tabCount == 0) first.tabs[0] = 720;
    f = first;
    f.size = size;
    f.mask = mask;
    return mask;
  }
  LRESULT SetParaFormat(const win32::PARAFORMAT& f) {
    std::vector<sLONG> starts;
    ForSelectedParagraphs([&](sLONG ps) { starts.push_back(ps); });
    for (sLONG ps : starts) {
      auto style = fModel.GetParagraphStyleAt(ps);
      if (f.mask & PFM_ALIGNMENT) style.align = AlignOf(f.alignment);
      if (f.mask & PFM_STARTINDENT) style.startIndent = f.startIndent * kLayoutDpi / 1440.0;
      if (f.mask & PFM_RIGHTINDENT) style.rightIndent = f.rightIndent * kLayoutDpi / 1440.0;
      if (f.mask & PFM_TABSTOPS) {
        style.tabs.clear();
        for (int i = 0; i < std::clamp<int>(f.tabCount, 0, 32); ++i) style.tabs.push_back(f.tabs[i] * kLayoutDpi / 1440.0);
      }
      style.begin = style.end = ps;
      fModel.ApplyParagraphStyle(style);
    }
    Changed();
    return 1;
  }

  // ---- Positions
  POINT ContentOrigin() const {
    const RECT fr = FormatRect();
    return POINT{fr.left - fScroll.x, fr.top - fScroll.y};
  }
  sLONG CharFromClient(int x, int y) {
    const POINT o = ContentOrigin();
    return Layout().GetCharIndexFromPos(nexa::VPoint((x - o.x) / Scale(), (y - o.y) / Scale()));
  }
  POINT ClientFromChar(sLONG index) {
    const POINT o = ContentOrigin();
    const nexa::VRect r = Layout().GetCharBounds(std::clamp<sLONG>(index, 0, fModel.GetLength()));
    return POINT{LONG(std::lround(r.GetX() * Scale())) + o.x, LONG(std::lround(r.GetY() * Scale())) + o.y};
  }
  // Lines counted over the paragraphs: (paragraph index, line in it) flattened.
  sLONG LineCount() {
    auto& l = Layout();
    sLONG n = 0;
    for (sLONG i = 0; i < l.GetParagraphCount(); ++i) n += std::max<sLONG>(l.GetParagraphLayout(i)->GetLineCount(), 1);
    return n;
  }
  sLONG LineFromChar(sLONG index) {
    auto& l = Layout();
    const sLONG para = l.GetParagraphAt(index);
    sLONG n = 0;
    for (sLONG i = 0; i < para; ++i) n += std::max<sLONG>(l.GetParagraphLayout(i)->GetLineCount(), 1);
    std::vector<std::pair<sLONG, sLONG>> lines;
    l.GetParagraphLayout(para)->GetLineRanges(lines);
    const sLONG local = index - l.GetParagraphRange(para).first;
    for (size_t k = 0; k < lines.size(); ++k)
      if (local >= lines[k].first && (local < lines[k].second || k + 1 == lines.size())) return n + sLONG(k);
    return n;
  }
  LONG LineHeight() {
    auto& l = Layout();
    const nexa::VRect r = l.GetCharBounds(0);
    return std::max<LONG>(LONG(std::lround(r.GetHeight() * Scale())), 1);
  }
  POINT MaxScroll() {
    const RECT fr = FormatRect();
    auto& l = Layout();
    return POINT{std::max<LONG>(LONG(std::ceil(l.GetWidth() * Scale())) - (fr.right - fr.left), 0),
                 std::max<LONG>(LONG(std::ceil(l.GetHeight() * Scale())) - (fr.bottom - fr.top), 0)};
  }
  void ScrollTo(LONG x, LONG y) {
    const POINT m = MaxScroll();
    const POINT to{std::clamp<LONG>(x, 0, m.x), std::clamp<LONG>(y, 0, m.y)};
    if (to.x == fScroll.x && to.y == fScroll.y) return;
    fScroll = to;
    UpdateScrollBars();
    Invalidate();
  }
  void UpdateScrollBars() {
    if (!fMultiLine) return;
    DWORD bars = 0;
    fHost->TxGetScrollBars(&bars);
    auto& l = Layout();
    if (bars & WS_VSCROLL) {
      fHost->TxSetScrollRange(SB_VERT, 0, int(std::ceil(l.GetHeight() * Scale())), 0);
      fHost->TxSetScrollPos(SB_VERT, int(fScroll.y), 0);
    }
    if (bars & WS_HSCROLL) {
      fHost->TxSetScrollRange(SB_HORZ, 0, int(std::ceil(l.GetWidth() * Scale())), 0);
      fHost->TxSetScrollPos(SB_HORZ, int(fScroll.x), 0);
    }
  }
  // Scrolls so that the caret shows, as far as automatic scrolling is on.
  void ShowCaret() {
    DWORD bars = 0;
    fHost->TxGetScrollBars(&bars);
    const RECT fr = FormatRect();
    auto& l = Layout();
    const nexa::VRect r = l.GetCharBounds(std::clamp<sLONG>(fSelEnd, 0, fModel.GetLength()));
    const GReal z = Scale();
    LONG x = fScroll.x, y = fScroll.y;
    const LONG cx = LONG(r.GetX() * z), cy = LONG(r.GetY() * z), ch = LONG(std::ceil(r.GetHeight() * z));
    if (bars & ES_AUTOHSCROLL || !fMultiLine) {
      if (cx < x) x = cx;
      if (cx >= x + (fr.right - fr.left)) x = cx - (fr.right - fr.left) + 1;
    }
    if (bars & ES_AUTOVSCROLL && fMultiLine) {
      if (cy < y) y = cy;
      if (cy + ch > y + (fr.bottom - fr.top)) y = cy + ch - (fr.bottom - fr.top);
    }
    ScrollTo(x, y);
    UpdateScrollBars();
    if (fFocused) {
      const POINT c = ClientFromChar(fSelEnd);
      fHost->TxSetCaretPos(c.x, c.y);
    }
  }
  HRESULT GetScroll(bool vertical, LONG* min, LONG* max, LONG* pos, LONG* page, BOOL* enabled) {
    const RECT fr = FormatRect();
    auto& l = Layout();
    const LONG total = LONG(std::ceil((vertical ? l.GetHeight() : l.GetWidth()) * Scale()));
    const LONG view = vertical ? fr.bottom - fr.top : fr.right - fr.left;
    if (min) *min = 0;
    if (max) *max = total;
    if (pos) *pos = vertical ? fScroll.y : fScroll.x;
    if (page) *page = view;
    if (enabled) *enabled = total > view;
    return S_OK;
  }

  // ---- Selection and keys
  void Select(sLONG start, sLONG end) {
    const sLONG length = fModel.GetLength();
    if (start < 0) {
      start = end = std::max(fSelStart, fSelEnd);  // deselects: the caret at the end
    } else if (end < 0 || end > length) {
      end = length;
    }
    start = std::clamp<sLONG>(start, 0, length);
    end = std::clamp<sLONG>(end, 0, length);
    if (start == fSelStart && end == fSelEnd) return;
    fSelStart = fAnchor = start;
    fSelEnd = end;
    fPending.reset();
    fModel.BreakTyping();
    Invalidate();
  }
  void MoveCaret(sLONG to, bool extend) {
    to = std::clamp<sLONG>(to, 0, fModel.GetLength());
    if (!extend) fAnchor = to;
    fSelStart = fAnchor;
    fSelEnd = to;
    fPending.reset();
    fModel.BreakTyping();
    Invalidate();
    ShowCaret();
  }
  sLONG WordStart(sLONG pos) const { return WordEdge(fModel.GetText(), pos, false); }
  sLONG WordEnd(sLONG pos) const { return WordEdge(fModel.GetText(), pos, true); }
  sLONG Sorted(bool first) const { return first ? std::min(fSelStart, fSelEnd) : std::max(fSelStart, fSelEnd); }
  bool KeyDown(WPARAM key);
  bool Char(char16_t c);
  void Copy();
  void Paste();
  void Notify(UINT) {}
  static constexpr UINT EN_CHANGE_INTERNAL = 0x0300;

  ITextHost* fHost;
  uint32_t fRef = 1;
  nexa::VTextEditModel fModel;
  nexa::VTextEditLayout fLayout;
  uLONG fLayoutStamp = ~0u;
  nexa::VRefPtr<nexa::VFont> fFont;
  sLONG fSelStart = 0, fSelEnd = 0, fAnchor = 0;
  POINT fScroll;
  LONG fZoomNum = 0, fZoomDen = 0;
  bool fRich = true, fMultiLine = false, fReadOnly = false, fPassword = false, fWordWrap = false;
  bool fHideSelection = true;
  bool fInPlace = false, fFocused = false, fRedraw = true, fMouseDown = false, fAutoUrl = false;
  sLONG fMaxLength = 32767;
  sLONG fCharSetAll = -1;
  DWORD fEventMask = 0;
  std::optional<VTextStyle> fPending;   // the format the next typed character takes
  std::optional<VTextStyle> fBaseRun;  // the format of all the text (plain text: its only one)
  CServicesDropTarget* fDropTarget = nullptr;

  friend class CServicesDropTarget;
};

bool CTextServicesImpl::KeyDown(WPARAM key) {
  const bool shift = GetKeyState(VK_SHIFT) & 0x8000;
  const bool control = GetKeyState(VK_CONTROL) & 0x8000;
  const sLONG length = fModel.GetLength();
  auto& l = Layout();
  auto vertical = [&](int lines) {
    const nexa::VRect r = l.GetCharBounds(fSelEnd);
    const GReal y = lines < 0 ? r.GetY() - 1 : r.GetY() + r.GetHeight() * (lines) + 1;
    return l.GetCharIndexFromPos(nexa::VPoint(r.GetX(), std::max<GReal>(y, 0)));
  };
  switch (key) {
    case VK_LEFT:
      if (!shift && fSelStart != fSelEnd) MoveCaret(Sorted(true), false);
      else MoveCaret(control ? WordStart(fSelEnd) : l.GetNextCursorPosition(fSelEnd, false), shift);
      return true;
    case VK_RIGHT:
      if (!shift && fSelStart != fSelEnd) MoveCaret(Sorted(false), false);
      else MoveCaret(control ? WordEnd(fSelEnd) : l.GetNextCursorPosition(fSelEnd, true), shift);
      return true;
    case VK_UP: MoveCaret(fMultiLine ? vertical(-1) : 0, shift); return true;
    case VK_DOWN: MoveCaret(fMultiLine ? vertical(1) : length, shift); return true;
    case VK_PRIOR: MoveCaret(fMultiLine ? vertical(-std::max<int>(1, (FormatRect().bottom - FormatRect().top) / LineHeight())) : 0, shift); return true;
    case VK_NEXT: MoveCaret(fMultiLine ? vertical(std::max<int>(1, (FormatRect().bottom - FormatRect().top) / LineHeight())) : length, shift); return true;
    case VK_HOME: MoveCaret(control ? 0 : l.GetLineRangeAt(fSelEnd).first, shift); return true;
    case VK_END: MoveCaret(control ? length : l.GetLineRangeAt(fSelEnd).second, shift); return true;
    case VK_BACK:
      if (fReadOnly) return true;
      if (fSelStart != fSelEnd) ReplaceSelection(u"", false);
      else if (fSelEnd > 0) Replace(control ? WordStart(fSelEnd) : l.GetNextCursorPosition(fSelEnd, false), fSelEnd, u"", false);
      ShowCaret();
      return true;
    case VK_DELETE:
      if (fReadOnly) return true;
      if (shift && fSelStart != fSelEnd) {
        Copy();
        ReplaceSelection(u"", false);
      } else if (fSelStart != fSelEnd) {
        ReplaceSelection(u"", false);
      } else if (fSelEnd < length) {
        Replace(fSelEnd, control ? WordEnd(fSelEnd) : l.GetNextCursorPosition(fSelEnd, true), u"", false);
      }
      ShowCaret();
      return true;
    case VK_INSERT:
      if (control) Copy();
      else if (shift && !fReadOnly) Paste();
      return true;
    default: return false;
  }
}

bool CTextServicesImpl::Char(char16_t c) {
  switch (c) {
    case 1: Select(0, -1); return true;  // Ctrl+A
    case 2: case 21: {                   // Ctrl+B, Ctrl+U: the attribute turned over on the selection
      if (!fRich) return true;
      win32::CHARFORMAT2W f{};
      f.size = sizeof f;
      GetCharFormat(f, true, false);
      const uint32_t bit = c == 2 ? CFM_BOLD : CFM_UNDERLINE;
      const bool on = (f.mask & bit) && (f.effects & bit);
      win32::CHARFORMAT2W set{};
      set.size = sizeof set;
      set.mask = bit;
      set.effects = on ? 0 : bit;
      SetCharFormat(SCF_SELECTION, set, true);
      return true;
    }
    case 3: Copy(); return true;
    case 22: if (!fReadOnly) Paste(); return true;
    case 24:
      if (!fReadOnly && fSelStart != fSelEnd) {
        Copy();
        ReplaceSelection(u"", false);
      }
      return true;
    case 25: case 26: {  // Ctrl+Y, Ctrl+Z
      sLONG a = 0, b = 0;
      if (c == 26 ? fModel.Undo(a, b) : fModel.Redo(a, b)) {
        fSelStart = fAnchor = a;
        fSelEnd = b;
        Changed();
      }
      return true;
    }
    case 8: case 127: return true;  // the key down did it
    default: break;
  }
  if (fReadOnly) return true;
  if (c == u'\r' || c == u'\n') {
    if (!fMultiLine) return true;
    ReplaceSelection(u"\r", false);
    ShowCaret();
    return true;
  }
  if (c == u'\t') {
    if (!fMultiLine) return false;
  } else if (c < 0x20) {
    return false;
  }
  ReplaceSelection(std::u16string(1, c), true);
  ShowCaret();
  return true;
}

void CTextServicesImpl::Copy() {
  const sLONG a = Sorted(true), b = Sorted(false);
  if (a == b || fPassword) return;
  nexa::VScrap* scrap = nexa::VScrap::GetPublicScrap();
  if (!scrap) return;
  VString text;
  fModel.GetText().GetSubString(a + 1, b - a, text);
  // The clipboard's line ends are LF.
  std::u16string t = View(text);
  std::replace(t.begin(), t.end(), u'\r', u'\n');
  scrap->Clear();
  scrap->PutText(Str(t));
  if (fRich) {
    const std::string rtf = WriteRTF(a, b);
    const nexa::ScrapKind kind = nexa::VScrapKindManager::Get()->GetCode(VString("text/rtf"));
    scrap->PutData(kind, rtf.data(), rtf.size());
  }
}

void CTextServicesImpl::Paste() {
  nexa::VScrap* scrap = nexa::VScrap::GetPublicScrap();
  if (!scrap) return;
  const nexa::ScrapKind kind = nexa::VScrapKindManager::Get()->GetCode(VString("text/rtf"));
  std::vector<uint8_t> rtf;
  // Only RTF is taken as RTF: a program may answer any type it is asked for with its plain text
  // (xclip does), which the text below reads as what it is.
  static constexpr char kRTFStart[] = "{\\rtf";
  if (fRich && scrap->GetData(kind, rtf) && rtf.size() >= 5 && std::equal(kRTFStart, kRTFStart + 5, rtf.begin())) {
    const sLONG a = Sorted(true), b = Sorted(false);
    const sLONG before = fModel.GetLength();
    while (!rtf.empty() && rtf.back() == 0) rtf.pop_back();
    InsertRTF(a, b, std::string(rtf.begin(), rtf.end()));
    fSelStart = fSelEnd = fAnchor = std::clamp<sLONG>(a + (fModel.GetLength() - (before - (b - a))), 0, fModel.GetLength());
    ShowCaret();
    return;
  }
  VString text;
  if (scrap->GetText(text)) {
    ReplaceSelection(NormalizeBreaks(View(text)), false);
    ShowCaret();
  }
}

HRESULT CServicesDropTarget::DragEnter(IDataObject* data, DWORD, POINT, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  if (!fOwner || !fOwner->AcceptsDrops() || !data || !HasDropText(data)) *effect = DROPEFFECT_NONE;
  else *effect &= DROPEFFECT_COPY | DROPEFFECT_MOVE;
  return S_OK;
}

HRESULT CServicesDropTarget::DragOver(DWORD, POINT, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  if (!fOwner || !fOwner->AcceptsDrops()) *effect = DROPEFFECT_NONE;
  return S_OK;
}

HRESULT CServicesDropTarget::Drop(IDataObject* data, DWORD, POINT pt, DWORD* effect) {
  if (!effect) return E_INVALIDARG;
  if (!fOwner || !fOwner->AcceptsDrops() || !data) {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  std::u16string text;
  std::string rtf;
  bool isRtf = false;
  if (!ReadDropText(data, text, rtf, isRtf)) {
    *effect = DROPEFFECT_NONE;
    return S_OK;
  }
  POINT client = pt;
  fOwner->fHost->TxScreenToClient(&client);
  fOwner->DropText(text, isRtf, rtf, client, (*effect & DROPEFFECT_MOVE) && !(*effect & DROPEFFECT_COPY));
  *effect &= DROPEFFECT_COPY | DROPEFFECT_MOVE;
  return S_OK;
}

void CTextServicesImpl::DropText(const std::u16string& text, bool rtf, const std::string& rtfBytes, POINT client,
                                 bool) {
  const sLONG at = CharFromClient(client.x, client.y);
  fSelStart = fSelEnd = fAnchor = at;
  if (rtf) InsertRTF(at, at, rtfBytes);
  else Replace(at, at, NormalizeBreaks(text), false);
  ShowCaret();
}

// The bytes an edit stream gives, up to its end or its error.
bool ReadStream(EDITSTREAM* stream, std::string& out) {
  if (!stream || !stream->pfnCallback) return false;
  uint8_t buffer[4096];
  for (;;) {
    LONG done = 0;
    stream->dwError = stream->pfnCallback(stream->dwCookie, buffer, LONG(sizeof buffer), &done);
    if (stream->dwError) return false;
    if (done <= 0) return true;
    out.append(reinterpret_cast<const char*>(buffer), size_t(std::min<LONG>(done, LONG(sizeof buffer))));
  }
}

LONG WriteStream(EDITSTREAM* stream, const void* bytes, size_t size) {
  if (!stream || !stream->pfnCallback) return 0;
  size_t at = 0;
  while (at < size) {
    const LONG piece = LONG(std::min<size_t>(size - at, 4096));
    std::vector<uint8_t> chunk(static_cast<const uint8_t*>(bytes) + at, static_cast<const uint8_t*>(bytes) + at + size_t(piece));
    LONG done = 0;
    stream->dwError = stream->pfnCallback(stream->dwCookie, chunk.data(), piece, &done);
    if (stream->dwError || done <= 0) break;
    at += size_t(done);
  }
  return LONG(at);
}

HRESULT CTextServicesImpl::TxSendMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) {
  LRESULT r = 0;
  const sLONG length = fModel.GetLength();
  switch (message) {
    case WM_SETTEXT: {
      const char* text = reinterpret_cast<const char*>(lParam);
      const std::string bytes = text ? text : "";
      if (bytes.compare(0, 5, "{\\rtf") == 0) {
        fModel.SetText(VString());
        InsertRTF(0, 0, bytes);
        fModel.ResetUndoRedo();
      } else {
        SetAllText(NormalizeBreaks(TextServicesFromAnsi(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())), false);
      }
      fSelStart = fSelEnd = fAnchor = 0;
      r = 1;
      break;
    }
    case WM_GETTEXTLENGTH: r = length; break;
    case WM_GETTEXT: {
      char* out = reinterpret_cast<char*>(lParam);
      if (!out || wParam == 0) break;
      const std::string t = TextServicesToAnsi(View(fModel.GetText()));
      const size_t n = std::min<size_t>(t.size(), wParam - 1);
      std::memcpy(out, t.data(), n);
      out[n] = 0;
      r = LRESULT(n);
      break;
    }
    case WM_SETREDRAW:
      fRedraw = wParam != 0;
      if (fRedraw) fHost->TxInvalidateRect(nullptr, 1);
      break;
    case WM_SETFOCUS:
      fFocused = true;
      fHost->TxCreateCaret(nullptr, 1, LineHeight());
      fHost->TxShowCaret(1);
      ShowCaret();
      Invalidate();
      break;
    case WM_KILLFOCUS:
      fFocused = false;
      fMouseDown = false;
      fHost->TxShowCaret(0);
      Invalidate();
      break;
    case WM_SYSCOLORCHANGE: Invalidate(); break;
    case WM_KEYDOWN:
      if (!KeyDown(wParam)) {
        *result = S_MSG_KEY_IGNORED;
        return S_OK;
      }
      break;
    case WM_KEYUP: break;
    case WM_CHAR:
    case WM_SYSCHAR:
      if (!Char(char16_t(wParam))) {
        *result = S_MSG_KEY_IGNORED;
        return S_OK;
      }
      break;
    case WM_IME_COMPOSITION: break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      const int x = GET_X_LPARAM(lParam), y = GET_Y_LPARAM(lParam);
      const sLONG at = CharFromClient(x, y);
      const sLONG link = LinkAt(at);
      if (link >= 0 && fEventMask & ENM_LINK) {
        const auto links = Links();
        ENLINK n;
        n.nmhdr.code = EN_LINK;
        n.msg = message;
        n.wParam = wParam;
        n.lParam = lParam;
        n.chrg.cpMin = links[size_t(link)].begin;
        n.chrg.cpMax = links[size_t(link)].end;
        fHost->TxNotify(EN_LINK, &n);
      }
      if (message == WM_LBUTTONDBLCLK) {
        sLONG a = 0, b = 0;
        fModel.GetWordAt(at, a, b);
        Select(a, b);
        fMouseDown = false;
      } else {
        MoveCaret(at, (wParam & MK_SHIFT) != 0);
        fMouseDown = true;
        fHost->TxSetCapture(1);
      }
      break;
    }
    case WM_MOUSEMOVE:
      if (fMouseDown && (wParam & MK_LBUTTON)) MoveCaret(CharFromClient(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)), true);
      break;
    case WM_LBUTTONUP:
      if (fMouseDown) {
        fMouseDown = false;
        fHost->TxSetCapture(0);
      }
      break;
    case WM_TIMER: break;
    case WM_VSCROLL:
    case WM_HSCROLL: {
      const bool v = message == WM_VSCROLL;
      const int code = int(wParam & 0xFFFF);
      const RECT fr = FormatRect();
      const LONG page = v ? fr.bottom - fr.top : fr.right - fr.left;
      LONG pos = v ? fScroll.y : fScroll.x;
      switch (code) {
        case 0: pos -= v ? LineHeight() : kLineScrollFallback; break;  // line up
        case 1: pos += v ? LineHeight() : kLineScrollFallback; break;  // line down
        case 2: pos -= page; break;
        case 3: pos += page; break;
        case 4: case 5: pos = LONG(int16_t(wParam >> 16)); break;  // thumb
        case 6: pos = 0; break;
        case 7: pos = v ? MaxScroll().y : MaxScroll().x; break;
        default: break;
      }
      if (v) ScrollTo(fScroll.x, pos);
      else ScrollTo(pos, fScroll.y);
      break;
    }
    case WM_CUT:
      if (!fReadOnly && fSelStart != fSelEnd) {
        Copy();
        ReplaceSelection(u"", false);
      }
      break;
    case WM_COPY: Copy(); break;
    case WM_PASTE: if (!fReadOnly) Paste(); break;
    case WM_CLEAR: if (!fReadOnly) ReplaceSelection(u"", false); break;
    case WM_UNDO:
    case EM_UNDO:
    case EM_REDO: {
      sLONG a = 0, b = 0;
      r = message == EM_REDO ? fModel.Redo(a, b) : fModel.Undo(a, b);
      if (r) {
        fSelStart = fAnchor = a;
        fSelEnd = b;
        Changed();
      }
      break;
    }
    case EM_CANUNDO: r = fModel.CanUndo(); break;
    case EM_CANREDO: r = fModel.CanRedo(); break;
    case EM_EMPTYUNDOBUFFER: fModel.ResetUndoRedo(); break;
    case EM_CANPASTE: {
      nexa::VScrap* scrap = nexa::VScrap::GetPublicScrap();
      r = scrap && scrap->HasText();
      break;
    }
    case EM_GETSEL: {
      if (wParam) *reinterpret_cast<DWORD*>(wParam) = DWORD(Sorted(true));
      if (lParam) *reinterpret_cast<DWORD*>(lParam) = DWORD(Sorted(false));
      r = LRESULT(DWORD(std::min<sLONG>(Sorted(true), 0xFFFF)) | DWORD(std::min<sLONG>(Sorted(false), 0xFFFF)) << 16);
      break;
    }
    case EM_EXGETSEL:
      if (auto* range = reinterpret_cast<CHARRANGE*>(lParam)) {
        range->cpMin = Sorted(true);
        range->cpMax = Sorted(false);
      }
      break;
    case EM_SETSEL: Select(sLONG(LONG(wParam)), sLONG(LONG(lParam))); ShowCaret(); r = Sorted(false); break;
    case EM_EXSETSEL:
      if (auto* range = reinterpret_cast<CHARRANGE*>(lParam)) {
        Select(range->cpMin, range->cpMax);
        ShowCaret();
      }
      r = Sorted(false);
      break;
    case EM_HIDESELECTION: fHideSelection = wParam != 0; Invalidate(); break;
    case EM_GETSELTEXT: {
      auto* out = reinterpret_cast<char16_t*>(lParam);
      VString part;
      fModel.GetText().GetSubString(Sorted(true) + 1, Sorted(false) - Sorted(true), part);
      const std::u16string t = View(part);
      if (out) {
        std::copy(t.begin(), t.end(), out);
        out[t.size()] = 0;
      }
      r = LRESULT(t.size());
      break;
    }
    case EM_GETTEXTRANGE: {
      auto* range = reinterpret_cast<TEXTRANGEW*>(lParam);
      if (!range || !range->lpstrText) break;
      const sLONG a = std::clamp<sLONG>(range->chrg.cpMin, 0, length);
      const sLONG b = range->chrg.cpMax < 0 ? length : std::clamp<sLONG>(range->chrg.cpMax, a, length);
      VString part;
      fModel.GetText().GetSubString(a + 1, b - a, part);
      const std::u16string t = View(part);
      std::copy(t.begin(), t.end(), range->lpstrText);
      range->lpstrText[t.size()] = 0;
      r = LRESULT(t.size());
      break;
    }
    case EM_SETTEXTEX: {
      const auto* how = reinterpret_cast<const SETTEXTEX*>(wParam);
      const bool selection = how && (how->flags & ST_SELECTION);
      const bool keepUndo = how && (how->flags & ST_KEEPUNDO);
      std::u16string text;
      std::string bytes;
      if (how && how->codepage == CP_UTF16) {
        if (const auto* t = reinterpret_cast<const char16_t*>(lParam)) text = t;
      } else if (const auto* t = reinterpret_cast<const char*>(lParam)) {
        bytes = t;
      }
      const sLONG a = selection ? Sorted(true) : 0, b = selection ? Sorted(false) : length;
      if (!bytes.empty() && bytes.compare(0, 5, "{\\rtf") == 0) {
        InsertRTF(a, b, bytes);
      } else {
        if (!bytes.empty()) text = TextServicesFromAnsi(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
        text = NormalizeBreaks(text);
        if (selection) Replace(a, b, text, false);
        else SetAllText(text, keepUndo);
      }
      if (!keepUndo) fModel.ResetUndoRedo();
      if (!selection) fSelStart = fSelEnd = fAnchor = 0;
      r = 1;
      break;
    }
    case EM_GETTEXTEX: {
      const auto* how = reinterpret_cast<const GETTEXTEX*>(wParam);
      if (!how || !lParam || how->cb == 0) break;
      VString part;
      if (how->flags & GT_SELECTION) fModel.GetText().GetSubString(Sorted(true) + 1, Sorted(false) - Sorted(true), part);
      else part = fModel.GetText();
      std::u16string t = View(part);
      if (how->flags & GT_USECRLF) {
        std::u16string crlf;
        for (char16_t c : t) {
          crlf += c;
          if (c == u'\r') crlf += u'\n';
        }
        t = crlf;
      }
      if (how->codepage == CP_UTF16) {
        if (how->cb < 2) break;  // no room even for the terminator
        auto* out = reinterpret_cast<char16_t*>(lParam);
        size_t n = std::min<size_t>(t.size(), how->cb / 2 - 1);
        if (n > 0 && n < t.size() && (t[n] & 0xFC00) == 0xDC00) --n;  // never half a pair
        std::copy(t.begin(), t.begin() + ptrdiff_t(n), out);
        out[n] = 0;
        r = LRESULT(n);
      } else {
        auto* out = reinterpret_cast<char*>(lParam);
        const std::string a = TextServicesToAnsi(t);
        const size_t n = std::min<size_t>(a.size(), how->cb - 1);
        std::memcpy(out, a.data(), n);
        out[n] = 0;
        r = LRESULT(n);
      }
      break;
    }
    case EM_GETTEXTLENGTHEX: {
      const auto* how = reinterpret_cast<const GETTEXTLENGTHEX*>(wParam);
      LRESULT n = length;
      if (how && how->flags & GTL_USECRLF) {
        const std::u16string t = View(fModel.GetText());
        n += std::count(t.begin(), t.end(), u'\r');
      }
      if (how && how->flags & GTL_NUMBYTES && how->codepage == CP_UTF16) n *= 2;
      r = n;
      break;
    }
    case EM_STREAMIN: {
      auto* stream = reinterpret_cast<EDITSTREAM*>(lParam);
      std::string bytes;
      if (!ReadStream(stream, bytes)) break;
      const bool selection = wParam & SFF_SELECTION;
      const sLONG a = selection ? Sorted(true) : 0, b = selection ? Sorted(false) : length;
      if (!selection) fModel.SetText(VString());
      const sLONG before = fModel.GetLength();
      if ((wParam & SF_RTF) && bytes.compare(0, 5, "{\\rtf") == 0) {
        InsertRTF(selection ? a : 0, selection ? b : 0, bytes);
      } else if (wParam & SF_UNICODE) {
        std::u16string t(bytes.size() / 2, u'\0');
        std::memcpy(t.data(), bytes.data(), t.size() * 2);
        Replace(selection ? a : 0, selection ? b : 0, NormalizeBreaks(t), false);
      } else {
        // Plain text, and RTF that is not: the bytes as text.
        Replace(selection ? a : 0, selection ? b : 0,
                NormalizeBreaks(TextServicesFromAnsi(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size())), false);
      }
      if (!selection) {
        fModel.ResetUndoRedo();
        fSelStart = fSelEnd = fAnchor = 0;
        fScroll = POINT();
      }
      r = fModel.GetLength() - (selection ? before - (b - a) : 0);
      Changed();
      break;
    }
    case EM_STREAMOUT: {
      auto* stream = reinterpret_cast<EDITSTREAM*>(lParam);
      const bool selection = wParam & SFF_SELECTION;
      const sLONG a = selection ? Sorted(true) : 0, b = selection ? Sorted(false) : length;
      if (wParam & SF_RTF) {
        const std::string rtf = WriteRTF(a, b);
        r = WriteStream(stream, rtf.data(), rtf.size());
      } else {
        VString part;
        fModel.GetText().GetSubString(a + 1, b - a, part);
        std::u16string t = View(part);
        if (wParam & SF_UNICODE) {
          r = WriteStream(stream, t.data(), t.size() * 2) / 2;
        } else {
          const std::string ansi = TextServicesToAnsi(t);
          r = WriteStream(stream, ansi.data(), ansi.size());
        }
      }
      break;
    }
    case EM_GETCHARFORMAT: {
      auto* f = reinterpret_cast<win32::CHARFORMAT2W*>(lParam);
      if (!f || (f->size != sizeof(CHARFORMATW) && f->size != sizeof(win32::CHARFORMAT2W))) break;
      if (f->size == sizeof(CHARFORMATW)) {
        win32::CHARFORMAT2W wide{};
        wide.size = sizeof wide;
        r = GetCharFormat(wide, false, wParam == SCF_DEFAULT);
        std::memcpy(f, &wide, sizeof(CHARFORMATW));
        f->size = sizeof(CHARFORMATW);
      } else {
        r = GetCharFormat(*f, true, wParam == SCF_DEFAULT);
      }
      break;
    }
    case EM_SETCHARFORMAT: {
      const auto* f = reinterpret_cast<const win32::CHARFORMAT2W*>(lParam);
      if (!f || (f->size != sizeof(CHARFORMATW) && f->size != sizeof(win32::CHARFORMAT2W))) break;
      win32::CHARFORMAT2W wide{};
      std::memcpy(&wide, f, f->size);
      r = SetCharFormat(wParam, wide, f->size == sizeof(win32::CHARFORMAT2W));
      break;
    }
    case EM_GETPARAFORMAT: {
      auto* f = reinterpret_cast<win32::PARAFORMAT*>(lParam);
      if (!f || (f->size != sizeof(win32::PARAFORMAT) && f->size != sizeof(PARAFORMAT2))) break;
      r = GetParaFormat(*f);
      break;
    }
    case EM_SETPARAFORMAT: {
      const auto* f = reinterpret_cast<const win32::PARAFORMAT*>(lParam);
      if (!f || (f->size != sizeof(win32::PARAFORMAT) && f->size != sizeof(PARAFORMAT2))) break;
      r = SetParaFormat(*f);
      break;
    }
    case EM_FINDTEXTEXW:
    case EM_FINDTEXTEX: {
      auto* find = reinterpret_cast<FINDTEXTEXW*>(lParam);
      r = -1;
      if (!find || !find->lpstrText) break;
      const std::u16string needle = find->lpstrText;
      const std::u16string hay = View(fModel.GetText());
      const sLONG from = std::clamp<sLONG>(find->chrg.cpMin, 0, length);
      const sLONG to = find->chrg.cpMax < 0 ? length : std::clamp<sLONG>(find->chrg.cpMax, from, length);
      if (needle.empty()) break;
      const bool matchCase = wParam & FR_MATCHCASE, whole = wParam & FR_WHOLEWORD;
      auto same = [matchCase](char16_t a, char16_t b) {
        return matchCase ? a == b : std::towlower(wint_t(a)) == std::towlower(wint_t(b));
      };
      for (sLONG i = from; i + sLONG(needle.size()) <= to; ++i) {
        bool hit = true;
        for (size_t k = 0; k < needle.size() && hit; ++k) hit = same(hay[size_t(i) + k], needle[k]);
        if (!hit) continue;
        const size_t e = size_t(i) + needle.size();
        if (whole && ((i > 0 && IsWordUnit(hay[size_t(i) - 1])) || (e < hay.size() && IsWordUnit(hay[e])))) continue;
        find->chrgText.cpMin = i;
        find->chrgText.cpMax = LONG(e);
        r = i;
        break;
      }
      break;
    }
    case EM_GETSCROLLPOS:
      if (auto* p = reinterpret_cast<POINT*>(lParam)) *p = fScroll;
      r = 1;
      break;
    case EM_SETSCROLLPOS:
      if (const auto* p = reinterpret_cast<const POINT*>(lParam)) ScrollTo(p->x, p->y);
      r = 1;
      break;
    case EM_LINESCROLL:
      ScrollTo(fScroll.x + LONG(wParam) * kLineScrollFallback / 2, fScroll.y + LONG(lParam) * LineHeight());
      r = 1;
      break;
    case EM_GETLINECOUNT: r = LineCount(); break;
    case EM_EXLINEFROMCHAR: r = LineFromChar(std::clamp<sLONG>(sLONG(lParam), 0, length)); break;
    case EM_GETFIRSTVISIBLELINE: r = LineFromChar(CharFromClient(FormatRect().left, FormatRect().top)); break;
    case EM_CHARFROMPOS:
      if (const auto* p = reinterpret_cast<const POINT*>(lParam)) r = CharFromClient(p->x, p->y);
      break;
    case EM_POSFROMCHAR:
      if (auto* p = reinterpret_cast<POINT*>(wParam)) *p = ClientFromChar(sLONG(lParam));
      break;
    case EM_SETZOOM:
      // 0:0 goes back to no zoom; other ratios between 1/64 and 64.
      if ((wParam == 0 && lParam == 0) ||
          (LONG(wParam) > 0 && lParam > 0 && double(wParam) / double(lParam) > 1.0 / 64 && double(wParam) / double(lParam) < 64)) {
        fZoomNum = LONG(wParam);
        fZoomDen = LONG(lParam);
        Invalidate();
        r = 1;
      }
      break;
    case EM_GETZOOM:
      if (auto* n = reinterpret_cast<int*>(wParam)) *n = fZoomNum;
      if (auto* d = reinterpret_cast<int*>(lParam)) *d = fZoomDen;
      r = 1;
      break;
    case EM_GETEVENTMASK: r = LRESULT(fEventMask); break;
    case EM_SETEVENTMASK: r = LRESULT(fEventMask); fEventMask = DWORD(lParam); break;
    case EM_AUTOURLDETECT: fAutoUrl = wParam != 0; Changed(); break;
    case EM_SETLANGOPTIONS: r = 1; break;
    case EM_GETLANGOPTIONS: r = IMF_AUTOFONT; break;
    case EM_SETBIDIOPTIONS: break;
    case EM_GETOLEINTERFACE: r = 0; break;
    case EM_FORMATRANGE: {
      auto* range = reinterpret_cast<FORMATRANGE*>(lParam);
      if (!range) break;  // the cache let go
      const sLONG from = std::clamp<sLONG>(range->chrg.cpMin, 0, length);
      const sLONG to = range->chrg.cpMax < 0 ? length : std::clamp<sLONG>(range->chrg.cpMax, from, length);
      const int dpiX = GetDeviceCaps(range->hdc, LOGPIXELSX), dpiY = GetDeviceCaps(range->hdc, LOGPIXELSY);
      const RECT area{range->rc.left * dpiX / 1440, range->rc.top * dpiY / 1440, range->rc.right * dpiX / 1440,
                      range->rc.bottom * dpiY / 1440};
      // What fits: whole paragraphs from the start, as many lines as the height holds.
      nexa::VTextEditLayout& l = Layout();
      const GReal scale = dpiY / kLayoutDpi;
      const sLONG firstPara = l.GetParagraphAt(from);
      const GReal top = l.GetParagraphTop(firstPara);
      sLONG fitted = to;
      for (sLONG p = firstPara; p < l.GetParagraphCount(); ++p) {
        const auto [ps, pe] = l.GetParagraphRange(p);
        if (ps >= to) break;
        const GReal bottom = l.GetParagraphTop(p + 1);
        if ((bottom - top) * scale > area.bottom - area.top && p > firstPara) {
          fitted = ps;
          break;
        }
        (void)pe;
      }
      if (wParam && range->hdc) {
        const RECT bounds = area;
        TxDraw(DVASPECT_CONTENT, range->hdc, &bounds, nullptr, TXTVIEW_INACTIVE);
      }
      r = fitted;
      break;
    }
    default: return S_FALSE;
  }
  if (result) *result = r;
  return S_OK;
}

HRESULT CTextServicesImpl::TxDraw(DWORD aspect, HDC dc, const RECT* bounds, const RECT* update, LONG viewId) {
  RECT client;
  if (bounds) client = *bounds;
  else fHost->TxGetClientRect(&client);
  nexa::VDrawSurface* surface = GetSurfaceOfDC(dc);
  if (!surface) {
    // A context without pixels of its own (a bitmap's): drawn on a surface, then copied there.
    const int width = std::max<LONG>(client.right - client.left, 1), height = std::max<LONG>(client.bottom - client.top, 1);
    nexa::VRefPtr<nexa::VDrawSurface> pixels =
        nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(width, height));
    HDC work = pixels ? CreateSurfaceDC(pixels.Get(), std::max(GetDeviceCaps(dc, LOGPIXELSY), 1)) : nullptr;
    if (!work) return E_FAIL;
    BitBlt(work, 0, 0, width, height, dc, client.left, client.top, SRCCOPY);
    const RECT here{0, 0, width, height};
    RECT moved;
    if (update) moved = RECT{update->left - client.left, update->top - client.top, update->right - client.left,
                             update->bottom - client.top};
    const HRESULT drawn = TxDraw(aspect, work, &here, update ? &moved : nullptr, viewId);
    BitBlt(dc, client.left, client.top, width, height, work, 0, 0, SRCCOPY);
    DeleteDC(work);
    return drawn;
  }
  // The formatting rectangle keeps its inset inside the bounds drawn in.
  RECT inset;
  fHost->TxGetViewInset(&inset);
  const int dpiX = std::max(GetDeviceCaps(dc, LOGPIXELSX), 1), dpiY = std::max(GetDeviceCaps(dc, LOGPIXELSY), 1);
  auto px = [](LONG h, int dpi) { return LONG(std::lround(h * dpi / 2540.0)); };
  const RECT fr{client.left + px(inset.left, dpiX), client.top + px(inset.top, dpiY), client.right - px(inset.right, dpiX),
                client.bottom - px(inset.bottom, dpiY)};
  POINT origin;
  GetViewportOrgEx(dc, &origin);
  POINT windowOrigin;
  GetWindowOrgEx(dc, &windowOrigin);
  const GReal dx = origin.x - windowOrigin.x, dy = origin.y - windowOrigin.y;
  const GReal sx = dpiX / kLayoutDpi, sy = dpiY / kLayoutDpi;
  // Scrolling is the screen's; a device of another resolution draws from the start.
  const bool screen = dpiY == int(kLayoutDpi);
  const POINT scroll = screen ? fScroll : POINT();

  nexa::VRefPtr<nexa::VGraphicContext> gc = nexa::VRefPtr<nexa::VGraphicContext>::Adopt(nexa::VGraphicContext::Create(surface));
  if (!gc) return E_FAIL;
  gc->BeginUsingContext();
  gc->SaveContext();
  RECT clip = client;
  if (update) {
    clip.left = std::max(clip.left, update->left);
    clip.top = std::max(clip.top, update->top);
    clip.right = std::min(clip.right, update->right);
    clip.bottom = std::min(clip.bottom, update->bottom);
  }
  gc->ClipRect(nexa::VRect(dx + clip.left, dy + clip.top, std::max<LONG>(clip.right - clip.left, 0),
                           std::max<LONG>(clip.bottom - clip.top, 0)));
  int back = TXTBACK_OPAQUE;
  fHost->TxGetBackStyle(&back);
  if (back == TXTBACK_OPAQUE) {
    gc->SetFillColor(ColorOf(fHost->TxGetSysColor(COLOR_WINDOW)));
    gc->FillRect(nexa::VRect(dx + client.left, dy + client.top, client.right - client.left, client.bottom - client.top));
  }
  nexa::VTextEditLayout& l = Layout();
  const GReal z = Zoom();
  nexa::VAffineTransform t;
  t.SetValues(sx * z, 0, 0, sy * z, dx + fr.left - scroll.x, dy + fr.top - scroll.y);
  gc->ConcatTransform(t);
  const GReal top = scroll.y / (sy * z), bottom = top + (fr.bottom - fr.top) / (sy * z);
  // The selection behind the text while it shows.
  const sLONG a = Sorted(true), b = Sorted(false);
  if (a != b && (fFocused || !fHideSelection) && viewId == TXTVIEW_ACTIVE) {
    {
      // The highlight lightened, so that the text stays readable over it.
      const COLORREF h = fHost->TxGetSysColor(COLOR_HIGHLIGHT);
      auto light = [](BYTE c) { return BYTE(c + (255 - c) * 3 / 5); };
      gc->SetFillColor(nexa::VColor(light(GetRValue(h)), light(GetGValue(h)), light(GetBValue(h))));
    }
    for (sLONG p = l.GetParagraphAt(a); p <= l.GetParagraphAt(b) && p < l.GetParagraphCount(); ++p) {
      const auto [ps, pe] = l.GetParagraphRange(p);
      nexa::VTextLayout* layout = l.GetParagraphLayout(p);
      std::vector<std::pair<sLONG, sLONG>> lines;
      layout->GetLineRanges(lines);
      for (const auto& [lb, le] : lines) {
        const sLONG from = std::max(a, ps + lb), to = std::min(b, ps + le);
        if (to < from || (to == from && !(from < b && ps + le == pe))) continue;
        const nexa::VRect r0 = l.GetCharBounds(from), r1 = l.GetCharBounds(to);
        GReal right = r1.GetX();
        if (to == ps + le && to < b) right += 4;  // the break is selected too
        gc->FillRect(nexa::VRect(r0.GetX(), r0.GetY(), std::max<GReal>(right - r0.GetX(), 1), r0.GetHeight()));
      }
    }
  }
  l.Draw(gc.Get(), nexa::VPoint(0, 0), top, bottom);
  if (fFocused && a == b && viewId == TXTVIEW_ACTIVE && fRedraw) {
    const nexa::VRect c = l.GetCharBounds(b);
    gc->SetFillColor(ColorOf(DefaultColor()));
    gc->FillRect(nexa::VRect(c.GetX(), c.GetY(), 1 / (sx * z), c.GetHeight()));
  }
  gc->RestoreContext();
  gc->EndUsingContext();
  return S_OK;
}

HRESULT CTextServicesImpl::TxGetNaturalSize(DWORD, HDC dc, HDC, DWORD mode, const SIZE*, LONG* width, LONG* height) {
  if (!width || !height) return E_INVALIDARG;
  const int dpiY = dc ? std::max(GetDeviceCaps(dc, LOGPIXELSY), 1) : int(kLayoutDpi);
  const GReal scale = dpiY / kLayoutDpi * Zoom();
  // A copy of the layout at the width asked for.
  nexa::VTextEditLayout l;
  nexa::VTextEditLayout::Settings s;
  s.font = nexa::VRefPtr<nexa::VFont>(Font());
  s.color = ColorOf(DefaultColor());
  const GReal w = std::max<GReal>(*width / scale, 1);
  s.maxWidth = fMultiLine && fWordWrap ? w : 0;
  s.alignWidth = w;
  s.password = fPassword;
  s.styled = true;
  l.SetSettings(s);
  l.SetText(fModel.GetText(), LayoutStyles());
  l.SetParagraphStyles(fModel.GetParagraphStyles());
  if (mode & TXTNS_ROUNDTOLINE) {
    // The whole lines that fit in the height (one at least).
    const GReal limit = *height / scale;
    GReal fitted = 0;
    bool first = true;
    for (sLONG p = 0; p < l.GetParagraphCount(); ++p) {
      nexa::VTextLayout* layout = l.GetParagraphLayout(p);
      const GReal paraTop = l.GetParagraphTop(p);
      std::vector<std::pair<sLONG, sLONG>> lines;
      layout->GetLineRanges(lines);
      const auto [ps, pe] = l.GetParagraphRange(p);
      bool stop = false;
      for (const auto& [lb, le] : lines) {
        (void)le;
        const nexa::VRect r = l.GetCharBounds(ps + lb);
        const GReal lineBottom = r.GetY() + r.GetHeight();
        if (lineBottom > limit && !first) {
          stop = true;
          break;
        }
        fitted = lineBottom;
        first = false;
      }
      (void)pe;
      (void)paraTop;
      if (stop) break;
    }
    *height = LONG(std::ceil(fitted * scale));
    *width = LONG(std::ceil(l.GetWidth() * scale));
    return S_OK;
  }
  *width = LONG(std::ceil(l.GetWidth() * scale));
  *height = LONG(std::ceil(l.GetHeight() * scale));
  return S_OK;
}

}  // namespace

HRESULT CreateTextServices(IUnknown* outer, ITextHost* host, IUnknown** out) {
  if (!out) return E_INVALIDARG;
  *out = nullptr;
  if (outer || !host) return E_INVALIDARG;  // no aggregation
  *out = new CTextServicesImpl(host);
  return S_OK;
}
