#include "platform/tagwork/VSpanTextParser.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstdio>
#include <optional>
#include <string>

namespace nexa {

namespace {

// One character's style; an attribute left out is the default.
struct CharStyle {
  std::optional<std::u16string> font;
  std::optional<double> size;
  std::optional<bool> bold, italic, underline, strikeout;
  std::optional<uLONG> color, back;  // 0xRRGGBB
  bool operator==(const CharStyle&) const = default;
  bool IsEmpty() const { return *this == CharStyle(); }
};

struct Styled {
  std::u16string text;
  std::vector<CharStyle> styles;  // one per character
  std::vector<int> refs;          // one per character: its reference in references, or -1
  std::vector<VTextReference> references;
  // [start, end) taken out.
  void Erase(sLONG start, sLONG end) {
    text.erase(size_t(start), size_t(end - start));
    styles.erase(styles.begin() + start, styles.begin() + end);
    refs.erase(refs.begin() + start, refs.begin() + end);
  }
  // Another text put in at a position, its references with it.
  void Insert(sLONG at, const Styled& other) {
    const int shift = int(references.size());
    references.insert(references.end(), other.references.begin(), other.references.end());
    text.insert(size_t(at), other.text);
    styles.insert(styles.begin() + at, other.styles.begin(), other.styles.end());
    std::vector<int> moved = other.refs;
    for (int& r : moved)
      if (r >= 0) r += shift;
    refs.insert(refs.begin() + at, moved.begin(), moved.end());
  }
  // The ranges of the references, in the order of the text.
  std::vector<VTextReference> Ranges() const {
    std::vector<VTextReference> out;
    for (size_t i = 0; i < text.size();) {
      size_t j = i + 1;
      while (j < text.size() && refs[j] == refs[i]) ++j;
      if (refs[i] >= 0) {
        VTextReference ref = references[size_t(refs[i])];
        ref.begin = sLONG(i);
        ref.end = sLONG(j);
        out.push_back(ref);
      }
      i = j;
    }
    return out;
  }
};

std::u16string Lower(std::u16string s) {
  for (auto& c : s)
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
  return s;
}

std::u16string Trim(const std::u16string& s) {
  size_t a = 0, b = s.size();
  while (a < b && (s[a] == u' ' || s[a] == u'\t' || s[a] == u'\n' || s[a] == u'\r')) ++a;
  while (b > a && (s[b - 1] == u' ' || s[b - 1] == u'\t' || s[b - 1] == u'\n' || s[b - 1] == u'\r')) --b;
  return s.substr(a, b - a);
}

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 128 ? char(c) : '?';
  return out;
}

uLONG SpanRGBOf(const VColor& c) { return uLONG(c.GetRed()) << 16 | uLONG(c.GetGreen()) << 8 | c.GetBlue(); }
VColor SpanColorOf(uLONG rgb) { return VColor(uBYTE(rgb >> 16), uBYTE(rgb >> 8), uBYTE(rgb)); }

// The declarations of a style attribute applied over the inherited style.
void ApplyDeclarations(const std::u16string& css, CharStyle& style) {
  size_t at = 0;
  while (at < css.size()) {
    size_t end = css.find(u';', at);
    if (end == std::u16string::npos) end = css.size();
    const std::u16string item = css.substr(at, end - at);
    at = end + 1;
    const size_t colon = item.find(u':');
    if (colon == std::u16string::npos) continue;
    const std::u16string name = Lower(Trim(item.substr(0, colon)));
    std::u16string value = Trim(item.substr(colon + 1));
    const std::u16string lower = Lower(value);
    if (name == u"font-family") {
      if (value.size() >= 2 && (value.front() == u'\'' || value.front() == u'"')) value = value.substr(1, value.size() - 2);
      style.font = value;
    } else if (name == u"font-size") {
      style.size = std::atof(Narrow(lower).c_str());
    } else if (name == u"font-weight") {
      style.bold = lower == u"bold" || std::atoi(Narrow(lower).c_str()) >= 600;
    } else if (name == u"font-style") {
      style.italic = lower == u"italic" || lower == u"oblique";
    } else if (name == u"text-decoration") {
      style.underline = lower.find(u"underline") != std::u16string::npos;
      style.strikeout = lower.find(u"line-through") != std::u16string::npos;
    } else if (name == u"color" || name == u"background-color") {
      VColor color;
      if (ParseCSSColor(VString(value.data(), sLONG(value.size())), color))
        (name == u"color" ? style.color : style.back) = SpanRGBOf(color);
    }
  }
}

std::u16string Declarations(const CharStyle& s) {
  std::u16string css;
  char buffer[64];
  auto add = [&](const std::u16string& item) {
    if (!css.empty()) css += u';';
    css += item;
  };
  auto add8 = [&](const std::string& item) { add(std::u16string(item.begin(), item.end())); };
  if (s.font) add(u"font-family:'" + *s.font + u"'");
  if (s.size) {
    std::snprintf(buffer, sizeof buffer, "font-size:%gpt", *s.size);
    add8(buffer);
  }
  if (s.bold) add(*s.bold ? u"font-weight:bold" : u"font-weight:normal");
  if (s.italic) add(*s.italic ? u"font-style:italic" : u"font-style:normal");
  if (s.underline || s.strikeout) {
    const bool u = s.underline.value_or(false), t = s.strikeout.value_or(false);
    add(std::u16string(u"text-decoration:") +
        (u && t ? u"underline line-through" : u ? u"underline" : t ? u"line-through" : u"none"));
  }
  if (s.color) {
    std::snprintf(buffer, sizeof buffer, "color:#%06X", unsigned(*s.color));
    add8(buffer);
  }
  if (s.back) {
    std::snprintf(buffer, sizeof buffer, "background-color:#%06X", unsigned(*s.back));
    add8(buffer);
  }
  return css;
}

std::optional<char16_t> Entity(const std::u16string& name) {
  if (name == u"lt") return u'<';
  if (name == u"gt") return u'>';
  if (name == u"amp") return u'&';
  if (name == u"quot") return u'"';
  if (name == u"apos") return u'\'';
  if (name == u"nbsp") return char16_t(0xA0);
  if (name.size() > 1 && name[0] == u'#') {
    const bool hex = name[1] == u'x' || name[1] == u'X';
    const long code = std::strtol(Narrow(name.substr(hex ? 2 : 1)).c_str(), nullptr, hex ? 16 : 10);
    if (code > 0 && code < 0xFFFF) return char16_t(code);
  }
  return std::nullopt;
}

std::u16string Unescaped(const std::u16string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const size_t semi = text[i] == u'&' ? text.find(u';', i) : std::u16string::npos;
    const auto entity = semi != std::u16string::npos && semi - i <= 10 ? Entity(text.substr(i + 1, semi - i - 1))
                                                                       : std::nullopt;
    if (entity) {
      out += *entity;
      i = semi;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The value of an attribute of a tag's text ("span style='...'").
std::u16string AttributeOf(const std::u16string& tag, const std::u16string& name) {
  const std::u16string lower = Lower(tag);
  size_t at = lower.find(name + u"=");
  if (at == std::u16string::npos) return {};
  at += name.size() + 1;
  if (at >= tag.size()) return {};
  const char16_t quote = tag[at];
  if (quote != u'"' && quote != u'\'') return {};
  const size_t end = tag.find(quote, at + 1);
  return end == std::u16string::npos ? std::u16string() : tag.substr(at + 1, end - at - 1);
}

bool ParseStyled(const VString& span, Styled& out) {
  const std::u16string s(span.View());
  std::vector<CharStyle> stack{CharStyle()};
  std::vector<int> refStack{-1};
  size_t refStart = 0;  // where the open reference's characters begin
  out = Styled();
  auto push = [&](char16_t ch) {
    out.text += ch;
    out.styles.push_back(stack.back());
    out.refs.push_back(refStack.back());
  };
  for (size_t i = 0; i < s.size();) {
    const char16_t c = s[i];
    if (c == u'<') {
      const size_t close = s.find(u'>', i);
      if (close == std::u16string::npos) return false;
      std::u16string tag = Trim(s.substr(i + 1, close - i - 1));
      i = close + 1;
      const bool selfClosing = !tag.empty() && tag.back() == u'/';
      if (selfClosing) tag = Trim(tag.substr(0, tag.size() - 1));
      const std::u16string lower = Lower(tag);
      const std::u16string name = lower.substr(0, lower.find_first_of(u" \t\r\n"));
      if (name == u"span") {
        CharStyle style = stack.back();
        ApplyDeclarations(AttributeOf(tag, u"style"), style);
        if (!selfClosing) stack.push_back(style);
      } else if (name == u"/span") {
        if (stack.size() < 2) return false;
        stack.pop_back();
      } else if (name == u"br") {
        push(u'\r');
      } else if ((name == u"a" || name == u"ref") && !selfClosing) {
        VTextReference ref;
        ref.kind = name == u"a" ? sLONG(VTextReference::kURL) : sLONG(std::atoi(Narrow(AttributeOf(tag, u"kind")).c_str()));
        const std::u16string source = Unescaped(AttributeOf(tag, name == u"a" ? u"href" : u"src"));
        ref.source = VString(source.data(), sLONG(source.size()));
        out.references.push_back(ref);
        refStack.push_back(int(out.references.size() - 1));
        refStart = out.text.size();
      } else if (name == u"/a" || name == u"/ref") {
        if (refStack.size() < 2) return false;
        // A reference shows at least one character, or it would be lost.
        if (out.text.size() == refStart) push(char16_t(0xA0));
        refStack.pop_back();
      }
      // Other elements (references, paragraphs of other writers) keep only their text.
      continue;
    }
    char16_t ch = c;
    if (c == u'&') {
      const size_t semi = s.find(u';', i);
      if (semi == std::u16string::npos || semi - i > 10) return false;
      const auto entity = Entity(s.substr(i + 1, semi - i - 1));
      if (!entity) return false;
      ch = *entity;
      i = semi + 1;
    } else {
      ++i;
    }
    push(ch);
  }
  return stack.size() == 1 && refStack.size() == 1;
}

void AppendEscaped(std::u16string& out, const std::u16string& text) {
  for (char16_t c : text) {
    switch (c) {
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'&': out += u"&amp;"; break;
      default: out += c;
    }
  }
}

void AppendAttribute(std::u16string& out, const std::u16string& text) {
  for (char16_t c : text) {
    switch (c) {
      case u'<': out += u"&lt;"; break;
      case u'>': out += u"&gt;"; break;
      case u'&': out += u"&amp;"; break;
      case u'"': out += u"&quot;"; break;
      default: out += c;
    }
  }
}

// The styled runs of [from, to).
void WriteRuns(const Styled& styled, size_t from, size_t to, std::u16string& out) {
  size_t i = from;
  while (i < to) {
    size_t j = i + 1;
    while (j < to && styled.styles[j] == styled.styles[i]) ++j;
    const std::u16string run = styled.text.substr(i, j - i);
    if (styled.styles[i].IsEmpty()) {
      AppendEscaped(out, run);
    } else {
      out += u"<span style=\"";
      std::u16string css = Declarations(styled.styles[i]);
      for (char16_t& c : css)
        if (c == u'"') c = u'\'';
      out += css;
      out += u"\">";
      AppendEscaped(out, run);
      out += u"</span>";
    }
    i = j;
  }
}

VString Write(const Styled& styled) {
  std::u16string out;
  // A reference holds the runs of its characters.
  size_t i = 0;
  while (i < styled.text.size()) {
    size_t j = i + 1;
    const int ref = styled.refs.empty() ? -1 : styled.refs[i];
    while (j < styled.text.size() && (styled.refs.empty() ? -1 : styled.refs[j]) == ref) ++j;
    if (ref < 0) {
      WriteRuns(styled, i, j, out);
    } else {
      const VTextReference& reference = styled.references[size_t(ref)];
      const std::u16string source(reference.source.View());
      if (reference.kind == VTextReference::kURL) {
        out += u"<a href=\"";
        AppendAttribute(out, source);
      } else {
        const std::string kind = std::to_string(reference.kind);
        out += u"<ref kind=\"" + std::u16string(kind.begin(), kind.end()) + u"\" src=\"";
        AppendAttribute(out, source);
      }
      out += u"\">";
      WriteRuns(styled, i, j, out);
      out += reference.kind == VTextReference::kURL ? u"</a>" : u"</ref>";
    }
    i = j;
  }
  return VString(out.data(), sLONG(out.size()));
}

// The style a text put in at a position takes: the character's before it (the first's at the start).
CharStyle StyleAround(const Styled& styled, sLONG at) {
  return at > 0 ? styled.styles[size_t(at - 1)] : !styled.text.empty() ? styled.styles[0] : CharStyle();
}

// A range in the text: -1 ends it at the end; false when it lies outside or ends before it starts.
bool ResolveRange(const Styled& styled, sLONG& start, sLONG& end) {
  const sLONG length = sLONG(styled.text.size());
  if (end == -1) end = length;
  if (start == -1) start = length;
  start = std::clamp<sLONG>(start, 0, length);
  end = std::clamp<sLONG>(end, 0, length);
  return start <= end;
}

CharStyle FromTextStyle(const VTextStyle& style, CharStyle base) {
  if (style.HasFontName()) base.font = std::u16string(style.GetFontName().View());
  if (style.GetFontSize() > 0) base.size = style.GetFontSize();
  if (style.GetBold() != VTextStyle::kUnset) base.bold = style.GetBold() == VTextStyle::kOn;
  if (style.GetItalic() != VTextStyle::kUnset) base.italic = style.GetItalic() == VTextStyle::kOn;
  if (style.GetUnderline() != VTextStyle::kUnset) base.underline = style.GetUnderline() == VTextStyle::kOn;
  if (style.GetStrikeout() != VTextStyle::kUnset) base.strikeout = style.GetStrikeout() == VTextStyle::kOn;
  if (style.HasColor()) base.color = SpanRGBOf(style.GetColor());
  if (style.HasBackColor()) base.back = SpanRGBOf(style.GetBackColor());
  return base;
}

VTextStyle ToTextStyle(const CharStyle& s, sLONG begin, sLONG end) {
  VTextStyle style(begin, end);
  if (s.font) style.SetFontName(VString(s.font->data(), sLONG(s.font->size())));
  if (s.size) style.SetFontSize(*s.size);
  if (s.bold) style.SetBold(*s.bold);
  if (s.italic) style.SetItalic(*s.italic);
  if (s.underline) style.SetUnderline(*s.underline);
  if (s.strikeout) style.SetStrikeout(*s.strikeout);
  if (s.color) style.SetColor(SpanColorOf(*s.color));
  if (s.back) style.SetBackColor(SpanColorOf(*s.back));
  return style;
}

}  // namespace

VSpanTextParser* VSpanTextParser::Get() {
  static VSpanTextParser parser;
  return &parser;
}

bool VSpanTextParser::Parse(const VString& spanText, VString& outPlain, std::vector<VTextStyle>& outStyles) const {
  std::vector<VTextReference> references;
  return Parse(spanText, outPlain, outStyles, references);
}

bool VSpanTextParser::Parse(const VString& spanText, VString& outPlain, std::vector<VTextStyle>& outStyles,
                            std::vector<VTextReference>& outReferences) const {
  outPlain.Clear();
  outStyles.clear();
  outReferences.clear();
  Styled styled;
  if (!ParseStyled(spanText, styled)) return false;
  outReferences = styled.Ranges();
  outPlain = VString(styled.text.data(), sLONG(styled.text.size()));
  size_t i = 0;
  while (i < styled.text.size()) {
    size_t j = i + 1;
    while (j < styled.text.size() && styled.styles[j] == styled.styles[i]) ++j;
    if (!styled.styles[i].IsEmpty()) outStyles.push_back(ToTextStyle(styled.styles[i], sLONG(i), sLONG(j)));
    i = j;
  }
  return true;
}

void VSpanTextParser::Generate(const VString& plain, const std::vector<VTextStyle>& styles, VString& out) const {
  Generate(plain, styles, {}, out);
}

void VSpanTextParser::Generate(const VString& plain, const std::vector<VTextStyle>& styles,
                               const std::vector<VTextReference>& references, VString& out) const {
  Styled styled;
  styled.text = std::u16string(plain.View());
  styled.styles.assign(styled.text.size(), CharStyle());
  styled.refs.assign(styled.text.size(), -1);
  for (const VTextReference& reference : references) {
    const sLONG begin = std::max<sLONG>(reference.begin, 0);
    const sLONG end = std::min<sLONG>(reference.end, sLONG(styled.text.size()));
    if (begin >= end) continue;
    styled.references.push_back(reference);
    for (sLONG i = begin; i < end; ++i) styled.refs[size_t(i)] = int(styled.references.size() - 1);
  }
  for (const VTextStyle& style : styles) {
    const sLONG begin = std::max<sLONG>(style.GetBegin(), 0);
    const sLONG end = std::min<sLONG>(style.GetEnd(), sLONG(styled.text.size()));
    for (sLONG i = begin; i < end; ++i) styled.styles[size_t(i)] = FromTextStyle(style, styled.styles[size_t(i)]);
  }
  out = Write(styled);
}

bool VSpanTextParser::GetPlainText(const VString& spanText, VString& outPlain) const {
  std::vector<VTextStyle> styles;
  return Parse(spanText, outPlain, styles);
}

sLONG VSpanTextParser::GetPlainLength(const VString& spanText) const {
  Styled styled;
  return ParseStyled(spanText, styled) ? sLONG(styled.text.size()) : -1;
}

bool VSpanTextParser::ReplaceRange(VString& ioSpanText, sLONG start, sLONG end, const VString& newText,
                                   bool newIsSpanText) const {
  Styled styled, inserted;
  if (!ParseStyled(ioSpanText, styled) || !ResolveRange(styled, start, end)) return false;
  if (newIsSpanText) {
    if (!ParseStyled(newText, inserted)) return false;
  } else {
    inserted.text = std::u16string(newText.View());
    inserted.styles.assign(inserted.text.size(), StyleAround(styled, start));
    inserted.refs.assign(inserted.text.size(), -1);
  }
  styled.Erase(start, end);
  styled.Insert(start, inserted);
  ioSpanText = Write(styled);
  return true;
}

bool VSpanTextParser::InsertReference(VString& ioSpanText, sLONG start, sLONG end, const VTextReference& reference,
                                      const VString& value) const {
  Styled styled;
  if (!ParseStyled(ioSpanText, styled) || !ResolveRange(styled, start, end)) return false;
  Styled inserted;
  inserted.text = value.IsEmpty() ? std::u16string(1, char16_t(0xA0)) : std::u16string(value.View());
  inserted.styles.assign(inserted.text.size(), StyleAround(styled, start));
  inserted.refs.assign(inserted.text.size(), 0);
  inserted.references.push_back(reference);
  styled.Erase(start, end);
  styled.Insert(start, inserted);
  ioSpanText = Write(styled);
  return true;
}

namespace {

bool Touches(const VTextReference& ref, sLONG start, sLONG end) {
  return start == end ? ref.begin <= start && start < ref.end : ref.begin < end && ref.end > start;
}

}  // namespace

bool VSpanTextParser::FindReference(const VString& spanText, sLONG start, sLONG end, sLONG kind,
                                    VTextReference& outReference) const {
  Styled styled;
  if (!ParseStyled(spanText, styled) || !ResolveRange(styled, start, end)) return false;
  for (const VTextReference& ref : styled.Ranges())
    if ((kind < 0 || ref.kind == kind) && Touches(ref, start, end)) {
      outReference = ref;
      return true;
    }
  return false;
}

bool VSpanTextParser::ComputeExpressions(VString& ioSpanText, sLONG start, sLONG end, bool compute, bool freeze,
                                         void* context) const {
  Styled styled;
  if (!ParseStyled(ioSpanText, styled) || !ResolveRange(styled, start, end)) return false;
  std::vector<VTextReference> ranges = styled.Ranges();
  // From the last, so that the positions of the earlier ones hold.
  for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
    if (it->kind != VTextReference::kExpression || !Touches(*it, start, end)) continue;
    VString value;
    if (compute && VDocSpanTextRef::Evaluate(*it, value, context)) {
      Styled shown;
      shown.text = value.IsEmpty() ? std::u16string(1, char16_t(0xA0)) : std::u16string(value.View());
      shown.styles.assign(shown.text.size(), styled.styles[size_t(it->begin)]);
      shown.refs.assign(shown.text.size(), 0);
      shown.references.push_back(styled.references[size_t(styled.refs[size_t(it->begin)])]);
      styled.Erase(it->begin, it->end);
      styled.Insert(it->begin, shown);
      it->end = it->begin + sLONG(shown.text.size());
    }
    if (freeze)
      for (sLONG i = it->begin; i < it->end; ++i) styled.refs[size_t(i)] = -1;
  }
  ioSpanText = Write(styled);
  return true;
}

bool VSpanTextParser::GetPlainText(const VString& spanText, VString& outPlain, uLONG displayMask, void* context) const {
  outPlain.Clear();
  Styled styled;
  if (!ParseStyled(spanText, styled)) return false;
  std::u16string out;
  size_t at = 0;
  for (const VTextReference& ref : styled.Ranges()) {
    out += styled.text.substr(at, size_t(ref.begin) - at);
    at = size_t(ref.end);
    const sLONG group = ref.kind >= 4 ? 3 : std::clamp<sLONG>(ref.kind, 0, 3);
    VString value;
    if (((displayMask >> (2 * group)) & 3) == 2)
      out += std::u16string(ref.source.View());
    else if (context && VDocSpanTextRef::Evaluate(ref, value, context))
      out += std::u16string(value.View());
    else
      out += styled.text.substr(size_t(ref.begin), size_t(ref.end - ref.begin));
  }
  out += styled.text.substr(at);
  outPlain = VString(out.data(), sLONG(out.size()));
  return true;
}

sLONG VSpanTextParser::GetStyleRunEnd(const VString& spanText, sLONG start) const {
  Styled styled;
  if (!ParseStyled(spanText, styled)) return -1;
  const size_t length = styled.text.size();
  if (start < 0 || size_t(start) >= length) return sLONG(length);
  size_t j = size_t(start) + 1;
  while (j < length && styled.styles[j] == styled.styles[size_t(start)]) ++j;
  return sLONG(j);
}



bool VSpanTextParser::GetRange(const VString& spanText, sLONG start, sLONG end, VString& out) const {
  out.Clear();
  Styled styled;
  if (!ParseStyled(spanText, styled) || !ResolveRange(styled, start, end)) return false;
  Styled part = styled;
  part.Erase(end, sLONG(styled.text.size()));
  part.Erase(0, start);
  out = Write(part);
  return true;
}

bool VSpanTextParser::ApplyStyle(VString& ioSpanText, sLONG start, sLONG end, const VTextStyle& style) const {
  Styled styled;
  if (!ParseStyled(ioSpanText, styled) || !ResolveRange(styled, start, end)) return false;
  for (sLONG i = start; i < end; ++i) styled.styles[size_t(i)] = FromTextStyle(style, styled.styles[size_t(i)]);
  ioSpanText = Write(styled);
  return true;
}

bool VSpanTextParser::GetRangeStyle(const VString& spanText, sLONG start, sLONG end, VTextStyle& outStyle,
                                    uLONG& outMixed) const {
  outStyle = VTextStyle();
  outMixed = 0;
  Styled styled;
  if (!ParseStyled(spanText, styled) || !ResolveRange(styled, start, end)) return false;
  // An empty range reads the style of the character before it.
  if (start == end && start > 0) --start;
  if (start == end) return true;
  // Each attribute with its default in place of an unset one.
  auto font = [](const CharStyle& s) { return s.font.value_or(u""); };
  auto size = [](const CharStyle& s) { return s.size.value_or(0); };
  auto bold = [](const CharStyle& s) { return s.bold.value_or(false); };
  auto italic = [](const CharStyle& s) { return s.italic.value_or(false); };
  auto underline = [](const CharStyle& s) { return s.underline.value_or(false); };
  auto strike = [](const CharStyle& s) { return s.strikeout.value_or(false); };
  auto color = [](const CharStyle& s) { return s.color.value_or(0); };
  auto back = [](const CharStyle& s) { return s.back.value_or(0xFFFFFF); };
  const CharStyle& first = styled.styles[size_t(start)];
  for (sLONG i = start + 1; i < end; ++i) {
    const CharStyle& s = styled.styles[size_t(i)];
    if (font(s) != font(first)) outMixed |= kSpanFontName;
    if (size(s) != size(first)) outMixed |= kSpanFontSize;
    if (bold(s) != bold(first)) outMixed |= kSpanBold;
    if (italic(s) != italic(first)) outMixed |= kSpanItalic;
    if (underline(s) != underline(first)) outMixed |= kSpanUnderline;
    if (strike(s) != strike(first)) outMixed |= kSpanStrikeout;
    if (color(s) != color(first)) outMixed |= kSpanColor;
    if (back(s) != back(first)) outMixed |= kSpanBackColor;
  }
  const std::u16string name = font(first);
  outStyle.SetFontName(VString(name.data(), sLONG(name.size())));
  outStyle.SetFontSize(size(first));
  outStyle.SetBold(bold(first));
  outStyle.SetItalic(italic(first));
  outStyle.SetUnderline(underline(first));
  outStyle.SetStrikeout(strike(first));
  outStyle.SetColor(SpanColorOf(color(first)));
  outStyle.SetBackColor(SpanColorOf(back(first)));
  return true;
}

bool ParseCSSColor(const VString& text, VColor& out) {
  std::u16string s = Lower(Trim(std::u16string(text.View())));
  const std::string n = Narrow(s);
  auto hex = [](char c) { return std::isxdigit(static_cast<unsigned char>(c)) ? std::stoi(std::string(1, c), nullptr, 16) : -1; };
  if (n.size() == 7 && n[0] == '#') {
    for (size_t i = 1; i < 7; ++i)
      if (hex(n[i]) < 0) return false;
    const unsigned long v = std::stoul(n.substr(1), nullptr, 16);
    out = SpanColorOf(uLONG(v));
    return true;
  }
  if (n.size() == 4 && n[0] == '#') {
    int d[3];
    for (int i = 0; i < 3; ++i)
      if ((d[i] = hex(n[size_t(i) + 1])) < 0) return false;
    out = VColor(uBYTE(d[0] * 17), uBYTE(d[1] * 17), uBYTE(d[2] * 17));
    return true;
  }
  int r = 0, g = 0, b = 0;
  if (std::sscanf(n.c_str(), "rgb(%d,%d,%d)", &r, &g, &b) == 3 || std::sscanf(n.c_str(), "rgb( %d , %d , %d )", &r, &g, &b) == 3) {
    out = VColor(uBYTE(std::clamp(r, 0, 255)), uBYTE(std::clamp(g, 0, 255)), uBYTE(std::clamp(b, 0, 255)));
    return true;
  }
  static const std::pair<const char*, uLONG> kNames[] = {
      {"black", 0x000000}, {"white", 0xFFFFFF}, {"red", 0xFF0000},    {"green", 0x008000}, {"blue", 0x0000FF},
      {"yellow", 0xFFFF00}, {"gray", 0x808080}, {"grey", 0x808080},   {"silver", 0xC0C0C0}, {"maroon", 0x800000},
      {"purple", 0x800080}, {"fuchsia", 0xFF00FF}, {"lime", 0x00FF00}, {"olive", 0x808000}, {"navy", 0x000080},
      {"teal", 0x008080},  {"aqua", 0x00FFFF},   {"orange", 0xFFA500}};
  for (const auto& [name, rgb] : kNames)
    if (n == name) {
      out = SpanColorOf(rgb);
      return true;
    }
  return false;
}

}  // namespace nexa
