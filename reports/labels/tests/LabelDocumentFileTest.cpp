// The label document file byte for byte, its big-endian twin, older versions, undo, and files
// that lie about their sizes and counts.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <cstring>
#include <string>

#include "reports/labels/LabelDocument.h"
#include "reports/labels/LabelDocumentFile.h"

using namespace nexa;

namespace {

using Bytes = std::vector<uBYTE>;

// Builds IFF bytes in either order.
struct LdtBuilder {
  bool big = false;
  Bytes b;
  LdtBuilder& tag(const char* t) {
    for (int i = 0; i < 4; ++i) b.push_back(uBYTE(t[big ? i : 3 - i]));
    return *this;
  }
  LdtBuilder& l(uLONG v) {
    for (int i = 0; i < 4; ++i) b.push_back(uBYTE(v >> (big ? 24 - 8 * i : 8 * i)));
    return *this;
  }
  LdtBuilder& w(uWORD v) {
    for (int i = 0; i < 2; ++i) b.push_back(uBYTE(v >> (big ? 8 - 8 * i : 8 * i)));
    return *this;
  }
  LdtBuilder& raw(const Bytes& bytes) {
    b.insert(b.end(), bytes.begin(), bytes.end());
    return *this;
  }
  LdtBuilder& zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
};

sWORD LdtWord(const Bytes& b, size_t at) {
  sWORD v;
  std::memcpy(&v, b.data() + at, 2);
  return v;
}

sLONG LdtLong(const Bytes& b, size_t at) {
  sLONG v;
  std::memcpy(&v, b.data() + at, 4);
  return v;
}

std::string LdtTag(const Bytes& b, size_t at) { return std::string(reinterpret_cast<const char*>(b.data() + at), 4); }

LabelDocument LdtSample() {
  std::vector<uBYTE> record(120, 0);
  const sWORD paper[4] = {0, 0, 842, 595}, page[4] = {18, 18, 824, 577};
  std::memcpy(record.data() + 16, paper, 8);
  std::memcpy(record.data() + 8, page, 8);
  LabelDocument d(record);
  d.rows = 3, d.columns = 2, d.firstLabel = 5, d.unit = 2, d.fillDown = 1;
  d.methodName = MakeLabelName(VString("OnLabel"));
  d.editingArea = {1, 2, 3, 4};  // transient: not read back
  LabelElement text = LabelDocument::ScratchElement();
  text.kind = kLabelText;
  text.bounds = {30, 80, 50, 200};
  text.text = {'H', 'i', '!'};
  text.textLength = 3;
  d.AddElement(text);
  LabelElement fields = LabelDocument::ScratchElement();
  fields.kind = kLabelFieldList;
  fields.bounds = {60, 80, 76, 220};
  fields.fields = {{1, -1}, {1, 2}};
  fields.fieldCount = 2;
  fields.text = {'n', 'a', 'm', 'e'};
  fields.textLength = 4;
  d.AddElement(fields);
  LabelElement box = LabelDocument::ScratchElement();
  box.kind = kLabelRectangle;
  box.bounds = {20, 75, 100, 300};
  box.lineWidth = 2;
  d.AddElement(box);
  return d;
}

}  // namespace

