#include "platform/fundus/VPlainXMLReader.h"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/fundus/VString.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {

std::string PlainUTF8(std::u16string_view text) { return VString(text).ToUTF8(); }

VString PlainText(std::string_view utf8) {
  VString text;
  text.FromUTF8(utf8);
  return text;
}

// The element as one line: name, attributes in order, text in brackets, children.
std::string DescribePlain(const VPlainXMLElement& element) {
  std::string out = "<" + PlainUTF8(element.name);
  for (const auto& [name, value] : element.attributes) out += " " + PlainUTF8(name) + "=" + PlainUTF8(value);
  out += ">[" + PlainUTF8(element.text) + "]";
  for (const VPlainXMLElement& child : element.children) out += DescribePlain(child);
  return out + "</>";
}

// The document with a DOCTYPE, which the plain reader leaves to the XML library, and which changes
// nothing else of what the document reads as.
std::string WithDoctype(const std::string& document) {
  const size_t at = document.compare(0, 5, "<?xml") == 0 ? document.find("?>") + 2 : 0;
  return document.substr(0, at) + "<!DOCTYPE root>" + document.substr(at);
}

std::string BagAsXML(const VValueBag& bag, const VString& rootName) {
  VString xml;
  EXPECT_EQ(bag.DumpXML(xml, rootName, false), VE_OK);
  return xml.ToUTF8();
}

}  // namespace

TEST(VPlainXMLReader, ReadsWhatTheProgramWrites) {
  struct Case {
    const char* document;
    const char* read;
  } cases[] = {
      {"<a/>", "<a>[]</>"},
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- c -->\n<a x='1' y=\"2\"/>\n", "<a x=1 y=2>[]</>"},
      {"<?xml version = '1.0' standalone='yes' ?><a/>", "<a>[]</>"},
      {"\xEF\xBB\xBF<a>t</a>", "<a>[t]</>"},
      {"<a>\r\n <b k=\"v\">x</b>\r <c/> </a>", "<a>[\n \n  ]<b k=v>[x]</><c>[]</></>"},
      {"<a v=\"one\ttwo\r\nthree&#9;four&#10;\">&lt;&gt;&amp;&apos;&quot;&#x41;&#66;</a>",
       "<a v=one two three\tfour\n>[<>&'\"AB]</>"},
      {"<a><![CDATA[<not> & ]]]]><!-- x --><?pi data?>z</a>", "<a>[<not> & ]]z]</>"},
      {"<ns:a xmlns:ns='urn:x' ns:k='v'>\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80</ns:a>",
       "<ns:a xmlns:ns=urn:x ns:k=v>[\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80]</>"},
      {"<a >x<b\n/>y</a\n>", "<a>[xy]<b>[]</></>"},
  };
  for (const Case& c : cases) {
    VPlainXMLElement root;
    ASSERT_TRUE(ReadPlainXML(std::string_view(c.document), 256, root)) << c.document;
    EXPECT_EQ(DescribePlain(root), c.read) << c.document;
    // The same as a text.
    VPlainXMLElement fromText;
    const VString text = PlainText(std::string_view(c.document).substr(
        std::string_view(c.document).compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0));
    ASSERT_TRUE(ReadPlainXML(text.View(), 256, fromText)) << c.document;
    EXPECT_EQ(DescribePlain(fromText), c.read) << c.document;
  }
}

