// The tree's writer against the parser library's own serializer: byte for byte on documents that
// exercise its layout rules, and on random trees built in the library's DOM and read into trees.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>

#include "xml/XMLMgr.h"
#include "xml/XMLParsing.h"
#include "xml/XMLStrings.h"
#include "xml/XMLTree.h"
#include "xml/XMLTreeWriter.h"

using nexa::VString;
using namespace xercesc;

namespace {

// Every node of the tree, document first.
void CollectWriterNodes(DOMNode* node, std::vector<DOMNode*>& out) {
  out.push_back(node);
  for (DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) CollectWriterNodes(child, out);
}

struct WriterComparison {
  int written = 0;  // nodes the writer took on
  int given = 0;    // nodes it left to the library
};

void CollectTreeNodes(xmlNode* node, std::vector<xmlNode*>& out) {
  out.push_back(node);
  for (xmlNode* child = node->children; child; child = child->next) CollectTreeNodes(child, out);
}

// The tree's writer on a node against the library on the same node of its DOM, and the whole
// way (with its hand-over to the library) always.
void CompareTreeWriterOn(const XMLQzDoc& doc, const xmlNode* tree, DOMNode* node, WriterComparison& seen,
                         const std::string& what) {
  for (bool pretty : {false, true}) {
    for (const char* encoding : {"UTF-8", "UTF-16"}) {
      std::string expected, got, whole;
      ASSERT_TRUE(SerialiseWithLibraryToBytes(node, pretty, VString(encoding), expected)) << what;
      if (XMLTreeWriter::WriteBytes(tree, pretty, VString(encoding), &doc.fDefaulted, got)) {
        ++seen.written;
        EXPECT_EQ(got, expected) << what << " tree, " << encoding << (pretty ? " (indented)" : "");
      } else {
        ++seen.given;
      }
      ASSERT_TRUE(SerialiseToBytes(doc, tree, pretty, VString(encoding), whole)) << what;
      EXPECT_EQ(whole, expected) << what << " tree through the library, " << encoding;
    }
    VString expectedText, text;
    ASSERT_TRUE(SerialiseWithLibraryToText(node, pretty, expectedText)) << what;
    ASSERT_TRUE(SerialiseToText(doc, tree, pretty, text)) << what;
    EXPECT_EQ(text.ToUTF8(), expectedText.ToUTF8()) << what << " tree as text";
  }
}

// Both the same document: node for node, the tree against the library.
void CompareTreeWithLibrary(const XMLQzDoc& doc, DOMDocument* document, WriterComparison& seen, const std::string& what) {
  std::vector<xmlNode*> trees;
  std::vector<DOMNode*> nodes;
  CollectTreeNodes(doc.GetDocumentNode(), trees);
  CollectWriterNodes(document, nodes);
  ASSERT_EQ(trees.size(), nodes.size()) << what;
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (nodes[i] == document->getDocumentElement()) continue;
    CompareTreeWriterOn(doc, trees[i], nodes[i], seen, what + " tree node " + std::to_string(i));
  }
}

// Two attributes of one qualified name (in two namespaces): a tree no document can be read into.
bool HoldsTwinAttributes(const DOMNode* node) {
  if (const DOMNamedNodeMap* attributes = node->getAttributes()) {
    for (XMLSize_t i = 0; i < attributes->getLength(); ++i)
      for (XMLSize_t k = i + 1; k < attributes->getLength(); ++k)
        if (XMLString::equals(attributes->item(i)->getNodeName(), attributes->item(k)->getNodeName())) return true;
  }
  for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling())
    if (HoldsTwinAttributes(child)) return true;
  return false;
}

// The library's document read into a tree, compared node for node.
void CompareTreeReadFrom(DOMDocument* document, WriterComparison& seen, const std::string& what) {
  if (HoldsTwinAttributes(document)) return;
  XMLQzDoc doc(xmlNewDoc(BAD_CAST "1.0"));
  XMLTree::ReadFromLibraryDocument(document, doc);
  doc.ReadDocumentInfo();
  CompareTreeWithLibrary(doc, document, seen, what);
}

XMLQzDoc* ParseForWriter(const std::string& text) {
  XMLParseSource source;
  source.kind = XMLParseSource::kBytes;
  source.bytes = text;
  return ParseXMLDocument(source, XMLValidation()).doc;
}

