#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <dlfcn.h>
#include <unistd.h>

#include <xercesc/dom/DOM.hpp>

#include "xml/XMLParsing.h"
#include "xml/tests/NestedXML.h"
#include "xml/XSLTCommands.h"

namespace fs = std::filesystem;

namespace {

class XSLTCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fFolder = fs::temp_directory_path() / ("qz-xslt-" + std::to_string(::getpid()));
    fs::create_directories(fFolder);
  }
  void TearDown() override { fs::remove_all(fFolder); }
  fs::path Write(const char* name, const std::string& text) {
    std::ofstream(fFolder / name) << text;
    return fFolder / name;
  }
  fs::path fFolder;
};

const char* const kSheet =
    "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
    "<xsl:output method='text'/>"
    "<xsl:template match='/'><xsl:for-each select='list/item'><xsl:value-of select='@n'/>;</xsl:for-each>"
    "</xsl:template></xsl:stylesheet>";

// Whether the process has the XSLT processor's library mapped (the name opens nothing that is not
// there).
bool ProcessorLibraryLoaded() {
  void* handle = dlopen("libxalan-c.so.112", RTLD_NOW | RTLD_NOLOAD);
  if (handle) dlclose(handle);
  return handle != nullptr;
}

}  // namespace

TEST_F(XSLTCommandsTest, TheProcessorLibraryLoadsAtTheFirstTransformation) {
  const fs::path sheet = Write("list.xsl", kSheet);
  // In a fresh process: another test of this run may have transformed already.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        // Parsing alone leaves it out.
        XMLParseSource source;
        source.bytes = "<list/>";
        nexa::VString problem;
        xercesc::DOMDocument* parsed = ParseXMLDocumentAlone(source, problem);
        if (!parsed || ProcessorLibraryLoaded()) std::_Exit(1);
        parsed->release();
        std::string out;
        if (XSLTCommands::TransformBlobWithStylesheet("<list><item n='a'/></list>", sheet, out) != 0 || out != "a;")
          std::_Exit(2);
        std::_Exit(ProcessorLibraryLoaded() ? 0 : 3);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(XSLTCommandsTest, TransformsWithAStylesheetFile) {
  std::string out;
  ASSERT_EQ(XSLTCommands::TransformBlobWithStylesheet("<list><item n='a'/><item n='b&amp;c'/></list>",
                                                      Write("s.xsl", kSheet), out),
            0);
  EXPECT_EQ(out, "a;b&c;");
}

TEST_F(XSLTCommandsTest, FailuresLeaveNoOutput) {
  struct Case {
    const char* what;
    std::string xml;
    std::string sheet;  // empty: no stylesheet file
  } cases[] = {
      {"missing stylesheet", "<list/>", ""},
      {"XML that is not well formed", "<list><item></list>", kSheet},
      {"stylesheet that is not XML", "<list/>", "no stylesheet here"},
  };
  for (const Case& c : cases) {
    fs::path sheet = c.sheet.empty() ? fFolder / "none.xsl" : Write("c.xsl", c.sheet);
    std::string out = "stale", error;
    EXPECT_NE(XSLTCommands::TransformBlobWithStylesheet(c.xml, sheet, out, &error), 0) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

// A process's transformer compiles a stylesheet once, compiles it again once the file changed,
// passes parameters and keeps the first error.
TEST_F(XSLTCommandsTest, TheProcessTransformerCachesStylesheetsUntilTheirFileChanges) {
  auto xslt = nexa::VRefPtr<XSLTCommands>::Adopt(new XSLTCommands());
  fs::path sheet = Write("p.xsl",
                         "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                         "<xsl:output method='text'/><xsl:param name='sep' select=\"'-'\"/>"
                         "<xsl:template match='/'><xsl:for-each select='list/item'><xsl:value-of select='@n'/>"
                         "<xsl:value-of select='$sep'/></xsl:for-each></xsl:template></xsl:stylesheet>");
  std::string out;
  ASSERT_EQ(xslt->Transform("<list><item n='a'/><item n='b'/></list>", sheet, out), 0);
  EXPECT_EQ(out, "a-b-");
  EXPECT_EQ(xslt->CountCachedStylesheets(), 1u);
  ASSERT_EQ(xslt->SetParameter("sep", "'+'"), 0);
  ASSERT_EQ(xslt->Transform("<list><item n='c'/></list>", sheet, out), 0);
  EXPECT_EQ(out, "c+");

  // The same size, another text: the modification stamp tells.
  Write("p.xsl", kSheet);
  ASSERT_EQ(xslt->Transform("<list><item n='d'/></list>", sheet, out), 0);
  EXPECT_EQ(out, "d;");
  EXPECT_EQ(xslt->CountCachedStylesheets(), 1u);
  EXPECT_EQ(xslt->ForgetStylesheet(sheet), 0);
  EXPECT_EQ(xslt->CountCachedStylesheets(), 0u);

  EXPECT_NE(xslt->Transform("<list>", sheet, out), 0);
  EXPECT_FALSE(xslt->NoError());
  std::string first = xslt->GetErrorMessage();
  EXPECT_FALSE(first.empty());
  EXPECT_NE(xslt->Transform("<list/>", fFolder / "none.xsl", out), 0);
  EXPECT_EQ(xslt->GetErrorMessage(), first);
  xslt->ClearError();
  EXPECT_TRUE(xslt->NoError());
  EXPECT_TRUE(xslt->GetErrorMessage().empty());
}

namespace {

const char* const kListToHtml =
    "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
    "<xsl:output method='xml' indent='yes'/>"
    "<xsl:template match='/'><xsl:comment>made</xsl:comment><ul><xsl:for-each select='list/item'><li class='{@n}'>"
    "<xsl:value-of select='.'/></li></xsl:for-each></ul></xsl:template></xsl:stylesheet>";

std::string Serialise(xercesc::DOMDocument* document) {
  nexa::VString text;
  SerialiseWithLibraryToText(document, false, text);
  return text.ToUTF8();
}

struct Released {
  void operator()(xercesc::DOMDocument* document) const { document->release(); }
};
using Document = std::unique_ptr<xercesc::DOMDocument, Released>;

Document Parse(const std::string& xml) {
  XMLParseSource source;
  source.bytes = xml;
  nexa::VString problem;
  return Document(ParseXMLDocumentAlone(source, problem));
}

}  // namespace

// A document built in memory (names without a namespace, as the element commands make them) and a
// parsed one both go through the processor where they lie, into a new document.
TEST_F(XSLTCommandsTest, TransformsADomDocumentIntoANewDocument) {
  auto xslt = nexa::VRefPtr<XSLTCommands>::Adopt(new XSLTCommands());
  fs::path sheet = Write("html.xsl", kListToHtml);

  static const XMLCh kCore[] = {'C', 'o', 'r', 'e', 0};
  static const XMLCh kList[] = {'l', 'i', 's', 't', 0}, kItem[] = {'i', 't', 'e', 'm', 0}, kN[] = {'n', 0};
  Document built(xercesc::DOMImplementationRegistry::getDOMImplementation(kCore)->createDocument());
  xercesc::DOMElement* list = built->createElement(kList);
  built->appendChild(list);
  for (const char16_t* text : {u"pain", u"crème — 東京"}) {
    xercesc::DOMElement* item = built->createElement(kItem);
    item->setAttribute(kN, reinterpret_cast<const XMLCh*>(text));
    item->appendChild(built->createTextNode(reinterpret_cast<const XMLCh*>(text)));
    list->appendChild(item);
  }
  Document parsed = Parse("<list><item n='a'>1 &lt; 2</item></list>");
  ASSERT_TRUE(parsed);

  struct Case {
    xercesc::DOMDocument* source;
    const char* expected;
  } cases[] = {
      {built.get(), "<!--made--><ul><li class=\"pain\">pain</li><li class=\"crème — 東京\">crème — 東京</li></ul>"},
      {parsed.get(), "<!--made--><ul><li class=\"a\">1 &lt; 2</li></ul>"},
  };
  for (const Case& c : cases) {
    xercesc::DOMDocument* made = nullptr;
    ASSERT_EQ(xslt->TransformDocument(c.source, sheet, made), 0) << xslt->GetErrorMessage();
    Document result(made);
    ASSERT_TRUE(result->getDocumentElement());
    std::string text = Serialise(result.get());
    EXPECT_NE(text.find(c.expected), std::string::npos) << text;
  }
  EXPECT_TRUE(xslt->NoError());
  EXPECT_EQ(xslt->CountCachedStylesheets(), 1u);
}

// What is not a document (text, several roots) and a broken stylesheet give no document and an
// error; the next call starts clean.
TEST_F(XSLTCommandsTest, ATransformationThatWritesNoDocumentFails) {
  Document source = Parse("<list><item>a</item><item>b</item></list>");
  ASSERT_TRUE(source);
  struct Case {
    const char* what;
    std::string sheet;
  } cases[] = {
      {"text", kSheet},
      {"two roots",
       "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
       "<xsl:template match='/'><xsl:for-each select='list/item'><p/></xsl:for-each></xsl:template></xsl:stylesheet>"},
      {"no element",
       "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
       "<xsl:template match='/'><xsl:comment>c</xsl:comment></xsl:template></xsl:stylesheet>"},
      {"not a stylesheet", "<xsl:stylesheet"},
  };
  int n = 0;
  for (const Case& c : cases) {
    auto xslt = nexa::VRefPtr<XSLTCommands>::Adopt(new XSLTCommands());
    xercesc::DOMDocument* made = reinterpret_cast<xercesc::DOMDocument*>(&n);
    EXPECT_NE(xslt->TransformDocument(source.get(), Write(("f" + std::to_string(n++) + ".xsl").c_str(), c.sheet), made),
              0)
        << c.what;
    EXPECT_EQ(made, nullptr) << c.what;
    EXPECT_FALSE(xslt->NoError()) << c.what;
    EXPECT_FALSE(xslt->GetErrorMessage().empty()) << c.what;
  }
}

// Source text is read by the program's parser: an outside entity naming a local file stays
// unread, and an entity bomb is refused before any expansion.
TEST_F(XSLTCommandsTest, SourceTextNeverReadsOutsideEntities) {
  fs::path secret = Write("secret.txt", "top secret");
  fs::path sheet = Write("v.xsl",
                         "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                         "<xsl:output method='text'/><xsl:template match='/'>[<xsl:value-of select='r'/>]"
                         "</xsl:template></xsl:stylesheet>");
  std::string entity = "<!DOCTYPE r [<!ENTITY s SYSTEM 'file://" + secret.string() + "'>]><r>&s;</r>";
  std::string out;
  ASSERT_EQ(XSLTCommands::TransformBlobWithStylesheet(entity, sheet, out), 0);
  EXPECT_EQ(out, "[]");
  auto xslt = nexa::VRefPtr<XSLTCommands>::Adopt(new XSLTCommands());
  ASSERT_EQ(xslt->Transform(entity, sheet, out), 0);
  EXPECT_EQ(out, "[]");

  std::string bomb = "<!DOCTYPE r [<!ENTITY a 'lollollollollol'>";
  std::string previous = "a";
  for (int i = 1; i <= 9; ++i) {
    std::string name = "e" + std::to_string(i);
    bomb += "<!ENTITY " + name + " '";
    for (int k = 0; k < 10; ++k) bomb += "&" + previous + ";";
    bomb += "'>";
    previous = name;
  }
  bomb += "]><r>&e9;</r>";
  EXPECT_NE(xslt->Transform(bomb, sheet, out), 0);
  EXPECT_TRUE(out.empty());
  std::string error;
  EXPECT_NE(XSLTCommands::TransformBlobWithStylesheet(bomb, sheet, out, &error), 0);
  EXPECT_NE(error.find("expand"), std::string::npos) << error;
}

// A stylesheet is outside input too: an entity of its own naming a local file stays unread.
TEST_F(XSLTCommandsTest, StylesheetsNeverReadOutsideEntities) {
  fs::path secret = Write("secret.txt", "top secret");
  fs::path sheet = Write("e.xsl",
                         "<!DOCTYPE xsl:stylesheet [<!ENTITY s SYSTEM 'file://" + secret.string() + "'>]>"
                         "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                         "<xsl:output method='text'/><xsl:template match='/'>[&s;]</xsl:template></xsl:stylesheet>");
  std::string out, error;
  XSLTCommands::TransformBlobWithStylesheet("<r/>", sheet, out, &error);
  EXPECT_EQ(out.find("secret"), std::string::npos) << out;
  auto xslt = nexa::VRefPtr<XSLTCommands>::Adopt(new XSLTCommands());
  xslt->Transform("<r/>", sheet, out);
  EXPECT_EQ(out.find("secret"), std::string::npos) << out;

  // Included stylesheets are not entities: they still come in.
  Write("part.xsl", "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                    "<xsl:template name='part'>included</xsl:template></xsl:stylesheet>");
  fs::path whole = Write("whole.xsl", "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                                      "<xsl:include href='part.xsl'/><xsl:output method='text'/>"
                                      "<xsl:template match='/'><xsl:call-template name='part'/></xsl:template>"
                                      "</xsl:stylesheet>");
  ASSERT_EQ(XSLTCommands::TransformBlobWithStylesheet("<r/>", whole, out, &error), 0) << error;
  EXPECT_EQ(out, "included");
  ASSERT_EQ(xslt->Transform("<r/>", whole, out), 0);
  EXPECT_EQ(out, "included");
}

// Source bytes are read straight into the processor's tree, with the DOM's limits: elements
// nested past the limit are refused before any template runs, and one level less still reads;
// the encoding a declaration names is read; a document that is not well formed is refused.
TEST_F(XSLTCommandsTest, SourceBytesKeepTheDocumentLimits) {
  fs::path sheet = Write("count.xsl",
                         "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                         "<xsl:output method='text'/><xsl:template match='/'>"
                         "<xsl:value-of select='count(//e)'/>:<xsl:value-of select='string(/)'/>"
                         "</xsl:template></xsl:stylesheet>");
  auto nested = [](int depth) {
    std::string xml;
    for (int i = 0; i < depth; ++i) xml += "<e>";
    xml += "x";
    for (int i = 0; i < depth; ++i) xml += "</e>";
    return xml;
  };
  auto xslt = nexa::VRefPtr<XSLTCommands>::Adopt(new XSLTCommands());
  std::string out, error;
  EXPECT_NE(XSLTCommands::TransformBlobWithStylesheet(nested(kMaxElementDepth + 1), sheet, out, &error), 0);
  EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
  EXPECT_NE(xslt->Transform(nested(kMaxElementDepth + 1), sheet, out), 0);
  EXPECT_TRUE(out.empty());
  EXPECT_NE(xslt->GetErrorMessage().find("nested deeper"), std::string::npos) << xslt->GetErrorMessage();
  xslt->ClearError();
  ASSERT_EQ(xslt->Transform(nested(kMaxElementDepth - 1), sheet, out), 0) << xslt->GetErrorMessage();
  EXPECT_EQ(out, std::to_string(kMaxElementDepth - 1) + ":x");

  // Ten thousand levels, as a source and as a stylesheet (plain, or with a document type, which
  // the DOM parser reads), are refused before the processor's parser reads them.
  std::string deep = nested(10000);
  EXPECT_NE(xslt->Transform(deep, sheet, out), 0);
  EXPECT_NE(xslt->GetErrorMessage().find("nested deeper"), std::string::npos) << xslt->GetErrorMessage();
  xslt->ClearError();
  const std::string sheetStart =
      "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
      "<xsl:output method='text'/><xsl:template match='/'>";
  const std::string sheetEnd = "</xsl:template></xsl:stylesheet>";
  for (const std::string& prolog : {std::string(), std::string("<!DOCTYPE xsl:stylesheet [<!ENTITY x 'y'>]>")}) {
    fs::path deepSheet = Write("deep.xsl", prolog + sheetStart + deep + sheetEnd);
    EXPECT_NE(XSLTCommands::TransformBlobWithStylesheet("<a/>", deepSheet, out, &error), 0);
    EXPECT_NE(error.find("deep.xsl"), std::string::npos) << error;
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << error;
    auto fresh = nexa::VRefPtr<XSLTCommands>::Adopt(new XSLTCommands());
    EXPECT_NE(fresh->Transform("<a/>", deepSheet, out), 0);
    EXPECT_NE(fresh->GetErrorMessage().find("nested deeper"), std::string::npos) << fresh->GetErrorMessage();
  }
  fs::path fineSheet = Write("fine.xsl", sheetStart + nested(kMaxElementDepth - 10) + sheetEnd);
  EXPECT_EQ(XSLTCommands::TransformBlobWithStylesheet("<a/>", fineSheet, out, &error), 0) << error;
  EXPECT_EQ(out, "x");

  // The encoding the declaration names is the one read.
  std::string latin1 = "<?xml version='1.0' encoding='ISO-8859-1'?><e>caf\xE9</e>";
  ASSERT_EQ(xslt->Transform(latin1, sheet, out), 0) << xslt->GetErrorMessage();
  EXPECT_EQ(out, "1:caf\xC3\xA9");
  EXPECT_NE(xslt->Transform("<e>unclosed", sheet, out), 0);
  EXPECT_FALSE(xslt->GetErrorMessage().empty());

  // A document type sends the source through the DOM parser: an outside DTD is never read, so the
  // entity it would declare brings in nothing.
  fs::path dtd = Write("secret.dtd", "<!ENTITY s 'top secret'>");
  std::string named = "<!DOCTYPE e SYSTEM 'file://" + dtd.string() + "'><e>[&s;]</e>";
  xslt->ClearError();
  ASSERT_EQ(xslt->Transform(named, sheet, out), 0) << xslt->GetErrorMessage();
  EXPECT_EQ(out, "1:[]");
}

// Bytes whose tags the one-pass check cannot see (UTF-16 without its mark, UTF-7) and stylesheets
// brought in by an include keep the same depth limit; UTF-16 siblings are not mistaken for depth.
TEST_F(XSLTCommandsTest, DepthLimitHoldsWhateverTheEncodingAndForIncludes) {
  auto utf16le = [](const std::string& ascii) {
    std::string out;
    for (char c : ascii) out += std::string(1, c) + '\0';
    return out;
  };
  auto repeat = [](const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
  };
  const std::string sheetStart =
      "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
      "<xsl:output method='text'/><xsl:template match='/'>";
  const std::string sheetEnd = "</xsl:template></xsl:stylesheet>";
  fs::path count = Write("count.xsl", sheetStart + "<xsl:value-of select='count(//e)'/>" + sheetEnd);
  auto xslt = nexa::VRefPtr<XSLTCommands>::Adopt(new XSLTCommands());
  std::string out, error;

  const std::string utf16Declaration = "<?xml version='1.0' encoding='UTF-16'?>";
  std::string siblings = utf16le(utf16Declaration + "<r>" + repeat("<e>x</e>", 600) + "</r>");
  EXPECT_EQ(XSLTCommands::TransformBlobWithStylesheet(siblings, count, out, &error), 0) << error;
  EXPECT_EQ(out, "600");
  EXPECT_EQ(xslt->Transform(siblings, count, out), 0) << xslt->GetErrorMessage();
  EXPECT_EQ(out, "600");

  const std::string deep = repeat("<e>", 10000) + "x" + repeat("</e>", 10000);
  const std::string utf7Deep = repeat("+ADw-e+AD4-", 10000) + "x" + repeat("+ADw-/e+AD4-", 10000);
  struct Case {
    const char* what;
    std::string source;
    std::string sheet;
  };
  const Case cases[] = {
      {"UTF-16 behind a quote in a comment", utf16le(utf16Declaration + "<r><!-- ' -->" + deep + "</r>"),
       utf16le(utf16Declaration + "<!-- ' -->" + sheetStart + deep + sheetEnd)},
      {"UTF-7", "<?xml version='1.0' encoding='UTF-7'?>" + utf7Deep,
       "<?xml version='1.0' encoding='UTF-7'?>" + sheetStart + utf7Deep + sheetEnd},
  };
  for (const Case& c : cases) {
    xslt->ClearError();
    EXPECT_NE(XSLTCommands::TransformBlobWithStylesheet(c.source, count, out, &error), 0) << c.what;
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(xslt->Transform(c.source, count, out), 0) << c.what;
    EXPECT_NE(xslt->GetErrorMessage().find("nested deeper"), std::string::npos) << c.what << ": " << xslt->GetErrorMessage();
    fs::path sheet = Write("deep-sheet.xsl", c.sheet);
    EXPECT_NE(XSLTCommands::TransformBlobWithStylesheet("<a/>", sheet, out, &error), 0) << c.what;
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << c.what << ": " << error;
    auto fresh = nexa::VRefPtr<XSLTCommands>::Adopt(new XSLTCommands());
    EXPECT_NE(fresh->Transform("<a/>", sheet, out), 0) << c.what;
    EXPECT_NE(fresh->GetErrorMessage().find("nested deeper"), std::string::npos) << c.what << ": " << fresh->GetErrorMessage();
  }

  // A small stylesheet including or importing a deep one is refused, and names the deep one.
  Write("deep-part.xsl", "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                         "<xsl:template name='part'>" + deep + "</xsl:template></xsl:stylesheet>");
  for (const char* how : {"include", "import"}) {
    fs::path small = Write("small.xsl", std::string("<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                                        "<xsl:") + how + " href='deep-part.xsl'/><xsl:output method='text'/>"
                                        "<xsl:template match='/'><xsl:call-template name='part'/></xsl:template>"
                                        "</xsl:stylesheet>");
    EXPECT_NE(XSLTCommands::TransformBlobWithStylesheet("<a/>", small, out, &error), 0) << how;
    EXPECT_NE(error.find("deep-part.xsl"), std::string::npos) << how << ": " << error;
    EXPECT_NE(error.find("nested deeper"), std::string::npos) << how << ": " << error;
    auto fresh = nexa::VRefPtr<XSLTCommands>::Adopt(new XSLTCommands());
    EXPECT_NE(fresh->Transform("<a/>", small, out), 0) << how;
    EXPECT_NE(fresh->GetErrorMessage().find("nested deeper"), std::string::npos) << how << ": " << fresh->GetErrorMessage();
  }
}

// One depth for every path: the same documents are accepted or refused alike by the DOM parse,
// by a transformation's source (read in one pass, or by the DOM when it names a document type)
// and as a stylesheet's content. The document element is level 0.
TEST_F(XSLTCommandsTest, EveryPathCountsDepthAlike) {
  const auto nested = NestedElements;
  const int limit = kMaxElementDepth;
  struct Case {
    const char* what;
    std::string xml;
    bool refused;
  };
  const Case cases[] = {
      {"the root and the levels below it", nested(limit + 1, ""), false},
      {"text at the limit", nested(limit, "x"), false},
      {"text past the limit", nested(limit + 1, "x"), true},
      {"an element past the limit", nested(limit + 2, ""), true},
      {"a comment past the limit", nested(limit + 1, "<!---->"), true},
  };
  fs::path sheet = Write("count.xsl",
                         "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                         "<xsl:output method='text'/><xsl:template match='/'>"
                         "<xsl:value-of select='count(//e)'/></xsl:template></xsl:stylesheet>");
  // A literal result element as the whole stylesheet: its document element is the case's own.
  auto asSheet = [](const std::string& xml) {
    return "<e xsl:version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>" + xml.substr(3);
  };
  auto xslt = nexa::VRefPtr<XSLTCommands>::Adopt(new XSLTCommands());
  std::string out, error;
  for (const Case& c : cases) {
    EXPECT_EQ(Parse(c.xml) == nullptr, c.refused) << c.what;
    for (const std::string& prolog : {std::string(), std::string("<!DOCTYPE e>")}) {
      xslt->ClearError();
      EXPECT_EQ(xslt->Transform(prolog + c.xml, sheet, out) != 0, c.refused) << c.what << prolog;
      if (c.refused) {
        EXPECT_NE(xslt->GetErrorMessage().find("nested deeper"), std::string::npos) << c.what << prolog;
      }
      fs::path deepSheet = Write("case.xsl", prolog + asSheet(c.xml));
      EXPECT_EQ(XSLTCommands::TransformBlobWithStylesheet("<a/>", deepSheet, out, &error) != 0, c.refused)
          << c.what << prolog << ": " << error;
    }
  }
}

// Documents a stylesheet reads with document() pass the same limits as its sources, whether named
// beside the stylesheet, beside a stylesheet it includes from another folder, or by full path; a
// refused one fails the transformation and is named. Documents within the limits still read.
TEST_F(XSLTCommandsTest, DocumentsReadByTheStylesheetKeepTheLimits) {
  const int limit = kMaxElementDepth;
  fs::create_directories(fFolder / "sub");
  Write("fine.xml", NestedElements(limit + 1, ""));
  Write("deep.xml", NestedElements(limit + 1, "x"));
  Write("sub/deep.xml", NestedElements(20000, "x"));
  Write("sub/fine.xml", "<e><e/><e/></e>");
  Write("sub/only-here.xml", NestedElements(limit + 2, ""));
  Write("both.xml", "<e/>");
  Write("sub/both.xml", NestedElements(limit + 2, ""));
  Write("bomb.xml", "<!DOCTYPE e [<!ENTITY a 'aaaaaaaaaa'><!ENTITY b '&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;'>"
                    "<!ENTITY c '&b;&b;&b;&b;&b;&b;&b;&b;&b;&b;'><!ENTITY d '&c;&c;&c;&c;&c;&c;&c;&c;&c;&c;'>"
                    "<!ENTITY f '&d;&d;&d;&d;&d;&d;&d;&d;&d;&d;'><!ENTITY g '&f;&f;&f;&f;&f;&f;&f;&f;&f;&f;'>"
                    "<!ENTITY h '&g;&g;&g;&g;&g;&g;&g;&g;&g;&g;'><!ENTITY i '&h;&h;&h;&h;&h;&h;&h;&h;&h;&h;'>]>"
                    "<e>&i;</e>");
  auto sheetReading = [](const std::string& call) {
    return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
           "<xsl:include href='sub/part.xsl'/><xsl:output method='text'/><xsl:template match='/'>"
           "<xsl:value-of select=\"count(" + call + "//e)\"/></xsl:template></xsl:stylesheet>";
  };
  auto reading = [&](const std::string& name) { return sheetReading("document('" + name + "')"); };
  // The included stylesheet's document() names are resolved beside it, in its own folder.
  Write("sub/part.xsl", "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
                        "<xsl:template name='part'><xsl:param name='n'/>"
                        "<xsl:value-of select='count(document($n)//e)'/></xsl:template></xsl:stylesheet>");
  auto sheetIncluding = [](const std::string& name) {
    return "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
           "<xsl:include href='sub/part.xsl'/><xsl:output method='text'/><xsl:template match='/'>"
           "<xsl:call-template name='part'><xsl:with-param name='n' select=\"'" + name + "'\"/>"
           "</xsl:call-template></xsl:template></xsl:stylesheet>";
  };
  struct Case {
    const char* what;
    std::string sheet;
    const char* refusedName;  // null: accepted
    const char* count;
  };
  const Case cases[] = {
      {"beside the stylesheet, within the limit", reading("fine.xml"), nullptr, "1001"},
      {"the stylesheet itself", reading(""), nullptr, "0"},
      {"beside the stylesheet, one level too deep", reading("deep.xml"), "deep.xml", nullptr},
      {"its name escaped", reading("de%65p.xml#top"), "deep.xml", nullptr},
      {"by its full path", reading((fFolder / "sub" / "deep.xml").string()), "deep.xml", nullptr},
      {"entities past the limit", reading("bomb.xml"), "bomb.xml", nullptr},
      {"found nowhere", reading("none.xml"), "none.xml", nullptr},
      // Every file the name may stand for passes the limits: the processor does not tell which
      // stylesheet's folder it resolves the name against.
      {"fine beside the main stylesheet, deep beside an included one", reading("both.xml"), "both.xml", nullptr},
      {"beside an included stylesheet", sheetIncluding("only-here.xml"), "only-here.xml", nullptr},
      {"beside an included stylesheet, within the limit", sheetIncluding("fine.xml"), nullptr, "3"},
      // With a second argument a name is resolved against that node's document.
      {"beside the second argument's document", sheetReading("document('fine.xml', document('sub/fine.xml'))"), nullptr,
       "3"},
      {"beside the second argument's document, too deep", sheetReading("document('deep.xml', document('sub/fine.xml'))"),
       "deep.xml", nullptr},
  };
  for (const Case& c : cases) {
    fs::path sheet = Write("reads.xsl", c.sheet);
    std::string out, error;
    int alone = XSLTCommands::TransformBlobWithStylesheet("<a/>", sheet, out, &error);
    auto xslt = nexa::VRefPtr<XSLTCommands>::Adopt(new XSLTCommands());
    std::string cachedOut;
    int cached = xslt->Transform("<a/>", sheet, cachedOut);
    // Twice through the same compiled stylesheet: the second run resolves the names alike.
    int again = cached == 0 ? xslt->Transform("<a/>", sheet, cachedOut) : cached;
    if (!c.refusedName) {
      EXPECT_EQ(alone, 0) << c.what << ": " << error;
      EXPECT_EQ(out, c.count) << c.what;
      EXPECT_EQ(again, 0) << c.what << ": " << xslt->GetErrorMessage();
      EXPECT_EQ(cachedOut, c.count) << c.what;
      continue;
    }
    EXPECT_NE(alone, 0) << c.what;
    EXPECT_TRUE(out.empty()) << c.what;
    EXPECT_NE(error.find(c.refusedName), std::string::npos) << c.what << ": " << error;
    EXPECT_NE(cached, 0) << c.what;
    EXPECT_TRUE(cachedOut.empty()) << c.what;
    EXPECT_NE(xslt->GetErrorMessage().find(c.refusedName), std::string::npos) << c.what << ": " << xslt->GetErrorMessage();
    // A DOM document through the same stylesheet into a new document.
    auto fresh = nexa::VRefPtr<XSLTCommands>::Adopt(new XSLTCommands());
    Document source = Parse("<a/>");
    xercesc::DOMDocument* result = nullptr;
    EXPECT_NE(fresh->TransformDocument(source.get(), sheet, result), 0) << c.what;
    EXPECT_EQ(result, nullptr) << c.what;
    EXPECT_NE(fresh->GetErrorMessage().find(c.refusedName), std::string::npos) << c.what << ": " << fresh->GetErrorMessage();
  }
}

TEST_F(XSLTCommandsTest, AnErrorTellsTheLineAndColumnItsMessageNames) {
  auto xslt = nexa::VRefPtr<XSLTCommands>::Adopt(new XSLTCommands());
  std::string out;
  int line = -1, column = -1;
  xslt->GetErrorLocation(line, column);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(column, 0);
  // An unknown function on the stylesheet's third line.
  const fs::path sheet = Write("bad.xsl",
                               "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>\n"
                               "<xsl:template match='/'>\n"
                               "  <xsl:value-of select='no-such-function(1)'/>\n"
                               "</xsl:template></xsl:stylesheet>\n");
  EXPECT_NE(xslt->Transform("<list/>", sheet, out), 0);
  const std::string message = xslt->GetErrorMessage();
  xslt->GetErrorLocation(line, column);
  EXPECT_EQ(line, 3) << message;
  EXPECT_GT(column, 0) << message;
  EXPECT_NE(message.find("line 3, column " + std::to_string(column)), std::string::npos) << message;
}
