#include "platform/tagwork/VRTFText.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "platform/tagwork/VSpanTextParser.h"

namespace nexa {

namespace {

// RTF's own limits: a control word has at most 32 letters, its number at most 10 digits.
constexpr size_t kMaxWordLength = 32, kMaxNumberDigits = 10;
constexpr size_t kMaxDepth = 256;

struct CharFormat {
  sLONG font = -1, halfPoints = 0, color = 0, back = 0;
  bool bold = false, italic = false, underline = false, strike = false;
  bool operator==(const CharFormat&) const = default;
};

enum class Destination { kText, kSkip, kFontTable, kColorTable, kFieldInstruction, kFieldResult };

struct Group {
  CharFormat format;
  AlignStyle align = AL_LEFT;
  Destination destination = Destination::kText;
  sLONG unicodeSkip = 1;
};

struct Reader {
  std::u16string in;
  size_t at = 0;
  std::vector<Group> stack;
  std::vector<std::u16string> fonts;       // by number (sparse numbers land at their place)
  std::vector<std::optional<uLONG>> colors;  // 0xRRGGBB; none for the automatic colour
  uLONG red = 0, green = 0, blue = 0;
  std::u16string fontName;
  sLONG fontNumber = -1;
  std::u16string instruction;
  // What was read: characters and their formats; links by their characters.
  std::u16string text;
  std::vector<CharFormat> formats;
  std::vector<VTextReference> links;
  std::u16string pendingLink;
  sLONG linkStart = -1;
  std::vector<VRTFParagraph> paragraphs;  // the ones not left-aligned
  sLONG paragraphStart = 0;

  void EndParagraph(AlignStyle align) {
    const sLONG end = sLONG(text.size());
    if (align != AL_LEFT && (end > paragraphStart || paragraphs.empty() || paragraphs.back().end < end))
      paragraphs.push_back(VRTFParagraph{paragraphStart, end, align});
    paragraphStart = end;
  }

  Group& Top() { return stack.back(); }

  void Put(char16_t c) {
    // \'00, \u0 and a NUL of the text itself stand for no character: a NUL would cut the text
    // wherever it is read as a C string.
    if (c == 0) return;
    Group& g = Top();
    switch (g.destination) {
      case Destination::kText:
      case Destination::kFieldResult:
        text += c;
        formats.push_back(g.format);
        if (c == u'\r') EndParagraph(g.align);
        break;
      case Destination::kFontTable:
        if (c == u';') {
          if (fontNumber >= 0 && fontNumber < 4096) {
            if (fonts.size() <= size_t(fontNumber)) fonts.resize(size_t(fontNumber) + 1);
            fonts[size_t(fontNumber)] = fontName;
          }
          fontName.clear();
        } else {
          fontName += c;
        }
        break;
      case Destination::kColorTable:
        if (c == u';') {
          colors.push_back(colors.empty() && red == 0 && green == 0 && blue == 0 && !sawColor
                               ? std::nullopt
                               : std::optional<uLONG>(red << 16 | green << 8 | blue));
          red = green = blue = 0;
          sawColor = false;
        }
        break;
      case Destination::kFieldInstruction: instruction += c; break;
      case Destination::kSkip: break;
    }
  }
  bool sawColor = false;