TEST(XMLDOMWriter, LaysOutDocumentsAsTheLibraryDoes) {
  const char* documents[] = {
      "<a/>",
      "<a><b/><c/></a>",
      "<a>text</a>",
      "<a><b>t</b>tail</a>",
      "<a>  <b/>  </a>",
      "<a><b><c/></b></a>",
      "<!--c0--><?p0 d?><a><b><c>x</c><d/></b></a><!--after-->",
      "<a>x<b/>y</a>",
      "<a>\n  <b>\n    <c/>\n  </b>\n</a>",
      "<a><b>\n</b></a>",
      "<a>\n      <b/></a>",
      "<a>  \n  <b/>\n</a>",
      "<a><b/>\n  </a>",
      "<a><b><c>\n </c></b></a>",
      "<a>\r\n<b/>\r</a>",
      "<a><!--x--></a>",
      "<a><![CDATA[x]]><b/></a>",
      "<a><b/><![CDATA[x<y]]></a>",
      "<a>t<!--x--></a>",
      "<a><b/><!--x--></a>",
      "<a><!--x--><b/></a>",
      "<a><!--x--><!--y--></a>",
      "<a><?p?><!--y--></a>",
      "<a><b><?p?></b></a>",
      "<a>\n<?p?>\n<!--y-->\n<b/></a>",
      "<a><b/>t<!--x--></a>",
      "<a z='1' b='2' x='3'><b q='&quot;&amp;&lt;&gt;&apos;&#9;&#10;&#13;'>&amp;&lt;&gt;\"'&#13;\t]]&gt;</b></a>",
      "<a x=\"1\" xmlns=\"u\" b=\"2\" xmlns:p=\"v\"><b>t</b><p:c p:q=\"1\"/>mixed<d><e/><f>x</f></d></a>",
      "<a xmlns=\"u\" xmlns:p=\"v\" x=\"1\" b=\"2\"><b>t</b><p:c p:q=\"1\"/>mixed<d><e/><f>x</f></d></a>",
      "<x:a xmlns:x='v' xmlns='u'><b/><x:c/></x:a>",
      "<a xmlns='u'><b xmlns=''><c/></b></a>",
      "<p:a xmlns:p='v'><p:b xmlns:p='w'><p:c/></p:b><q:d xmlns:q='v' q:e='1'/></p:a>",
      "<a xml:lang='fr' xmlns:xlink='http://www.w3.org/1999/xlink' xlink:href='#'/>",
      "<?xml version='1.0' standalone='yes'?><a>Café — 東京 𝄞</a>",
      "<a>\x01</a>",
  };
  WriterComparison seen;
  for (const char* text : documents) {
    XMLQzDoc* doc = ParseForWriter(text);
    XMLParseSource source;
    source.bytes = text;
    VString problem;
    DOMDocument* library = ParseXMLDocumentAlone(source, problem);
    ASSERT_EQ(doc != nullptr, library != nullptr) << text;
    if (!doc) continue;  // not well formed for the library either
    // The tree the document was parsed into, and the library's parse read into a tree, against
    // the library's parse.
    CompareTreeWithLibrary(*doc, library, seen, text);
    CompareTreeReadFrom(library, seen, text);
    library->release();
    GetXMLManager()->CloseDocument(doc);
  }
  EXPECT_GT(seen.written, 800);
  DestroyXMLManager();
}

// Random trees built through the DOM: names with and without namespaces, attributes and
// declarations, texts of blanks and line ends, comments, instructions and CDATA at any depth.
class RandomWriterTree {
 public:
  explicit RandomWriterTree(unsigned seed) : fRandom(seed) {}

  DOMDocument* Make() {
    static const XMLCh kCore[] = {chLatin_C, chLatin_o, chLatin_r, chLatin_e, chNull};
    DOMImplementation* implementation = DOMImplementationRegistry::getDOMImplementation(kCore);
    bool rootNS = Pick(3) == 0;
    DOMDocument* document = rootNS ? implementation->createDocument(X(Pick(2) ? "urn:u" : "urn:v"), X(Pick(2) ? "r" : "p:r"), nullptr)
                                   : implementation->createDocument(nullptr, X("r"), nullptr);
    if (Pick(4) == 0) document->insertBefore(document->createComment(X(Text())), document->getDocumentElement());
    if (Pick(5) == 0) document->setXmlStandalone(true);
    Fill(document, document->getDocumentElement(), 0);
    if (Pick(4) == 0) document->appendChild(document->createProcessingInstruction(X("pi"), X(Pick(2) ? "" : "d")));
    return document;
  }

 private:
  unsigned Pick(unsigned n) { return std::uniform_int_distribution<unsigned>(0, n - 1)(fRandom); }

  const XMLCh* X(const std::string& utf8) {
    fKeep.emplace_back(utf8.c_str());
    return XMLText(fKeep.back());
  }

