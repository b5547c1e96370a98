#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include <xercesc/dom/DOM.hpp>

#include "platform/storex/tests/StorexTestSupport.h"
#include "resources/VXmlPrefs.h"

namespace {

using namespace nexa;
using storex_test::TempDir;
using xercesc::DOMElement;

std::string NameOf(const DOMElement* element) {
  return element ? VString(reinterpret_cast<const UniChar*>(element->getTagName())).ToUTF8() : std::string("(none)");
}

std::string Text(VXmlPrefs& prefs) {
  VString out;
  prefs.Serialize(false, nullptr, &out);
  return out.ToUTF8();
}

TEST(XmlPrefs, PathsStartAtTheRootAndMakeWhatIsMissing) {
  VXmlPrefs prefs;
  ASSERT_TRUE(prefs.ParseText("<Root><A><B>x</B><B>y</B></A></Root>"));
  EXPECT_EQ(NameOf(prefs.FindNode(nullptr, VString("/Root/A/B"))), "B");
  EXPECT_EQ(NameOf(prefs.FindNode(nullptr, VString("Root"))), "Root");
  EXPECT_EQ(prefs.FindNode(nullptr, VString("/Other/A/B")), nullptr);
  EXPECT_EQ(prefs.FindNode(nullptr, VString("/Other/A/B"), true), nullptr);  // no second root
  std::vector<DOMElement*> all;
  EXPECT_NE(prefs.FindNodes(nullptr, VString("/Root/A/B"), all), nullptr);
  EXPECT_EQ(all.size(), 2u);
  EXPECT_NE(prefs.FindNodes(nullptr, VString("/Root/A/B[2]"), all), nullptr);
  ASSERT_EQ(all.size(), 1u);
  VString second;
  ASSERT_TRUE(prefs.GetString(VString("/Root/A/B[2]"), second));
  EXPECT_EQ(second.ToUTF8(), "y");
  // Append: a new element at each call; a single step is a child of the start node.
  DOMElement* a = prefs.FindNode(nullptr, VString("/Root/A"));
  DOMElement* first = prefs.FindNode(nullptr, VString("/Root/Entry"), true, true);
  DOMElement* next = prefs.FindNode(nullptr, VString("/Root/Entry"), true, true);
  EXPECT_NE(first, next);
  EXPECT_NE(next, nullptr);
  DOMElement* child = prefs.FindNode(a, VString("C"), true, true);
  EXPECT_EQ(child->getParentNode(), a);
  EXPECT_EQ(Text(prefs).find("<Entry/><Entry/>") != std::string::npos, true);
}

TEST(XmlPrefs, AnEmptyDocumentGetsItsRootAndTheIndexedElements) {
  VXmlPrefs prefs;
  prefs.SetRootNamespace(VString("urn:test"));
  DOMElement* third = prefs.FindNode(nullptr, VString("/Root/List/Item[3]"), true);
  ASSERT_NE(third, nullptr);
  std::vector<DOMElement*> items;
  prefs.FindNodes(nullptr, VString("/Root/List/Item"), items);
  ASSERT_EQ(items.size(), 3u);
  EXPECT_EQ(items[2], third);
  EXPECT_EQ(NameOf(prefs.GetDocument()->getDocumentElement()), "Root");
  // An index no settings file needs is refused rather than made.
  EXPECT_EQ(prefs.FindNode(nullptr, VString("/Root/List/Item[999999999]"), true), nullptr);
  EXPECT_EQ(prefs.FindNode(nullptr, VString("/Root/List/Item[x]"), true), nullptr);
}

TEST(XmlPrefs, TypedValuesListsAndRecords) {
  VXmlPrefs prefs;
  ASSERT_TRUE(prefs.SetLong(VString("/PreferencesQz/Backup/Count"), -12));
  ASSERT_TRUE(prefs.SetBoolean(VString("/PreferencesQz/Backup/On"), true));
  ASSERT_TRUE(prefs.SetStringArray(VString("/PreferencesQz/Paths"), {VString("a"), VString("b")}));
  ASSERT_TRUE(prefs.SetLongArray(VString("/PreferencesQz/Numbers"), {4, 5, 6}));
  prefs.SetComment(VString("/PreferencesQz/Backup"), VString("old"));
  prefs.SetComment(VString("/PreferencesQz/Backup"), VString("kept"));
  ASSERT_TRUE(prefs.SetDuration(VString("/PreferencesQz/Backup/Every"), VDuration(2 * 3600000 + 5 * 60000 + 9000)));
  ASSERT_TRUE(prefs.SetValue(VString("/PreferencesQz/Backup/Limit"), VDuration(1500)));
  VDuration every;
  ASSERT_TRUE(prefs.GetDuration(VString("/PreferencesQz/Backup/Every"), &every));
  EXPECT_EQ(every.ConvertToMilliseconds(), 2 * 3600000 + 5 * 60000 + 9000);
  EXPECT_FALSE(prefs.GetDuration(VString("/PreferencesQz/Backup/Every"), nullptr));
  VDuration limit;
  ASSERT_TRUE(prefs.GetValue(VString("/PreferencesQz/Backup/Limit"), limit));
  EXPECT_EQ(limit.ConvertToMilliseconds(), 1500);
  sLONG number = 0;
  ASSERT_TRUE(prefs.GetLong(VString("/PreferencesQz/Backup/Count"), number));
  EXPECT_EQ(number, -12);
  const std::string text = Text(prefs);
  EXPECT_NE(text.find("<On>True</On>"), std::string::npos);
  EXPECT_NE(text.find("<Backup><!--kept--><Count>"), std::string::npos) << text;
  EXPECT_NE(text.find("<Every>02:05:09</Every>"), std::string::npos) << text;
  EXPECT_EQ(text.find("old"), std::string::npos);
  std::vector<VString> paths;
  ASSERT_TRUE(prefs.GetStringArray(VString("/PreferencesQz/Paths"), &paths));
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(paths[1].ToUTF8(), "b");
  std::vector<sLONG> numbers;
  ASSERT_TRUE(prefs.GetLongArray(VString("/PreferencesQz/Numbers"), &numbers));
  EXPECT_EQ(numbers, (std::vector<sLONG>{4, 5, 6}));
  EXPECT_FALSE(prefs.GetLong(VString("/PreferencesQz/Missing"), number));
  EXPECT_EQ(number, -12);

  VXmlPrefs read;
  ASSERT_TRUE(read.ParseText("<R><a>TRUE</a><b>true</b><c>yes</c><d>1</d><e>False</e>"
                             "<L><ItemsCount>0</ItemsCount></L><M><ItemsCount>3</ItemsCount><Item1>x</Item1>"
                             "<Item2>y</Item2></M></R>"));
  struct {
    const char* path;
    bool found, value;
  } booleans[] = {{"R/a", true, true}, {"R/b", true, true}, {"R/c", false, false}, {"R/d", false, false},
                  {"R/e", true, false}};
  for (const auto& b : booleans) {
    bool value = !b.value;
    EXPECT_EQ(read.GetBoolean(VString(b.path), value), b.found) << b.path;
    if (b.found) {
      EXPECT_EQ(value, b.value) << b.path;
    }
  }
  std::vector<VString> list{VString("stale")};
  EXPECT_TRUE(read.GetStringArray(VString("R/L"), &list));
  EXPECT_TRUE(list.empty());
  EXPECT_FALSE(read.GetStringArray(VString("R/M"), &list));
  EXPECT_EQ(list.size(), 2u);
}

class FileNode : public VXmlComplexNode {
 public:
  FileNode() : VXmlComplexNode(VString("File"), 2) {}
  VXmlComplexNode* NewInstance() const override { return new FileNode; }
  bool GetItemName(sLONG index, VString& out) const override {
    if (index < 1 || index > 2) return false;
    out = index == 1 ? "Name" : "Type";
    return true;
  }
  void GetItemValue(sLONG index, VString& out) const override { out = values[index - 1]; }
  void SetItemValue(sLONG index, const VString& value) override { values[index - 1] = value; }
  VString values[2];
};

TEST(XmlPrefs, RecordsAreElementsOfItems) {
  VXmlPrefs prefs;
  FileNode a, b;
  a.values[0] = "one.txt";
  a.values[1] = "TEXT";
  b.values[0] = "two.png";
  ASSERT_TRUE(prefs.SetComplexNodeList(VString("/Cache/Files"), {&a, nullptr, &b}));
  std::vector<VXmlComplexNode*> nodes;
  ASSERT_TRUE(prefs.GetComplexNodeList(VString("/Cache/Files"), VString("File"), FileNode(), nodes));
  ASSERT_EQ(nodes.size(), 1u);  // the skipped entry leaves File[2] empty: the walk ends there
  EXPECT_EQ(static_cast<FileNode*>(nodes[0])->values[1].ToUTF8(), "TEXT");
  for (VXmlComplexNode* node : nodes) delete node;
  nodes.clear();
  EXPECT_FALSE(prefs.GetComplexNodeList(VString("/Cache/None"), VString("File"), FileNode(), nodes));
}

TEST(XmlPrefs, ParseErrorsSayWhereAndOutsideEntitiesAreNeverRead) {
  VXmlPrefs prefs;
  EXPECT_FALSE(prefs.ParseText("<a>\n<b></a>"));
  EXPECT_NE(prefs.GetLastError().ToUTF8().find("[line: 2, column"), std::string::npos) << prefs.GetLastError().ToUTF8();
  EXPECT_TRUE(prefs.ParseText(nullptr));
  EXPECT_EQ(prefs.GetDocument(), nullptr);
  TempDir dir;
  const std::string secret = dir.File("secret.txt");
  std::ofstream(secret) << "SECRET";
  const std::string outside = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e SYSTEM \"file://" + secret +
                              "\">]><r>&e;</r>";
  prefs.ParseText(outside.c_str(), true);
  VString value;
  prefs.GetString(VString("r"), value);
  EXPECT_EQ(value.ToUTF8().find("SECRET"), std::string::npos);
  // Entities that expand without bound are refused.
  std::string bomb = "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\">";
  for (char c = 'b'; c <= 'j'; ++c) {
    bomb += std::string("<!ENTITY ") + c + " \"";
    for (int i = 0; i < 10; ++i) bomb += std::string("&") + char(c - 1) + ";";
    bomb += "\">";
  }
  bomb += "]><r>&j;</r>";
  EXPECT_FALSE(prefs.ParseText(bomb.c_str()));
}

TEST(XmlPrefs, ValuesSetAfterBytesThatDidNotParseMakeADocumentReleasedWithThePrefs) {
  // The leak checker of the sanitizer build sees the document if it outlives the prefs.
  // The last one stops the parser before it makes any document.
  for (const char* bytes : {"<a>\n<b></a>", "<?xml version=\"1.0\" encoding=\"U\x01\x10\xff\xffTF-8\"?><a/>"}) {
    VXmlPrefs prefs;
    EXPECT_FALSE(prefs.ParseText(bytes)) << bytes;
    EXPECT_TRUE(prefs.SetString(VString("/a/Name"), VString("Fresh"))) << bytes;
    VString value;
    EXPECT_TRUE(prefs.GetString(VString("/a/Name"), value)) << bytes;
    EXPECT_EQ(value.ToUTF8(), "Fresh") << bytes;
  }
}

TEST(XmlPrefs, SerialisedWithOrWithoutTheMark) {
  VXmlPrefs prefs;
  ASSERT_TRUE(prefs.ParseText("<Root><Inner a=\"1\">t</Inner></Root>"));
  VString whole;
  prefs.Serialize(false, prefs.GetDocument()->getDocumentElement(), &whole);
  EXPECT_EQ(whole.ToUTF8().rfind("<?xml", 0), 0u) << whole.ToUTF8();
  EXPECT_NE(whole.ToUTF8().find("<Inner a=\"1\">t</Inner>"), std::string::npos);
  prefs.Serialize(false, prefs.FindNode(nullptr, VString("Root/Inner")), nullptr, "UTF-8");
  const std::vector<uBYTE>& bytes = prefs.GetOutputBytes();
  const std::string expected = "\xEF\xBB\xBF<Inner a=\"1\">t</Inner>";
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), expected);
}

