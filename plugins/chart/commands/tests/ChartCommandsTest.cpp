#include "plugins/chart/commands/tests/ChartCommandsFixture.h"

#include <set>

#include "plugins/chart/commands/ChartCommandKit.h"
#include "plugins/chart/dialogs/ChartDialogs.h"
#include "plugins/chart/document/ChartFile.h"

#include <filesystem>
#include <fstream>
#include <tuple>

#include <unistd.h>

TEST_F(ChartCommands, GraphFromArraysChecksItsArrays) {
  const int32_t area = NewArea();
  ASSERT_NE(area, 0);
  Array three(std::vector<std::string>{"a", "b", "c"});
  Array two(std::vector<std::string>{"x", "y"});
  Array five(std::vector<double>{1, 2, 3, 4, 5});
  Array six(std::vector<double>{1, 2, 3, 4, 5, 6});
  Array none(std::vector<double>{});
  Array one(std::vector<std::string>{"only"});
  Array pair(std::vector<double>{1, 2});
  Array lone(std::vector<std::string>{"s"});
  Array threeValues(std::vector<double>{1, 2, 3});
  QzDate days[6] = {{1, 1, 2026}, {2, 1, 2026}, {3, 1, 2026}, {4, 1, 2026}, {5, 1, 2026}, {6, 1, 2026}};
  QzArray dates{QZ_ARRAY_DATE, 6, days};
  struct Case {
    const char* what;
    int16_t type, placement;
    QzArray *categories, *names, *values;
    int32_t error;
  } cases[] = {
      {"an area of one category", 1, 2, &one.a, &two.a, &pair.a, 27},
      {"a pie of dates", 6, 2, &three.a, &two.a, &dates, 66},
      {"a polar chart of dates", 7, 2, &three.a, &two.a, &dates, 66},
      {"a polar chart of one series", 7, 2, &three.a, &lone.a, &threeValues.a, 29},
      {"an XY chart of one series", 8, 2, &three.a, &lone.a, &threeValues.a, 29},
      {"an XY chart of dates", 8, 2, &three.a, &two.a, &dates, 0},
      {"5 values for 3 x 2", 2, 2, &three.a, &two.a, &five.a, 29},
      {"no categories", 2, 2, &none.a, &two.a, &five.a, 27},
      {"no series", 2, 2, &three.a, &none.a, &five.a, 29},
      {"text values", 2, 2, &three.a, &two.a, &two.a, 35},
      {"bad type", 9, 2, &three.a, &two.a, &six.a, 31},
      {"bad placement", 2, 4, &three.a, &two.a, &six.a, 32},
      {"a good one", 2, 2, &three.a, &two.a, &six.a, 0},
  };
  for (const Case& c : cases) {
    Call call;
    call.L(area).I(c.type).I(c.placement).Y(c.categories).Y(c.names).Y(c.values).ResultL();
    Run(27, call);
    EXPECT_EQ(LastError(), c.error) << c.what;
    EXPECT_EQ(call.Long(6) == -32000, c.error != 0) << c.what;
  }
  // Counts that no array here holds (the elements are never read): 40,000 categories by
  // 40,000 series; 20,000 by 20,000 with as many values, within the counts but beyond what a
  // graph takes; one by one with 40,000 values.
  struct Oversized {
    int32_t categories, series, values, error;
  } oversized[] = {{40000, 40000, 40000, 28}, {20000, 20000, 400000000, 28}, {1, 1, 40000, 29}};
  for (const Oversized& o : oversized) {
    QzArray categories{QZ_ARRAY_REAL, o.categories, six.a.elements};
    QzArray series{QZ_ARRAY_REAL, o.series, six.a.elements};
    QzArray values{QZ_ARRAY_REAL, o.values, six.a.elements};
    Call big;
    big.L(area).I(2).I(2).Y(&categories).Y(&series).Y(&values).ResultL();
    Run(27, big);
    EXPECT_EQ(LastError(), o.error) << o.categories << " x " << o.series;
    EXPECT_EQ(big.Long(6), -32000);
  }
}

