#include "platform/tagwork/VRTFText.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/tagwork/VSpanTextParser.h"

using namespace nexa;

namespace {

std::string U(const VString& s) { return s.ToUTF8(); }

}  // namespace

TEST(RTFText, AWordProcessorsRTFReadsAsStyledText) {
  // As word processors write it: a font and a colour table, a stylesheet and information to
  // leave out, an ignorable destination, Windows-1252 and \u characters, a link.
  const VString rtf(
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}}\r\n"
      "{\\colortbl ;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}\r\n"
      "{\\stylesheet{\\s0 Normal;}}{\\info{\\title Notes}}{\\*\\generator Writer 1.0;}\r\n"
      "\\pard\\plain\\f0\\fs24 Caf\\'e9 {\\b bold}\\par\r\n"
      "{\\f1\\fs36\\i\\cf1 big red}\\~\\u8364?  {\\ul\\cb2 under}\\line "
      "{\\field{\\*\\fldinst{HYPERLINK \"https://example.org/\"}}{\\fldrslt{\\ul link}}}\\{x\\}}");
  VString plain;
  std::vector<VTextStyle> styles;
  std::vector<VTextReference> links;
  ASSERT_TRUE(ReadRTF(rtf, plain, styles, links));
  EXPECT_EQ(U(plain), "Caf\xC3\xA9 bold\rbig red\xC2\xA0\xE2\x82\xAC  under\rlink{x}");
  VString span;
  VSpanTextParser::Get()->Generate(plain, styles, links, span);
  EXPECT_EQ(U(span),
            "<span style=\"font-family:'Arial';font-size:12pt\">Caf\xC3\xA9 </span>"
            "<span style=\"font-family:'Arial';font-size:12pt;font-weight:bold\">bold</span>"
            "<span style=\"font-family:'Arial';font-size:12pt\">\r</span>"
            "<span style=\"font-family:'Times New Roman';font-size:18pt;font-style:italic;color:#FF0000\">big red</span>"
            "<span style=\"font-family:'Arial';font-size:12pt\">\xC2\xA0\xE2\x82\xAC  </span>"
            "<span style=\"font-family:'Arial';font-size:12pt;text-decoration:underline;background-color:#0000FF\">under</span>"
            "<span style=\"font-family:'Arial';font-size:12pt\">\r</span>"
            "<a href=\"https://example.org/\"><span style=\"font-family:'Arial';font-size:12pt;text-decoration:underline\">link</span></a>"
            "<span style=\"font-family:'Arial';font-size:12pt\">{x}</span>");
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(links[0].begin, 27);
}

TEST(RTFText, SpanTextGoesToRTFAndBackUnchanged) {
  const char* cases[] = {
      "plain",
      "<span style=\"font-weight:bold\">Hello</span> <span style=\"font-style:italic;color:#D00000\">red</span>",
      "<span style=\"font-family:'DejaVu Sans';font-size:16pt;text-decoration:underline line-through\">a</span>\rb",
      "braces {\\} and \xE2\x82\xAC, \xF0\x9F\x98\x80 and \xD8\xB3\xD9\x84\xD8\xA7\xD9\x85",
      "see <a href=\"https://example.org/?a=1&amp;b=2\"><span style=\"font-weight:bold\">this</span> page</a>",
      "<span style=\"background-color:#FFFF00\">marked</span>\ttab",
  };
  for (const char* span : cases) {
    VString rtf, back;
    ASSERT_TRUE(ConvertSpanTextToRTF(VString(span), rtf)) << span;
    EXPECT_TRUE(IsRTFText(rtf));
    ASSERT_TRUE(ConvertRTFToSpanText(rtf, back)) << U(rtf);
    EXPECT_EQ(U(back), span) << U(rtf);
  }
  // Expressions are stored as the values they show.
  VString rtf, back;
  ASSERT_TRUE(ConvertSpanTextToRTF(VString("= <ref kind=\"0\" src=\"vX\">12</ref>"), rtf));
  ASSERT_TRUE(ConvertRTFToSpanText(rtf, back));
  EXPECT_EQ(U(back), "= 12");
}

