#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include <xercesc/dom/DOM.hpp>

#include "xml/VXmlPrefs.h"
#include "xml/XMLBagReferences.h"
#include "xml/XMLMgr.h"
#include "xml/XMLParsing.h"
#include "xml/tests/NestedXML.h"
#include "xml/XMLStrings.h"
#include "xml/XMLTree.h"

namespace fs = std::filesystem;
using nexa::VString;

namespace {

XMLParseResult ParseText(const std::string& utf8, bool validate = false, const fs::path& grammar = {}) {
  XMLParseSource source;
  source.kind = XMLParseSource::kText;
  source.text = VString(utf8.c_str());
  XMLValidation validation;
  validation.validate = validate;
  if (!grammar.empty()) validation.grammar = nexa::VFilePath(VString(grammar.string().c_str()));
  return ParseXMLDocument(source, validation);
}

std::string TextOf(const xmlNode* node) {
  xmlChar* text = xmlNodeGetContent(node);
  std::string out = XMLTree::Chars(text);
  xmlFree(text);
  return out;
}

std::string RootText(XMLQzDoc* doc) { return TextOf(doc->GetRoot()); }

class XMLDocumentsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fFolder = fs::temp_directory_path() / ("qz-xmldoc-" + std::to_string(::getpid()));
    fs::create_directories(fFolder);
  }
  void TearDown() override {
    DestroyXMLManager();
    fs::remove_all(fFolder);
  }
  fs::path Write(const char* name, const std::string& text) {
    std::ofstream(fFolder / name) << text;
    return fFolder / name;
  }
  fs::path fFolder;
};

TEST_F(XMLDocumentsTest, ReferencesNameRegisteredNodesOfOpenDocumentsOnly) {
  XMLParseResult parsed = ParseText("<a><b><c/></b><d/></a>");
  ASSERT_NE(parsed.doc, nullptr);
  XMLQzDoc* doc = parsed.doc;
  xmlNode* b = XMLTree::FirstElementChild(doc->GetRoot());
  VString rootRef = MakeElementReference(doc, doc->GetRoot());
  VString bRef = MakeElementReference(doc, b);
  VString cRef = MakeElementReference(doc, XMLTree::FirstElementChild(b));
  ASSERT_EQ(rootRef.GetLength(), 16);
  EXPECT_EQ(DecodeElementReference(bRef, true).node, b);

  std::string lower = bRef.ToUTF8();
  for (char& c : lower) c = char(std::tolower(c));
  struct Case {
    const char* what;
    std::string text;
  } refused[] = {
      {"null reference", kNullElementReference},
      {"too short", bRef.ToUTF8().substr(0, 15)},
      {"too long", bRef.ToUTF8() + "0"},
      {"unknown node", rootRef.ToUTF8().substr(0, 8) + "0000FFFF"},
  };
  for (const Case& c : refused) EXPECT_EQ(DecodeElementReference(VString(c.text.c_str()), true).node, nullptr) << c.what;
  // Lowercase digits are skipped, which names another identity (here, none).
  if (lower != bRef.ToUTF8()) {
    EXPECT_NE(DecodeElementReference(VString(lower.c_str()), true).node, b);
  }

  // Removing b forgets it and everything below it, even if its identity comes round again.
  doc->ForgetSubtree(b, true);
  xmlUnlinkNode(b);
  doc->Discard(b);
  EXPECT_EQ(DecodeElementReference(bRef, true).node, nullptr);
  EXPECT_EQ(DecodeElementReference(cRef, true).node, nullptr);
  EXPECT_NE(DecodeElementReference(rootRef, true).node, nullptr);

  GetXMLManager()->CloseDocument(doc);
  EXPECT_EQ(DecodeElementReference(rootRef, true).node, nullptr);
}

TEST_F(XMLDocumentsTest, DocumentNodeStandsForTheRootOnlyWithTheDocumentOption) {
  XMLQzDoc* doc = ParseText("<a/>").doc;
  ASSERT_NE(doc, nullptr);
  VString ref = MakeElementReference(doc, doc->GetDocumentNode());
  EXPECT_EQ(DecodeElementReference(ref, true).node, doc->GetRoot());
  EXPECT_EQ(DecodeElementReference(ref, false).node, doc->GetDocumentNode());
}

