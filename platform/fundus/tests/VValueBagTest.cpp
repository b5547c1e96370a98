#include "platform/fundus/VValueBag.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/VJSONWriter.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VUUID.h"

using namespace nexa;

namespace {

using Bytes = std::vector<uBYTE>;

VString Attr(const VValueBag& bag, const char* name) {
  VString out;
  bag.GetString(VString(name), out);
  return out;
}

std::vector<std::string> AttributeNames(const VValueBag& bag) {
  std::vector<std::string> names;
  VString name;
  for (VIndex i = 1; bag.GetNthAttribute(i, &name); ++i) names.push_back(name.ToUTF8());
  return names;
}

std::vector<std::string> ElementNames(const VValueBag& bag) {
  std::vector<std::string> names;
  for (VIndex i = 1; i <= bag.GetElementNamesCount(); ++i) names.push_back(bag.GetNthElementName(i)->ToUTF8());
  return names;
}

// Compares two trees: the same attributes (as text, in order) and elements (in order).
void ExpectSameTree(const VValueBag& a, const VValueBag& b, const std::string& where = "/") {
  SCOPED_TRACE(where);
  ASSERT_EQ(AttributeNames(a), AttributeNames(b));
  VString name;
  for (VIndex i = 1; i <= a.GetAttributesCount(); ++i) {
    VString va, vb;
    a.GetNthAttribute(i, &name)->GetString(va);
    b.GetNthAttribute(i, nullptr)->GetString(vb);
    EXPECT_EQ(va.ToU16(), vb.ToU16()) << name.ToUTF8();
  }
  ASSERT_EQ(ElementNames(a), ElementNames(b));
  for (VIndex i = 1; i <= a.GetElementNamesCount(); ++i) {
    const VString& element = *a.GetNthElementName(i);
    ASSERT_EQ(a.GetElementsCount(element), b.GetElementsCount(element));
    for (VIndex k = 1; k <= a.GetElementsCount(element); ++k) {
      ExpectSameTree(*a.GetElement(element, k), *b.GetElement(element, k),
                     where + element.ToUTF8() + "[" + std::to_string(k) + "]/");
    }
  }
}

// A bag that exercises what the forms must keep.
VRefPtr<VValueBag> SampleBag() {
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag);
  bag->SetString("zeta", "last name first");
  bag->SetString("title", VString(u"Caf\u00E9 \u65E5\u672C \U0001F600"));
  bag->SetString("tricky", "a<b & \"c\" 'd' > e\ttab\nline\rreturn");
  bag->SetString("empty", "");
  VValueBag* item = bag->AddElement("item");
  item->SetString("id", "1");
  bag->AddElement("group")->AddElement("sub")->SetString("deep", "yes");
  item = bag->AddElement("item");
  item->SetString("id", "2");
  item->SetString(VValueBag::CDataAttributeName(), VString(u"  text with <markup> & \u00FC  "));
  bag->AddElement("alpha");
  return bag;
}

Bytes WriteBag(const VValueBag& bag, bool bigEndian) {
  VPtrStream s;
  if (bigEndian) {
    s.SetBigEndian();
  } else {
    s.SetLittleEndian();
  }
  EXPECT_EQ(s.OpenWriting(), VE_OK);
  EXPECT_EQ(bag.WriteToStream(&s), VE_OK);
  EXPECT_EQ(s.CloseWriting(), VE_OK);
  auto* p = static_cast<const uBYTE*>(s.GetDataPtr());
  return Bytes(p, p + s.GetDataSize());
}

VError ReadBag(const Bytes& bytes, VValueBag& bag, bool readerSwaps = false) {
  VConstPtrStream s(bytes.data(), bytes.size());
  s.SetNeedSwap(readerSwaps);
  EXPECT_EQ(s.OpenReading(), VE_OK);
  VError err = bag.ReadFromStream(&s);
  EXPECT_EQ(s.NeedSwap(), readerSwaps);  // the bag's own order does not leak out
  return err;
}

}  // namespace

TEST(VValueBag, AttributesKeepInsertionOrderAndReplaceInPlace) {
  VValueBag bag;
  bag.SetString("b", "1");
  bag.SetString("a", "2");
  bag.SetString("c", "3");
  bag.SetString("a", "two");
  EXPECT_EQ(AttributeNames(bag), (std::vector<std::string>{"b", "a", "c"}));
  EXPECT_EQ(Attr(bag, "a"), VString("two"));
  bag.RemoveAttribute("b");
  bag.RemoveAttribute("missing");
  EXPECT_EQ(AttributeNames(bag), (std::vector<std::string>{"a", "c"}));
  EXPECT_FALSE(bag.AttributeExists("A"));  // names are exact

  sLONG value = 77;
  EXPECT_FALSE(bag.GetLong("missing", value));
  EXPECT_EQ(value, 77);  // left alone when absent
}

