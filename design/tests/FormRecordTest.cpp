// The form record's chunks byte for byte and back, its versions, and its descriptor mapping.
#include <gtest/gtest.h>

#include <cstring>

#include "design/FormRecord.h"
#include "design/LayoutChunkIO.h"
#include "design/VLayoutDocument.h"
#include "design/tests/LayoutTestSupport.h"
#include "platform/fundus/VMemory.h"

using namespace nexa;

namespace {

// The chunk a record writes, read from a memory file: its tag and its body.
struct RecordChunk {
  sLONG tag = 0;
  Bytes body;
};

template <class Fill>
RecordChunk WriteRecordChunk(const char (&tag)[5], Fill fill) {
  RecordChunk out;
  VHandle handle = VMemory::NewHandle(0);
  IFFFile* file = IFFOpenMemoryFile(handle, 0);
  IFFGroupContext top, form;
  IFFOpenWrite(file, &top, kIFFSizeUnknown);
  IFFStartWriteGroup(&top, kIFF_FORM, kIFFSizeUnknown, LayoutTag("TEST"), &form);
  LayoutChunkWriter writer(&form);
  writer.Begin(LayoutTag(tag));
  fill(writer);
  writer.End();
  IFFEndWriteGroup(&form);
  IFFCloseFile(file);
  auto* p = static_cast<const uBYTE*>(VMemory::LockHandle(handle));
  const size_t size = VMemory::GetHandleSize(handle);
  // FORM, size, TEST, then the chunk's tag, size and body.
  if (size >= 20) {
    uLONG length = 0;
    std::memcpy(&length, p + 16, 4);
    out.tag = sLONG(length);
    out.body.assign(p + 20, p + std::min(size, size_t(20 + length)));
  }
  VMemory::UnlockHandle(handle);
  VMemory::DisposeHandle(handle);
  return out;
}

// Reads one chunk body with the record's reader; the reader's error.
sLONG ReadRecordChunk(const Bytes& body, const char (&tag)[5], sLONG (FormRecord::*read)(LayoutChunkReader&), FormRecord& r) {
  Builder file;
  file.Group("FORM", "TEST", [&](Builder& g) {
    g.Chunk(tag, [&](Builder& c) { c.bytes.insert(c.bytes.end(), body.begin(), body.end()); });
  });
  // The builder writes little-endian: the chunk engine reads it as the writer's own order.
  VHandle handle = VMemory::NewHandleFromData(file.bytes.data(), file.bytes.size());
  IFFFile* f = IFFOpenMemoryFile(handle, 0);
  IFFGroupContext top, form;
  sLONG err = IFFOpenRead(f, &top, nullptr);
  if (err == 0) err = IFFGetChunkHeader(&top) == kIFF_FORM ? 0 : -1;
  if (err == 0) err = IFFOpenReadGroup(&top, &form);
  if (err == 0 && IFFGetFormChunkHeader(&form) == LayoutTag(tag)) {
    LayoutChunkReader chunk(&form);
    err = (r.*read)(chunk);
  }
  IFFCloseFile(f);
  VMemory::DisposeHandle(handle);
  return err;
}

}  // namespace