// What each type can show, on creation and on a rebuild: an XY chart over its categories takes a
// curve per series, one made of pairs needs two series.
TEST_F(ChartCommands, WhatEachTypeCanShow) {
  auto overCategories = NewGraph(kXYFromCategories, DataArray::Reals({1, 2, 3}), DataArray::Strings({"y"}),
                                 {DataArray::Reals({4, 5, 6})}, 400, 300);
  ASSERT_TRUE(overCategories);
  EXPECT_EQ(DataCheckType(*overCategories), 80);
  const int32_t area = NewArea();
  EXPECT_EQ(DataCheckType(*Graph(area, ColumnChart(area, 8))), 8);
  struct Case {
    int type;
    int64_t categories, series;
    bool dates;
    int16_t error;
  } cases[] = {{80, 3, 1, false, 0}, {8, 3, 1, false, 29}, {8, 3, 2, true, 0},  {7, 3, 2, true, 66},
               {7, 3, 1, false, 29}, {6, 3, 1, true, 66},  {1, 1, 1, false, 27}, {2, 1, 1, true, 0}};
  for (const Case& c : cases)
    EXPECT_EQ(CheckGraphData(c.type, c.categories, c.series, c.dates), c.error) << c.type << " " << c.series;
}

TEST_F(ChartCommands, ColoursAcrossTheInterface) {
  struct Case {
    int32_t r, g, b, error, red, green, blue;
  } cases[] = {{65535, 0, 0, 0, 65535, 0, 0}, {256, 0, 0, 0, 257, 0, 0}, {0, 32768, 65535, 0, 0, 32896, 65535},
               {70000, 0, 0, 41, -32000, -32000, -32000}, {0, -1, 0, 41, -32000, -32000, -32000}};
  for (const Case& c : cases) {
    Call make;
    make.L(c.r).L(c.g).L(c.b).ResultL();
    Run(78, make);
    EXPECT_EQ(LastError(), c.error);
    if (c.error) {
      EXPECT_EQ(make.Long(3), -32000);
      continue;
    }
    EXPECT_EQ(make.Long(3) & 0xFF, c.r >> 8);  // the language sees red in the low byte
    Call split;
    split.L(make.Long(3)).L(0).L(0).L(0);
    Run(79, split);
    EXPECT_EQ(split.Long(1), c.red);
    EXPECT_EQ(split.Long(2), c.green);
    EXPECT_EQ(split.Long(3), c.blue);
  }
  Call negative;
  negative.L(-5).L(0).L(0).L(0);
  Run(79, negative);
  EXPECT_EQ(LastError(), 42);
  EXPECT_EQ(negative.Long(1), -32000);
}

TEST_F(ChartCommands, ScalesOfAGraph) {
  const int32_t area = NewArea();
  const int32_t id = ColumnChart(area);
  ASSERT_GT(id, 0);
  Call get;
  get.L(area).L(id).I(0).I(0).I(0).I(0).R(0).R(0).R(0).R(0);
  Run(40, get);
  EXPECT_EQ(LastError(), 0);
  EXPECT_EQ(get.Word(2), 1);
  EXPECT_EQ(get.Real(6), 5);
  EXPECT_EQ(get.Real(7), 50);
  // Hand-set values are kept; an interval of 0 or less is refused with 34.
  Call set;
  set.L(area).L(id).I(0).I(0).I(0).I(-32000).R(-10).R(80).R(20).R(-32000);
  Run(41, set);
  EXPECT_EQ(LastError(), 0);
  Run(40, get);
  EXPECT_EQ(get.Real(6), -10);
  EXPECT_EQ(get.Real(7), 80);
  EXPECT_EQ(get.Real(8), 20);
  Call zero;
  zero.L(area).L(id).I(-1).I(-1).I(-1).I(-1).R(-32000).R(-32000).R(0).R(5);
  Run(41, zero);
  EXPECT_EQ(LastError(), 34);
  // With the other interval left unchanged the check does not apply, but a step of 0 is never
  // stored: the picture still comes.
  Call zeroAlone;
  zeroAlone.L(area).L(id).I(-1).I(-1).I(-1).I(-1).R(-32000).R(-32000).R(0).R(-32000);
  Run(41, zeroAlone);
  EXPECT_EQ(LastError(), 0);
  Run(40, get);
  EXPECT_EQ(get.Real(8), 20);
  Graph(area, id)->SetReal(graph::kMajorStep, 0);  // as a damaged document would hold it
  Call picture;
  picture.L(area).L(-3).ResultP();
  Run(9, picture);
  EXPECT_EQ(LastError(), 0);
  EXPECT_GT(picture.Block(2).size, 100);
  // A logarithmic axis has no linear scale.
  Graph(area, id)->rec[graph::kScaleMode] = kScaleLog;
  Run(41, set);
  EXPECT_EQ(LastError(), 55);
  Run(40, get);
  EXPECT_EQ(LastError(), 55);
  EXPECT_EQ(get.Real(6), -32000);
}