  // A control word and its number (or none).
  void Word(const std::string& word, std::optional<long> number) {
    Group& g = Top();
    const long n = number.value_or(1);
    CharFormat& f = g.format;
    if (word == "fonttbl") g.destination = Destination::kFontTable;
    else if (word == "colortbl") g.destination = Destination::kColorTable;
    else if (word == "stylesheet" || word == "info" || word == "pict" || word == "header" || word == "footer" ||
             word == "footnote" || word == "object" || word == "listtable" || word == "listoverridetable")
      g.destination = Destination::kSkip;
    else if (word == "fldinst") g.destination = Destination::kFieldInstruction;
    else if (word == "fldrslt") {
      g.destination = Destination::kFieldResult;
      linkStart = sLONG(text.size());
    } else if (word == "f") {
      if (g.destination == Destination::kFontTable) fontNumber = sLONG(n);
      else f.font = sLONG(n);
    } else if (word == "fs") f.halfPoints = sLONG(std::clamp<long>(n, 0, 3200));
    else if (word == "b") f.bold = n != 0;
    else if (word == "i") f.italic = n != 0;
    else if (word == "ul") f.underline = n != 0;
    else if (word == "ulnone") f.underline = false;
    else if (word == "strike") f.strike = n != 0;
    else if (word == "cf") f.color = sLONG(std::max<long>(n, 0));
    else if (word == "cb" || word == "highlight") f.back = sLONG(std::max<long>(n, 0));
    else if (word == "plain") f = CharFormat();
    else if (word == "pard") g.align = AL_LEFT;
    else if (word == "ql") g.align = AL_LEFT;
    else if (word == "qc") g.align = AL_CENTER;
    else if (word == "qr") g.align = AL_RIGHT;
    else if (word == "qj") g.align = AL_JUST;
    else if (word == "red") { red = uLONG(std::clamp<long>(n, 0, 255)); sawColor = true; }
    else if (word == "green") { green = uLONG(std::clamp<long>(n, 0, 255)); sawColor = true; }
    else if (word == "blue") { blue = uLONG(std::clamp<long>(n, 0, 255)); sawColor = true; }
    else if (word == "uc") g.unicodeSkip = sLONG(std::clamp<long>(n, 0, 10));
    else if (word == "par" || word == "line") Put(u'\r');
    else if (word == "tab") Put(u'\t');
    else if (word == "emdash") Put(char16_t(0x2014));
    else if (word == "endash") Put(char16_t(0x2013));
    else if (word == "bullet") Put(char16_t(0x2022));
    else if (word == "lquote") Put(char16_t(0x2018));
    else if (word == "rquote") Put(char16_t(0x2019));
    else if (word == "ldblquote") Put(char16_t(0x201C));
    else if (word == "rdblquote") Put(char16_t(0x201D));
  }

  // Skips the characters that stand in for a \u character.
  bool SkipFallback(sLONG count) {
    while (count-- > 0 && at < in.size()) {
      if (in[at] == u'\\' && at + 1 < in.size() && in[at + 1] == u'\'') {
        if (at + 3 >= in.size()) return false;
        at += 4;
      } else if (in[at] == u'{' || in[at] == u'}' || in[at] == u'\\') {
        return true;
      } else {
        ++at;
      }
    }
    return true;
  }

  bool Read() {
    stack.push_back(Group());
    bool started = false;
    while (at < in.size()) {
      const char16_t c = in[at++];
      if (c == u'{') {
        if (stack.size() >= kMaxDepth) return false;
        stack.push_back(Top());
        // An ignorable destination: skipped unless known.
        if (at + 1 < in.size() && in[at] == u'\\' && in[at + 1] == u'*') {
          at += 2;
          Top().destination = Destination::kSkip;
          size_t word = at;
          if (word < in.size() && in[word] == u'\\') ++word;
          if (in.compare(word, 7, u"fldinst") == 0) Top().destination = Destination::kFieldInstruction;
        }
        started = true;
      } else if (c == u'}') {
        if (stack.size() < 2) return false;
        const Destination ended = Top().destination;
        if (ended == Destination::kFontTable && !fontName.empty()) Put(u';');
        if (stack.size() == 2) EndParagraph(Top().align);  // the last paragraph ends with the document
        stack.pop_back();
        if (ended == Destination::kFieldResult && stack.back().destination != Destination::kFieldResult) EndField();
        if (stack.size() == 1) return true;  // the document's group closed
      } else if (c == u'\\') {
        if (at >= in.size()) return false;
        const char16_t next = in[at];
        if ((next >= u'a' && next <= u'z') || (next >= u'A' && next <= u'Z')) {
          std::string word;
          while (at < in.size() && ((in[at] >= u'a' && in[at] <= u'z') || (in[at] >= u'A' && in[at] <= u'Z'))) {
            if (word.size() == kMaxWordLength) return false;
            word += char(in[at++]);
          }
          std::optional<long> number;
          bool negative = false;
          if (at < in.size() && in[at] == u'-') {
            negative = true;
            ++at;
          }
          std::string digits;
          while (at < in.size() && in[at] >= u'0' && in[at] <= u'9') {
            if (digits.size() == kMaxNumberDigits) return false;
            digits += char(in[at++]);
          }
          if (negative && digits.empty()) return false;
          if (!digits.empty()) number = (negative ? -1 : 1) * std::stol(digits);
          if (at < in.size() && in[at] == u' ') ++at;  // the delimiter belongs to the word
          if (word == "u") {
            if (!number || *number < -32768 || *number > 65535) return false;
            Put(char16_t(*number < 0 ? *number + 65536 : *number));
            if (!SkipFallback(Top().unicodeSkip)) return false;
          } else {
            Word(word, number);
          }
        } else if (next == u'\'') {
          if (at + 2 >= in.size()) return false;
          auto hex = [](char16_t h) -> int {
            if (h >= u'0' && h <= u'9') return h - u'0';
            if (h >= u'a' && h <= u'f') return h - u'a' + 10;
            if (h >= u'A' && h <= u'F') return h - u'A' + 10;
            return -1;
          };
          const int hi = hex(in[at + 1]), lo = hex(in[at + 2]);
          if (hi < 0 || lo < 0) return false;
          at += 3;
          Put(Windows1252(uBYTE(hi << 4 | lo)));
        } else {
          ++at;
          switch (next) {
            case u'\\': case u'{': case u'}': Put(next); break;
            case u'~': Put(char16_t(0xA0)); break;
            case u'_': Put(u'-'); break;
            case u'\r': case u'\n': Put(u'\r'); break;
            default: break;  // \- \* \: and the rest: nothing shown
          }
        }
      } else if (c == u'\r' || c == u'\n') {
        // Line ends of the file are not the text's.
      } else {
        if (!started) return false;
        Put(c);
      }
    }
    return false;  // the document's group never closed
  }