TEST(FormRecord, LayersChunkByteForByte) {
  FormRecord r;
  r.currentLayer = 2;
  r.layerVisible[1] = 0;
  r.layerPickable[2] = 0;
  r.layerNames[0] = VString("Back");
  const RecordChunk w = WriteRecordChunk("Layr", [&](LayoutChunkWriter& c) { r.WriteLayers(c); });
  Builder expected;
  expected.W(10).B(2);
  for (int i = 0; i < 10; ++i) {
    expected.B(i == 1 ? 0 : 1).B(i == 2 ? 0 : 1);
    expected.P(i == 0 ? "Back" : "");
  }
  EXPECT_EQ(HexDiff(w.body, expected.bytes), "");
  FormRecord back;
  ASSERT_EQ(ReadRecordChunk(w.body, "Layr", &FormRecord::ReadLayers, back), 0);
  EXPECT_EQ(back.currentLayer, 2);
  EXPECT_EQ(back.layerVisible[1], 0);
  EXPECT_EQ(back.layerPickable[2], 0);
  EXPECT_EQ(back.layerPickable[1], 1);
  EXPECT_EQ(back.layerNames[0].ToUTF8(), "Back");
  // A chunk that ends early keeps the state of the layers it lacks.
  Bytes shortChunk(w.body.begin(), w.body.begin() + 3 + 2 + 1 + 4);
  FormRecord partial;
  partial.layerVisible[5] = 0;
  ASSERT_EQ(ReadRecordChunk(shortChunk, "Layr", &FormRecord::ReadLayers, partial), 0);
  EXPECT_EQ(partial.layerNames[0].ToUTF8(), "Back");
  EXPECT_EQ(partial.layerVisible[5], 0);
  // A current layer out of range loads as 0.
  Bytes twelve = w.body;
  twelve[2] = 12;
  ASSERT_EQ(ReadRecordChunk(twelve, "Layr", &FormRecord::ReadLayers, back), 0);
  EXPECT_EQ(back.currentLayer, 0);
}

TEST(FormRecord, Version2RoundTripAndVersions) {
  FormRecord r;
  r.version = 1;
  r.menuBarId = 3;
  r.leftMargin = 7;
  r.labelMargin = 100;
  r.helpId = 9;
  r.formKind = 2;
  r.hiliteMode = 1;
  r.scaleType = 2;
  r.exported = 1;
  r.printRecord[0] = 0x42;
  r.printRecord[119] = 0x43;
  r.printData = std::make_shared<std::vector<uBYTE>>(Bytes{1, 2, 3});
  r.viewFlags[kViewShowRulers] = 1;
  r.viewFlags[kViewShowPaper] = 1;
  r.leftToRight = 0;
  r.breakCount = 1;
  r.headerCount = 2;
  r.markers[0] = 240;
  r.markers[3] = 15;
  r.markers[22] = 300;
  const RecordChunk w = WriteRecordChunk("Rfor", [&](LayoutChunkWriter& c) { r.WriteFormRecord(c); });
  ASSERT_GE(w.body.size(), 8u);
  EXPECT_EQ(w.body[0], 2);  // a version 1 record is written as version 2
  FormRecord back;
  ASSERT_EQ(ReadRecordChunk(w.body, "Rfor", &FormRecord::ReadFormRecord, back), 0);
  EXPECT_EQ(back.version, 2);
  EXPECT_EQ(back.menuBarId, 3);
  EXPECT_EQ(back.leftMargin, 7);
  EXPECT_EQ(back.labelMargin, 100);
  EXPECT_EQ(back.helpId, 9);
  EXPECT_EQ(back.formKind, 2);
  EXPECT_EQ(back.hiliteMode, 1);
  EXPECT_EQ(back.scaleType, 2);
  EXPECT_EQ(back.exported, 1);
  EXPECT_EQ(back.printRecord[0], 0x42);
  EXPECT_EQ(back.printRecord[119], 0x43);
  ASSERT_TRUE(back.printData);
  EXPECT_EQ(*back.printData, (Bytes{1, 2, 3}));
  EXPECT_EQ(back.viewFlags[kViewShowRulers], 1);
  EXPECT_EQ(back.viewFlags[kViewShowPaper], 1);
  EXPECT_EQ(back.viewFlags[kViewShowMaster], 0);
  EXPECT_EQ(back.leftToRight, 0);
  EXPECT_EQ(back.breakCount, 1);
  EXPECT_EQ(back.headerCount, 2);
  // Marker 0 is written without its index (the default): it is still marker 0.
  EXPECT_EQ(back.markers[0], 240);
  EXPECT_EQ(back.markers[3], 15);
  EXPECT_EQ(back.markers[22], 300);
  // Version 0 writes nothing.
  FormRecord none;
  EXPECT_TRUE(WriteRecordChunk("Rfor", [&](LayoutChunkWriter& c) { none.WriteFormRecord(c); }).body.empty());
}