TEST_F(XMLDocumentsTest, ExternalEntitiesAreNeverRead) {
  fs::path secret = Write("secret.txt", "top secret");
  for (const std::string& id : {secret.string(), "file://" + secret.string(), std::string("secret.txt")}) {
    XMLParseResult parsed = ParseText("<!DOCTYPE r [<!ENTITY s SYSTEM '" + id + "'>]><r>[&s;]</r>");
    ASSERT_NE(parsed.doc, nullptr) << id << ": " << parsed.problem.ToUTF8();
    EXPECT_EQ(RootText(parsed.doc), "[]") << id;
  }
  // Nor an external DTD subset, whose entity would otherwise fill the text.
  fs::path dtd = Write("outside.dtd", "<!ENTITY s 'from the dtd'>");
  XMLParseResult parsed = ParseText("<!DOCTYPE r SYSTEM '" + dtd.string() + "'><r>x</r>");
  ASSERT_NE(parsed.doc, nullptr) << parsed.problem.ToUTF8();
  EXPECT_EQ(RootText(parsed.doc), "x");
}

TEST_F(XMLDocumentsTest, EntityExpansionAndDepthAreBounded) {
  std::string laughs = "<!DOCTYPE l [<!ENTITY e0 'lol'>";
  for (int i = 1; i <= 9; ++i) {
    laughs += "<!ENTITY e" + std::to_string(i) + " '";
    for (int k = 0; k < 10; ++k) laughs += "&e" + std::to_string(i - 1) + ";";
    laughs += "'>";
  }
  laughs += "]><l>&e9;</l>";
  XMLParseResult bomb = ParseText(laughs);
  EXPECT_EQ(bomb.doc, nullptr);
  EXPECT_FALSE(bomb.problem.IsEmpty());
  // The same from a file, which is read whole for the check.
  XMLParseSource file;
  file.kind = XMLParseSource::kFile;
  file.file = nexa::VFilePath(VString(Write("laughs.xml", laughs).string().c_str()));
  XMLParseResult fileBomb = ParseXMLDocument(file, XMLValidation());
  EXPECT_EQ(fileBomb.doc, nullptr);
  EXPECT_NE(fileBomb.problem.ToUTF8().find("expand past the limit"), std::string::npos) << fileBomb.problem.ToUTF8();

  std::string deep;
  for (int i = 0; i <= kMaxElementDepth + 1; ++i) deep += "<e>";
  for (int i = 0; i <= kMaxElementDepth + 1; ++i) deep += "</e>";
  XMLParseResult tooDeep = ParseText(deep);
  EXPECT_EQ(tooDeep.doc, nullptr);
  EXPECT_NE(tooDeep.problem.ToUTF8().find("nested deeper"), std::string::npos);

  std::string fine;
  for (int i = 0; i < 100; ++i) fine += "<e>";
  for (int i = 0; i < 100; ++i) fine += "</e>";
  EXPECT_NE(ParseText(fine).doc, nullptr);

  // The depth counts from the root down to the deepest node, text included, whatever comes
  // before and after the deep branch.
  auto branch = [](int levels, const char* inside) {
    std::string text = "<r><a>t</a>";
    for (int i = 0; i < levels; ++i) text += "<e>";
    text += inside;
    for (int i = 0; i < levels; ++i) text += "</e>";
    return text + "<b>t</b></r>";
  };
  EXPECT_NE(ParseText(branch(kMaxElementDepth, "")).doc, nullptr);
  EXPECT_NE(ParseText(branch(kMaxElementDepth - 1, "x")).doc, nullptr);
  EXPECT_EQ(ParseText(branch(kMaxElementDepth, "x")).doc, nullptr);
  EXPECT_EQ(ParseText(branch(kMaxElementDepth + 1, "")).doc, nullptr);
}