TEST(ChartErrorTexts, EveryCodeHasItsOwnText) {
  // The plug-in's codes, the reader's and the system codes that pass through.
  const int codes[] = {-9996, -109, -108, -50, -48, -43, -36, -1, 1,  2,  3,  4,  5,  6,  7,  8,  11, 12, 13, 14, 15,
                       16,    17,   18,   19,  20,  21,  22,  23, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38,
                       39,    40,   41,   42,  43,  44,  45,  46, 47, 48, 49, 52, 53, 54, 55, 58, 59, 61, 62, 64, 65,
                       66,    25,   56,   57,  60,  63,  1000, 1001, 1002, 1003};
  std::set<std::string> seen;
  for (int code : codes) {
    const std::string text = qzchart::ChartErrorText(code);
    EXPECT_FALSE(text.empty()) << code;
    EXPECT_EQ(text.find("of the system"), std::string::npos) << code;
    EXPECT_TRUE(seen.insert(text).second) << code << " shares its text";
    // An alert says what the language hears.
    if (code >= 1 && code <= 66) {
      EXPECT_EQ(qzchart::ErrorAlertText(int16_t(code)), text) << code;
    }
  }
  EXPECT_EQ(qzchart::ChartErrorText(0), "");
  EXPECT_EQ(qzchart::ChartErrorText(-39), "Error -39 of the system.");
  for (int16_t code : {qzchart::kErrNoTag, qzchart::kErrTooOld, qzchart::kErrTooNew, qzchart::kErrZeroRead,
                       qzchart::kErrPastEnd, qzchart::kErrZeroWrite, qzchart::kErrMissingObject, qzchart::kErrNoBlock,
                       qzchart::kErrCheckSum})
    EXPECT_EQ(qzchart::ChartErrorText(code).find("of the system"), std::string::npos) << code;
}

TEST_F(ChartCommands, ErrorsPerProcessAndUnknownCommands) {
  Call bad;
  bad.L(70000).L(0).L(0).ResultL();
  Run(78, bad);
  EXPECT_EQ(LastError(), 41);
  EXPECT_EQ(LastError(), 41);  // asking does not reset it
  Call text;
  text.S("").ResultL();
  Run(13, text);
  EXPECT_EQ(text.Str(0), ChartErrorText(41));
  EXPECT_FALSE(text.Str(0).empty());
  fHost.process = 2;
  EXPECT_EQ(LastError(), 41);  // the last code of any process until this one has its own
  Call good;
  good.L(1).L(2).L(3).ResultL();
  Run(78, good);
  EXPECT_EQ(LastError(), 0);
  fHost.process = 1;
  EXPECT_EQ(LastError(), 41);  // process 1 keeps its own
  Call unknown;
  Run(122, unknown);
  EXPECT_EQ(LastError(), 0);
  Call area;
  area.L(12345).L(-1).ResultL();
  Run(88, area);
  EXPECT_EQ(LastError(), 1);
  EXPECT_EQ(area.Long(2), -1);  // untouched: the area was not found
}