TEST(FormRecord, Version1IsReadAndOtherVersionsRefused) {
  Builder v1;
  v1.L(1);
  for (uLONG v : {3u, 4u, 5u, 6u, 7u, 8u, 9u}) v1.L(v);
  v1.W(2).B(1).B(1);
  for (int i = 0; i < 120; ++i) v1.B(uBYTE(i));
  v1.L(2).B(0xAA).B(0xBB);
  for (int i = 0; i < 9; ++i) v1.B(i == 8 ? 1 : 0);
  v1.L(4).L(5);
  for (int i = 0; i < 23; ++i) v1.W(uWORD(i * 10));
  FormRecord r;
  ASSERT_EQ(ReadRecordChunk(v1.bytes, "Rfor", &FormRecord::ReadFormRecord, r), 0);
  EXPECT_EQ(r.menuBarId, 3);
  EXPECT_EQ(r.helpId, 9);
  EXPECT_EQ(r.formKind, 2);
  EXPECT_EQ(r.printRecord[5], 5);
  ASSERT_TRUE(r.printData);
  EXPECT_EQ(r.printData->size(), 2u);
  EXPECT_EQ(r.leftToRight, 0);
  EXPECT_EQ(r.breakCount, 4);
  EXPECT_EQ(r.headerCount, 5);
  EXPECT_EQ(r.markers[22], 220);
  // This tree's earlier record (a 16-bit version, then the form type) is not one of them.
  Builder old;
  old.W(1).W(1).B(0).B(0);
  for (int i = 0; i < 5; ++i) old.L(0);
  FormRecord refused;
  EXPECT_NE(ReadRecordChunk(old.bytes, "Rfor", &FormRecord::ReadFormRecord, refused), 0);
  // A print data length beyond the chunk is refused before memory is taken for it.
  Builder huge;
  huge.L(2).L(0);
  for (int i = 0; i < 120; ++i) huge.B(0);
  huge.L(0x7FFFFFF0);
  EXPECT_NE(ReadRecordChunk(huge.bytes, "Rfor", &FormRecord::ReadFormRecord, refused), 0);
}

TEST(FormRecord, LineArrayIndexesOutOfRangeAreIgnored) {
  VValueBag bag;
  bag.SetLong(VString("infoVersion"), 1);
  for (sLONG index : {30, 4, -1}) {
    VValueBag* e = bag.AddElement(VString("lineArray"));
    e->SetLong(VString("index"), index);
    e->SetLong(VString("value"), 77);
  }
  bag.SetLong(VString("typeEchel"), 5);
  Builder body;
  VPtrStream stream;
  stream.OpenWriting();
  bag.WriteToStream(&stream);
  stream.CloseWriting();
  body.L(2).L(uLONG(stream.GetDataSize()));
  auto* p = static_cast<const uBYTE*>(stream.GetDataPtr());
  body.bytes.insert(body.bytes.end(), p, p + stream.GetDataSize());
  for (int i = 0; i < 120; ++i) body.B(0);
  body.L(0);
  FormRecord r;
  r.markers[10] = 5;
  ASSERT_EQ(ReadRecordChunk(body.bytes, "Rfor", &FormRecord::ReadFormRecord, r), 0);
  EXPECT_EQ(r.markers[4], 77);
  EXPECT_EQ(r.markers[10], 0);  // cleared before the elements are read
  EXPECT_EQ(r.scaleType, 0);    // only 1 and 2 are scale types
  for (int i = 0; i < 23; ++i) {
    if (i != 4) {
      EXPECT_EQ(r.markers[i], 0) << i;
    }
  }
}

