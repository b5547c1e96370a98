// The database's named filters and formats: the list, its copies and replacements, its bag and
// the table of the previous format.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "forms/VFilterManager_resource.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {

std::vector<std::string> Names(const VFilterManager& list) {
  std::vector<std::string> names;
  VString name;
  for (sLONG i = 1; list.GetFilterName(i, name); ++i) names.push_back(name.ToUTF8());
  return names;
}

}  // namespace

TEST(FilterManager, LookupsFindTheFirstEntryOfAName) {
  VFilterManager_resource list(nullptr);
  EXPECT_EQ(list.AddNewFilter(VString("Phone"), VString("&9(###) ###-####")), 1);
  EXPECT_EQ(list.AddNewFilter(VString("Money"), VString("###,##0.00")), 2);
  EXPECT_EQ(list.AddNewFilter(VString("phone"), VString("second")), 3) << "a name in use is not checked";
  EXPECT_EQ(list.GetFilterIndex(VString("PHONE")), 1);
  VString value("untouched");
  EXPECT_TRUE(list.GetFilterValue(VString("phone"), value));
  EXPECT_EQ(value.ToUTF8(), "&9(###) ###-####");
  value = VString("untouched");
  EXPECT_FALSE(list.GetFilterValue(VString("Date"), value));
  EXPECT_EQ(value.ToUTF8(), "untouched");
  EXPECT_EQ(list.RetainFilterAt(0), nullptr);
  EXPECT_EQ(list.RetainFilterAt(4), nullptr);
  VString name("x");
  EXPECT_FALSE(list.GetFilterName(9, name));
  EXPECT_TRUE(name.IsEmpty());
  EXPECT_EQ(list.GetFilterIndex(VString("Date")), 0);
  EXPECT_FALSE(list.Reload()) << "a list of no server does not reload";
  EXPECT_FALSE(list.Load());
  EXPECT_FALSE(list.Save());
}

TEST(FilterManager, ReplacingMovesTheEntryToTheEndAndCopiesAreNumbered) {
  VFilterManager_resource list(nullptr);
  list.AddNewFilter(VString("A"), VString("1"));
  list.AddNewFilter(VString("B"), VString("2"));
  list.AddNewFilter(VString("C"), VString("3"));
  EXPECT_EQ(list.ReplaceFilter(VString("A"), VString("A2"), VString("9")), 3);
  EXPECT_EQ(Names(list), (std::vector<std::string>{"B", "C", "A2"}));
  list.ReplaceFilter(VString("none"), VString("D"), VString("4"));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"B", "C", "A2", "D"}));
  list.RemoveFilter(VString("C"));
  list.RemoveFilter(VString("none"));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"B", "A2", "D"}));

  EXPECT_EQ(list.DuplicateFilter(VString("none")), -1);
  list.DuplicateFilter(VString("B"));
  list.DuplicateFilter(VString("B"));
  // A copy of a copy loses the old suffix: never two.
  list.DuplicateFilter(VString("B - copy "));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"B", "A2", "D", "B - copy ", "B - copy 1", "B - copy 2"}));
  VString value;
  list.GetFilterValue(VString("B - copy 2"), value);
  EXPECT_EQ(value.ToUTF8(), "2");

  VFilter* first = list.CreateDefaultFilter();
  VFilter* second = list.CreateDefaultFilter();
  EXPECT_EQ(first->GetName().ToUTF8(), "Filter");
  EXPECT_EQ(second->GetName().ToUTF8(), "Filter1");
  first->Release();
  second->Release();
}

TEST(FilterManager, TheListGoesThroughItsBagAndItsStream) {
  VFilterManager_resource list(nullptr);
  list.AddNewFilter(VString("Phone"), VString("&9(###) ###-####"));
  list.AddNewFilter(VString("Money"), VString("###,##0.00"));
  VValueBag bag;
  list.SaveToBag(bag);
  EXPECT_EQ(bag.GetElementsCount(VString("filters")), 2);
  VString name;
  ASSERT_TRUE(bag.GetElement(VString("filters"), 2)->GetString(VString("name"), name));
  EXPECT_EQ(name.ToUTF8(), "Money");
  VPtrStream stream;
  ASSERT_EQ(stream.OpenWriting(), VE_OK);
  ASSERT_EQ(bag.WriteToStream(&stream), VE_OK);
  stream.CloseWriting();
  std::vector<uBYTE> bytes(static_cast<const uBYTE*>(stream.GetDataPtr()),
                           static_cast<const uBYTE*>(stream.GetDataPtr()) + stream.GetDataSize());
  VConstPtrStream reader(bytes.data(), bytes.size());
  ASSERT_EQ(reader.OpenReading(), VE_OK);
  VValueBag read;
  ASSERT_EQ(read.ReadFromStream(&reader), VE_OK);
  reader.CloseReading();
  VFilterManager_resource again(nullptr);
  again.LoadFromBag(read);
  again.LoadFromBag(read);  // loading appends
  EXPECT_EQ(Names(again), (std::vector<std::string>{"Phone", "Money", "Phone", "Money"}));
  VString value;
  again.GetFilterValue(VString("Money"), value);
  EXPECT_EQ(value.ToUTF8(), "###,##0.00");
}

TEST(FilterManager, TheTableOfThePreviousFormat) {
  // A count, then 114-byte records: a length and 31 name bytes, a length and 81 value bytes.
  std::vector<uBYTE> block(2 + 2 * 114, 0);
  sWORD count = 2;
  std::memcpy(block.data(), &count, 2);
  auto put = [&](size_t at, const char* text) {
    block[at] = uBYTE(std::strlen(text));
    std::memcpy(&block[at + 1], text, std::strlen(text));
  };
  put(2, "Zip");
  put(2 + 32, "#####");
  put(2 + 114, "Caf\x8E");  // Mac Roman e acute
  put(2 + 114 + 32, "&A");
  VFilterManager_resource list(nullptr);
  ASSERT_TRUE(list.ImportLegacyTable(block.data(), block.size()));
  EXPECT_EQ(Names(list), (std::vector<std::string>{"Zip", "Caf\xC3\xA9"}));
  VString value;
  list.GetFilterValue(VString("Zip"), value);
  EXPECT_EQ(value.ToUTF8(), "#####");
  std::vector<uBYTE> empty(2, 0);
  EXPECT_TRUE(list.ImportLegacyTable(empty.data(), empty.size()));
  EXPECT_FALSE(list.ImportLegacyTable(nullptr, 0));
  EXPECT_FALSE(list.ImportLegacyTable(block.data(), 100)) << "shorter than its count says";
  EXPECT_EQ(list.GetCount(), 2);
}

TEST(FilterManager, AnIterationKeepsTheListItStartedWith) {
  VFilterManager_resource list(nullptr);
  list.AddNewFilter(VString("A"), VString("1"));
  list.AddNewFilter(VString("B"), VString("2"));
  VFilterIterator it(&list);
  list.RemoveFilter(VString("A"));
  list.AddNewFilter(VString("C"), VString("3"));
  std::vector<std::string> seen;
  for (VFilter* f; (f = it.GetCurrent()) != nullptr; it.Next()) {
    seen.push_back(f->GetName().ToUTF8());
    f->Release();
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"A", "B"}));
}
