#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "plugins/chart/document/ChartFile.h"
#include "plugins/chart/document/ChartTexts.h"

using namespace qzchart;

namespace {

// A document with one column chart whose texts are given in UTF-8.
std::unique_ptr<ChartDocument> TextsDocument(const std::vector<std::string>& categories,
                                             const std::vector<std::string>& names, const std::string& title) {
  auto d = ChartDocument::New();
  auto o = NewChartObject(kGraph);
  o->SetId(1);
  auto g = std::make_unique<GraphRecord>();
  g->rec.assign(graph::kFlatSize + TypeOptionsSize(2), 0);
  g->rec[graph::kType] = 2;
  g->rec[graph::kFlat] = 1;
  g->categories = DataArray::Strings(categories);
  g->seriesNames = DataArray::Strings(names);
  for (size_t s = 0; s < names.size(); ++s) {
    SeriesEntry e;
    e.values = DataArray::Reals(std::vector<double>(categories.size(), double(s + 1)));
    g->series.push_back(e);
  }
  g->partBlocks.resize(7);
  g->partBlocks[4] = TextBlock(title);
  o->graph = std::move(g);
  auto group = NewChartObject(kGroup);
  group->SetId(2);
  group->members.push_back(std::move(o));
  d->objects.push_back(std::move(group));
  return d;
}

size_t FindBytes(const Bytes& b, const char* what) {
  const auto at = std::search(b.begin(), b.end(), what, what + std::strlen(what));
  return at == b.end() ? std::string::npos : size_t(at - b.begin());
}

}  // namespace

TEST(ChartTexts, MacRomanAndUTF16Conversions) {
  // Every Mac Roman byte has a character and comes back as itself.
  std::string all;
  for (int i = 0; i < 256; ++i) all += char(i);
  bool exact = false;
  EXPECT_EQ(MacRomanOfText(TextOfMacRoman(all), &exact), all);
  EXPECT_TRUE(exact);
  struct Case {
    std::string text;
    std::string macRoman;
    bool exact;
  } cases[] = {
      {"Plain", "Plain", true},
      {"Caf\xC3\xA9 \xE2\x82\xAC", "Caf\x8E \xDB", true},  // é and € have places
      {"\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB8\xD1\x8F \xE2\x9C\x93", "????? ?", false},  // Серия ✓
      {"\xCE\xB1\xCE\xB2", "??", false},                                          // Greek
      {"\xE4\xB8\xAD", "?", false},                                               // 中
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MacRomanOfText(c.text, &exact), c.macRoman) << c.text;
    EXPECT_EQ(exact, c.exact) << c.text;
    EXPECT_EQ(TextOfUTF16(reinterpret_cast<const uint16_t*>(UTF16OfText(c.text).data()), UTF16OfText(c.text).size()),
              c.text);
  }
  // Characters past the first plane take a pair of surrogates; a lone one becomes U+FFFD.
  const std::string clef = "\xF0\x9D\x84\x9E";
  EXPECT_EQ(UTF16OfText(clef), std::u16string(u"\U0001D11E"));
  const uint16_t lone[] = {0xD834, 'a'};
  EXPECT_EQ(TextOfUTF16(lone, 2), "\xEF\xBF\xBD" "a");
  // Cutting counts characters, never splitting one.
  EXPECT_EQ(CutText("\xD0\xA1\xD0\xB5\xD1\x80", 2), "\xD0\xA1\xD0\xB5");
  EXPECT_EQ(CutText("abc", 10), "abc");
  EXPECT_TRUE(IsValidText("\xE2\x9C\x93"));
  for (const char* bad : {"\xC0\xAF", "\xE2\x9C", "\xED\xA0\x80", "\xFF"}) EXPECT_FALSE(IsValidText(bad)) << bad;
}

TEST(ChartTexts, TextBlocksKeepTheirUnicodeForm) {
  EXPECT_FALSE(TextBlock("").present);
  const Block plain = TextBlock("Tons");
  EXPECT_EQ(plain.bytes, (Bytes{'T', 'o', 'n', 's'}));
  EXPECT_TRUE(plain.unicode.empty());
  const Block cyrillic = TextBlock("\xD0\xA2\xD0\xBE\xD0\xBD\xD0\xBD\xD1\x8B");  // Тонны
  EXPECT_EQ(cyrillic.bytes, Bytes(5, '?'));
  EXPECT_EQ(BlockText(cyrillic), "\xD0\xA2\xD0\xBE\xD0\xBD\xD0\xBD\xD1\x8B");
  // Series names: 255 characters at most, however many bytes they take.
  const DataArray a = DataArray::Strings({"\xE2\x9C\x93", std::string(300 * 2, '\xD0'), "x"});
  EXPECT_EQ(a.Text(0), "\xE2\x9C\x93");
  EXPECT_EQ(a.Text(2), "x");
  EXPECT_EQ(DataArray::Strings({std::string(600, 'a')}).Text(0).size(), 255u);
  std::string cyr;
  for (int i = 0; i < 300; ++i) cyr += "\xD0\xAF";
  EXPECT_EQ(DataArray::Strings({cyr}).Text(0), CutText(cyr, 255));
}