TEST(LabelDocumentFile, IsWrittenInTheMachinesOrderChunkByChunk) {
  const LabelDocument d = LdtSample();
  Bytes file;
  ASSERT_EQ(WriteLabelDocumentBytes(d, file), 0);
  ASSERT_GT(file.size(), 12u);
  EXPECT_EQ(LdtTag(file, 0), "MROF");
  EXPECT_EQ(sLONG(file.size()), LdtLong(file, 4) + 8);
  EXPECT_EQ(LdtTag(file, 8), "QITE");
  size_t at = 12;
  EXPECT_EQ(LdtTag(file, at), "cseD");
  EXPECT_EQ(LdtLong(file, at + 4), 4);
  EXPECT_EQ(LdtWord(file, at + 8), 67);
  EXPECT_EQ(LdtWord(file, at + 10), 3);
  at += 12;
  EXPECT_EQ(LdtTag(file, at), "colB");
  ASSERT_EQ(LdtLong(file, at + 4), 490);
  const size_t bloc = at + 8;
  EXPECT_EQ(LdtLong(file, bloc + 230), 2 + 3);  // the unit, plus 3
  EXPECT_EQ(LdtWord(file, bloc + 60 + 2 * 6), 3);  // rows
  EXPECT_EQ(LdtWord(file, bloc + 60 + 2 * 5), 5);  // first label
  EXPECT_EQ(file[bloc + 58], 1);                   // fill down
  EXPECT_EQ(file[bloc + 176], 7);                  // "OnLabel"
  EXPECT_EQ(LdtWord(file, bloc + 48), 1);          // the editing area as it was
  at = bloc + 490;
  EXPECT_EQ(LdtTag(file, at), "TNRP");
  EXPECT_EQ(LdtLong(file, at + 4), 120);
  at += 8 + 120;
  // The text: its 'TEXT' (3 bytes and a pad), then its 'Elem' of 151 bytes and a pad.
  EXPECT_EQ(LdtTag(file, at), "TXET");
  EXPECT_EQ(LdtLong(file, at + 4), 3);
  at += 8 + 4;
  EXPECT_EQ(LdtTag(file, at), "melE");
  ASSERT_EQ(LdtLong(file, at + 4), 151);
  const size_t elem = at + 8;
  EXPECT_EQ(LdtWord(file, elem + 0), 30 - 18);
  EXPECT_EQ(LdtWord(file, elem + 2), 80 - 70);
  EXPECT_EQ(LdtWord(file, elem + 4), 50 - 18);
  EXPECT_EQ(LdtWord(file, elem + 6), 200 - 70);
  EXPECT_EQ(LdtWord(file, elem + 25), 3);
  EXPECT_EQ(LdtWord(file, elem + 111 + 2 * 7), kLabelText);
  EXPECT_EQ(LdtLong(file, elem + 135), 1);
  EXPECT_EQ(file[elem + 151], 0);  // the pad
  at = elem + 152;
  // The field list: 'FFTS' of two entries, 'TEXT', 'Elem'.
  EXPECT_EQ(LdtTag(file, at), "STFF");
  EXPECT_EQ(LdtLong(file, at + 4), 8);
  EXPECT_EQ(LdtWord(file, at + 10), -1);
  at += 16;
  EXPECT_EQ(LdtTag(file, at), "TXET");
  at += 8 + 4;
  EXPECT_EQ(LdtTag(file, at), "melE");
  EXPECT_EQ(LdtWord(file, at + 8 + 111 + 2 * 11), 2);  // the field count
  at += 8 + 152;
  // The rectangle has no data chunk.
  EXPECT_EQ(LdtTag(file, at), "melE");
  EXPECT_EQ(at + 8 + 152, file.size());
}

