#include "platform/fundus/VPlainXMLReader.h"

#include <cstdint>

namespace nexa {

namespace {

bool IsPlainSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n'; }

bool IsPlainNameStart(char16_t c) {
  return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u':';
}

bool IsPlainNameChar(char16_t c) {
  return IsPlainNameStart(c) || (c >= u'0' && c <= u'9') || c == u'.' || c == u'-';
}

bool IsPlainXMLChar(char32_t c) {
  return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
         (c >= 0x10000 && c <= 0x10FFFF);
}

void AppendPlainCodePoint(std::u16string& out, char32_t c) {
  if (c < 0x10000) {
    out.push_back(char16_t(c));
  } else {
    c -= 0x10000;
    out.push_back(char16_t(0xD800 + (c >> 10)));
    out.push_back(char16_t(0xDC00 + (c & 0x3FF)));
  }
}

// The text with its line ends made line feeds, as XML reads them; false when a character is not
// one XML allows (a lone surrogate among them).
bool NormalisePlainText(std::u16string_view text, std::u16string& out) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDFFF) {
      if (c > 0xDBFF || i + 1 >= text.size() || text[i + 1] < 0xDC00 || text[i + 1] > 0xDFFF) return false;
      out.push_back(c);
      out.push_back(text[++i]);
    } else if (c == u'\r') {
      out.push_back(u'\n');
      if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
    } else if (!IsPlainXMLChar(c)) {
      return false;
    } else {
      out.push_back(c);
    }
  }
  return true;
}

// UTF-8 as UTF-16; false for bytes that are not UTF-8 (overlong forms and surrogates included).
bool DecodePlainUTF8(std::string_view bytes, std::u16string& out) {
  out.clear();
  out.reserve(bytes.size());
  for (size_t i = 0; i < bytes.size();) {
    const auto lead = std::uint8_t(bytes[i]);
    if (lead < 0x80) {
      out.push_back(char16_t(lead));
      ++i;
      continue;
    }
    int extra;
    char32_t c;
    if (lead >= 0xC2 && lead <= 0xDF) {
      extra = 1, c = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      extra = 2, c = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      extra = 3, c = lead & 0x07;
    } else {
      return false;
    }
    if (i + size_t(extra) >= bytes.size()) return false;
    for (int k = 1; k <= extra; ++k) {
      const auto next = std::uint8_t(bytes[i + size_t(k)]);
      if ((next & 0xC0) != 0x80) return false;
      c = (c << 6) | (next & 0x3F);
    }
    if ((extra == 2 && c < 0x800) || (extra == 3 && (c < 0x10000 || c > 0x10FFFF)) || (c >= 0xD800 && c <= 0xDFFF))
      return false;
    AppendPlainCodePoint(out, c);
    i += size_t(extra) + 1;
  }
  return true;
}

bool EqualsPlainIgnoringCase(std::u16string_view text, std::u16string_view lower) {
  if (text.size() != lower.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= u'A' && c <= u'Z') c = char16_t(c - u'A' + u'a');
    if (c != lower[i]) return false;
  }
  return true;
}

class PlainXMLParser {
 public:
  PlainXMLParser(std::u16string_view text, int maxDepth, bool fromBytes)
      : fText(text), fMaxDepth(maxDepth), fFromBytes(fromBytes) {}

  bool Document(VPlainXMLElement& root) {
    if (Starts(u"<?xml") && fAt + 5 < fText.size() && IsPlainSpace(fText[fAt + 5]) && !Declaration()) return false;
    if (!Misc()) return false;
    if (!Starts(u"<") || Starts(u"<!")) return false;
    ++fAt;
    if (!Element(root, 0)) return false;
    return Misc() && fAt == fText.size();
  }

 private:
  bool Starts(std::u16string_view what) const { return fText.substr(fAt, what.size()) == what; }

  bool SkipSpace() {
    const size_t from = fAt;
    while (fAt < fText.size() && IsPlainSpace(fText[fAt])) ++fAt;
    return fAt > from;
  }