// A document far deeper than the limit is stopped where its first element too deep opens (only
// a parse that stops there knows the place), from a text, bytes or a file, and as a fragment.
TEST_F(XMLDocumentsTest, ParseStopsAtTheFirstElementTooDeep) {
  std::string deep = "<?xml version='1.0'?>\n";
  for (int i = 0; i < 10000; ++i) deep += "<e>";
  for (int i = 0; i < 10000; ++i) deep += "</e>";
  // Line 2: the root and the 1000 levels below it, three characters a tag, then the one too deep.
  const std::string where = " : line 2, column " + std::to_string((kMaxElementDepth + 2) * 3 + 1) + ".";
  XMLParseSource bytes;
  bytes.bytes = deep;
  XMLParseSource file;
  file.kind = XMLParseSource::kFile;
  file.file = nexa::VFilePath(VString(Write("deep.xml", deep).string().c_str()));
  for (const XMLParseResult& refused :
       {ParseText(deep), ParseText(deep, true), ParseXMLDocument(bytes, XMLValidation()),
        ParseXMLDocument(file, XMLValidation())}) {
    EXPECT_EQ(refused.doc, nullptr);
    std::string problem = refused.problem.ToUTF8();
    EXPECT_NE(problem.find("nested deeper than the limit of 1000 levels" + where), std::string::npos) << problem;
  }
  VString alone;
  EXPECT_EQ(ParseXMLDocumentAlone(bytes, alone), nullptr);
  EXPECT_NE(alone.ToUTF8().find("nested deeper"), std::string::npos) << alone.ToUTF8();

  XMLQzDoc* doc = ParseText("<a/>").doc;
  ASSERT_NE(doc, nullptr);
  EXPECT_FALSE(ParseFragmentInto(VString(deep.substr(deep.find('<', 1)).c_str()), *doc, doc->GetRoot(), nullptr));
  EXPECT_EQ(doc->GetRoot()->children, nullptr);
}

// A fragment's depth counts from where it goes: nodes it would put past the limit are refused and
// nothing is inserted.
TEST_F(XMLDocumentsTest, FragmentDepthCountsFromItsTarget) {
  const auto nested = NestedElements;
  // The deepest element is at level kMaxElementDepth - 1.
  XMLQzDoc* doc = ParseText(nested(kMaxElementDepth, "")).doc;
  ASSERT_NE(doc, nullptr);
  xmlNode* target = doc->GetRoot();
  while (target->children) target = target->children;
  struct Case {
    std::string fragment;
    bool inserted;
  };
  const Case cases[] = {{nested(1, ""), true},     {nested(2, ""), false},          {"x", true},
                        {nested(1, "x"), false},   {nested(kMaxElementDepth, ""), false}};
  for (const Case& c : cases) {
    EXPECT_EQ(ParseFragmentInto(VString(c.fragment.c_str()), *doc, target, nullptr), c.inserted) << c.fragment.substr(0, 20);
    EXPECT_EQ(target->children != nullptr, c.inserted) << c.fragment.substr(0, 20);
    while (xmlNode* child = target->children) {
      xmlUnlinkNode(child);
      doc->Discard(child);
    }
  }
}

TEST_F(XMLDocumentsTest, ProblemsCarryTheirLineAndColumn) {
  XMLParseResult broken = ParseText("<a>\n  <b></c>\n</a>");
  ASSERT_EQ(broken.doc, nullptr);
  EXPECT_NE(broken.problem.ToUTF8().find(": line 2, column"), std::string::npos) << broken.problem.ToUTF8();

  fs::path schema = Write("n.xsd",
                          "<xs:schema xmlns:xs='http://www.w3.org/2001/XMLSchema'>"
                          "<xs:element name='n' type='xs:integer'/></xs:schema>");
  EXPECT_NE(ParseText("<n>12</n>", true, schema).doc, nullptr);
  XMLParseResult invalid = ParseText("<n>twelve</n>", true, schema);
  ASSERT_EQ(invalid.doc, nullptr);
  EXPECT_NE(invalid.problem.ToUTF8().find("line 1, column"), std::string::npos) << invalid.problem.ToUTF8();
  // Not validating, the same document is kept.
  EXPECT_NE(ParseText("<n>twelve</n>").doc, nullptr);
}

