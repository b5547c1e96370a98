// The stored forms of a list: the bag, the "TREE" bytes (pinned by a fixture) and the legacy
// "BLLS" bytes, read within the bytes and the nesting they allow.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "lists/VTree.h"
#include "lists/VTreeCommands.h"
#include "lists/VTreeStorage.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"

using nexa::sLONG;
using nexa::uBYTE;
using nexa::VRefPtr;
using nexa::VString;
using Bytes = std::vector<uBYTE>;

namespace {

class TreeStorageTest : public ::testing::Test {
 protected:
  VRefPtr<VTreeCommands> fRegistry = VRefPtr<VTreeCommands>::Adopt(new VTreeCommands);
  StTreeCommandsInstaller fInstall{fRegistry.Get()};
};

VTreeItem* TreeStorageAppend(VTree* list, const char* text, sLONG ref) {
  VTreeItem* item = list->AddNewItem(VString(text), ref, 0, nullptr, 0);
  item->Release();
  return item;
}

sLONG BigLong(const Bytes& b, size_t at) {
  return sLONG(nexa::uLONG(b[at]) << 24 | nexa::uLONG(b[at + 1]) << 16 | nexa::uLONG(b[at + 2]) << 8 | b[at + 3]);
}

// Cities, with Paris holding two districts, one with a tip; bold Lyon.
VRefPtr<VTree> SampleList() {
  auto list = VRefPtr<VTree>::Adopt(new VTree(nullptr));
  auto sub = VRefPtr<VTree>::Adopt(new VTree(nullptr));
  VTreeItem* paris = TreeStorageAppend(list.Get(), "Paris", 1);
  TreeStorageAppend(sub.Get(), "Marais", 11)->SetTextProperty(VString("Qz_tip"), VString("old town"));
  TreeStorageAppend(sub.Get(), "Bastille", 12);
  paris->SetSubList(sub.Get());
  paris->SetCollapsed(false);
  VTreeItem* lyon = TreeStorageAppend(list.Get(), "Lyon", 2);
  lyon->SetStyle(1);
  lyon->SetEnterable(true);
  list->SetEditableByUser(true);
  list->SetCustomLong(7);
  return list;
}

// A description that tells two lists apart: texts, references, flags, styles, properties, nesting.
std::string Describe(const VTree* list) {
  std::string out;
  for (sLONG i = 1; i <= list->GetItemCount(); ++i) {
    const VTreeItem* item = list->GetItemAt(i);
    out += item->GetTextRef().ToUTF8() + "#" + std::to_string(item->GetRef()) + "/" + std::to_string(item->GetFlags()) +
           "/" + std::to_string(item->GetStyle());
    VString tip;
    if (item->GetTip(tip)) out += "(" + tip.ToUTF8() + ")";
    if (item->GetSubList()) out += "[" + Describe(item->GetSubList()) + "]";
    out += ";";
  }
  return out;
}

// Legacy bytes: the tag, a 44-byte header, then the entries.
struct LegacyWriter {
  Bytes bytes{'B', 'L', 'L', 'S'};
  LegacyWriter(sLONG icon, bool editable, sLONG lineHeight) {
    Bytes header(44, 0);
    header[32] = uBYTE(icon >> 24), header[33] = uBYTE(icon >> 16), header[34] = uBYTE(icon >> 8), header[35] = uBYTE(icon);
    header[37] = editable ? 1 : 0;
    header[38] = uBYTE(lineHeight >> 8), header[39] = uBYTE(lineHeight);
    bytes.insert(bytes.end(), header.begin(), header.end());
  }
  void Item(const std::string& text, sLONG ref, bool children, const std::string* longText = nullptr, uBYTE style = 0) {
    bytes.push_back(0), bytes.push_back(1);
    Bytes record(50, 0);
    record[4] = uBYTE(ref >> 24), record[5] = uBYTE(ref >> 16), record[6] = uBYTE(ref >> 8), record[7] = uBYTE(ref);
    record[8] = style;
    record[9] = 1;
    record[10] = uBYTE(text.size());
    std::copy(text.begin(), text.end(), record.begin() + 11);
    record[46] = children ? 1 : 0;
    record[47] = longText ? 1 : 0;
    bytes.insert(bytes.end(), record.begin(), record.end());
    if (longText) {
      bytes.push_back(uBYTE(longText->size()));
      bytes.insert(bytes.end(), longText->begin(), longText->end());
    }
  }
  void End() { bytes.push_back(0), bytes.push_back(0); }
};

VRefPtr<VTree> ReadAt(const Bytes& bytes, sLONG& offset) {
  return VRefPtr<VTree>::Adopt(ReadTreeFromBytes(&bytes, offset, nullptr));
}

}  // namespace