  std::string Text() {
    static const char* pieces[] = {" ", "\n", "  ", "\t", "\r", "\r\n", "x", "&", "<", ">", "\"", "'", "]]", "é", "東", "𝄞", "ab"};
    std::string text;
    unsigned count = Pick(5);
    for (unsigned i = 0; i < count; ++i) text += pieces[Pick(sizeof pieces / sizeof *pieces)];
    return text;
  }

  std::string Blanks() {
    static const char* pieces[] = {" ", "\n", "  ", "\n    ", "\n\n", "\t", "\r"};
    std::string text;
    unsigned count = 1 + Pick(3);
    for (unsigned i = 0; i < count; ++i) text += pieces[Pick(sizeof pieces / sizeof *pieces)];
    return text;
  }

  void Attributes(DOMElement* element) {
    static const char* names[] = {"a", "b", "id", "z", "xmlns", "a1", "B"};
    unsigned count = Pick(4);
    for (unsigned i = 0; i < count; ++i) {
      switch (Pick(6)) {
        case 0: element->setAttributeNS(X("http://www.w3.org/2000/xmlns/"), X(Pick(2) ? "xmlns:p" : "xmlns"), X(Pick(2) ? "urn:u" : "urn:w")); break;
        case 1: element->setAttributeNS(X(Pick(2) ? "urn:v" : "urn:w"), X(Pick(2) ? "p:k" : "q:k"), X(Text())); break;
        default: element->setAttribute(X(names[Pick(sizeof names / sizeof *names)]), X(Text())); break;
      }
    }
  }

  void Fill(DOMDocument* document, DOMElement* element, int depth) {
    Attributes(element);
    unsigned count = depth > 4 ? 0 : Pick(5);
    for (unsigned i = 0; i < count; ++i) {
      switch (Pick(9)) {
        case 0:
        case 1:
        case 2: {
          DOMElement* child;
          switch (Pick(4)) {
            case 0: child = document->createElementNS(X(Pick(2) ? "urn:u" : "urn:v"), X(Pick(2) ? "p:e" : "e")); break;
            default: child = document->createElement(X(Pick(2) ? "e" : "f")); break;
          }
          element->appendChild(child);
          Fill(document, child, depth + 1);
          break;
        }
        case 3: element->appendChild(document->createTextNode(X(Blanks()))); break;
        case 4: element->appendChild(document->createTextNode(X(Text()))); break;
        case 5: element->appendChild(document->createComment(X(Pick(2) ? "c" : ""))); break;
        case 6: element->appendChild(document->createProcessingInstruction(X("t"), X(Pick(2) ? "data" : ""))); break;
        case 7: element->appendChild(document->createCDATASection(X(Text()))); break;
        default: element->appendChild(document->createTextNode(X(""))); break;
      }
    }
  }

  std::mt19937 fRandom;
  std::vector<VString> fKeep;
};

TEST(XMLDOMWriter, LaysOutRandomTreesAsTheLibraryDoes) {
  EnsureXMLManager();
  WriterComparison seen;
  for (unsigned seed = 1; seed <= 800 && !HasFailure(); ++seed) {
    RandomWriterTree maker(seed);
    DOMDocument* document = maker.Make();
    CompareTreeReadFrom(document, seen, "seed " + std::to_string(seed));
    document->release();
  }
  EXPECT_GT(seen.written, seen.given);
  DestroyXMLManager();
}

TEST(XMLDOMWriter, LeavesOtherEncodingsAndDocumentTypesToTheLibrary) {
  XMLQzDoc* doc = ParseForWriter("<!DOCTYPE a [<!ENTITY e 'v'>]><a>&e;</a>");
  ASSERT_NE(doc, nullptr);
  std::string out = "kept";
  EXPECT_FALSE(XMLTreeWriter::WriteBytes(doc->GetDocumentNode(), true, VString("UTF-8"), &doc->fDefaulted, out));
  EXPECT_EQ(out, "kept");
  std::string bytes;
  ASSERT_TRUE(SerialiseToBytes(*doc, doc->GetRoot(), false, VString("UTF-8"), bytes));
  EXPECT_NE(bytes.find("<!DOCTYPE a [<!ENTITY e \"v\">]><a>v</a>"), std::string::npos) << bytes;

  XMLQzDoc* plain = ParseForWriter("<a>é東</a>");
  ASSERT_NE(plain, nullptr);
  EXPECT_FALSE(XMLTreeWriter::WriteBytes(plain->GetDocumentNode(), false, VString("ISO-8859-1"), nullptr, out));
  ASSERT_TRUE(SerialiseToBytes(*plain, plain->GetRoot(), false, VString("ISO-8859-1"), bytes));
  EXPECT_NE(bytes.find("<a>\xE9&#x6771;</a>"), std::string::npos) << bytes;
  DestroyXMLManager();
}

}  // namespace