  bool Name(std::u16string& out) {
    if (fAt >= fText.size() || !IsPlainNameStart(fText[fAt])) return false;
    const size_t from = fAt;
    while (fAt < fText.size() && IsPlainNameChar(fText[fAt])) ++fAt;
    // A name going on beyond ASCII is one this reader does not judge.
    if (fAt < fText.size() && fText[fAt] >= 0x80) return false;
    out.assign(fText.substr(from, fAt - from));
    return true;
  }

  bool Quoted(std::u16string& out) {
    if (fAt >= fText.size() || (fText[fAt] != u'"' && fText[fAt] != u'\'')) return false;
    const char16_t quote = fText[fAt++];
    const size_t end = fText.find(quote, fAt);
    if (end == std::u16string_view::npos) return false;
    out.assign(fText.substr(fAt, end - fAt));
    fAt = end + 1;
    return true;
  }

  bool Equals() {
    SkipSpace();
    if (fAt >= fText.size() || fText[fAt] != u'=') return false;
    ++fAt;
    SkipSpace();
    return true;
  }

  // version 1.0, an encoding read as UTF-8 (for bytes) or one the text's own, standalone.
  bool Declaration() {
    fAt += 5;
    std::u16string name, value;
    if (!SkipSpace() || !Name(name) || name != u"version" || !Equals() || !Quoted(value) || value != u"1.0") return false;
    bool spaced = SkipSpace();
    if (spaced && Starts(u"encoding")) {
      if (!Name(name) || !Equals() || !Quoted(value)) return false;
      const bool known = EqualsPlainIgnoringCase(value, u"utf-8") || (!fFromBytes && EqualsPlainIgnoringCase(value, u"utf-16"));
      if (!known) return false;
      spaced = SkipSpace();
    }
    if (spaced && Starts(u"standalone")) {
      if (!Name(name) || !Equals() || !Quoted(value) || (value != u"yes" && value != u"no")) return false;
      SkipSpace();
    }
    if (!Starts(u"?>")) return false;
    fAt += 2;
    return true;
  }

  bool Comment() {
    fAt += 4;
    const size_t end = fText.find(u"--", fAt);
    if (end == std::u16string_view::npos || end + 2 >= fText.size() || fText[end + 2] != u'>') return false;
    fAt = end + 3;
    return true;
  }

  bool Instruction() {
    fAt += 2;
    std::u16string target;
    if (!Name(target) || EqualsPlainIgnoringCase(target, u"xml")) return false;
    if (!Starts(u"?>") && !SkipSpace()) return false;
    const size_t end = fText.find(u"?>", fAt);
    if (end == std::u16string_view::npos) return false;
    fAt = end + 2;
    return true;
  }

  // White space, comments and processing instructions, outside the root element.
  bool Misc() {
    for (;;) {
      SkipSpace();
      if (Starts(u"<!--")) {
        if (!Comment()) return false;
      } else if (Starts(u"<?")) {
        if (!Instruction()) return false;
      } else {
        return true;
      }
    }
  }

  // A reference after its "&", appended to out.
  bool Reference(std::u16string& out) {
    const size_t end = fText.find(u';', fAt);
    if (end == std::u16string_view::npos || end == fAt) return false;
    const std::u16string_view name = fText.substr(fAt, end - fAt);
    fAt = end + 1;
    if (name[0] != u'#') {
      static constexpr std::pair<std::u16string_view, char16_t> kPredefined[] = {
          {u"lt", u'<'}, {u"gt", u'>'}, {u"amp", u'&'}, {u"apos", u'\''}, {u"quot", u'"'}};
      for (const auto& [each, c] : kPredefined)
        if (name == each) {
          out.push_back(c);
          return true;
        }
      return false;
    }
    const bool hex = name.size() > 1 && name[1] == u'x';
    const std::u16string_view digits = name.substr(hex ? 2 : 1);
    if (digits.empty() || digits.size() > 8) return false;
    char32_t c = 0;
    for (char16_t d : digits) {
      int v;
      if (d >= u'0' && d <= u'9') {
        v = d - u'0';
      } else if (hex && d >= u'a' && d <= u'f') {
        v = d - u'a' + 10;
      } else if (hex && d >= u'A' && d <= u'F') {
        v = d - u'A' + 10;
      } else {
        return false;
      }
      c = c * (hex ? 16 : 10) + char32_t(v);
    }
    if (!IsPlainXMLChar(c)) return false;
    AppendPlainCodePoint(out, c);
    return true;
  }