// The whole file against one made field by field from the layout of the format: a little-endian
// FORM 'ETIQ' of 'Desc', 'Bloc', 'PRNT', then each element's data chunks and its 'Elem'.
TEST(LabelDocumentFile, IsByteForByteTheFormatsLayout) {
  auto name = [](const char* text) {
    Bytes field(42, 0);
    field[0] = uBYTE(std::strlen(text));
    std::memcpy(field.data() + 1, text, std::strlen(text));
    return field;
  };
  auto rect = [](LdtBuilder& b, std::initializer_list<sWORD> sides) {
    for (sWORD side : sides) b.w(uWORD(side));
  };
  LdtBuilder bloc;
  rect(bloc, {0, 0, 0, 0});          // preview area 1
  rect(bloc, {0, 0, 0, 0});          // preview area 2
  rect(bloc, {0, 0, 842, 595});      // paper
  rect(bloc, {18, 18, 824, 577});    // page
  rect(bloc, {0, 0, 0, 0});          // preview margins
  rect(bloc, {0, 0, 0, 0});          // label frame
  rect(bloc, {1, 2, 3, 4});          // editing area, as it was
  bloc.raw({0, 0, 1, 0});            // size mode, horizontal sheet, fill down, method per label
  for (sWORD v : {1, -1, -1, 255, 113, 5, 3, 2, 18, 18, 18, 18, 0, 0, 1, -1}) bloc.w(uWORD(v));
  bloc.raw(Bytes(42, 0)).raw(Bytes(42, 0)).raw(name("OnLabel"));
  bloc.l(1).l(2).l(3).l(2 + 3).zeros(256);
  ASSERT_EQ(bloc.b.size(), 490u);
  auto elem = [&](LdtBuilder& b, std::initializer_list<sWORD> bounds, sWORD textLength, sWORD lineWidth, sWORD kind,
                  sWORD fieldCount) {
    LdtBuilder e;
    rect(e, bounds);
    e.raw(Bytes(16, 0xFF)).raw({0}).w(uWORD(textLength)).raw(Bytes(42, 0)).raw(name("Geneva"));
    for (sWORD v : {sWORD(1), lineWidth, sWORD(0), sWORD(0), sWORD(0), sWORD(9), sWORD(0), kind, sWORD(0), sWORD(0),
                    sWORD(0), fieldCount})
      e.w(uWORD(v));
    e.l(1).l(2).l(3).l(4);
    EXPECT_EQ(e.b.size(), 151u);
    b.tag("Elem").l(151).raw(e.b).zeros(1);
  };
  Bytes record(120, 0);
  const sWORD paper[4] = {0, 0, 842, 595}, page[4] = {18, 18, 824, 577};
  std::memcpy(record.data() + 16, paper, 8);
  std::memcpy(record.data() + 8, page, 8);
  LdtBuilder chunks;
  chunks.tag("Desc").l(4).w(67).w(3);
  chunks.tag("Bloc").l(490).raw(bloc.b);
  chunks.tag("PRNT").l(120).raw(record);
  // The bounds as stored: 18 up and 70 left of the editing area's.
  chunks.tag("TEXT").l(3).raw({'H', 'i', '!'}).zeros(1);
  elem(chunks, {30 - 18, 80 - 70, 50 - 18, 200 - 70}, 3, 0, kLabelText, 0);
  chunks.tag("FFTS").l(8).w(1).w(uWORD(-1)).w(1).w(2);
  chunks.tag("TEXT").l(4).raw({'n', 'a', 'm', 'e'});
  elem(chunks, {60 - 18, 80 - 70, 76 - 18, 220 - 70}, 4, 0, kLabelFieldList, 2);
  elem(chunks, {20 - 18, 75 - 70, 100 - 18, 300 - 70}, 0, 2, kLabelRectangle, 0);
  LdtBuilder fixture;
  fixture.tag("FORM").l(uLONG(4 + chunks.b.size())).tag("ETIQ").raw(chunks.b);

  Bytes file;
  ASSERT_EQ(WriteLabelDocumentBytes(LdtSample(), file), 0);
  ASSERT_EQ(file.size(), fixture.b.size());
  for (size_t i = 0; i < file.size(); ++i) ASSERT_EQ(int(file[i]), int(fixture.b[i])) << "byte " << i;
  // And the layout's file reads as the document.
  LabelDocument back;
  ASSERT_EQ(ReadLabelDocumentBytes(back, fixture.b), 0);
  const LabelDocument sample = LdtSample();
  ASSERT_EQ(back.GetElementCount(), 3);
  for (sWORD n = 1; n <= 3; ++n) EXPECT_EQ(back.Element(n), sample.Element(n)) << n;
  EXPECT_EQ(back.firstLabel, 5);
  EXPECT_EQ(back.unit, 2);
  EXPECT_EQ(back.printSettings, record);
}

