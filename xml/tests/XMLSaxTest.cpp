#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/fundus/VFile.h"
#include "xml/XMLMgr.h"
#include "xml/XMLQzSaxReader.h"
#include "xml/XMLQzSaxWriter.h"

namespace fs = std::filesystem;
using nexa::sLONG;
using nexa::sWORD;
using nexa::VString;

namespace {

struct Problem {
  sWORD code;
  std::string text;
};

class XMLSaxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fFolder = fs::temp_directory_path() / ("qz-xmlsax-" + std::to_string(::getpid()));
    fs::create_directories(fFolder);
    EnsureXMLManager();
  }
  void TearDown() override {
    fReader.reset();
    fWriter.reset();
    fDocument.reset();
    DestroyXMLManager();
    fs::remove_all(fFolder);
  }

  fs::path Write(const char* name, const std::string& bytes) {
    std::ofstream(fFolder / name, std::ios::binary) << bytes;
    return fFolder / name;
  }
  std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  nexa::VFileDesc* Open(const fs::path& path, nexa::FileAccess access, int options = nexa::FO_DEFAULT) {
    nexa::VFile file{nexa::VFilePath(VString(path.string().c_str()))};
    nexa::VFileDesc* desc = nullptr;
    EXPECT_EQ(file.Open(access, &desc, options), nexa::VE_OK);
    fDocument.reset(desc);
    return desc;
  }
  XMLQzSaxReader& Reader(const std::string& xml) {
    fReader = std::make_unique<XMLQzSaxReader>(1);
    EXPECT_EQ(fReader->Init(Open(Write("in.xml", xml), nexa::FA_READ)), 0);
    fReader->Bind([this](sWORD code, sLONG, const VString& text) { fProblems.push_back({code, text.ToUTF8()}); });
    return *fReader;
  }
  // The events as "code:first:second:third[names=values...]" until the end of the document.
  std::vector<std::string> AllEvents(XMLQzSaxReader& reader) {
    std::vector<std::string> out;
    for (int guard = 0; guard < 1000000; ++guard) {
      sWORD code = reader.NextEvent();
      if (code == kSaxEndDocument) break;
      SAXQzNode* node = reader.TakeEvent(code == kSaxEndElement ? sWORD(kSaxStartElement) : code);
      if (!node) {
        out.push_back("missing " + std::to_string(code));
        break;
      }
      std::string line = std::to_string(code) + ":" + node->first.ToUTF8() + ":" + node->second.ToUTF8() + ":" + node->third.ToUTF8();
      if (node->attributeNames) {
        for (size_t i = 0; i < node->attributeNames->size(); ++i)
          line += " " + (*node->attributeNames)[i].ToUTF8() + "=" + (*node->attributeValues)[i].ToUTF8();
      }
      out.push_back(line);
      reader.DropTaken();
    }
    return out;
  }
  XMLQzSaxWriter& Writer(VXMLSettings settings) {
    fOutput = fFolder / "out.xml";
    fWriter = std::make_unique<XMLQzSaxWriter>(1, settings);
    fWriter->Bind(Open(fOutput, nexa::FA_READ_WRITE, nexa::FO_CREATE_IF_NOT_FOUND | nexa::FO_OVERWRITE));
    fWriter->StartDocument();
    return *fWriter;
  }
  std::string Output() {
    fWriter->Bind(nullptr);
    fDocument.reset();
    return Read(fOutput);
  }

  fs::path fFolder, fOutput;
  std::unique_ptr<nexa::VFileDesc> fDocument;
  std::unique_ptr<XMLQzSaxReader> fReader;
  std::unique_ptr<XMLQzSaxWriter> fWriter;
  std::vector<Problem> fProblems;
};

TEST_F(XMLSaxTest, EventsArriveInDocumentOrderWithTheirTexts) {
  XMLQzSaxReader& reader = Reader(
      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
      "<!-- made by hand --><?render fast?>"
      "<p:list xmlns:p=\"urn:x\" size=\"2\" p:kind=\"a&amp;b\">"
      "<p:item>Tom &amp; Jerry — été</p:item><empty/><![CDATA[<raw>]]></p:list>");
  std::vector<std::string> expected = {
      "1:UTF-8:1.0:yes",
      "2: made by hand ::",
      "3:render:fast:",
      "4:list:p: p=urn:x size=2 kind=a&b",
      "4:item:p:",
      "6:Tom & Jerry — été::",
      "5:item:p:",
      "4:empty::",
      "5:empty::",
      "7:<raw>::",
      "5:list:p:",
  };
  EXPECT_EQ(AllEvents(reader), expected);
  EXPECT_TRUE(fProblems.empty());
  // Once the end was given, the parser is not asked again.
  EXPECT_EQ(reader.NextEvent(), kSaxEndDocument);
  EXPECT_EQ(reader.NextEvent(), kSaxEndDocument);
  EXPECT_TRUE(reader.IsFinished());
}