// Plain UTF-8 documents are read by libxml2, the others (a document type, another encoding) by
// the parser library into the same tree: the record tells the same of both, and its attributes
// come in the library's order, by name, namespace declarations among them.
TEST_F(XMLDocumentsTest, EveryParseGivesTheSameRecord) {
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"plain", "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><a z='1' xmlns:p='u' b='2' p:c='3'><p:b/>t</a>"},
      {"document type", "<?xml version='1.0' encoding='UTF-8' standalone='yes'?><!DOCTYPE a><a z='1' xmlns:p='u' b='2' p:c='3'><p:b/>t</a>"},
      {"other encoding", "<?xml version='1.0' encoding='ISO-8859-1' standalone='yes'?><a z='1' xmlns:p='u' b='2' p:c='3'><p:b/>t</a>"},
  };
  for (const Case& c : cases) {
    for (XMLParseSource::Kind kind : {XMLParseSource::kBytes, XMLParseSource::kFile}) {
      XMLParseSource source;
      source.kind = kind;
      source.bytes = c.text;
      fs::path file = Write("same.xml", c.text);
      source.file = nexa::VFilePath(VString(file.string().c_str()));
      XMLParseResult parsed = ParseXMLDocument(source, XMLValidation());
      ASSERT_NE(parsed.doc, nullptr) << c.what << ": " << parsed.problem.ToUTF8();
      XMLQzDoc* doc = parsed.doc;
      // The library's own order of the same element's attributes.
      VString problem;
      xercesc::DOMDocument* library = ParseXMLDocumentAlone(source, problem);
      ASSERT_NE(library, nullptr) << c.what;
      std::string libraryNames;
      const xercesc::DOMNamedNodeMap* attributes = library->getDocumentElement()->getAttributes();
      for (XMLSize_t i = 0; i < attributes->getLength(); ++i)
        libraryNames += XMLToVString(attributes->item(i)->getNodeName()).ToUTF8() + "=" +
                        XMLToVString(attributes->item(i)->getNodeValue()).ToUTF8() + " ";
      library->release();
      std::string names;
      for (const XMLTree::Attribute& attribute : XMLTree::AttributesOf(doc->GetRoot())) names += attribute.name + "=" + attribute.value + " ";
      EXPECT_EQ(names, libraryNames) << c.what;
      EXPECT_EQ(names, "b=2 p:c=3 xmlns:p=u z=1 ") << c.what;
      EXPECT_EQ(doc->fVersion.ToUTF8(), "1.0") << c.what;
      EXPECT_EQ(doc->GetDocument()->standalone, 1) << c.what;
      EXPECT_EQ(doc->fURI.ToUTF8(), kind == XMLParseSource::kFile ? "file://" + file.string() : std::string("Blob")) << c.what;
      EXPECT_EQ(doc->GetSettings().encoding.ToUTF8(), std::string(c.what) == "other encoding" ? "ISO-8859-1" : "UTF-8")
          << c.what;
      EXPECT_EQ(XMLTree::NodeName(XMLTree::FirstElementChild(doc->GetRoot())).ToUTF8(), "p:b") << c.what;
      EXPECT_EQ(RootText(doc), "t") << c.what;
      GetXMLManager()->CloseDocument(doc);
    }
  }
}