TEST(LabelDocumentFile, ReadsBackWhatWasWrittenWithTheTransientFieldsReset) {
  const LabelDocument d = LdtSample();
  Bytes file;
  ASSERT_EQ(WriteLabelDocumentBytes(d, file), 0);
  LabelDocument back;
  back.AddElement(LabelDocument::ScratchElement());  // replaced by the file's
  ASSERT_EQ(ReadLabelDocumentBytes(back, file), 0);
  ASSERT_EQ(back.GetElementCount(), 3);
  for (sWORD n = 1; n <= 3; ++n) EXPECT_EQ(back.Element(n), d.Element(n)) << n;
  EXPECT_EQ(back.rows, 3);
  EXPECT_EQ(back.firstLabel, 5);
  EXPECT_EQ(back.unit, 2);
  EXPECT_EQ(back.methodName, d.methodName);
  EXPECT_EQ(back.printSettings, d.printSettings);
  EXPECT_EQ(back.editingArea, QzLabelRect{});
  EXPECT_EQ(back.dropTarget, -1);
  EXPECT_EQ(back.Element(0).kind, -9999);
  // Written again, the same bytes but the transient ones.
  Bytes again;
  ASSERT_EQ(WriteLabelDocumentBytes(back, again), 0);
  ASSERT_EQ(again.size(), file.size());
  // An empty document: 'Desc' counts 0 and reads back with no element.
  LabelDocument empty;
  ASSERT_EQ(WriteLabelDocumentBytes(empty, file), 0);
  EXPECT_EQ(LdtWord(file, 12 + 10), 0);
  LabelDocument none = LdtSample();
  ASSERT_EQ(ReadLabelDocumentBytes(none, file), 0);
  EXPECT_EQ(none.GetElementCount(), 0);
}

// The unit is stored 3 up: whatever a file holds there reads and writes back the same.
TEST(LabelDocumentFile, AnyStoredUnitReadsAndWritesBack) {
  for (sLONG unit : {sLONG(2), sLONG(-3), sLONG(0x7FFFFFFE), sLONG(-0x7FFFFFFF - 1)}) {
    SCOPED_TRACE(unit);
    LabelDocument d = LdtSample();
    d.unit = unit;
    Bytes file;
    ASSERT_EQ(WriteLabelDocumentBytes(d, file), 0);
    LabelDocument back;
    ASSERT_EQ(ReadLabelDocumentBytes(back, file), 0);
    EXPECT_EQ(back.unit, unit);
    Bytes again;
    ASSERT_EQ(WriteLabelDocumentBytes(back, again), 0);
    LabelDocument twice;
    ASSERT_EQ(ReadLabelDocumentBytes(twice, again), 0);
    EXPECT_EQ(twice.unit, unit);
  }
}