TEST_F(ChartCommands, PicturesCarryTheDocument) {
  const int32_t area = NewArea();
  const int32_t id = ColumnChart(area);
  Call picture;
  picture.L(area).L(-2).ResultP();
  Run(9, picture);
  ASSERT_EQ(LastError(), 0);
  const QzBlock& b = picture.Block(2);
  ASSERT_GT(b.size, 8);
  EXPECT_EQ(0, std::memcmp(b.data, "\x89PNG", 4));
  const int32_t copy = NewArea();
  Call load;
  load.L(copy).P(&picture.Block(2));
  Run(7, load);
  ASSERT_EQ(LastError(), 0);
  EXPECT_TRUE(*FindArea(copy)->document == *FindArea(area)->document);
  Call type;
  type.L(copy).L(id).ResultL();
  Run(92, type);
  EXPECT_EQ(type.Long(2), 2);
  // A plain picture has no chart block; the chart is not in it: it loads as a picture object.
  Call plain;
  plain.L(area).L(-3).ResultP();
  Run(9, plain);
  const int32_t shown = NewArea();
  Call loadPlain;
  loadPlain.L(shown).P(&plain.Block(2));
  Run(7, loadPlain);
  EXPECT_EQ(LastError(), 0);
  ASSERT_EQ(FindArea(shown)->document->objects.size(), 1u);
  EXPECT_EQ(FindArea(shown)->document->objects[0]->Kind(), kPicture);
  // Bytes that are neither a chart nor a picture (a BLOB of anything) are no chart document, as
  // a file of them is: refused, nothing loaded.
  const int32_t empty = NewArea();
  std::string noise(3000, '\0');
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = char((i * 2654435761u) >> 13);
  QzBlock random{noise.data(), int64_t(noise.size())};
  Call loadRandom;
  loadRandom.L(empty).P(&random);
  Run(7, loadRandom);
  EXPECT_EQ(LastError(), 17);
  EXPECT_TRUE(FindArea(empty)->document->objects.empty());
  EXPECT_FALSE(FindArea(empty)->modified);
  // A chart picture whose chart data is cut short is refused too, not shown as its bare picture:
  // cut from its end by a few bytes, by most of the data, and down to the data's directory.
  const auto* whole = static_cast<const uint8_t*>(picture.Block(2).data);
  const size_t wholeSize = size_t(picture.Block(2).size);
  const int64_t blockAt = FindChartBlock(whole, wholeSize);
  ASSERT_GT(blockAt, 0);
  const size_t blockSize = wholeSize - size_t(blockAt);
  ASSERT_GT(blockSize, kDirectorySize + 200);
  for (size_t cut : {size_t(4), size_t(200), blockSize - kDirectorySize}) {
    std::vector<uint8_t> bytes(whole, whole + wholeSize - cut);
    QzBlock cutShort{bytes.data(), int64_t(bytes.size())};
    Call c;
    c.L(empty).P(&cutShort);
    Run(7, c);
    EXPECT_EQ(LastError(), 17) << cut;
    EXPECT_TRUE(FindArea(empty)->document->objects.empty()) << cut;
  }
  // Objects by id: a missing one, a bad one, and an empty area.
  for (auto [ref, objectId, error] : {std::tuple{area, 99, 12}, {area, -7, 11}, {empty, -1, 16}, {empty, 0, 15}}) {
    Call c;
    c.L(ref).L(objectId).ResultP();
    Run(9, c);
    EXPECT_EQ(LastError(), error) << objectId;
    EXPECT_EQ(c.Block(2).data, nullptr);
  }
  Call del;
  del.L(copy);
  Run(11, del);
  EXPECT_EQ(del.Long(0), 0);
  EXPECT_EQ(FindArea(copy), nullptr);
}

