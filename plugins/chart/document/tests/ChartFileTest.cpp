#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <limits>
#include <random>

#include "plugins/chart/document/ChartExtended.h"
#include "plugins/chart/document/ChartFile.h"

using namespace qzchart;

namespace {

std::unique_ptr<GraphRecord> SampleGraph(uint8_t type) {
  auto g = std::make_unique<GraphRecord>();
  const bool flat = type <= 8;
  g->rec.assign((flat ? graph::kFlatSize : graph::kDeepSize) + TypeOptionsSize(type), 0);
  g->rec[graph::kType] = type;
  g->rec[graph::kFlat] = flat;
  for (size_t i = 0; i < std::size(graph::kReals); ++i) g->SetReal(graph::kReals[i], 0.1 * double(i) - 3.25);
  g->rec[graph::kLegend] = 1;
  g->rec[graph::kLegend + 59] = 0x5A;
  LegendItem item;
  item.fill[0] = 1;
  item.name = Block::Of({'N', 'o', 'r', 't', 'h'});
  g->legendItems.push_back(item);
  g->legendItems.push_back(LegendItem{});
  g->fills.push_back({1, 0, 0xD0, 0x20, 0x20, 0, 0x10, 0x27});
  g->pens.push_back({1, 0, 0, 0, 0, 0, 0x10, 0x27, 0, 0, 0, 0, 0, 0, 0, 1});
  g->categories = DataArray::Strings({"Q1", "Q2"});
  g->seriesNames = DataArray::Strings({"North"});
  SeriesEntry s;
  s.values = DataArray::Reals({1.5, -2e300});
  s.formula = Block::Of({});
  g->series.push_back(s);
  SeriesEntry dates;
  dates.values.kind = kTypeDate;
  dates.values.elemSize = 6;
  dates.values.count = 1;
  dates.values.raw = {18, 0, 12, 0, 0xEA, 0x07};
  g->series.push_back(dates);
  if (flat) {
    g->SetReal(graph::kCategoryCrossing, 12.5);
    g->labelFills.push_back({2, 0, 1, 2, 3, 4, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55});
    g->labelTexts.push_back({1, 0, 9, 0, 0, 0, 0, 0, 0, 0});
    g->partBlocks.resize(7);
    g->partBlocks[2] = Block::Of({'T', 'i', 't', 'l', 'e'});
  } else {
    g->partBlocks.resize(9);
    g->partBlocks[8] = Block::Of({'Z'});
  }
  if (type == 2) SetAt<int16_t>(g->rec.data(), 652, 25);
  if (type == 6) g->slices = {2, 0, 0, 0, 0, 0, 0, 0, 100, 0, 0, 0, 0, 0, 100, 0, 4, 1};
  if (type == 8) {
    g->SetReal(672, 0.25);
    g->rec[750] = 1;
  }
  return g;
}

// A document with an object of every kind.
std::unique_ptr<ChartDocument> SampleDocument() {
  auto d = ChartDocument::New();
  int32_t id = 0;
  for (uint8_t kind : {kText, kPicture, kGraph, kDataFrame, kRectangle, kPolygon, kOval, kLine, kGroup}) {
    auto o = NewChartObject(kind);
    o->SetId(++id);
    o->SetBounds({1024 * 100, -1024 * 50, -1024 * 10, 1024 * 20});
    SetAt<int16_t>(o->rec.data(), 28, 90);
    switch (kind) {
      case kText:
        o->text.alignment = -1;
        o->text.dest = {1, 2, 3, 4};
        o->text.chars = Block::Of({'H', 'i'});
        o->text.styles = Block::Of(Bytes(22, 0));
        o->text.fieldRefs = {Bytes(14, 3), Bytes{}};
        break;
      case kPicture: o->picture = Block::Of(Bytes(40, 7)); break;
      case kGraph: o->graph = SampleGraph(2); break;
      case kDataFrame:
        o->bits = Block::Of(Bytes(16, 0xF0));
        SetAt<int32_t>(o->rec.data(), 56, 16);  // as a read one holds: its bits' size, depth 1
        SetAt<int16_t>(o->rec.data(), 62, 1);
        break;
      case kPolygon: o->points = {{1, 2}, {3, 4}, {-5, 6}}; break;
      case kGroup: {
        auto m = NewChartObject(kGraph);
        m->SetId(++id);
        m->graph = SampleGraph(6);
        o->members.push_back(std::move(m));
        auto inner = NewChartObject(kGroup);
        inner->SetId(++id);
        auto x = NewChartObject(kGraph);
        x->SetId(++id);
        x->graph = SampleGraph(8);
        inner->members.push_back(std::move(x));
        auto deep = NewChartObject(kGraph);
        deep->SetId(++id);
        deep->graph = SampleGraph(100);
        inner->members.push_back(std::move(deep));
        o->members.push_back(std::move(inner));
        break;
      }
      default: break;
    }
    d->objects.push_back(std::move(o));
  }
  ChartLink link;
  link.description[0] = 9;
  link.ids = {3, 5};
  d->links.push_back(link);
  return d;
}

template <class T>
T At(const Bytes& b, size_t off) {
  return GetAt<T>(b.data(), off);
}

}  // namespace