  bool AttributeValue(std::u16string& out) {
    if (fAt >= fText.size() || (fText[fAt] != u'"' && fText[fAt] != u'\'')) return false;
    const char16_t quote = fText[fAt++];
    for (;;) {
      if (fAt >= fText.size()) return false;
      const char16_t c = fText[fAt++];
      if (c == quote) return true;
      if (c == u'<') return false;
      if (c == u'&') {
        if (!Reference(out)) return false;
      } else {
        out.push_back(IsPlainSpace(c) ? u' ' : c);
      }
    }
  }

  // An element after its "<".
  bool Element(VPlainXMLElement& element, int depth) {
    if (depth > fMaxDepth || !Name(element.name)) return false;
    for (;;) {
      const bool spaced = SkipSpace();
      if (Starts(u"/>")) {
        fAt += 2;
        return true;
      }
      if (Starts(u">")) {
        ++fAt;
        break;
      }
      std::u16string name, value;
      if (!spaced || !Name(name) || !Equals() || !AttributeValue(value)) return false;
      for (const auto& [each, ignored] : element.attributes)
        if (each == name) return false;
      element.attributes.emplace_back(std::move(name), std::move(value));
    }
    for (;;) {
      if (fAt >= fText.size()) return false;
      const char16_t c = fText[fAt];
      if (c == u'&') {
        ++fAt;
        if (!Reference(element.text)) return false;
      } else if (c != u'<') {
        if (c == u'>' && fAt >= 2 && fText[fAt - 1] == u']' && fText[fAt - 2] == u']') return false;
        element.text.push_back(c);
        ++fAt;
      } else if (Starts(u"</")) {
        fAt += 2;
        std::u16string name;
        if (!Name(name) || name != element.name) return false;
        SkipSpace();
        if (!Starts(u">")) return false;
        ++fAt;
        return true;
      } else if (Starts(u"<!--")) {
        if (!Comment()) return false;
      } else if (Starts(u"<![CDATA[")) {
        fAt += 9;
        const size_t end = fText.find(u"]]>", fAt);
        if (end == std::u16string_view::npos) return false;
        element.text.append(fText.substr(fAt, end - fAt));
        fAt = end + 3;
      } else if (Starts(u"<?")) {
        if (!Instruction()) return false;
      } else if (Starts(u"<!")) {
        return false;
      } else {
        ++fAt;
        if (!Element(element.children.emplace_back(), depth + 1)) return false;
      }
    }
  }

  std::u16string_view fText;
  size_t fAt = 0;
  int fMaxDepth;
  bool fFromBytes;
};

bool ReadPlainXMLText(std::u16string_view text, int maxDepth, bool fromBytes, VPlainXMLElement& root) {
  std::u16string normalised;
  if (!NormalisePlainText(text, normalised)) return false;
  root = VPlainXMLElement();
  return PlainXMLParser(normalised, maxDepth, fromBytes).Document(root);
}

}  // namespace

bool ReadPlainXML(std::string_view bytes, int maxDepth, VPlainXMLElement& root) {
  if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
  std::u16string text;
  return DecodePlainUTF8(bytes, text) && ReadPlainXMLText(text, maxDepth, true, root);
}

bool ReadPlainXML(std::u16string_view text, int maxDepth, VPlainXMLElement& root) {
  return ReadPlainXMLText(text, maxDepth, false, root);
}

}  // namespace nexa