TEST(XmlPrefs, FilesAreSavedOnlyWhenTheyChange) {
  TempDir dir;
  const std::string path = dir.File("settings.xml");
  {
    VXmlPrefsFile file{VFilePath(VString(path.c_str()))};
    ASSERT_TRUE(file.Load());  // missing: an empty object
    ASSERT_TRUE(file.SetString(VString("/PreferencesQz/Name"), VString("été")));
    ASSERT_EQ(file.Save(), VE_OK);
  }
  const auto written = std::filesystem::last_write_time(path);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  {
    VXmlPrefsFile file{VFilePath(VString(path.c_str()))};
    ASSERT_TRUE(file.Load());
    VString name;
    ASSERT_TRUE(file.GetString(VString("/PreferencesQz/Name"), name));
    EXPECT_EQ(name.ToUTF8(), "été");
    ASSERT_EQ(file.Save(), VE_OK);
  }
  EXPECT_EQ(std::filesystem::last_write_time(path), written);
  {
    VXmlPrefsFile file{VFilePath(VString(path.c_str()))};
    ASSERT_TRUE(file.Load());
    file.ReleaseDocument();
    ASSERT_EQ(file.Save(), VE_OK);  // nothing to keep: the file goes
  }
  EXPECT_FALSE(std::filesystem::exists(path));
}