TEST(ChartExtended, ConvertsDoublesBothWays) {
  struct Case {
    double value;
    uint8_t bytes[10];
  } cases[] = {
      {1.0, {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {-2.0, {0xC0, 0x00, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {0.5, {0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {3.0, {0x40, 0x00, 0xC0, 0, 0, 0, 0, 0, 0, 0}},
      {0.0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    uint8_t e[10];
    DoubleToExtended(c.value, e);
    EXPECT_EQ(0, std::memcmp(e, c.bytes, 10)) << c.value;
    EXPECT_EQ(ExtendedToDouble(c.bytes), c.value);
  }
  for (double v : {1e-300, -123456.789, 5e-324, 1.7976931348623157e308, std::numeric_limits<double>::infinity()}) {
    uint8_t e[10];
    DoubleToExtended(v, e);
    EXPECT_EQ(ExtendedToDouble(e), v);
  }
  uint8_t nan[10];
  DoubleToExtended(std::nan(""), nan);
  EXPECT_TRUE(std::isnan(ExtendedToDouble(nan)));
}

TEST(ChartFile, StreamLayout) {
  auto d = ChartDocument::New();
  d->rec[0] = 0xA5;
  d->rec[761] = 0x5A;
  d->print[119] = 0x77;
  const Bytes s = WriteChartStream(*d);
  ASSERT_GE(s.size(), 906u);
  EXPECT_EQ(Bytes(s.begin(), s.begin() + 4), (Bytes{0x43, 0x44, 0x54, 0x43}));
  EXPECT_EQ(At<uint32_t>(s, 4), 9u);
  EXPECT_EQ(At<int16_t>(s, 8), 1);
  EXPECT_EQ(At<int16_t>(s, 10), 0);
  EXPECT_EQ(At<int32_t>(s, 14), 762);
  EXPECT_EQ(s[18], 0xA5);          // the document record at 18
  EXPECT_EQ(s[18 + 761], 0x5A);
  EXPECT_EQ(At<int16_t>(s, 780), 120);
  EXPECT_EQ(s[782 + 119], 0x77);   // the print record at 782
  EXPECT_EQ(At<int16_t>(s, 902), 0);  // the object count at 902
  EXPECT_EQ(At<int16_t>(s, 904), 0);  // then the links
  EXPECT_EQ(At<uint32_t>(s, 906), kCheckTag);  // and the check block
  EXPECT_EQ(s.size(), 914u);
  // Without a print record: a length of 0, and a default record when read back.
  d->hasPrintRecord = false;
  const Bytes noPrint = WriteChartStream(*d);
  EXPECT_EQ(At<int16_t>(noPrint, 780), 0);
  EXPECT_EQ(At<int16_t>(noPrint, 782), 0);
  ChartDocument back;
  ASSERT_EQ(ReadChartStream(noPrint.data(), noPrint.size(), back), 0);
  EXPECT_FALSE(back.hasPrintRecord);
  EXPECT_EQ(back.print, DefaultPrintRecord());
}

TEST(ChartFile, SaveReadSaveIsByteIdentical) {
  auto d = SampleDocument();
  const Bytes first = WriteChartStream(*d);
  ChartDocument back;
  ASSERT_EQ(ReadChartStream(first.data(), first.size(), back), 0);
  EXPECT_TRUE(back == *d);
  EXPECT_EQ(WriteChartStream(back), first);
  // Transient object flags are cleared on reading.
  SetAt<uint16_t>(d->objects[4]->rec.data(), 2, 0x8013);
  const Bytes flagged = WriteChartStream(*d);
  ASSERT_EQ(ReadChartStream(flagged.data(), flagged.size(), back), 0);
  EXPECT_EQ(GetAt<uint16_t>(back.objects[4]->rec.data(), 2), 0x0001);
}

TEST(ChartFile, ChartBlockInsideAPicture) {
  auto d = SampleDocument();
  Bytes picture(301, 0xEE);  // a picture's own bytes come first
  std::vector<const ChartObject*> objects;
  for (const auto& o : d->objects) objects.push_back(o.get());
  ASSERT_EQ(AppendChartBlock(picture, d.get(), &objects, true), 0);
  EXPECT_EQ(FindChartBlock(picture.data(), picture.size()), 301);
  EXPECT_EQ((picture.size() - 301) % 2, 0u);
  EXPECT_EQ(At<uint32_t>(picture, 301 + 8), picture.size() - 301);
  std::unique_ptr<ChartDocument> back;
  std::vector<std::unique_ptr<ChartObject>> list;
  ASSERT_EQ(ReadChartBlock(picture.data(), picture.size(), &back, &list), 0);
  ASSERT_TRUE(back);
  EXPECT_TRUE(*back == *d);
  EXPECT_EQ(list.size(), d->objects.size());
  // The same block written again from what was read.
  Bytes again(301, 0xEE);
  std::vector<const ChartObject*> backObjects;
  for (const auto& o : back->objects) backObjects.push_back(o.get());
  ASSERT_EQ(AppendChartBlock(again, back.get(), &backObjects, true), 0);
  EXPECT_EQ(again, picture);
  // Objects only; and no block at all.
  Bytes objectsOnly;
  ASSERT_EQ(AppendChartBlock(objectsOnly, nullptr, &objects, false), 0);
  ASSERT_EQ(ReadChartBlock(objectsOnly.data(), objectsOnly.size(), &back, &list), 0);
  EXPECT_FALSE(back);
  EXPECT_EQ(list.size(), objects.size());
  const Bytes plain(200, 1);
  EXPECT_EQ(ReadChartBlock(plain.data(), plain.size(), &back, &list), 0);
  EXPECT_FALSE(back);
  EXPECT_TRUE(list.empty());
  EXPECT_TRUE(RemoveChartBlock(picture));
  EXPECT_EQ(picture, Bytes(301, 0xEE));
}

TEST(ChartFile, ReaderErrors) {
  const Bytes good = WriteChartStream(*SampleDocument());
  ChartDocument d;
  struct Case {
    const char* what;
    Bytes bytes;
    int16_t error;
  };
  Bytes v6 = good, v10 = good, v7 = good, zeroRecord = good, linkToNothing = good;
  SetAt<uint32_t>(v6.data(), 4, 6);
  SetAt<uint32_t>(v10.data(), 4, 10);
  SetAt<int32_t>(zeroRecord.data(), 14, 0);
  SetAt<int32_t>(linkToNothing.data(), linkToNothing.size() - 12, 999);
  Case cases[] = {
      {"no tag", Bytes{'P', 'N', 'G', ' ', 0, 0, 0, 9}, kErrNoTag},
      {"too short for a tag", Bytes{0x43}, kErrNoTag},
      {"version 6", v6, kErrTooOld},
      {"version 10", v10, kErrTooNew},
      {"read past the end", Bytes(good.begin(), good.begin() + 500), kErrPastEnd},
      {"zero-length record", zeroRecord, kErrZeroRead},
      {"a link to a missing object", linkToNothing, kErrMissingObject},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ReadChartStream(c.bytes.data(), c.bytes.size(), d), c.error) << c.what;
    EXPECT_TRUE(d.objects.empty()) << c.what;
    EXPECT_TRUE(d.links.empty()) << c.what;
  }
  // Every cut of a good stream ends with an error.
  for (size_t cut = 0; cut < good.size(); cut += 7) EXPECT_NE(ReadChartStream(good.data(), cut, d), 0) << cut;
  // The same codes from a chart block inside a picture: its directory's version, and a section
  // that would end past the block.
  auto doc = SampleDocument();
  std::vector<const ChartObject*> objects;
  for (const auto& o : doc->objects) objects.push_back(o.get());
  Bytes block(33, 0x11);
  ASSERT_EQ(AppendChartBlock(block, doc.get(), &objects, true), 0);
  Bytes b6 = block, b10 = block, longSection = block;
  SetAt<uint32_t>(b6.data(), 33 + 4, 6);
  SetAt<uint32_t>(b10.data(), 33 + 4, 10);
  SetAt<uint32_t>(longSection.data(), 33 + 24, uint32_t(block.size()));  // the object section's length
  for (auto [bytes, error] : {std::pair{&b6, kErrTooOld}, {&b10, kErrTooNew}, {&longSection, kErrPastEnd}}) {
    std::unique_ptr<ChartDocument> back;
    std::vector<std::unique_ptr<ChartObject>> list;
    EXPECT_EQ(ReadChartBlock(bytes->data(), bytes->size(), &back, &list), error);
    EXPECT_FALSE(back);
    EXPECT_TRUE(list.empty());
  }
}

TEST(ChartFile, EveryChangedByteIsRefused) {
  const Bytes good = WriteChartStream(*SampleDocument());
  ChartDocument d;
  ASSERT_EQ(ReadChartStream(good.data(), good.size(), d), 0);
  for (size_t at = 0; at < good.size(); ++at) {
    Bytes changed = good;
    changed[at] ^= 0x20;
    ChartDocument fresh;
    EXPECT_NE(ReadChartStream(changed.data(), changed.size(), fresh), 0) << at;
    EXPECT_TRUE(fresh.objects.empty()) << at;
  }
  // A stream of an older writer ends at its links and still reads; anything else after them is
  // refused.
  const Bytes old(good.begin(), good.end() - 8);
  EXPECT_EQ(ReadChartStream(old.data(), old.size(), d), 0);
  EXPECT_FALSE(d.objects.empty());
  Bytes longer = good;
  longer.push_back(0);
  EXPECT_EQ(ReadChartStream(longer.data(), longer.size(), d), kErrCheckSum);
  // Random bytes are no chart, even behind a chart's tag.
  std::mt19937 random(5000);
  Bytes noise(5000);
  for (uint8_t& b : noise) b = uint8_t(random());
  EXPECT_EQ(ReadChartStream(noise.data(), noise.size(), d), kErrNoTag);
  std::memcpy(noise.data(), good.data(), 18);
  EXPECT_NE(ReadChartStream(noise.data(), noise.size(), d), 0);
}

TEST(ChartFile, BigEndianStreamIsReadBySwapping) {
  // A stream as a big-endian writer lays it out: a document record with a few fields set.
  Bytes s;
  auto be16 = [&](int16_t v) { s.push_back(uint8_t(uint16_t(v) >> 8)); s.push_back(uint8_t(v)); };
  auto be32 = [&](int32_t v) { for (int i = 3; i >= 0; --i) s.push_back(uint8_t(uint32_t(v) >> (8 * i))); };
  be32(int32_t(kChartTag));
  be32(8);
  be16(1); be16(0); be16(0);
  be32(762);
  Bytes record(762, 0);
  record[1] = 0x04;  // penSizeUnits 1024, big-endian
  record[doc::kExtent] = 0x00; record[doc::kExtent + 1] = 0x01; record[doc::kExtent + 2] = 0x02; record[doc::kExtent + 3] = 0x03;
  record[doc::kLastObjectId + 3] = 7;
  record[doc::kFillPatterns] = 0x81;  // patterns are never swapped
  s.insert(s.end(), record.begin(), record.end());
  be16(0);  // no print record
  be16(1);  // one rectangle
  Bytes rect(64, 0);
  rect[0] = kRectangle;
  rect[7] = 42;  // id
  rect[30] = 1;  // pen mode 1: its shade and width are swapped
  rect[36] = 0x27; rect[37] = 0x10;
  rect[45] = 1;  // width 1
  rect[63] = 5;  // corner
  be32(64);
  s.insert(s.end(), rect.begin(), rect.end());
  be16(0);  // no links
  EXPECT_EQ(Bytes(s.begin(), s.begin() + 4), (Bytes{0x43, 0x54, 0x44, 0x43}));
  ChartDocument d;
  ASSERT_EQ(ReadChartStream(s.data(), s.size(), d), 0);
  EXPECT_EQ(GetAt<int16_t>(d.rec.data(), 1), 1024);
  EXPECT_EQ(d.Extent()[0], 0x00010203);
  EXPECT_EQ(GetAt<int32_t>(d.rec.data(), doc::kLastObjectId), 7);
  EXPECT_EQ(d.rec[doc::kFillPatterns], 0x81);
  ASSERT_EQ(d.objects.size(), 1u);
  EXPECT_EQ(d.objects[0]->Id(), 42);
  EXPECT_EQ(GetAt<int16_t>(d.objects[0]->rec.data(), 36), 10000);
  EXPECT_EQ(GetAt<int16_t>(d.objects[0]->rec.data(), 44), 1);
  EXPECT_EQ(GetAt<int32_t>(d.objects[0]->rec.data(), 60), 5);
}

TEST(ChartFile, OldLayoutsInsideGraphs) {
  // A version 7 stream carries a pen record in every legend item, which is dropped.
  auto d = ChartDocument::New();
  auto o = NewChartObject(kGraph);
  o->SetId(1);
  o->graph = SampleGraph(2);
  d->objects.push_back(std::move(o));
  Bytes s = WriteChartStream(*d);
  s.resize(s.size() - 8);  // as older writers left it: no check block
  // Find the legend items: after the graph's flag, header and legend part.
  const size_t graphStart = 904 + 4 + 34;  // after the count, the record's length and the record
  ASSERT_EQ(s[graphStart], 1);
  const size_t items = graphStart + 1 + 2 + 226 + 2 + 64;
  ASSERT_EQ(GetAt<int16_t>(s.data(), items), 2);
  Bytes v7 = s;
  SetAt<uint32_t>(v7.data(), 4, 7);
  v7.insert(v7.begin() + long(items + 2 + 14), 16, 0xCC);
  v7.insert(v7.begin() + long(items + 2 + 14 + 16 + 1 + 4 + 5 + 14), 16, 0xCC);
  ChartDocument back;
  ASSERT_EQ(ReadChartStream(v7.data(), v7.size(), back), 0);
  EXPECT_TRUE(back == *d);
  // A 126-byte header (older writers) sets bytes 126 and 127.
  Bytes old = s;
  SetAt<int16_t>(old.data(), graphStart + 1, 126);
  old.erase(old.begin() + long(graphStart + 3 + 126), old.begin() + long(graphStart + 3 + 226));
  ASSERT_EQ(ReadChartStream(old.data(), old.size(), back), 0);
  EXPECT_EQ(back.objects[0]->graph->rec[126], 1);
  EXPECT_EQ(back.objects[0]->graph->rec[127], 1);
}

TEST(ChartFile, FilesAreReplacedWhole) {
  const auto folder = std::filesystem::temp_directory_path() / ("qzchart-file-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::string path = (folder / "doc.QCT").string();
  auto d = SampleDocument();
  ASSERT_EQ(SaveChartFile(*d, path), 0);
  ChartDocument back;
  ASSERT_EQ(OpenChartFile(path, back), 0);
  EXPECT_TRUE(back == *d);
  d->objects.pop_back();
  ASSERT_EQ(SaveChartFile(*d, path), 0);
  ASSERT_EQ(OpenChartFile(path, back), 0);
  EXPECT_EQ(back.objects.size(), d->objects.size());
  // A folder that does not exist: an error, and nothing left behind.
  EXPECT_NE(SaveChartFile(*d, (folder / "missing" / "doc.QCT").string()), 0);
  EXPECT_EQ(OpenChartFile((folder / "none.QCT").string(), back), -43);
  size_t files = 0;
  for (const auto& e : std::filesystem::directory_iterator(folder)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);
  // Picture files keep their 512-byte header and a big-endian size word and frame.
  Bytes picture = {0x10, 0x00, 1, 0, 2, 0, 30, 0, 40, 0, 9, 9};
  ASSERT_EQ(WritePictFile(picture, (folder / "p.pict").string()), 0);
  std::ifstream in(folder / "p.pict", std::ios::binary);
  Bytes raw((std::istreambuf_iterator<char>(in)), {});
  ASSERT_EQ(raw.size(), 512 + picture.size());
  EXPECT_EQ(Bytes(raw.begin() + 512, raw.begin() + 516), (Bytes{0x00, 0x10, 0x00, 0x01}));
  Bytes back2;
  ASSERT_EQ(ReadPictFile((folder / "p.pict").string(), back2), 0);
  EXPECT_EQ(back2, picture);
  std::filesystem::remove_all(folder);
}

TEST(ChartFile, FuzzedStreamsEndWithACode) {
  const Bytes good = WriteChartStream(*SampleDocument());
  Bytes block(10, 0);
  auto d = SampleDocument();
  std::vector<const ChartObject*> objects;
  for (const auto& o : d->objects) objects.push_back(o.get());
  ASSERT_EQ(AppendChartBlock(block, d.get(), &objects, true), 0);
  std::mt19937 random(20261218);
  for (int i = 0; i < 4000; ++i) {
    Bytes s = i % 2 ? good : block;
    const int changes = 1 + int(random() % 6);
    for (int k = 0; k < changes; ++k) {
      const size_t at = random() % s.size();
      switch (random() % 3) {
        case 0: s[at] = uint8_t(random()); break;
        case 1: s[at] = 0xFF; break;  // large or negative lengths
        default: s.resize(at + 1); break;
      }
    }
    ChartDocument back;
    std::unique_ptr<ChartDocument> doc;
    std::vector<std::unique_ptr<ChartObject>> list;
    if (i % 2) {
      if (ReadChartStream(s.data(), s.size(), back) != 0) {
        EXPECT_TRUE(back.objects.empty());
      }
    } else {
      ReadChartBlock(s.data(), s.size(), &doc, &list);
    }
  }
}

TEST(ChartFile, APictureChartKeepsItsSeriesPictures) {
  ChartDocument d = std::move(*ChartDocument::New());
  auto o = NewChartObject(kGraph);
  o->graph = SampleGraph(3);
  o->graph->rec.resize(graph::kFlatSize + TypeOptionsSize(3), 0);
  o->graph->rec[graph::kFlatSize + 10] = 2;  // alignment and fit
  o->graph->seriesPictures = {Block::Of(Bytes(40, 0x7A)), Block{}};
  d.objects.push_back(std::move(o));
  const Bytes first = WriteChartStream(d);
  ChartDocument back;
  ASSERT_EQ(ReadChartStream(first.data(), first.size(), back), 0);
  ASSERT_EQ(back.objects.size(), 1u);
  EXPECT_EQ(back.objects[0]->graph->seriesPictures, d.objects[0]->graph->seriesPictures);
  EXPECT_EQ(back.objects[0]->graph->rec[graph::kFlatSize + 10], 2);
  EXPECT_EQ(WriteChartStream(back), first);
  // A picture length past the end of its block is refused.
  Bytes damaged = first;
  const Bytes pattern(40, 0x7A);
  auto at = std::search(damaged.begin(), damaged.end(), pattern.begin(), pattern.end());
  ASSERT_NE(at, damaged.end());
  SetAt<int32_t>(damaged.data(), size_t(at - damaged.begin()) - 4, 4000);
  ChartDocument bad;
  EXPECT_EQ(ReadChartStream(damaged.data(), damaged.size(), bad), kErrPastEnd);
  // Every byte of the stream changed in turn: each read ends with a code or a document.
  for (size_t i = 0; i < first.size(); i += 3) {
    Bytes fuzzed = first;
    fuzzed[i] = uint8_t(fuzzed[i] ^ 0xA5);
    ChartDocument any;
    ReadChartStream(fuzzed.data(), fuzzed.size(), any);
  }
}

TEST(ChartFile, ThreeDimensionalOptionsKeepTheirBytes) {
  // Each 3D type stores its own number of option bytes after the 938-byte record, as they are.
  const std::pair<uint8_t, size_t> types[] = {{100, 8}, {101, 4}, {102, 4}, {103, 2}, {104, 6}, {105, 2}};
  for (auto [type, size] : types) {
    ASSERT_EQ(TypeOptionsSize(type), size) << int(type);
    ChartDocument d = std::move(*ChartDocument::New());
    auto o = NewChartObject(kGraph);
    o->graph = SampleGraph(type);
    SetAt<int32_t>(o->graph->rec.data(), graph::kOptionsVersion, 2);
    // Bytes past the type's options (a block read longer than them) are not the type's.
    o->graph->rec.resize(graph::kDeepSize + 2000, 0xAB);
    for (size_t i = 0; i < size; ++i) o->graph->rec[graph::kDeepSize + i] = uint8_t(0x11 * (i + 1));
    d.objects.push_back(std::move(o));
    const Bytes first = WriteChartStream(d);
    ChartDocument back;
    ASSERT_EQ(ReadChartStream(first.data(), first.size(), back), 0) << int(type);
    const Bytes& rec = back.objects[0]->graph->rec;
    ASSERT_EQ(rec.size(), graph::kDeepSize + size) << int(type);
    for (size_t i = 0; i < size; ++i) EXPECT_EQ(rec[graph::kDeepSize + i], uint8_t(0x11 * (i + 1))) << int(type) << " " << i;
    EXPECT_EQ(WriteChartStream(back), first) << int(type);
  }
  // From the other byte order the column's percentages are swapped back.
  uint8_t column[8] = {1, 0, 0, 75, 0, 50, 1, 0};
  SwapTypeOptions3D(100, column);
  EXPECT_EQ(GetAt<int16_t>(column, 2), 75);
  EXPECT_EQ(GetAt<int16_t>(column, 4), 50);
  EXPECT_EQ(column[0], 1);
  EXPECT_EQ(column[6], 1);
}

TEST(ChartFile, AnOlderSurfaceTakesItsFrontFaceStylesFromItsStrips) {
  // Two series whose styles were kept in two sets (strips, end faces): four entries each.
  ChartDocument d = std::move(*ChartDocument::New());
  auto o = NewChartObject(kGraph);
  o->graph = SampleGraph(103);
  GraphRecord& saved = *o->graph;
  saved.rec.resize(graph::kDeepSize + 2, 0);
  SetAt<int32_t>(saved.rec.data(), graph::kOptionsVersion, 0);
  saved.SetI16(708, 2);
  saved.fills.resize(4, saved.fills[0]);
  saved.pens.resize(4, saved.pens[0]);
  for (uint8_t i = 0; i < 4; ++i) {
    saved.fills[i][2] = uint8_t(0x10 * i);
    saved.pens[i][2] = uint8_t(0x10 * i);
  }
  const auto fills = saved.fills;
  const auto pens = saved.pens;
  d.objects.push_back(std::move(o));
  const Bytes stream = WriteChartStream(d);
  ChartDocument back;
  ASSERT_EQ(ReadChartStream(stream.data(), stream.size(), back), 0);
  const GraphRecord& g = *back.objects[0]->graph;
  // Three sets of the two series: the old two kept, the front faces those of the strips.
  ASSERT_EQ(g.fills.size(), 6u);
  ASSERT_EQ(g.pens.size(), 6u);
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(g.fills[i], fills[i]) << i;
    EXPECT_EQ(g.pens[i], pens[i]) << i;
  }
  EXPECT_EQ(g.fills[4], fills[0]);
  EXPECT_EQ(g.fills[5], fills[1]);
  EXPECT_EQ(g.pens[4], pens[0]);
  EXPECT_EQ(g.pens[5], pens[1]);
  EXPECT_EQ(GetAt<int32_t>(g.rec.data(), graph::kOptionsVersion), 2);
}

TEST(ChartFile, AGraphInTheOtherDimensionsLayoutIsRefused) {
  // An XY chart's fields lie in the flat record's tail and a 3D chart's after the deep part: a
  // stream that gives either the other layout is damaged, and nothing is written outside the
  // options block when such a graph is written.
  for (auto [type, flat] : {std::pair<uint8_t, bool>{8, false}, {2, false}, {6, false}, {100, true}, {103, true}}) {
    ChartDocument d = std::move(*ChartDocument::New());
    auto o = NewChartObject(kGraph);
    o->graph = SampleGraph(type);
    GraphRecord& g = *o->graph;
    g.rec[graph::kFlat] = flat;
    g.rec.resize((flat ? graph::kFlatSize : graph::kDeepSize) + TypeOptionsSize(type), 0);
    g.partBlocks.resize(flat ? 7 : 9);
    d.objects.push_back(std::move(o));
    const Bytes stream = WriteChartStream(d);
    ChartDocument back;
    EXPECT_EQ(ReadChartStream(stream.data(), stream.size(), back), kErrGraphLayout) << int(type);
    EXPECT_TRUE(back.objects.empty()) << int(type);
  }
  // Each type in its own layout still reads.
  for (uint8_t type : {uint8_t(8), uint8_t(100)}) {
    ChartDocument d = std::move(*ChartDocument::New());
    auto o = NewChartObject(kGraph);
    o->graph = SampleGraph(type);
    d.objects.push_back(std::move(o));
    const Bytes stream = WriteChartStream(d);
    ChartDocument back;
    EXPECT_EQ(ReadChartStream(stream.data(), stream.size(), back), 0) << int(type);
  }
}