// What a method saves and opens again is saved byte for byte the same: a chart file, and a
// picture whose chart block carries the document.
TEST_F(ChartCommands, DocumentsComeBackByteForByte) {
  const auto folder = std::filesystem::temp_directory_path() / ("qzchart-round-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  auto slurp = [](const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), {});
  };
  const int32_t area = NewArea();
  ASSERT_GT(ColumnChart(area), 0);
  ASSERT_GT(ColumnChart(area, 6), 0);
  Call save;
  save.L(area).S((folder / "first.QCT").string()).S("CTDC").I(0);
  ASSERT_EQ(Code(3, save), 0);
  const std::string first = slurp(folder / "first.QCT");
  ASSERT_GT(first.size(), 906u);
  EXPECT_EQ(first.substr(0, 4), "CDTC");  // the tag as a little-endian writer lays it down
  const int32_t opened = NewArea();
  Call open;
  open.L(opened).S((folder / "first.QCT").string()).I(0);
  ASSERT_EQ(Code(2, open), 0);
  Call again;
  again.L(opened).S((folder / "second.QCT").string()).S("CTDC").I(0);
  ASSERT_EQ(Code(3, again), 0);
  EXPECT_EQ(slurp(folder / "second.QCT"), first);

  Call picture;
  picture.L(area).L(-2).ResultP();
  ASSERT_EQ(Code(9, picture), 0);
  const int32_t loaded = NewArea();
  Call load;
  load.L(loaded).P(&picture.Block(2));
  ASSERT_EQ(Code(7, load), 0);
  Call second;
  second.L(loaded).L(-2).ResultP();
  ASSERT_EQ(Code(9, second), 0);
  ASSERT_EQ(second.Block(2).size, picture.Block(2).size);
  EXPECT_EQ(0, std::memcmp(second.Block(2).data, picture.Block(2).data, size_t(picture.Block(2).size)));
  // A picture export keeps the 512-byte header before the picture.
  Call pict;
  pict.L(area).S((folder / "chart.pict").string()).S("PICT").I(0);
  ASSERT_EQ(Code(3, pict), 0);
  const std::string exported = slurp(folder / "chart.pict");
  ASSERT_GT(exported.size(), 522u);
  EXPECT_EQ(exported.substr(0, 512), std::string(512, '\0'));
  // The exported picture opens as a picture object; 5,000 random bytes and a document with one
  // byte changed open as nothing.
  const int32_t pictures = NewArea();
  Call openPicture;
  openPicture.L(pictures).S((folder / "chart.pict").string()).I(0);
  EXPECT_EQ(Code(2, openPicture), 0);
  // So does a PNG file: imported as a picture object of its size, added to what the area holds
  // when asked.
  Call png;
  png.L(area).S((folder / "chart.png").string()).S("PNGf").I(0);
  ASSERT_EQ(Code(3, png), 0);
  const int32_t images = NewArea();
  for (int16_t add : {0, 1}) {
    Call openPng;
    openPng.L(images).S((folder / "chart.png").string()).I(add);
    EXPECT_EQ(Code(2, openPng), 0) << add;
  }
  ASSERT_EQ(FindArea(images)->document->objects.size(), 2u);
  EXPECT_EQ(FindArea(images)->document->objects[0]->Kind(), kPicture);
  std::string noise(5000, '\0');
  uint32_t state = 5000;
  for (char& c : noise) c = char((state = state * 1103515245u + 12345u) >> 24);
  std::ofstream(folder / "noise.QCT", std::ios::binary) << noise;
  std::string changed = first;
  changed[first.size() / 2] = char(changed[first.size() / 2] ^ 1);
  std::ofstream(folder / "changed.QCT", std::ios::binary) << changed;
  for (const char* name : {"noise.QCT", "changed.QCT"}) {
    const int32_t target = NewArea();
    Call refused;
    refused.L(target).S((folder / name).string()).I(0);
    const int16_t code = Code(2, refused);
    EXPECT_NE(code, 0) << name;
    EXPECT_FALSE(qzchart::ChartErrorText(code).empty()) << name;
  }
  std::filesystem::remove_all(folder);
}