  void EndField() {
    // HYPERLINK "address": the result's characters lead there.
    const size_t at = instruction.find(u"HYPERLINK");
    if (at != std::u16string::npos && linkStart >= 0 && sLONG(text.size()) > linkStart) {
      std::u16string rest = instruction.substr(at + 9);
      const size_t open = rest.find(u'"'), close = open == std::u16string::npos ? open : rest.find(u'"', open + 1);
      if (close != std::u16string::npos) {
        VTextReference link;
        link.kind = VTextReference::kURL;
        const std::u16string address = rest.substr(open + 1, close - open - 1);
        link.source = VString(address.data(), sLONG(address.size()));
        link.begin = linkStart;
        link.end = sLONG(text.size());
        if (links.empty() || links.back().end <= link.begin) links.push_back(link);
      }
    }
    instruction.clear();
    linkStart = -1;
  }

  static char16_t Windows1252(uBYTE b) {
    static const char16_t kHigh[32] = {0x20AC, 0x81,   0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                       0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x8D,   0x017D, 0x8F,
                                       0x90,   0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                       0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x9D,   0x017E, 0x0178};
    return b >= 0x80 && b < 0xA0 ? kHigh[b - 0x80] : char16_t(b);
  }
};

VColor ColorOf(uLONG rgb) { return VColor(uBYTE(rgb >> 16), uBYTE(rgb >> 8), uBYTE(rgb)); }
uLONG RGBOf(const VColor& c) { return uLONG(c.GetRed()) << 16 | uLONG(c.GetGreen()) << 8 | c.GetBlue(); }

}  // namespace

bool IsRTFText(const VString& text) {
  const std::u16string_view view = text.View();
  return view.substr(0, 5) == u"{\\rtf";
}

bool ReadRTF(const VString& rtf, VString& outPlain, std::vector<VTextStyle>& outStyles,
             std::vector<VTextReference>& outReferences) {
  std::vector<VRTFParagraph> paragraphs;
  return ReadRTF(rtf, outPlain, outStyles, outReferences, paragraphs);
}

bool ReadRTF(const VString& rtf, VString& outPlain, std::vector<VTextStyle>& outStyles,
             std::vector<VTextReference>& outReferences, std::vector<VRTFParagraph>& outParagraphs) {
  outPlain.Clear();
  outStyles.clear();
  outReferences.clear();
  outParagraphs.clear();
  if (!IsRTFText(rtf)) return false;
  Reader reader;
  reader.in = std::u16string(rtf.View());
  if (!reader.Read()) return false;
  outParagraphs = reader.paragraphs;
  outPlain = VString(reader.text.data(), sLONG(reader.text.size()));
  for (size_t i = 0; i < reader.text.size();) {
    size_t j = i + 1;
    while (j < reader.text.size() && reader.formats[j] == reader.formats[i]) ++j;
    const CharFormat& f = reader.formats[i];
    if (!(f == CharFormat())) {
      VTextStyle style{sLONG(i), sLONG(j)};
      if (f.font >= 0 && size_t(f.font) < reader.fonts.size() && !reader.fonts[size_t(f.font)].empty()) {
        const std::u16string& name = reader.fonts[size_t(f.font)];
        style.SetFontName(VString(name.data(), sLONG(name.size())));
      }
      if (f.halfPoints > 0) style.SetFontSize(f.halfPoints / 2.0);
      if (f.bold) style.SetBold(true);
      if (f.italic) style.SetItalic(true);
      if (f.underline) style.SetUnderline(true);
      if (f.strike) style.SetStrikeout(true);
      if (f.color > 0 && size_t(f.color) < reader.colors.size() && reader.colors[size_t(f.color)])
        style.SetColor(ColorOf(*reader.colors[size_t(f.color)]));
      if (f.back > 0 && size_t(f.back) < reader.colors.size() && reader.colors[size_t(f.back)])
        style.SetBackColor(ColorOf(*reader.colors[size_t(f.back)]));
      outStyles.push_back(style);
    }
    i = j;
  }
  outReferences = reader.links;
  return true;
}

void WriteRTF(const VString& plain, const std::vector<VTextStyle>& styles, const std::vector<VTextReference>& references,
              VString& outRTF) {
  WriteRTF(plain, styles, references, {}, outRTF);
}

void WriteRTF(const VString& plain, const std::vector<VTextStyle>& styles, const std::vector<VTextReference>& references,
              const std::vector<VRTFParagraph>& paragraphs, VString& outRTF) {
  const std::u16string text(plain.View());
  // Each paragraph start's alignment (a later run wins); runs of text split at paragraph starts
  // so that the alignment is written outside any group.
  std::vector<AlignStyle> alignAt(text.size() + 1, AL_DEFAULT);
  std::vector<bool> paragraphStart(text.size() + 1, false);
  paragraphStart[0] = true;
  for (size_t i = 0; i < text.size(); ++i)
    if (text[i] == u'\r' || text[i] == u'\n') paragraphStart[i + 1] = true;
  for (size_t i = 0; i <= text.size(); ++i) {
    if (!paragraphStart[i]) continue;
    alignAt[i] = AL_LEFT;
    for (const VRTFParagraph& p : paragraphs)
      if ((p.begin <= sLONG(i) && sLONG(i) < p.end) || (p.begin == sLONG(i) && p.end == sLONG(i))) alignAt[i] = p.align;
  }
  AlignStyle written = AL_LEFT;
  bool inField = false;
  const bool splitParagraphs = !paragraphs.empty();
  // Each character's format, later runs over earlier ones.
  std::vector<VTextStyle> each(text.size());
  std::vector<std::u16string> fonts;
  std::vector<uLONG> colors;
  auto fontIndex = [&](const VString& name) {
    const std::u16string n(name.View());
    auto it = std::find(fonts.begin(), fonts.end(), n);
    if (it != fonts.end()) return sLONG(it - fonts.begin());
    fonts.push_back(n);
    return sLONG(fonts.size() - 1);
  };
  auto colorIndex = [&](const VColor& color) {
    const uLONG rgb = RGBOf(color);
    auto it = std::find(colors.begin(), colors.end(), rgb);
    if (it != colors.end()) return sLONG(it - colors.begin()) + 1;
    colors.push_back(rgb);
    return sLONG(colors.size());
  };
  for (const VTextStyle& run : styles) {
    const size_t b = size_t(std::clamp<sLONG>(run.GetBegin(), 0, sLONG(text.size())));
    const size_t e = size_t(std::clamp<sLONG>(run.GetEnd(), sLONG(b), sLONG(text.size())));
    for (size_t i = b; i < e; ++i) {
      VTextStyle& s = each[i];
      if (run.HasFontName()) s.SetFontName(run.GetFontName());
      if (run.GetFontSize() > 0) s.SetFontSize(run.GetFontSize());
      if (run.GetBold() != VTextStyle::kUnset) s.SetBold(run.GetBold() == VTextStyle::kOn);
      if (run.GetItalic() != VTextStyle::kUnset) s.SetItalic(run.GetItalic() == VTextStyle::kOn);
      if (run.GetUnderline() != VTextStyle::kUnset) s.SetUnderline(run.GetUnderline() == VTextStyle::kOn);
      if (run.GetStrikeout() != VTextStyle::kUnset) s.SetStrikeout(run.GetStrikeout() == VTextStyle::kOn);
      if (run.HasColor()) s.SetColor(run.GetColor());
      if (run.HasBackColor()) s.SetBackColor(run.GetBackColor());
    }
  }
  std::vector<std::string> codes(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const VTextStyle& s = each[i];
    std::string& c = codes[i];
    if (s.HasFontName()) c += "\\f" + std::to_string(fontIndex(s.GetFontName()));
    if (s.GetFontSize() > 0) c += "\\fs" + std::to_string(std::lround(s.GetFontSize() * 2));
    if (s.GetBold() == VTextStyle::kOn) c += "\\b";
    if (s.GetItalic() == VTextStyle::kOn) c += "\\i";
    if (s.GetUnderline() == VTextStyle::kOn) c += "\\ul";
    if (s.GetStrikeout() == VTextStyle::kOn) c += "\\strike";
    if (s.HasColor()) c += "\\cf" + std::to_string(colorIndex(s.GetColor()));
    if (s.HasBackColor()) c += "\\cb" + std::to_string(colorIndex(s.GetBackColor()));
  }
  std::string body;
  auto character = [&](char16_t ch) {
    if (ch == u'\\' || ch == u'{' || ch == u'}') {
      body += '\\';
      body += char(ch);
    } else if (ch == u'\r' || ch == u'\n') {
      body += "\\par\n";
    } else if (ch == u'\t') {
      body += "\\tab ";
    } else if (ch < 0x80) {
      body += char(ch);
    } else {
      body += "\\u" + std::to_string(sWORD(ch)) + "?";
    }
  };
  auto alignment = [&](size_t at) {
    if (inField || !paragraphStart[at] || alignAt[at] == written) return;
    written = alignAt[at];
    body += "\\pard";
    switch (written) {
      case AL_CENTER: body += "\\qc "; break;
      case AL_RIGHT: body += "\\qr "; break;
      case AL_JUST: body += "\\qj "; break;
      default: body += " "; break;
    }
  };
  auto runs = [&](size_t from, size_t to) {
    for (size_t i = from; i < to;) {
      alignment(i);
      size_t j = i + 1;
      while (j < to && codes[j] == codes[i] && !(splitParagraphs && paragraphStart[j])) ++j;
      if (!codes[i].empty()) body += "{" + codes[i] + " ";
      for (size_t k = i; k < j; ++k) character(text[k]);
      if (!codes[i].empty()) body += "}";
      i = j;
    }
  };
  size_t at = 0;
  for (const VTextReference& ref : references) {
    if (ref.kind != VTextReference::kURL || ref.begin < sLONG(at) || ref.end > sLONG(text.size()) || ref.end <= ref.begin)
      continue;
    runs(at, size_t(ref.begin));
    alignment(size_t(ref.begin));
    inField = true;
    body += "{\\field{\\*\\fldinst{HYPERLINK \"";
    for (char16_t ch : std::u16string(ref.source.View()))
      if (ch != u'"') character(ch);
    body += "\"}}{\\fldrslt{";
    runs(size_t(ref.begin), size_t(ref.end));
    body += "}}}";
    inField = false;
    at = size_t(ref.end);
  }
  runs(at, text.size());
  alignment(text.size());
  std::string out = "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0{\\fonttbl";
  for (size_t i = 0; i < fonts.size(); ++i) {
    out += "{\\f" + std::to_string(i) + "\\fnil ";
    std::string name;
    for (char16_t ch : fonts[i]) {
      if (ch == u';' || ch == u'{' || ch == u'}' || ch == u'\\') continue;
      if (ch < 0x80)
        name += char(ch);
      else
        name += "\\u" + std::to_string(sWORD(ch)) + "?";
    }
    out += name + ";}";
  }
  out += "}{\\colortbl;";
  for (uLONG rgb : colors)
    out += "\\red" + std::to_string(rgb >> 16 & 0xFF) + "\\green" + std::to_string(rgb >> 8 & 0xFF) + "\\blue" +
           std::to_string(rgb & 0xFF) + ";";
  out += "}\n" + body + "}";
  outRTF = VString(out.c_str());
}

bool ConvertRTFToSpanText(const VString& rtf, VString& outSpanText) {
  outSpanText.Clear();
  VString plain;
  std::vector<VTextStyle> styles;
  std::vector<VTextReference> references;
  if (!ReadRTF(rtf, plain, styles, references)) return false;
  VSpanTextParser::Get()->Generate(plain, styles, references, outSpanText);
  return true;
}

bool ConvertSpanTextToRTF(const VString& spanText, VString& outRTF) {
  outRTF.Clear();
  VString plain;
  std::vector<VTextStyle> styles;
  std::vector<VTextReference> references;
  if (!VSpanTextParser::Get()->Parse(spanText, plain, styles, references)) return false;
  WriteRTF(plain, styles, references, outRTF);
  return true;
}

}  // namespace nexa