// A name met again gives the same local name and prefix, whichever names came between, and so
// do names past the thousands a document may hold.
TEST_F(XMLSaxTest, RepeatedAndManyNamesKeepTheirLocalNamesAndPrefixes) {
  std::string xml = "<r xmlns:p=\"urn:p\" xmlns:q=\"urn:q\">";
  std::vector<std::string> expected = {"4:r:: p=urn:p q=urn:q"};
  for (int round = 0; round < 2; ++round) {
    xml += "<p:item kind=\"1\" p:kind=\"2\"/><item q:kind=\"3\"/><q:item/>";
    expected.insert(expected.end(), {"4:item:p: kind=1 kind=2", "5:item:p:", "4:item:: kind=3", "5:item::",
                                     "4:item:q:", "5:item:q:"});
  }
  for (int n : {0, 1, 1499, 0, 1499})
    for (int i = n; i <= n + (n == 1 ? 1497 : 0); ++i) {
      xml += "<q:e" + std::to_string(i) + "/>";
      expected.push_back("4:e" + std::to_string(i) + ":q:");
      expected.push_back("5:e" + std::to_string(i) + ":q:");
    }
  xml += "</r>";
  expected.push_back("5:r::");
  EXPECT_EQ(AllEvents(Reader(xml)), expected);
  EXPECT_TRUE(fProblems.empty());
}

TEST_F(XMLSaxTest, TakingAnEventOfAnotherKindDropsWhatComesBefore) {
  XMLQzSaxReader& reader = Reader("<a><b/><!--note--><c>text</c></a>");
  ASSERT_EQ(reader.NextEvent(), kSaxStartElement);
  // The queue holds only what one step reported: asking for a comment finds none yet.
  EXPECT_EQ(reader.TakeEvent(kSaxComment), nullptr);
  EXPECT_EQ(reader.CountQueued(), 0u);
  sWORD code = 0;
  while ((code = reader.NextEvent()) != kSaxComment && code != kSaxEndDocument) {
  }
  ASSERT_EQ(code, kSaxComment);
  SAXQzNode* node = reader.TakeEvent(kSaxComment);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->first.ToUTF8(), "note");
  reader.DropTaken();
  // An end of element is taken for a start.
  ASSERT_EQ(reader.NextEvent(), kSaxStartElement);
  ASSERT_EQ(reader.NextEvent(), kSaxCharacters);
  ASSERT_EQ(reader.NextEvent(), kSaxEndElement);
  node = reader.TakeEvent(kSaxStartElement);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->code, kSaxEndElement);
  EXPECT_EQ(node->first.ToUTF8(), "c");
}

TEST_F(XMLSaxTest, ABrokenDocumentReportsItsLineAndEnds) {
  std::string xml = "<a>\n";
  for (int i = 0; i < 40000; ++i) xml += "<b/>\n";
  xml += "<c></a>";
  XMLQzSaxReader& reader = Reader(xml);
  std::vector<std::string> events = AllEvents(reader);
  EXPECT_GT(events.size(), 80000u);
  ASSERT_FALSE(fProblems.empty());
  EXPECT_EQ(fProblems.front().code, -9934);
  EXPECT_NE(fProblems.front().text.find("line 40002"), std::string::npos) << fProblems.front().text;
  EXPECT_EQ(reader.NextEvent(), kSaxEndDocument);
}

TEST_F(XMLSaxTest, OutsideEntitiesAreNotReadAndExpansionIsBounded) {
  fs::path secret = Write("secret.txt", "TOP-SECRET");
  XMLQzSaxReader& reader = Reader("<!DOCTYPE a [<!ENTITY s SYSTEM \"file://" + secret.string() +
                                  "\">]><a>[&s;]</a>");
  std::string all;
  for (const std::string& line : AllEvents(reader)) all += line + "\n";
  EXPECT_EQ(all.find("TOP-SECRET"), std::string::npos) << all;

  std::string bomb = "<!DOCTYPE l [<!ENTITY l0 \"lol\">";
  for (int i = 1; i <= 9; ++i)
    bomb += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
      std::string refs;
      for (int k = 0; k < 10; ++k) refs += "&l" + std::to_string(i - 1) + ";";
      return refs;
    }() + "\">";
  bomb += "]><l>&l9;</l>";
  fProblems.clear();
  XMLQzSaxReader& bombed = Reader(bomb);
  size_t characters = 0;
  for (int guard = 0; guard < 1000000; ++guard) {
    sWORD code = bombed.NextEvent();
    if (code == kSaxEndDocument) break;
    if (code == kSaxCharacters) {
      SAXQzNode* node = bombed.TakeEvent(code);
      ASSERT_NE(node, nullptr);
      characters += size_t(node->first.GetLength());
      bombed.DropTaken();
    }
  }
  EXPECT_LT(characters, 3000000000u / 100);
  ASSERT_FALSE(fProblems.empty());
  EXPECT_EQ(fProblems.back().code, -9934);
}