TEST(LabelDocumentFile, TheBigEndianTwinReadsEqual) {
  const LabelDocument d = LdtSample();
  Bytes little;
  ASSERT_EQ(WriteLabelDocumentBytes(d, little), 0);
  // The same file as a big-endian writer makes it: numbers turned, raw fields as they are.
  LdtBuilder big{true, {}};
  auto swapped = [](const Bytes& from, std::initializer_list<std::pair<size_t, size_t>> words,
                    std::initializer_list<std::pair<size_t, size_t>> longs) {
    Bytes out = from;
    for (auto [at, n] : words)
      for (size_t i = at; i < at + n; i += 2) std::swap(out[i], out[i + 1]);
    for (auto [at, n] : longs)
      for (size_t i = at; i < at + n; i += 4) std::reverse(out.begin() + long(i), out.begin() + long(i + 4));
    return out;
  };
  size_t at = 12;
  Bytes body;
  LdtBuilder chunks{true, {}};
  chunks.tag("Desc").l(4).w(67).w(3);
  at += 12;
  const Bytes bloc(little.begin() + long(at + 8), little.begin() + long(at + 8 + 490));
  chunks.tag("Bloc").l(490).raw(swapped(bloc, {{0, 56}, {60, 32}}, {{218, 16}}));
  at += 8 + 490;
  const Bytes prnt(little.begin() + long(at + 8), little.begin() + long(at + 8 + 120));
  chunks.tag("PRNT").l(120).raw(prnt);
  at += 8 + 120;
  while (at < little.size()) {
    const std::string id(little.begin() + long(at), little.begin() + long(at + 4));
    const std::string forward(id.rbegin(), id.rend());
    const sLONG size = LdtLong(little, at + 4);
    const Bytes data(little.begin() + long(at + 8), little.begin() + long(at + 8 + size_t(size)));
    Bytes turned = data;
    if (forward == "Elem") turned = swapped(data, {{0, 8}, {111, 24}}, {{135, 16}});
    if (forward == "FFTS") turned = swapped(data, {{0, data.size()}}, {});
    chunks.tag(forward.c_str()).l(uLONG(size)).raw(turned);
    if (size % 2) chunks.zeros(1);
    at += 8 + size_t(size) + size_t(size % 2);
  }
  big.tag("FORM").l(uLONG(4 + chunks.b.size())).tag("ETIQ").raw(chunks.b);
  LabelDocument back;
  ASSERT_EQ(ReadLabelDocumentBytes(back, big.b), 0);
  ASSERT_EQ(back.GetElementCount(), 3);
  for (sWORD n = 1; n <= 3; ++n) EXPECT_EQ(back.Element(n), d.Element(n)) << n;
  EXPECT_EQ(back.rows, d.rows);
  EXPECT_EQ(back.unit, d.unit);
  EXPECT_EQ(back.paper, d.paper);
}

TEST(LabelDocumentFile, OlderVersionsMoveTheirBoundsAndVersion6KeepsItsFieldsInline) {
  // Version 6: a 610-byte 'Bloc', an 'Elem' of 423 bytes with its text and five field pairs.
  LdtBuilder chunks{false, {}};
  chunks.tag("Desc").l(4).w(6).w(1);
  Bytes bloc(610, 0);
  const sWORD rows = 4;
  std::memcpy(bloc.data() + 60 + 12, &rows, 2);
  const sLONG unit = 3 + 3;
  std::memcpy(bloc.data() + 338 + 12, &unit, 4);
  chunks.tag("Bloc").l(610).raw(bloc);
  chunks.tag("FFTS").l(4).w(9).w(9);  // not read in version 6
  Bytes elem(423, 0);
  const sWORD bounds[4] = {10, 20, 30, 40};
  std::memcpy(elem.data(), bounds, 8);
  elem[25] = 2, elem[26] = 'A', elem[27] = 'B';
  const size_t words = 25 + 256 + 84;
  const sWORD kind = kLabelFieldList;
  std::memcpy(elem.data() + words + 2 * 7, &kind, 2);
  const sWORD pairs[10] = {1, -2, 0, 5, 1, 3, 0, 0, 0, 0};
  std::memcpy(elem.data() + words + 22, pairs, 20);
  chunks.tag("Elem").l(423).raw(elem).zeros(1);
  LdtBuilder file{false, {}};
  file.tag("FORM").l(uLONG(4 + chunks.b.size())).tag("ETIQ").raw(chunks.b);
  LabelDocument d;
  ASSERT_EQ(ReadLabelDocumentBytes(d, file.b), 0);
  ASSERT_EQ(d.GetElementCount(), 1);
  EXPECT_EQ(d.rows, 4);
  EXPECT_EQ(d.unit, 3);
  const LabelElement& e = d.Element(1);
  EXPECT_EQ(e.bounds, (QzLabelRect{10, 65, 30, 85}));
  EXPECT_EQ(e.text, (Bytes{'A', 'B'}));
  ASSERT_EQ(e.fields.size(), 2u);
  EXPECT_EQ(e.fields[0], std::make_pair(sWORD(1), sWORD(-2)));
  EXPECT_EQ(e.fields[1], std::make_pair(sWORD(1), sWORD(3)));
  EXPECT_EQ(e.fieldCount, 2);
  // Version 65 keeps its bounds as they are.
  Bytes v67;
  LabelDocument one;
  LabelElement box = LabelDocument::ScratchElement();
  box.kind = kLabelOval;
  box.bounds = {10, 20, 30, 40};
  one.AddElement(box);
  ASSERT_EQ(WriteLabelDocumentBytes(one, v67), 0);
  Bytes v65 = v67;
  v65[12 + 8] = 65;
  // Version 65 has the old 'Bloc': rebuild it with 610 bytes.
  LdtBuilder c65{false, {}};
  c65.tag("Desc").l(4).w(65).w(1).tag("Bloc").l(610).zeros(610);
  Bytes elem65(v67.end() - 152, v67.end() - 1);
  c65.tag("Elem").l(151).raw(elem65).zeros(1);
  LdtBuilder f65{false, {}};
  f65.tag("FORM").l(uLONG(4 + c65.b.size())).tag("ETIQ").raw(c65.b);
  LabelDocument read65;
  ASSERT_EQ(ReadLabelDocumentBytes(read65, f65.b), 0);
  ASSERT_EQ(read65.GetElementCount(), 1);
  EXPECT_EQ(read65.Element(1).bounds, (QzLabelRect{10 - 18, 20 - 70, 30 - 18, 40 - 70}));
}