// A copy into another document keeps the xml prefix's namespace and leaves out what the grammar
// defaulted, as an import does; a value set over a default is the method's and is written.
TEST_F(XMLDocumentsTest, CopiesKeepTheXmlPrefixAndSetDefaultsAreWritten) {
  XMLQzDoc* from = ParseText("<!DOCTYPE a [<!ATTLIST b k CDATA 'd'>]><a><b xml:lang='fr' id='1'/></a>").doc;
  ASSERT_NE(from, nullptr);
  XMLQzDoc* to = ParseText("<t/>").doc;
  ASSERT_NE(to, nullptr);
  xmlNode* b = XMLTree::FirstElementChild(from->GetRoot());
  XMLTree::Attribute k;
  ASSERT_TRUE(XMLTree::FindAttribute(b, "k", k));
  EXPECT_EQ(k.value, "d");
  XMLTree::InsertChild(to->GetRoot(), XMLTree::CopyTree(b, *to, from), nullptr);
  ASSERT_TRUE(ParseFragmentInto(VString("<c xml:lang='de'/>"), *to, to->GetRoot(), nullptr));
  std::string bytes;
  ASSERT_TRUE(SerialiseToBytes(*from, from->GetRoot(), false, VString("UTF-8"), bytes));
  EXPECT_NE(bytes.find("<a><b id=\"1\" xml:lang=\"fr\"/></a>"), std::string::npos) << bytes;
  XMLTree::SetAttribute(*from, b, "k", "set");
  ASSERT_TRUE(SerialiseToBytes(*from, from->GetRoot(), false, VString("UTF-8"), bytes));
  EXPECT_NE(bytes.find("<a><b id=\"1\" k=\"set\" xml:lang=\"fr\"/></a>"), std::string::npos) << bytes;
  GetXMLManager()->CloseDocument(from);
  ASSERT_TRUE(SerialiseToBytes(*to, to->GetRoot(), false, VString("UTF-8"), bytes));
  EXPECT_NE(bytes.find("<t><b id=\"1\" xml:lang=\"fr\"/><c xml:lang=\"de\"/></t>"), std::string::npos) << bytes;
}

// What libxml2 finds wrong in a fragment the parser library may take: a namespace name with a blank.
TEST_F(XMLDocumentsTest, FragmentsLibxml2RefusesGoThroughTheLibrary) {
  XMLQzDoc* doc = ParseText("<a/>").doc;
  ASSERT_NE(doc, nullptr);
  ASSERT_TRUE(ParseFragmentInto(VString("<p:x xmlns:p='a b' p:k='1'/>"), *doc, doc->GetRoot(), nullptr));
  xmlNode* x = XMLTree::FirstElementChild(doc->GetRoot());
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(XMLTree::NodeName(x).ToUTF8(), "p:x");
  EXPECT_EQ(XMLTree::CountAttributes(x), 2u);
  VString text;
  ASSERT_TRUE(SerialiseToText(*doc, x, false, text));
  EXPECT_EQ(text.ToUTF8(), "<p:x xmlns:p=\"a b\" p:k=\"1\"/>");
  EXPECT_FALSE(ParseFragmentInto(VString("<p:x>"), *doc, doc->GetRoot(), nullptr));
}

// Elements below the root are found by "id" or "xml:id", any element by an identifier its grammar
// declares; the root by its "id" only when the grammar declares it.
TEST_F(XMLDocumentsTest, ElementsFoundByTheirIdentifiers) {
  for (const char* text : {"<a id='r'><b key='k9'/><c id='c1'/><d xml:id='d1'/></a>",
                           "<!DOCTYPE a [<!ATTLIST b key ID #IMPLIED>]><a id='r'><b key='k9'/><c id='c1'/><d xml:id='d1'/></a>"}) {
    XMLQzDoc* doc = ParseText(text).doc;
    ASSERT_NE(doc, nullptr) << text;
    const bool declared = std::string(text).find("ATTLIST") != std::string::npos;
    xmlNode* found = doc->FindElementById(VString("k9"));
    EXPECT_EQ(found ? XMLTree::NodeName(found).ToUTF8() : "", declared ? "b" : "") << text;
    found = doc->FindElementById(VString("c1"));
    EXPECT_EQ(found ? XMLTree::NodeName(found).ToUTF8() : "", "c") << text;
    found = doc->FindElementById(VString("d1"));
    EXPECT_EQ(found ? XMLTree::NodeName(found).ToUTF8() : "", "d") << text;
    EXPECT_EQ(doc->FindElementById(VString("r")), nullptr) << text;
  }
}