TEST(VPlainXMLReader, LeavesTheRestToTheXMLLibrary) {
  const char* documents[] = {
      "",
      "text",
      "<!DOCTYPE a><a/>",
      "<?xml version='1.1'?><a/>",
      "<?xml version='1.0' encoding='ISO-8859-1'?><a/>",
      " <?xml version='1.0'?><a/>",
      "<?xml version='1.0'encoding='UTF-8'?><a/>",
      "<a>&nbsp;</a>",
      "<a>&#0;</a>",
      "<a>&#xD800;</a>",
      "<a>&#x;</a>",
      "<\xC3\xA9/>",
      "<a \xC3\xA9='1'/>",
      "<a x='1' x='2'/>",
      "<a x='1'y='2'/>",
      "<a x='<'/>",
      "<a x=1/>",
      "<a></b>",
      "<a>",
      "<a>]]></a>",
      "<a><!-- a -- b --></a>",
      "<a><!-- a ---></a>",
      "<a/>text",
      "<a/><b/>",
      "<a>\x01</a>",
      "<a>\xC3</a>",
      "<a>\xC0\xAF</a>",
      "<a>\xED\xA0\x80</a>",
      "\xFF\xFE<\0a\0/\0>\0",
      "<a><?xml version='1.0'?></a>",
      "<a><!ENTITY x 'y'></a>",
      "<a>&amp</a>",
  };
  for (const char* document : documents) {
    VPlainXMLElement root;
    EXPECT_FALSE(ReadPlainXML(std::string_view(document), 256, root)) << document;
  }
  const std::u16string loneSurrogate = u"<a>\xD800</a>";
  VPlainXMLElement root;
  EXPECT_FALSE(ReadPlainXML(std::u16string_view(loneSurrogate), 256, root));
  // A text's declared encoding is not its own: only those it may be read in are taken.
  EXPECT_TRUE(ReadPlainXML(std::u16string_view(u"<?xml version='1.0' encoding='UTF-16'?><a/>"), 256, root));
  EXPECT_FALSE(ReadPlainXML(std::string_view("<?xml version='1.0' encoding='UTF-16'?><a/>"), 256, root));
}

TEST(VPlainXMLReader, NestingBeyondTheLimitIsLeftToTheLibrary) {
  std::string nested;
  for (int i = 0; i < 4; ++i) nested = "<e>" + nested + "</e>";
  VPlainXMLElement root;
  EXPECT_TRUE(ReadPlainXML(std::string_view(nested), 3, root));
  EXPECT_FALSE(ReadPlainXML(std::string_view(nested), 2, root));
}

// A bag read by the plain reader is the bag the XML library reads from the same document.
TEST(VPlainXMLReader, BagsAreThoseTheXMLLibraryReads) {
  const char* documents[] = {
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences>\n\t<general>\n\t\t<recent last=\"/tmp/a b.QZB\" "
      "data=\"\"/>\n\t</general>\n</preferences>\n",
      "<root a=\"1\tx\r\ny\" b='&#9;&lt;'>  <child>text &amp; more</child><child/><other k='v'>  </other>"
      "<mixed>one<inner/>two</mixed><cdata><![CDATA[ keep <this> ]]></cdata>\r\n</root>",
      "<root><!-- note --><?pi x?><e>\xC3\xA9t\xC3\xA9</e>\n  \n</root>",
  };
  for (const char* document : documents) {
    VPlainXMLElement plain;
    ASSERT_TRUE(ReadPlainXML(std::string_view(document), VValueBag::kMaxDepth, plain)) << document;
    VValueBag fromPlain, fromLibrary;
    VString plainRoot, libraryRoot, error;
    ASSERT_EQ(fromPlain.LoadFromXMLBytes(document, std::strlen(document), &plainRoot), VE_OK);
    const std::string withDoctype = WithDoctype(document);
    ASSERT_EQ(fromLibrary.LoadFromXMLBytes(withDoctype.data(), withDoctype.size(), &libraryRoot, &error), VE_OK)
        << error.ToUTF8();
    EXPECT_EQ(plainRoot.ToUTF8(), libraryRoot.ToUTF8());
    EXPECT_EQ(BagAsXML(fromPlain, plainRoot), BagAsXML(fromLibrary, libraryRoot)) << document;
    VValueBag fromText;
    ASSERT_EQ(fromText.LoadFromXML(PlainText(document), &plainRoot), VE_OK);
    EXPECT_EQ(BagAsXML(fromText, plainRoot), BagAsXML(fromLibrary, libraryRoot)) << document;
  }
  // A document that is not well formed still gets the library's error, where it is.
  VValueBag bag;
  VString error;
  ASSERT_EQ(bag.LoadFromXMLBytes("<root>\n  <a>\n</root>", 20, nullptr, &error), VE_XML_PARSE);
  EXPECT_EQ(error.ToUTF8().rfind("line 3, column ", 0), 0u) << error.ToUTF8();
}