TEST(XmlPrefs, ThePathFormsWriteTypedValuesTimesAndCommentsByEitherPathKind) {
  VXmlPrefs prefs;
  ASSERT_TRUE(prefs.ParseText("<Prefs/>"));
  EXPECT_TRUE(prefs.SetStringArrayAtPath("/Prefs/P", {VString("a"), VString("b")}));
  EXPECT_NE(Text(prefs).find("<P><ItemsCount>2</ItemsCount><Item1>a</Item1><Item2>b</Item2></P>"), std::string::npos)
      << Text(prefs);
  EXPECT_TRUE(prefs.SetBooleanAtPath("/Prefs/On", true));
  bool on = false;
  EXPECT_TRUE(prefs.GetBoolean(VString("/Prefs/On"), on));
  EXPECT_TRUE(on);
  EXPECT_TRUE(prefs.SetLongAtPath(VString("/Prefs/N"), -7));
  VTime when;
  when.FromUTCTime(2026, 12, 31, 23, 59, 58, 250);
  EXPECT_TRUE(prefs.SetTimeAtPath(VString("/Prefs/When"), when));
  VTime back;
  ASSERT_TRUE(prefs.GetTime(VString("/Prefs/When"), back));
  EXPECT_EQ(back.GetStamp(), when.GetStamp()) << "exact, milliseconds included";
  VTime other;
  other.FromUTCTime(1999, 1, 2, 3, 4, 5);
  EXPECT_TRUE(prefs.SetTimeArrayAtPath("/Prefs/Times", {when, other}));
  std::vector<VTime> times;
  ASSERT_TRUE(prefs.GetTimeArrayAtPath("/Prefs/Times", &times));
  ASSERT_EQ(times.size(), 2u);
  EXPECT_EQ(times[1].GetStamp(), other.GetStamp());
  // A comment twice: one comment, the newer, first among the children.
  EXPECT_TRUE(prefs.SetCommentAtPath(VString("/Prefs/P"), VString("old")));
  EXPECT_TRUE(prefs.SetCommentAtPath(VString("/Prefs/P"), VString("new")));
  const std::string text = Text(prefs);
  EXPECT_NE(text.find("<P><!--new--><ItemsCount>"), std::string::npos) << text;
  EXPECT_EQ(text.find("old"), std::string::npos);
  // A list whose first record is missing writes nothing and answers true.
  const std::string before = Text(prefs);
  EXPECT_TRUE(prefs.SetNodeListAtPath("/Prefs/Records", {nullptr}));
  EXPECT_EQ(Text(prefs), before);
}

}  // namespace