TEST(LabelDocumentFile, CountsAndVersionsNotAcceptedAndBrokenFilesLeaveTheDocumentSound) {
  LabelDocument d = LdtSample();
  Bytes file;
  ASSERT_EQ(WriteLabelDocumentBytes(d, file), 0);
  // A count of 501, or an unknown version: the document keeps its elements.
  for (auto [version, count] : {std::pair<sWORD, sWORD>{67, 501}, {66, 1}, {67, -1}}) {
    Bytes bad = file;
    std::memcpy(bad.data() + 20, &version, 2);
    std::memcpy(bad.data() + 22, &count, 2);
    LabelDocument kept = LdtSample();
    EXPECT_EQ(ReadLabelDocumentBytes(kept, bad), 0) << version << " " << count;
    EXPECT_EQ(kept.GetElementCount(), 3);
  }
  // Fewer announced than written: the others are never stored.
  Bytes fewer = file;
  const sWORD two = 2;
  std::memcpy(fewer.data() + 22, &two, 2);
  LabelDocument read;
  EXPECT_EQ(ReadLabelDocumentBytes(read, fewer), 0);
  EXPECT_EQ(read.GetElementCount(), 2);
  // An 'Elem' before any 'Desc' is not stored.
  LdtBuilder early{false, {}};
  Bytes elem(151, 0);
  early.tag("FORM").l(4 + 8 + 152).tag("ETIQ").tag("Elem").l(151).raw(elem).zeros(1);
  LabelDocument none;
  EXPECT_EQ(ReadLabelDocumentBytes(none, early.b), 0);
  EXPECT_EQ(none.GetElementCount(), 0);
  // Every truncation fails or reads less, never past the bytes.
  for (size_t cut = 0; cut < file.size(); cut += 7) {
    Bytes part(file.begin(), file.begin() + long(cut));
    LabelDocument t;
    ReadLabelDocumentBytes(t, part);
    EXPECT_LE(t.GetElementCount(), 3);
  }
  // Sizes that claim more than the file holds.
  for (size_t at : {4u, 16u, 28u}) {
    Bytes big = file;
    const sLONG huge = 0x7FFFFFF0;
    std::memcpy(big.data() + at, &huge, 4);
    LabelDocument t;
    ReadLabelDocumentBytes(t, big);
    EXPECT_LE(t.GetElementCount(), 3);
  }
  // A name field whose length byte claims more than its width reads within it.
  Bytes longName = file;
  longName[12 + 12 + 8 + 176] = 200;
  LabelDocument n;
  ASSERT_EQ(ReadLabelDocumentBytes(n, longName), 0);
  EXPECT_EQ(n.methodName[0], 41);
  EXPECT_EQ(LabelNameText(n.methodName.data(), n.methodName.size()).GetLength(), 41);
}