TEST(FormRecord, DescriptorMapping) {
  uBYTE d[280] = {};
  d[43] = 3;          // menu bar
  d[67] = 9;          // help id
  d[88] = 0x00;
  d[89] = 0x09;       // form kind out of range
  d[90] = 1;
  d[91] = 2;
  d[92] = 0x11;
  d[212] = 1;         // rulers
  d[220] = 1;         // top to bottom
  d[223] = 5;         // exported
  d[231] = 2;         // break count
  d[236] = 0x01;
  d[237] = 0x2C;      // marker 0: 300
  FormRecord r;
  r.FromDescriptor(d, 17);
  EXPECT_EQ(r.version, 2);
  EXPECT_EQ(r.menuBarId, 3);
  EXPECT_EQ(r.helpId, 9);
  EXPECT_EQ(r.formKind, 1);
  EXPECT_EQ(r.hiliteMode, 1);
  EXPECT_EQ(r.scaleType, 2);
  EXPECT_EQ(r.printRecord[0], 0x11);
  EXPECT_EQ(r.viewFlags[kViewShowRulers], 1);
  EXPECT_EQ(r.leftToRight, 0);
  EXPECT_EQ(r.exported, 1);
  EXPECT_EQ(r.breakCount, 2);
  EXPECT_EQ(r.markers[0], 300);
  EXPECT_EQ(r.markers[22], 17);
  for (uBYTE kind : {0, 6}) {
    d[89] = kind;
    r.FromDescriptor(d);
    EXPECT_EQ(r.formKind, kind);
  }
  uBYTE out[280];
  std::memset(out, 0xEE, sizeof out);
  r.ToDescriptor(out);
  EXPECT_EQ(out[221], 0);
  EXPECT_EQ(out[222], 0);
  EXPECT_EQ(out[223], 1);
  EXPECT_EQ(out[220], 1);
  EXPECT_EQ(std::memcmp(out + 40, d + 40, 28), 0);
  EXPECT_EQ(std::memcmp(out + 88, d + 88, 4), 0);
  EXPECT_EQ(out[68], 0xEE);  // bytes the record does not hold stay as given
  EXPECT_EQ(std::memcmp(out + 228, d + 228, 52), 0);
}

TEST(FormRecord, CopiesShareThePrintData) {
  FormRecord a;
  a.printData = std::make_shared<std::vector<uBYTE>>(Bytes{9});
  FormRecord b = a;
  EXPECT_EQ(a.printData.get(), b.printData.get());
  a.Reset();
  EXPECT_EQ(a.currentLayer, 0);
  EXPECT_EQ(a.layerVisible[9], 1);
  EXPECT_EQ(a.layerPickable[0], 1);
}

TEST(FormRecord, ALayoutWithAnEarlierRecordKeepsItsObjects) {
  // The layout of a document whose record reads back, and of one whose 'Rfor' is unknown.
  auto* d = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  d->AddPage();
  d->AddPage();
  d->GetProperties().version = 2;
  d->GetProperties().menuBarId = 4;
  d->GetProperties().currentLayer = 3;
  Bytes saved;
  ASSERT_TRUE(d->Save(saved, false));
  auto* back = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  ASSERT_EQ(back->LoadFromBytes(saved, 0), 0);
  EXPECT_EQ(back->GetProperties().menuBarId, 4);
  EXPECT_EQ(back->GetProperties().currentLayer, 3);
  // The record's version becomes that of an unknown record: the layout still loads.
  const char tag[] = {'r', 'o', 'f', 'R'};
  auto at = std::search(saved.begin(), saved.end(), tag, tag + 4);
  ASSERT_NE(at, saved.end());
  at[8] = 7;
  ASSERT_EQ(back->LoadFromBytes(saved, 0), 0);
  EXPECT_EQ(back->GetProperties().version, 0);
  EXPECT_EQ(back->CountPages(), 1);
  back->Release();
  d->Release();
}