TEST_F(TreeStorageTest, AnEmptyListWritesItsThreeAttributesOnly) {
  auto list = VRefPtr<VTree>::Adopt(new VTree(nullptr));
  const Bytes bytes = NewTreeBytesHandle(list.Get());
  ASSERT_GE(bytes.size(), 12u);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "TREE");
  EXPECT_EQ(BigLong(bytes, 4), 1);
  EXPECT_EQ(size_t(BigLong(bytes, 8)), bytes.size() - 12);
  nexa::VConstPtrStream stream(bytes.data() + 12, bytes.size() - 12);
  ASSERT_EQ(stream.OpenReading(), nexa::VE_OK);
  nexa::VValueBag bag;
  ASSERT_EQ(bag.ReadFromStream(&stream), nexa::VE_OK);
  EXPECT_EQ(bag.GetAttributesCount(), 3);
  EXPECT_EQ(bag.GetElementNamesCount(), 0);
  sLONG height = 0;
  EXPECT_TRUE(bag.GetLong(VString("ListLineHeight"), height));
  EXPECT_EQ(height, 18);
  EXPECT_TRUE(bag.AttributeExists(VString("EditableByUser")));
  EXPECT_TRUE(bag.AttributeExists(VString("CustomDataLong")));
}

TEST_F(TreeStorageTest, AListSavedAndLoadedIsTheSameAndItsBytesMatchTheFixture) {
  VRefPtr<VTree> list = SampleList();
  const Bytes bytes = NewTreeBytesHandle(list.Get());
  const std::string fixture = std::string(QZ_TEST_DATA_DIR) + "/cities.tree";
  if (std::getenv("QZ_WRITE_FIXTURES")) std::ofstream(fixture, std::ios::binary).write((const char*)bytes.data(), bytes.size());
  std::ifstream in(fixture, std::ios::binary);
  ASSERT_TRUE(in) << fixture;
  const Bytes expected((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes, expected);

  Bytes blob;
  blob.reserve(bytes.size() + 4);  // GCC 12 warns of a false overrun (-Warray-bounds) on a regrowth here
  blob.assign({9, 9, 9});          // the list stored after three other bytes
  blob.insert(blob.end(), bytes.begin(), bytes.end());
  blob.push_back(0xAA);
  sLONG offset = 3;
  VRefPtr<VTree> loaded = ReadAt(blob, offset);
  ASSERT_TRUE(loaded);
  EXPECT_EQ(offset, sLONG(3 + bytes.size()));
  EXPECT_EQ(Describe(loaded.Get()), Describe(list.Get()));
  EXPECT_EQ(loaded->GetCustomLong(), 7);
  EXPECT_TRUE(loaded->GetEditableByUser());
  EXPECT_NE(loaded->GetListRef(), list->GetListRef());
}

TEST_F(TreeStorageTest, OtherVersionsAndBadOffsetsReadNothingAndKeepTheOffset) {
  Bytes bytes = NewTreeBytesHandle(SampleList().Get());
  bytes[7] = 2;  // version 2
  struct Case {
    sLONG offset;
  } cases[] = {{0}, {-1}, {sLONG(bytes.size()) + 11}};
  for (const Case& c : cases) {
    sLONG offset = c.offset;
    EXPECT_FALSE(ReadAt(bytes, offset)) << c.offset;
    EXPECT_EQ(offset, c.offset);
  }
  // A count larger than the bytes present is refused, not read past the end.
  const Bytes whole = NewTreeBytesHandle(SampleList().Get());
  ASSERT_GT(whole.size(), 20u);
  const Bytes truncated(whole.begin(), whole.end() - 5);
  sLONG offset = 0;
  EXPECT_FALSE(ReadAt(truncated, offset));
  EXPECT_EQ(offset, 0);
  Bytes unknown{'X', 'Y', 'Z', 'W', 0, 0, 0, 0};
  EXPECT_FALSE(ReadAt(unknown, offset));
}

TEST_F(TreeStorageTest, LegacyListsAreReadWithTheirChildrenTextsAndKeys) {
  LegacyWriter w(0x1234, true, 22);
  const std::string longText(100, 'L');
  w.Item("alpha", 5, true);
  w.End();  // alpha's children: none, yet it says it has some
  w.Item("beta", 6, true, &longText, 2);
  w.Item("beta one", 61, false);
  w.End();
  w.End();
  sLONG offset = 0;
  VRefPtr<VTree> list = ReadAt(w.bytes, offset);
  ASSERT_TRUE(list);
  EXPECT_EQ(offset, sLONG(w.bytes.size()));
  ASSERT_EQ(list->GetItemCount(), 2);
  VTreeItem* alpha = list->GetItemAt(1);
  ASSERT_NE(alpha->GetSubList(), nullptr);
  EXPECT_EQ(alpha->GetSubList()->GetItemCount(), 0);
  EXPECT_FALSE(alpha->IsCollapsed());
  EXPECT_EQ(alpha->GetLongProperty(VString("X")), 5);
  EXPECT_EQ(alpha->GetLongProperty(VString("Xl")), 5);
  VTreeItem* beta = list->GetItemAt(2);
  EXPECT_EQ(beta->GetTextRef().ToUTF8(), longText);
  EXPECT_EQ(beta->GetStyle(), 2);
  EXPECT_TRUE(beta->IsEnterable());
  EXPECT_EQ(beta->GetSubList()->GetItemAt(1)->GetTextRef().ToUTF8(), "beta one");
  EXPECT_EQ(list->GetLineHeight(), 22);
  EXPECT_TRUE(list->GetEditableByUser());
  EXPECT_EQ(list->GetIcon(), 0x1234);

  // The same bytes reversed in the tag are read too; cut short, what was read stays.
  Bytes reversed = w.bytes;
  std::reverse(reversed.begin(), reversed.begin() + 4);
  offset = 0;
  EXPECT_TRUE(ReadAt(reversed, offset));
  Bytes cut(w.bytes.begin(), w.bytes.begin() + 4 + 44 + 2 + 50 + 2 + 2 + 10);
  offset = 0;
  VRefPtr<VTree> partial = ReadAt(cut, offset);
  ASSERT_TRUE(partial);
  EXPECT_EQ(partial->GetItemCount(), 1);
}

TEST_F(TreeStorageTest, LegacyNestingIsReadUpToItsLimitWithoutRecursion) {
  // Far deeper than any stack would allow if each level were a call.
  LegacyWriter w(0, false, 0);
  const sLONG levels = 200000;
  for (sLONG i = 0; i < levels; ++i) w.Item("n", i, true);
  sLONG offset = 0;
  VRefPtr<VTree> list = ReadAt(w.bytes, offset);
  ASSERT_TRUE(list);
  sLONG depth = 0;
  for (const VTree* level = list.Get(); level && level->GetItemCount() > 0; level = level->GetItemAt(1)->GetSubList())
    ++depth;
  EXPECT_EQ(depth, kMaxTreeReadDepth);
}

TEST_F(TreeStorageTest, LoadingABagAppendsAfterTheItemsThere) {
  nexa::VValueBag bag;
  SampleList()->SaveToBag(bag, nullptr);
  auto list = VRefPtr<VTree>::Adopt(new VTree(nullptr));
  TreeStorageAppend(list.Get(), "first", 99);
  list->LoadFromBag(bag);
  ASSERT_EQ(list->GetItemCount(), 3);
  EXPECT_EQ(list->GetItemAt(1)->GetTextRef().ToUTF8(), "first");
  EXPECT_EQ(list->GetItemAt(2)->GetTextRef().ToUTF8(), "Paris");
  // The bag's properties are exactly what was stored in "CustomData".
  VTreeItem* marais = list->GetItemAt(2)->GetSubList()->GetItemAt(1);
  ASSERT_NE(marais->GetProperties(), nullptr);
  EXPECT_EQ(marais->GetProperties()->GetAttributesCount(), 1);
  EXPECT_EQ(list->GetItemAt(3)->GetProperties(), nullptr);
}

TEST_F(TreeStorageTest, ConvertingLegacyContentGivesTheCurrentForm) {
  LegacyWriter w(0, false, 0);
  w.Item("one", 1, false);
  w.End();
  Bytes content(w.bytes.begin() + 4, w.bytes.end());  // choice list content has no tag
  ASSERT_TRUE(ConvertLegacyTreeHandle(content));
  EXPECT_EQ(std::string(content.begin(), content.begin() + 4), "TREE");
  VRefPtr<VTree> list = VRefPtr<VTree>::Adopt(ReadStoredTree(content, nullptr));
  ASSERT_TRUE(list);
  EXPECT_EQ(list->GetItemAt(1)->GetTextRef().ToUTF8(), "one");
}