TEST(LabelDocumentFile, UndoSwapsTheSnapshotSoASecondUndoRedoes) {
  LabelDocument d = LdtSample();
  Bytes slot;
  ASSERT_EQ(SnapshotLabelDocument(d, slot), 0);
  d.DeleteElements();
  d.rows = 9;
  ASSERT_EQ(UndoLabelEdit(d, slot), 0);
  EXPECT_EQ(d.GetElementCount(), 3);
  EXPECT_EQ(d.rows, 3);
  ASSERT_EQ(UndoLabelEdit(d, slot), 0);
  EXPECT_EQ(d.GetElementCount(), 0);
  EXPECT_EQ(d.rows, 9);
}

TEST(LabelSheet, LabelsFillAcrossOrDownAndTheFirstLabelStaysOnTheSheet) {
  sLONG column = 0, row = 0;
  GetLabelCell(5, 3, 2, false, column, row);  // 3 rows of 2, across
  EXPECT_EQ(column, 1);
  EXPECT_EQ(row, 3);
  GetLabelCell(5, 3, 2, true, column, row);  // down
  EXPECT_EQ(column, 2);
  EXPECT_EQ(row, 2);
  LabelDocument d;
  d.rows = 3, d.columns = 3, d.firstLabel = 9;
  d.rows = 2;
  d.ClampFirstLabel();
  EXPECT_EQ(d.firstLabel, 6);
  d.firstLabel = 0;
  d.ClampFirstLabel();
  EXPECT_EQ(d.firstLabel, 1);
  for (int i = 0; i < kLabelMaxElements; ++i) ASSERT_TRUE(d.AddElement(LabelElement{}));
  EXPECT_FALSE(d.AddElement(LabelElement{}));
  EXPECT_EQ(d.GetElementCount(), kLabelMaxElements);
}

TEST(LabelDocumentFile, ASavedFileReadsBackAndAFailedSaveLeavesWhatWasThere) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("qz-label-save-" + std::to_string(::getpid()));
  std::filesystem::remove_all(folder);
  std::filesystem::create_directories(folder);
  const LabelDocument d = LdtSample();
  const std::string path = (folder / "My Label.qlb").string();
  ASSERT_EQ(SaveLabelDocumentFile(d, path), 0);
  std::ifstream in(path, std::ios::binary);
  const Bytes saved((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Bytes written;
  ASSERT_EQ(WriteLabelDocumentBytes(d, written), 0);
  EXPECT_EQ(saved, written);
  // Saved again over itself: the same bytes, and no temporary file left.
  ASSERT_EQ(SaveLabelDocumentFile(d, path), 0);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 1);
  // A folder that is not there, and a name taken by a folder: the error, nothing left behind.
  EXPECT_EQ(SaveLabelDocumentFile(d, (folder / "none" / "x.qlb").string()), ENOENT);
  std::filesystem::create_directories(folder / "taken.qlb" / "inside");
  EXPECT_NE(SaveLabelDocumentFile(d, (folder / "taken.qlb").string()), 0);
  EXPECT_TRUE(std::filesystem::is_directory(folder / "taken.qlb" / "inside"));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), std::filesystem::directory_iterator()), 2);
  std::filesystem::remove_all(folder);
}