// A generated document streams through with a queue that never holds more than a few events.
TEST_F(XMLSaxTest, AGeneratedDocumentStreamsWithABoundedQueue) {
  std::ostringstream xml;
  xml << "<rows>";
  for (int i = 0; i < 20000; ++i) xml << "<row n=\"" << i << "\">value " << i << "</row>";
  xml << "</rows>";
  XMLQzSaxReader& reader = Reader(xml.str());
  size_t most = 0;
  int starts = 0, next = 0;
  bool ordered = true;
  for (;;) {
    sWORD code = reader.NextEvent();
    most = std::max(most, reader.CountQueued());
    if (code == kSaxEndDocument) break;
    if (code == kSaxStartElement) {
      SAXQzNode* node = reader.TakeEvent(code);
      ASSERT_NE(node, nullptr);
      if (node->first.ToUTF8() == "row") {
        ordered = ordered && node->attributeValues && (*node->attributeValues)[0].ToUTF8() == std::to_string(next);
        ++next;
      }
      ++starts;
      reader.DropTaken();
    }
  }
  EXPECT_TRUE(ordered);
  EXPECT_EQ(starts, 20001);
  EXPECT_LE(most, 4u);
}

TEST_F(XMLSaxTest, AnIndentedDocumentIsWrittenLineByLine) {
  XMLQzSaxWriter& writer = Writer(VXMLSettings());
  EXPECT_EQ(writer.StartElement(VString("root"), {}), 0);
  EXPECT_EQ(writer.StartElement(VString("child"), {{VString("a"), VString("x\"y")}}), 0);
  writer.WriteCharacters(VString("a<b"), true);
  EXPECT_EQ(writer.EndElement(), 0);
  EXPECT_EQ(writer.StartElement(VString("empty"), {}), 0);
  EXPECT_EQ(writer.EndElement(), 0);
  writer.WriteComment(VString("done"));
  EXPECT_EQ(writer.EndElement(), 0);
  EXPECT_EQ(writer.EndElement(), -9916);
  EXPECT_EQ(Output(),
            "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
            "<root>\r\n"
            "   <child a=\"x&quot;y\">a&lt;b</child>\r\n"
            "   <empty/>\r\n"
            "      <!--done-->\r\n"
            "</root>\r\n");
}

TEST_F(XMLSaxTest, WithoutIndentationTheDocumentIsOneLine) {
  VXMLSettings settings;
  settings.indentation = false;
  settings.standalone = true;
  XMLQzSaxWriter& writer = Writer(settings);
  writer.StartElement(VString("a"), {});
  writer.WriteCData(VString("x<y"));
  writer.StartElement(VString("b"), {});
  writer.EndElement();
  writer.EndElement();
  EXPECT_EQ(Output(), "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><a><![CDATA[x<y]]><b/></a>");
}

TEST_F(XMLSaxTest, EncodingsGiveTheirMarkAndCharacterReferences) {
  struct Case {
    const char* encoding;
    std::string start;
  } cases[] = {
      {"utf-16", std::string("\xFF\xFE<\0", 4)},
      {"UTF-16BE", std::string("\0<", 2)},
      {"ISO-8859-1", "<?xml"},
  };
  for (const Case& c : cases) {
    VXMLSettings settings;
    settings.encoding = VString(c.encoding);
    XMLQzSaxWriter& writer = Writer(settings);
    ASSERT_TRUE(writer.IsOK()) << c.encoding;
    writer.StartElement(VString("a"), {});
    writer.WriteCharacters(VString("é東"), true);
    writer.EndElement();
    std::string out = Output();
    EXPECT_EQ(out.substr(0, c.start.size()), c.start) << c.encoding;
    if (std::string(c.encoding) == "ISO-8859-1") {
      EXPECT_NE(out.find("encoding=\"ISO-8859-1\""), std::string::npos);
      EXPECT_NE(out.find("<a>\xE9&#x6771;</a>"), std::string::npos) << out;
    }
  }
}

TEST_F(XMLSaxTest, BadNamesAreRefusedAndAttributesStopAtAnEmptyName) {
  XMLQzSaxWriter& writer = Writer(VXMLSettings());
  EXPECT_EQ(writer.StartElement(VString("1bad"), {}), -9918);
  EXPECT_EQ(writer.CountOpenElements(), 0u);
  EXPECT_EQ(writer.StartElement(VString("e"), {{VString("k"), VString("1")}, {VString(), VString("2")}, {VString("z"), VString("3")}}),
            -9923);
  EXPECT_EQ(writer.CountOpenElements(), 1u);
  writer.EndElement();
  EXPECT_NE(Output().find("<e k=\"1\"/>"), std::string::npos);
}

TEST_F(XMLSaxTest, AnEncodingTheLibraryDoesNotKnowMakesNoWriter) {
  VXMLSettings settings;
  settings.encoding = VString("NO-SUCH-ENCODING");
  XMLQzSaxWriter writer(1, settings);
  EXPECT_FALSE(writer.IsOK());
}

}  // namespace