TEST(VValueBag, TypedGettersConvertStoredValues) {
  VValueBag bag;
  bag.SetString("n", "42");
  bag.SetString("t", "TRUE");
  bag.SetString("f", "false");
  bag.SetLong("l", -7);
  bag.SetBool("b", true);
  bag.SetReal("r", 2.5);
  sLONG l = 0;
  EXPECT_TRUE(bag.GetLong("n", l));
  EXPECT_EQ(l, 42);
  bool b = false;
  EXPECT_TRUE(bag.GetBool("t", b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(bag.GetBool("f", b));
  EXPECT_FALSE(b);
  EXPECT_TRUE(bag.GetBool("b", b));
  EXPECT_TRUE(b);
  EXPECT_TRUE(bag.GetLong("l", l));
  EXPECT_EQ(l, -7);
  Real r = 0;
  EXPECT_TRUE(bag.GetReal("r", r));
  EXPECT_EQ(r, 2.5);
  VString text;
  EXPECT_TRUE(bag.GetAttribute("n", text));
  EXPECT_EQ(text, VString("42"));
}

TEST(VValueBag, ElementsKeepNameOrderAndShareTheVeryBags) {
  VValueBag bag;
  auto child = VRefPtr<VValueBag>::Adopt(new VValueBag);
  bag.AddElement("b", child.Get());
  bag.AddElement("a");
  bag.AddElement("b");
  EXPECT_EQ(ElementNames(bag), (std::vector<std::string>{"b", "a"}));
  EXPECT_EQ(bag.GetElementsCount("b"), 2);
  EXPECT_EQ(bag.GetElement("b", 1), child.Get());
  EXPECT_EQ(child->GetRefCount(), 2);
  EXPECT_EQ(bag.GetElements("b")->Find(child.Get()), 1);

  VValueBag* retained = bag.RetainElement("b", 1);
  EXPECT_EQ(child->GetRefCount(), 3);
  retained->Release();

  bag.ReplaceElement("b", child.Get());
  EXPECT_EQ(bag.GetElementsCount("b"), 1);
  EXPECT_EQ(bag.GetElement("b"), child.Get());
  bag.RemoveElement("b", 1);
  EXPECT_EQ(ElementNames(bag), (std::vector<std::string>{"a"}));
  EXPECT_EQ(child->GetRefCount(), 1);
  EXPECT_EQ(bag.GetElement("a", 2), nullptr);
  EXPECT_EQ(bag.GetElements("none"), nullptr);
}

TEST(VValueBag, PathsReachNestedElementsAndAttributes) {
  VValueBag bag;
  bag.SetAttributeByPath("web/standalone_server/configuration/port", VString("8080"));
  bag.SetAttributeByPath("web/standalone_server/configuration/name", VString("main"));
  EXPECT_EQ(bag.GetElementsCount("web"), 1);
  const VValueBag* config = bag.GetElementByPath("web/standalone_server/configuration");
  ASSERT_NE(config, nullptr);
  EXPECT_EQ(AttributeNames(*config), (std::vector<std::string>{"port", "name"}));
  const VValueSingle* port = bag.GetAttributeByPath("web//standalone_server/configuration/port");
  ASSERT_NE(port, nullptr);
  EXPECT_EQ(port->GetLong(), 8080);
  EXPECT_EQ(bag.GetAttributeByPath("web/missing/port"), nullptr);
  EXPECT_EQ(bag.GetElementByPath(""), &bag);
  EXPECT_EQ(bag.GetElementByPath("web/other", false), nullptr);
  EXPECT_NE(bag.GetElementByPath("web/other", true), nullptr);

  std::vector<std::string_view> keys;
  const char* path = "a/bc//d/";
  VValueBag::GetKeysFromUTF8PathNoCopy(path, keys);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[1], "bc");
  EXPECT_EQ(keys[1].data(), path + 2);  // views into the text
}

TEST(VValueBag, CopiesAreDeepAndIndependent) {
  VRefPtr<VValueBag> original = SampleBag();
  std::unique_ptr<VValueBag> copy(static_cast<VValueBag*>(original->Clone()));
  ExpectSameTree(*original, *copy);
  EXPECT_NE(copy->GetElement("item"), original->GetElement("item"));
  copy->GetElementByPath("group/sub", false)->SetString("deep", "changed");
  EXPECT_EQ(Attr(*original->GetElementByPath("group/sub"), "deep"), VString("yes"));

  VValueBag assigned;
  assigned = *original;
  ExpectSameTree(*original, assigned);
  // Assigning a bag from inside its own tree keeps the source alive while copying.
  *original = *original->GetElement("group");
  EXPECT_EQ(ElementNames(*original), (std::vector<std::string>{"sub"}));
}

// The stream form, byte for byte from its layout.
TEST(VValueBag, StreamFormMatchesTheLayout) {
  VValueBag bag;
  bag.SetString("a", "x");
  bag.AddElement("e")->SetString("b", "y");
  const Bytes big = {
      'V', 'B', 'A', 'G',           // tag in the writer's order
      0x00, 0x01,                   // version
      0x00, 0x00, 0x00, 0x01,       // attributes
      0x00, 0x00, 0x00, 0x01, 0x00, 'a',
      0x00, 0x0A, 0x00,             // kind 10 (string), not null
      0x00, 0x00, 0x00, 0x01, 0x00, 'x',
      0x00, 0x00, 0x00, 0x01,       // element names
      0x00, 0x00, 0x00, 0x01, 0x00, 'e',
      0x00, 0x00, 0x00, 0x01,       // bags of that name
      0x00, 0x00, 0x00, 0x01,       //   attributes
      0x00, 0x00, 0x00, 0x01, 0x00, 'b',
      0x00, 0x0A, 0x00,
      0x00, 0x00, 0x00, 0x01, 0x00, 'y',
      0x00, 0x00, 0x00, 0x00,       //   element names
  };
  const Bytes little = {
      'G', 'A', 'B', 'V', 0x01, 0x00,
      0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 'a', 0x00,
      0x0A, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 'x', 0x00,
      0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 'e', 0x00,
      0x01, 0x00, 0x00, 0x00,
      0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 'b', 0x00,
      0x0A, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 'y', 0x00,
      0x00, 0x00, 0x00, 0x00,
  };
  EXPECT_EQ(WriteBag(bag, true), big);
  EXPECT_EQ(WriteBag(bag, false), little);
}

TEST(VValueBag, StreamFormRoundTripsInEitherOrder) {
  VRefPtr<VValueBag> bag = SampleBag();
  for (bool bigEndian : {true, false}) {
    for (bool readerSwaps : {false, true}) {
      SCOPED_TRACE(testing::Message() << bigEndian << readerSwaps);
      VValueBag back;
      back.SetString("stale", "removed by the read");
      ASSERT_EQ(ReadBag(WriteBag(*bag, bigEndian), back, readerSwaps), VE_OK);
      ExpectSameTree(*bag, back);
    }
  }
}

TEST(VValueBag, BagInsideAValueStreamReadsBack) {
  VRefPtr<VValueBag> bag = SampleBag();
  VPtrStream s;
  ASSERT_EQ(s.OpenWriting(), VE_OK);
  s.PutLong(99);
  s.PutValue(*bag);
  s.PutLong(100);
  ASSERT_EQ(s.CloseWriting(), VE_OK);
  ASSERT_EQ(s.OpenReading(), VE_OK);
  EXPECT_EQ(s.GetLong(), 99);
  std::unique_ptr<VValue> value(s.GetValue());
  ASSERT_NE(value, nullptr);
  ASSERT_EQ(value->GetValueKind(), VK_BAG);
  ExpectSameTree(*bag, *static_cast<VValueBag*>(value.get()));
  EXPECT_EQ(s.GetLong(), 100);
}

TEST(VValueBag, TruncatedStreamAtAnyLengthIsAnErrorAndLeavesTheBagEmpty) {
  Bytes bytes = WriteBag(*SampleBag(), true);
  for (size_t length = 0; length < bytes.size(); ++length) {
    Bytes cut(bytes.begin(), bytes.begin() + length);
    VValueBag bag;
    VError err = ReadBag(cut, bag);
    ASSERT_NE(err, VE_OK) << length;
    ASSERT_TRUE(bag.IsEmpty()) << length;
  }
}

TEST(VValueBag, BadStreamDataIsRefused) {
  struct Case {
    const char* what;
    Bytes bytes;
  };
  const Case cases[] = {
      {"wrong tag", {'V', 'B', 'A', 'X', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"unknown version", {'V', 'B', 'A', 'G', 0, 2, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"negative count", {'V', 'B', 'A', 'G', 0, 1, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}},
      {"attribute of an unknown kind", {'V', 'B', 'A', 'G', 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 'a', 0, 60, 0}},
      {"a bag as attribute value", {'V', 'B', 'A', 'G', 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 'a', 0, VK_BAG, 0,
                                    'V', 'B', 'A', 'G', 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VValueBag bag;
    EXPECT_EQ(ReadBag(c.bytes, bag), VE_STREAM_BAD_DATA);
    EXPECT_TRUE(bag.IsEmpty());
  }
}

TEST(VValueBag, StreamNestedDeeperThanTheLimitIsRefused) {
  auto nested = [](sLONG depth) {
    Bytes b = {'V', 'B', 'A', 'G', 0, 1};
    for (sLONG i = 0; i < depth; ++i) {
      b.insert(b.end(), {0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0, 'e', 0, 0, 0, 1});
    }
    b.insert(b.end(), {0, 0, 0, 0, 0, 0, 0, 0});
    return b;
  };
  VValueBag bag;
  EXPECT_EQ(ReadBag(nested(VValueBag::kMaxDepth), bag), VE_OK);
  EXPECT_EQ(ReadBag(nested(VValueBag::kMaxDepth + 1), bag), VE_STREAM_BAD_DATA);
}

TEST(VValueBag, DumpXMLWritesTheTreeWithIndentation) {
  VValueBag bag;
  bag.SetString("name", "a<b & \"c\"");
  bag.AddElement("item")->SetString("id", "1");
  bag.AddElement("group")->AddElement("sub");
  bag.AddElement("item")->SetString("id", "2");
  bag.AddElement("text")->SetString(VValueBag::CDataAttributeName(), "x < y");
  VString xml("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");
  ASSERT_EQ(bag.DumpXML(xml, "root", true), VE_OK);
  EXPECT_EQ(xml.ToUTF8(),
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<root name=\"a&lt;b &amp; &quot;c&quot;\">\n"
            "\t<item id=\"1\"/>\n"
            "\t<item id=\"2\"/>\n"
            "\t<group>\n"
            "\t\t<sub/>\n"
            "\t</group>\n"
            "\t<text>x &lt; y</text>\n"
            "</root>\n");
  VString flat;
  ASSERT_EQ(bag.GetElement("group")->DumpXML(flat, "g", false), VE_OK);
  EXPECT_EQ(flat.ToUTF8(), "<g><sub/></g>");
}

TEST(VValueBag, XMLRoundTripKeepsAttributesElementsOrderAndText) {
  VRefPtr<VValueBag> bag = SampleBag();
  for (bool indent : {true, false}) {
    SCOPED_TRACE(indent);
    VString xml;
    ASSERT_EQ(bag->DumpXML(xml, "settings", indent), VE_OK);
    VValueBag back;
    VString root, error;
    ASSERT_EQ(back.LoadFromXML(xml, &root, &error), VE_OK) << error.ToUTF8();
    EXPECT_EQ(root, VString("settings"));
    ExpectSameTree(*bag, back);

    // The same document as UTF-8 bytes with a declaration.
    std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + xml.ToUTF8();
    VValueBag fromBytes;
    ASSERT_EQ(fromBytes.LoadFromXMLBytes(utf8.data(), utf8.size(), &root, &error), VE_OK) << error.ToUTF8();
    ExpectSameTree(*bag, fromBytes);
  }
}

TEST(VValueBag, XMLBytesFollowTheirDeclaredEncoding) {
  const char latin1[] = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r v=\"caf\xE9\"/>";
  VValueBag bag;
  ASSERT_EQ(bag.LoadFromXMLBytes(latin1, sizeof latin1 - 1), VE_OK);
  EXPECT_EQ(Attr(bag, "v"), VString(u"caf\u00E9"));
}

TEST(VValueBag, BadXMLGivesAClearErrorAndAnEmptyBag) {
  const char* cases[] = {
      "",
      "<root",
      "<root><a></b></root>",
      "<root a=\"1\" a=\"2\"/>",
      "<root/><second/>",
      "just text",
      "<root>&undefined;</root>",
  };
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    VValueBag bag;
    bag.SetString("stale", "x");
    VString root, error;
    EXPECT_EQ(bag.LoadFromXML(VString(text), &root, &error), VE_XML_PARSE);
    EXPECT_TRUE(bag.IsEmpty());
    EXPECT_TRUE(root.IsEmpty());
    EXPECT_FALSE(error.IsEmpty());
  }
  VValueBag bag;
  VString error;
  ASSERT_EQ(bag.LoadFromXML(VString("<root>\n  <a>\n</root>"), nullptr, &error), VE_XML_PARSE);
  EXPECT_EQ(error.ToUTF8().rfind("line 3", 0), 0u) << error.ToUTF8();
}

TEST(VValueBag, XMLNeverReadsExternalEntities) {
  char path[] = "/tmp/bag-secret-XXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(write(fd, "SECRET", 6), 6);
  close(fd);
  std::string xml = std::string("<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY x SYSTEM \"file://") + path +
                    "\">]><r>&x;</r>";
  VValueBag bag;
  VError err = bag.LoadFromXML(VString(std::string_view(xml)));
  VString text;
  bag.GetString(VValueBag::CDataAttributeName(), text);
  EXPECT_EQ(text.ToUTF8().find("SECRET"), std::string::npos) << err;
  std::remove(path);
}

TEST(VValueBag, XMLEntityExpansionIsBounded) {
  std::string xml = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
  const char* names = "abcdefghij";
  for (int i = 1; i < 10; ++i) {
    xml += std::string("<!ENTITY ") + names[i] + " \"";
    for (int k = 0; k < 10; ++k) xml += std::string("&") + names[i - 1] + ";";
    xml += "\">";
  }
  xml += "]><r>&j;</r>";
  VValueBag bag;
  VString error;
  EXPECT_EQ(bag.LoadFromXML(VString(std::string_view(xml)), nullptr, &error), VE_XML_PARSE);
  EXPECT_TRUE(bag.IsEmpty());
}

TEST(VValueBag, XMLTooDeepIsRefused) {
  std::string deep;
  for (int i = 0; i <= VValueBag::kMaxDepth + 1; ++i) deep += "<e>";
  for (int i = 0; i <= VValueBag::kMaxDepth + 1; ++i) deep += "</e>";
  VValueBag bag;
  VString error;
  EXPECT_EQ(bag.LoadFromXML(VString(std::string_view(deep)), nullptr, &error), VE_XML_PARSE);
  EXPECT_NE(error.ToUTF8().find("nested"), std::string::npos) << error.ToUTF8();
}

TEST(VValueBag, DumpXMLRefusesWhatXMLCannotCarry) {
  struct Case {
    const char* what;
    VString attribute;
    VString value;
    VString root;
  };
  const Case cases[] = {
      {"name with a space", "a b", "v", "root"},
      {"name starting with a digit", "1a", "v", "root"},
      {"control character", "a", VString(u"x\u0001y"), "root"},
      {"lone surrogate", "a", VString(std::u16string_view(u"x\xD800y", 3)), "root"},
      {"bad root name", "a", "v", "<root>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VValueBag bag;
    bag.SetString(c.attribute, c.value);
    VString xml("kept");
    EXPECT_EQ(bag.DumpXML(xml, c.root, true), VE_INVALID_PARAMETER);
    EXPECT_EQ(xml, VString("kept"));
  }
}

TEST(VValueBag, JSONFormKeepsOrderAndNesting) {
  VValueBag bag;
  bag.SetString("lang", "fr");
  bag.SetString("access", VString(u"Administr\u00E9 \"q\""));
  bag.AddElement("item")->SetString("id", "1");
  bag.AddElement("item")->AddElement("sub");
  VString json;
  ASSERT_EQ(bag.GetJSONString(json), VE_OK);
  EXPECT_EQ(json.ToUTF8(), "{\"lang\":\"fr\",\"access\":\"Administr\xC3\xA9 \\\"q\\\"\",\"item\":[{\"id\":\"1\"},{\"sub\":[{}]}]}");

  VValueBag back;
  back.SetString("stale", "x");
  ASSERT_EQ(back.FromJSONString(json), VE_OK);
  ExpectSameTree(bag, back);

  ASSERT_EQ(bag.GetJSONString(json, kJSONWrite_QuoteStrings | kJSONWrite_Indent), VE_OK);
  EXPECT_NE(json.ToUTF8().find("\n\t\"lang\":"), std::string::npos) << json.ToUTF8();
}

TEST(VValueBag, JSONScalarsBecomeTypedAttributes) {
  VValueBag bag;
  ASSERT_EQ(bag.FromJSONString("{\"b\":true,\"n\":-5,\"big\":9000000000,\"r\":2.5,\"s\":\"t\",\"z\":null,"
                               "\"one\":{\"x\":\"y\"}}"),
            VE_OK);
  bool b = false;
  EXPECT_TRUE(bag.GetBool("b", b) && b);
  sLONG n = 0;
  EXPECT_TRUE(bag.GetLong("n", n));
  EXPECT_EQ(n, -5);
  sLONG8 big = 0;
  EXPECT_TRUE(bag.GetLong8("big", big));
  EXPECT_EQ(big, 9000000000ll);
  Real r = 0;
  EXPECT_TRUE(bag.GetReal("r", r));
  EXPECT_EQ(r, 2.5);
  ASSERT_NE(bag.GetAttribute("z"), nullptr);
  EXPECT_TRUE(bag.GetAttribute("z")->IsNull());
  EXPECT_EQ(Attr(*bag.GetElement("one"), "x"), VString("y"));
}

TEST(VValueBag, BadJSONIsRefused) {
  const char* cases[] = {"", "{", "[1]", "\"text\"", "{\"a\":[1]}", "{\"a\":[{\"b\":[\"c\"]}]}"};
  for (const char* text : cases) {
    SCOPED_TRACE(text);
    VValueBag bag;
    bag.SetString("stale", "x");
    EXPECT_EQ(bag.FromJSONString(VString(text)), VE_JSON_PARSE);
    EXPECT_TRUE(bag.IsEmpty());
  }
  VValueBag clash;
  clash.SetString("a", "1");
  clash.AddElement("a");
  VString json;
  EXPECT_EQ(clash.GetJSONString(json), VE_INVALID_PARAMETER);
}

TEST(VValueBag, TypedAttributesKeepTheirKindThroughTheStreamForm) {
  VValueBag bag;
  bag.SetBool("b", true);
  bag.SetWord("w", -3);
  bag.SetLong("l", -7);
  bag.SetLong8("l8", 1ll << 40);
  bag.SetReal("r", 0.1);
  VTime time;
  time.FromUTCTime(2024, 2, 29, 12, 30, 0, 5);
  bag.SetTime("t", time);
  bag.SetVUUID("u", VUUID(true));
  for (bool bigEndian : {true, false}) {
    VValueBag back;
    ASSERT_EQ(ReadBag(WriteBag(bag, bigEndian), back), VE_OK);
    ASSERT_EQ(AttributeNames(back), AttributeNames(bag));
    for (VIndex i = 1; i <= bag.GetAttributesCount(); ++i) {
      const VValueSingle* a = bag.GetNthAttribute(i, nullptr);
      const VValueSingle* b = back.GetNthAttribute(i, nullptr);
      EXPECT_EQ(a->GetValueKind(), b->GetValueKind()) << i;
      EXPECT_TRUE(a->EqualToSameKind(b)) << i;
    }
  }
  VTime readTime;
  EXPECT_TRUE(bag.GetTime("t", readTime));
  EXPECT_EQ(readTime, time);
}

TEST(VValueBag, TypedAttributesInTheTextForms) {
  VValueBag bag;
  bag.SetBool("b", true);
  bag.SetLong("l", -7);
  bag.SetReal("r", 2.5);
  VString xml, json;
  ASSERT_EQ(bag.DumpXML(xml, "r", false), VE_OK);
  EXPECT_EQ(xml.ToUTF8(), "<r b=\"true\" l=\"-7\" r=\"2.5\"/>");
  ASSERT_EQ(bag.GetJSONString(json), VE_OK);
  EXPECT_EQ(json.ToUTF8(), "{\"b\":true,\"l\":-7,\"r\":2.5}");

  // Read back from XML the values are texts; the typed getters still answer.
  VValueBag back;
  ASSERT_EQ(back.LoadFromXML(xml), VE_OK);
  bool b = false;
  sLONG l = 0;
  Real r = 0;
  EXPECT_TRUE(back.GetBool("b", b) && b);
  EXPECT_TRUE(back.GetLong("l", l));
  EXPECT_EQ(l, -7);
  EXPECT_TRUE(back.GetReal("r", r));
  EXPECT_EQ(r, 2.5);
  VLong asLong;
  EXPECT_TRUE(back.GetAttribute("l", asLong));
  EXPECT_EQ(asLong.Get(), -7);
}