// UTF-16 without a byte-order mark is the library's to read, and keeps the encoding it declares.
TEST_F(XMLDocumentsTest, UTF16WithoutAMarkKeepsItsEncoding) {
  const std::u16string text = u"<?xml version='1.0' encoding='UTF-16'?><a>\u00E9</a>";
  XMLParseSource source;
  for (char16_t unit : text) {
    source.bytes.push_back(char(unit & 0xFF));
    source.bytes.push_back(char(unit >> 8));
  }
  XMLParseResult parsed = ParseXMLDocument(source, XMLValidation());
  ASSERT_NE(parsed.doc, nullptr) << parsed.problem.ToUTF8();
  EXPECT_EQ(parsed.doc->GetSettings().encoding.ToUTF8(), "UTF-16");
  EXPECT_EQ(RootText(parsed.doc), "é");
}

TEST_F(XMLDocumentsTest, TextIgnoresTheEncodingItsDeclarationNames) {
  XMLParseResult parsed = ParseText("<?xml version='1.0' encoding='ISO-8859-1'?><a>é東</a>");
  ASSERT_NE(parsed.doc, nullptr);
  EXPECT_EQ(RootText(parsed.doc), "é東");
  EXPECT_EQ(parsed.doc->GetSettings().encoding.ToUTF8(), "ISO-8859-1");
}

TEST_F(XMLDocumentsTest, SerialisedDocumentParsesBackWithItsNonAsciiText) {
  XMLQzDoc* doc = ParseText("<a k='Zoë'><b>Café — 東京</b><c/></a>").doc;
  ASSERT_NE(doc, nullptr);
  std::string bytes;
  ASSERT_TRUE(SerialiseToBytes(*doc, doc->GetRoot(), false, VString("UTF-8"), bytes));
  EXPECT_EQ(bytes.substr(0, 3), "\xEF\xBB\xBF");
  EXPECT_NE(bytes.find("<?xml"), std::string::npos);
  XMLParseSource source;
  source.bytes = bytes;
  XMLQzDoc* again = ParseXMLDocument(source, XMLValidation()).doc;
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(RootText(again), "Café — 東京");
  XMLTree::Attribute k;
  ASSERT_TRUE(XMLTree::FindAttribute(again->GetRoot(), "k", k));
  EXPECT_EQ(k.value, "Zoë");

  // A child element alone: no declaration.
  VString text;
  ASSERT_TRUE(SerialiseToText(*doc, XMLTree::FirstElementChild(doc->GetRoot()), false, text));
  EXPECT_EQ(text.ToUTF8(), "<b>Café — 東京</b>");
}

TEST_F(XMLDocumentsTest, FragmentsInsertTheirNodes) {
  XMLQzDoc* doc = ParseText("<a>t</a>").doc;
  ASSERT_NE(doc, nullptr);
  EXPECT_TRUE(ParseFragmentInto(VString("<x/>y<z>w</z>"), *doc, doc->GetRoot(), nullptr));
  VString text;
  SerialiseToText(*doc, XMLTree::FirstElementChild(doc->GetRoot()), false, text);
  EXPECT_EQ(text.ToUTF8(), "<x/>");
  EXPECT_EQ(RootText(doc), "tyw");
  // Each node keeps its own: the inserted text is not merged into the one before it.
  int texts = 0;
  for (xmlNode* child = doc->GetRoot()->children; child; child = child->next) texts += child->type == XML_TEXT_NODE;
  EXPECT_EQ(texts, 2);
  EXPECT_FALSE(ParseFragmentInto(VString("<unclosed>"), *doc, doc->GetRoot(), nullptr));
  EXPECT_FALSE(ParseFragmentInto(VString(), *doc, doc->GetRoot(), nullptr));
}