TEST(RTFText, DamagedRTFIsRefused) {
  const std::string longWord = "{\\rtf1 \\" + std::string(33, 'a') + " x}";
  const std::string longNumber = "{\\rtf1 \\fs12345678901 x}";
  std::string deep = "{\\rtf1 ";
  for (int i = 0; i < 300; ++i) deep += "{";
  for (int i = 0; i < 300; ++i) deep += "}";
  deep += "}";
  const std::string cases[] = {
      "{\\rtf1 unclosed",
      "{\\rtf1 x}}",       // closes what it did not open: ends the document, the rest is not read
      "{\\rtf1 cut \\'4",  // an escape with one digit
      "{\\rtf1 bad \\'zz}",
      "{\\rtf1 \\u70000?}",
      "{\\rtf1 \\",
      longWord,
      longNumber,
      deep,
      "not rtf",
  };
  for (const std::string& c : cases) {
    VString plain;
    std::vector<VTextStyle> styles;
    std::vector<VTextReference> links;
    const bool read = ReadRTF(VString(c.c_str()), plain, styles, links);
    if (c == "{\\rtf1 x}}") {
      EXPECT_TRUE(read);
      EXPECT_EQ(U(plain), "x");
      continue;
    }
    EXPECT_FALSE(read) << c;
    EXPECT_TRUE(plain.IsEmpty()) << c;
  }
}

// A NUL stands for no character: the text, its styles' ranges and its links are as without it.
TEST(RTFText, NulCharactersAreLeftOut) {
  std::u16string raw = u"{\\rtf1 a\\'00{\\b b}\\u0?c";
  raw += u'\0';
  raw += u"d{\\field{\\*\\fldinst{HYPERLINK \"https://exa\\'00mple.org/\"}}{\\fldrslt e\\u0?f}}}";
  const VString rtf(raw.data(), sLONG(raw.size()));
  VString plain;
  std::vector<VTextStyle> styles;
  std::vector<VTextReference> links;
  ASSERT_TRUE(ReadRTF(rtf, plain, styles, links));
  EXPECT_EQ(U(plain), "abcdef");
  ASSERT_EQ(styles.size(), 1u);
  EXPECT_EQ(styles[0].GetBegin(), 1);
  EXPECT_EQ(styles[0].GetEnd(), 2);
  ASSERT_EQ(links.size(), 1u);
  EXPECT_EQ(U(links[0].source), "https://example.org/");
  EXPECT_EQ(links[0].begin, 4);
  EXPECT_EQ(links[0].end, 6);
  VString span;
  ASSERT_TRUE(ConvertRTFToSpanText(rtf, span));
  EXPECT_EQ(span.View().find(u'\0'), std::u16string_view::npos) << U(span);
}

TEST(RTFText, ParagraphAlignmentsGoThroughAndBackWithTheSameBytes) {
  // A left, a centred, a right and a justified paragraph; styles run across the breaks.
  const VString plain("one\rtwo\rthree\rfour");
  std::vector<VTextStyle> styles;
  VTextStyle bold{2, 6};
  bold.SetBold(true);
  styles.push_back(bold);
  const std::vector<VRTFParagraph> paragraphs = {{4, 8, AL_CENTER}, {8, 14, AL_RIGHT}, {14, 18, AL_JUST}};
  VString rtf;
  WriteRTF(plain, styles, {}, paragraphs, rtf);
  EXPECT_NE(U(rtf).find("\\pard\\qc "), std::string::npos);
  VString readPlain;
  std::vector<VTextStyle> readStyles;
  std::vector<VTextReference> links;
  std::vector<VRTFParagraph> readParagraphs;
  ASSERT_TRUE(ReadRTF(rtf, readPlain, readStyles, links, readParagraphs));
  EXPECT_EQ(U(readPlain), "one\rtwo\rthree\rfour");
  EXPECT_EQ(readParagraphs, paragraphs);
  VString again;
  WriteRTF(readPlain, readStyles, links, readParagraphs, again);
  EXPECT_EQ(U(again), U(rtf));

  // A word processor's \pard resets, and alignment scoped by a group ends with it.
  const VString outside("{\\rtf1\\ansi {\\qc centred\\par}left\\par\\qr right}");
  ASSERT_TRUE(ReadRTF(outside, readPlain, readStyles, links, readParagraphs));
  ASSERT_EQ(readParagraphs.size(), 2u);
  EXPECT_EQ(readParagraphs[0], (VRTFParagraph{0, 8, AL_CENTER}));
  EXPECT_EQ(readParagraphs[1], (VRTFParagraph{13, 18, AL_RIGHT}));
}