TEST(ChartTexts, StreamsCarryUnicodeTextsAndOlderOnesStillRead) {
  const std::string name = "\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB8\xD1\x8F \xE2\x9C\x93";  // Серия ✓
  const std::string category = "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1";          // Αθήνα
  const std::string title = "\xE9\x94\x80\xE5\x94\xAE";                              // 销售
  auto d = TextsDocument({category, "Rome"}, {"North", name}, title);
  const Bytes stream = WriteChartStream(*d);
  ASSERT_NE(FindBytes(stream, "INUQ"), std::string::npos);  // 'QUNI' in this machine's order
  ChartDocument back;
  ASSERT_EQ(ReadChartStream(stream.data(), stream.size(), back), 0);
  EXPECT_TRUE(back == *d);
  const GraphRecord& g = *back.objects[0]->members[0]->graph;
  EXPECT_EQ(g.seriesNames.Text(1), name);
  EXPECT_EQ(g.categories.Text(0), category);
  EXPECT_EQ(g.categories.Text(1), "Rome");
  EXPECT_EQ(BlockText(g.partBlocks[4]), title);
  EXPECT_EQ(WriteChartStream(back), stream);

  // Texts Mac Roman holds need no block: such a stream is what older writers made.
  auto plain = TextsDocument({"Q1", "Caf\xC3\xA9"}, {"North"}, "Tons");
  const Bytes older = WriteChartStream(*plain);
  EXPECT_EQ(FindBytes(older, "INUQ"), std::string::npos);
  ASSERT_EQ(ReadChartStream(older.data(), older.size(), back), 0);
  EXPECT_EQ(back.objects[0]->members[0]->graph->categories.Text(1), "Caf\xC3\xA9");

  // An older reader's view: without the block the Mac Roman forms read, '?' for what they lack.
  const size_t block = FindBytes(stream, "INUQ");
  const Bytes cut(stream.begin(), stream.begin() + long(block));
  ASSERT_EQ(ReadChartStream(cut.data(), cut.size(), back), 0);
  EXPECT_EQ(back.objects[0]->members[0]->graph->seriesNames.Text(1), "????? ?");

  // A block naming a text that is not there, or holding no UTF-8, is refused (the check block
  // taken off so that only the block's own checks can find it).
  const Bytes unchecked(stream.begin(), stream.end() - 8);
  ASSERT_EQ(ReadChartStream(unchecked.data(), unchecked.size(), back), 0);
  struct Damage {
    size_t offset;  // from the block's tag
    uint8_t value;
  } damages[] = {
      {8, 9},      // the first entry's object: there are two
      {12, 7},     // its field
      {14, 200},   // its element
      {22, 0xFF},  // its first byte of text
  };
  for (const Damage& damage : damages) {
    Bytes bad = unchecked;
    bad[block + damage.offset] = damage.value;
    EXPECT_EQ(ReadChartStream(bad.data(), bad.size(), back), kErrNoBlock) << damage.offset;
    EXPECT_TRUE(back.objects.empty());
  }
  Bytes truncated(unchecked.begin(), unchecked.end() - 1);
  EXPECT_EQ(ReadChartStream(truncated.data(), truncated.size(), back), kErrPastEnd);
}

TEST(ChartTexts, ChartBlocksCarryTheObjectsUnicodeTexts) {
  const std::string name = "\xD0\xA1\xD0\xB5\xD1\x80\xD0\xB8\xD1\x8F \xE2\x9C\x93";
  auto d = TextsDocument({"A", "B"}, {name}, "");
  std::vector<const ChartObject*> objects{d->objects[0].get()};
  Bytes picture(10, 0xEE);
  ASSERT_EQ(AppendChartBlock(picture, nullptr, &objects, false), 0);
  std::vector<std::unique_ptr<ChartObject>> list;
  ASSERT_EQ(ReadChartBlock(picture.data(), picture.size(), nullptr, &list), 0);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]->members[0]->graph->seriesNames.Text(0), name);
  std::unique_ptr<ChartDocument> back;
  Bytes whole;
  std::vector<const ChartObject*> all{d->objects[0].get()};
  ASSERT_EQ(AppendChartBlock(whole, d.get(), &all, true), 0);
  ASSERT_EQ(ReadChartBlock(whole.data(), whole.size(), &back, nullptr), 0);
  ASSERT_TRUE(back);
  EXPECT_TRUE(*back == *d);
}