TEST_F(XMLDocumentsTest, ElementPaths) {
  struct Case {
    const char* path;
    bool valid;
    bool isPath;
  } cases[] = {
      {"name", true, false},   {"a/b", true, true},      {"/a/b[2]", true, true}, {"a[0]", false, true},
      {"a[x]", false, true},   {"a[2", false, true},     {"a//b", false, true},   {"1a/b", false, true},
      {"a/b[10]", true, true}, {"ns:a/ns:b", true, true},
  };
  for (const Case& c : cases) {
    VXmlPrefs::PathCheck check = VXmlPrefs::CheckElementPath(VString(c.path));
    EXPECT_EQ(check.valid, c.valid) << c.path;
    EXPECT_EQ(check.isPath, c.isPath) << c.path;
  }

  XMLQzDoc* doc = ParseText("<r><s><t>1</t><t>2</t></s><s><t>3</t></s></r>").doc;
  ASSERT_NE(doc, nullptr);
  xmlNode* root = doc->GetRoot();
  xmlNode* second = VXmlPrefs::FindElementByPath(root, VString("s/t[2]"), false, false);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(TextOf(second), "2");
  EXPECT_EQ(VXmlPrefs::FindElementByPath(root, VString("s/t[3]"), false, false), nullptr);
  EXPECT_EQ(VXmlPrefs::FindAllElementsByPath(root, VString("s/t")).size(), 3u);
  // Creating reaches the n-th element by adding as many as needed.
  xmlNode* made = VXmlPrefs::FindElementByPath(root, VString("u/v[3]"), true, false);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(VXmlPrefs::FindAllElementsByPath(root, VString("u/v")).size(), 3u);
  EXPECT_EQ(VXmlPrefs::FindElementByPath(root, VString("u/v[3]"), false, false), made);
  // A huge index makes nothing rather than a billion elements.
  EXPECT_EQ(VXmlPrefs::FindElementByPath(root, VString("w[999999999]"), true, false), nullptr);
  EXPECT_EQ(VXmlPrefs::FindElementByPath(root, VString("w[999999999]"), true, true), nullptr);
  EXPECT_TRUE(VXmlPrefs::FindAllElementsByPath(root, VString("w")).empty());
}

TEST_F(XMLDocumentsTest, BagsReadFromAndWrittenIntoReferencedElements) {
  XMLParseResult parsed = ParseText("<doc><settings format=\"2\"><field name=\"a\"/></settings><keep/></doc>");
  ASSERT_NE(parsed.doc, nullptr);
  xmlNode* settings = XMLTree::FirstElementChild(parsed.doc->GetRoot());
  VString ref = MakeElementReference(parsed.doc, settings);
  VString keepRef = MakeElementReference(parsed.doc, XMLTree::NextElementSibling(settings));

  nexa::VRefPtr<nexa::VValueBag> bag = ReadBagFromDOMReference(ref);
  ASSERT_TRUE(bag);
  VString format;
  ASSERT_TRUE(bag->GetString(VString("format"), format));
  EXPECT_EQ(format.ToUTF8(), "2");

  nexa::VValueBag written;
  written.SetString(VString("format"), VString("3"));
  written.SetString(VString("target"), VString("x&y"));
  ASSERT_TRUE(WriteBagToDOMReference(ref, written));
  // The element keeps its place and name; its old attributes and content are gone; other
  // elements of the document are untouched and still addressable.
  VString text;
  ASSERT_TRUE(SerialiseToText(*parsed.doc, parsed.doc->GetRoot(), false, text));
  std::string xml = text.ToUTF8();
  EXPECT_NE(xml.find("<settings format=\"3\" target=\"x&amp;y\"/><keep/>"), std::string::npos) << xml;
  EXPECT_EQ(DecodeElementReference(keepRef, true).node, XMLTree::NextElementSibling(settings));
  nexa::VRefPtr<nexa::VValueBag> again = ReadBagFromDOMReference(ref);
  ASSERT_TRUE(again);
  EXPECT_TRUE(again->GetString(VString("target"), format));
  EXPECT_EQ(format.ToUTF8(), "x&y");

  // Texts that name no element: nothing read, nothing written.
  for (const char* other : {"0000000000000000", "not a reference", ""}) {
    EXPECT_FALSE(ReadBagFromDOMReference(VString(other))) << other;
    EXPECT_FALSE(WriteBagToDOMReference(VString(other), written)) << other;
  }
}

}  // namespace