TEST_F(ChartCommands, GraphTypesAndOptions) {
  const int32_t area = NewArea();
  const int32_t id = ColumnChart(area);
  // Texts as categories cannot be an XY chart's x values (80).
  for (auto [type, error] : {std::pair{101, 31}, {80, 66}, {8, 0}, {6, 0}, {0, 31}}) {
    Call set;
    set.L(area).L(id).I(int16_t(type));
    Run(93, set);
    EXPECT_EQ(LastError(), error) << type;
  }
  Call type;
  type.L(area).L(id).ResultL();
  Run(92, type);
  EXPECT_EQ(type.Long(2), 6);
  Array options(std::vector<double>{45});
  Call set;
  set.L(area).L(id).Y(&options.a);
  Run(87, set);
  Array out(std::vector<double>{});
  out.a.type = QZ_ARRAY_INTEGER;
  Call get;
  get.L(area).L(id).Y(&out.a);
  Run(86, get);
  ASSERT_EQ(out.a.count, 1);
  EXPECT_EQ(static_cast<int16_t*>(out.a.elements)[0], 45);
  // A one-category graph cannot become an area, nor a graph of one series a polar chart (its
  // curves are pairs of series); either stays a column chart.
  Array single(std::vector<std::string>{"only"});
  Array letters(std::vector<std::string>{"a", "b"});
  Array one(std::vector<std::string>{"s"});
  Array pairValues(std::vector<double>{3, 4});
  struct Refused {
    Array* categories;
    Array* names;
    int16_t type, error;
  };
  for (const Refused& c : {Refused{&single, &letters, 1, 27}, Refused{&letters, &one, 7, 29}}) {
    Call make;
    make.L(area).I(2).I(2).Y(&c.categories->a).Y(&c.names->a).Y(&pairValues.a).ResultL();
    Run(27, make);
    ASSERT_EQ(LastError(), 0);
    Call change;
    change.L(area).L(make.Long(6)).I(c.type);
    Run(93, change);
    EXPECT_EQ(LastError(), c.error) << c.type;
    Call kept;
    kept.L(area).L(make.Long(6)).ResultL();
    Run(92, kept);
    EXPECT_EQ(kept.Long(2), 2);
  }
  Array texts(std::vector<std::string>{"x"});
  Call badArray;
  badArray.L(area).L(id).Y(&texts.a);
  Run(86, badArray);
  EXPECT_EQ(LastError(), 35);
}

TEST_F(ChartCommands, OldHostLeavesCommandsOff) {
  ChartEntry(-2, nullptr, &fData, &fResult);
  fHost.version = 1200;
  QzInitBlock init{};
  init.hostCallback = HostCallback;
  ChartEntry(-1, &init, &fData, &fResult);
  Call c;
  c.ResultL();
  Run(10, c);
  EXPECT_EQ(c.Long(0), -1);  // not run
}

TEST(ChartManifest, CommandsSitAtTheirNumbers) {
  const std::string manifest = ChartManifest();
  // Line n of the command list holds command n.
  std::vector<std::string> lines;
  size_t at = manifest.find("\"commands\": [\n");
  ASSERT_NE(at, std::string::npos);
  at += 14;
  while (true) {
    const size_t end = manifest.find('\n', at);
    const std::string line = manifest.substr(at, end - at);
    if (line.find("]") == 2) break;
    lines.push_back(line);
    at = end + 1;
  }
  for (const ChartCommandInfo& c : ChartCommandList()) {
    ASSERT_LE(size_t(c.number), lines.size());
    EXPECT_NE(lines[size_t(c.number - 1)].find(std::string("\"") + c.syntax + "\""), std::string::npos) << c.number;
  }
  // Command 1 is the area command, which takes the interface's area event block.
  EXPECT_EQ(lines[0], "    {\"syntax\": \"%QzChart\"},");
  EXPECT_NE(manifest.find("\"area events\": \"block\""), std::string::npos);
}
