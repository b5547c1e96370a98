#include "language/values/ValueCellStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "CellFixtures.h"
#include "fuzz/HeapPeak.h"
#include "language/values/ValueCellSerializer.h"
#include "language/values/BufferTempOutputStream.h"
#include "language/values/HandleBufferIO.h"
#include "language/values/LegacyText.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTask.h"
#include "runtime/LegacyUtilities.h"

using nexa::sLONG;
using nexa::VError;

namespace {

Bytes StreamBytes(const ValueCell& cell, bool swap, VError* result = nullptr) {
  nexa::VPtrStream stream;
  stream.OpenWriting();
  stream.SetNeedSwap(swap);
  VError err = WriteValueCellToStream(&stream, &cell);
  if (result) *result = err;
  stream.CloseWriting();
  const auto* p = static_cast<const uint8_t*>(stream.GetDataPtr());
  return Bytes(p, p + stream.GetDataSize());
}

VError StreamRead(const Bytes& bytes, bool swap, ValueCell* cell, bool* usedAll = nullptr) {
  nexa::VConstPtrStream stream(bytes.data(), bytes.size());
  stream.OpenReading();
  stream.SetNeedSwap(swap);
  VError err = ReadValueCellFromStream(&stream, cell);
  if (usedAll) *usedAll = stream.GetRemaining() == 0;
  stream.CloseReading();
  return err;
}

}  // namespace

TEST(ValueCellStream, TheStreamFormIsTheBufferForm) {
  for (const CellFixture& f : CellFixtures()) {
    if (std::string(f.name) == "field pointer swapped") continue;  // the one difference, below
    ValueCell cell = f.make();
    VError err = -1;
    EXPECT_EQ(StreamBytes(cell, f.swap != 0, &err), f.bytes) << f.name;
    EXPECT_EQ(err, nexa::VE_OK) << f.name;
    ValueCell back = UndefinedCell();
    bool usedAll = false;
    EXPECT_EQ(StreamRead(f.bytes, f.swap != 0, &back, &usedAll), nexa::VE_OK) << f.name;
    EXPECT_TRUE(usedAll) << f.name;
    ExpectCellsEqual(cell, back, f.name);
    // Cut anywhere, the data reads as an error and an undefined cell.
    for (size_t k = 0; k < f.bytes.size(); ++k) {
      ValueCell cut = LongCell(1);
      EXPECT_NE(StreamRead(Bytes(f.bytes.begin(), f.bytes.begin() + k), f.swap != 0, &cut), nexa::VE_OK)
          << f.name << " cut at " << k;
      EXPECT_EQ(cut.type, VT_UNDEFINED) << f.name << " cut at " << k;
    }
    ClearValueCell(&cell);
    ClearValueCell(&back);
  }
}

TEST(ValueCellStream, TableAndFieldPointersWriteTheTableFirst) {
  ValueCell pointer = FieldPointerCell(5, 3);
  const Bytes expected = {0x17, 0, 5, 0, 3, 0};
  EXPECT_EQ(StreamBytes(pointer, false), expected);
  ValueCell back = UndefinedCell();
  ASSERT_EQ(StreamRead(expected, false, &back), nexa::VE_OK);
  ExpectCellsEqual(pointer, back);
  ClearValueCell(&pointer);
  ClearValueCell(&back);
}

TEST(ValueCellStream, LongLegacyTextAndEmptyCounts) {
  ValueCell text = UndefinedCell();
  text.type = VT_TEXT;
  text.u.text = LegacyTextPayload{-1, NewHandleFilled(40000, 'w')};
  Bytes bytes = StreamBytes(text, true);
  ASSERT_EQ(bytes.size(), 7u + 40000u);
  EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 7), (Bytes{0x02, 0xFF, 0xFF, 0x00, 0x00, 0x9C, 0x40}));
  ClearValueCell(&text);

  struct Case {
    const char* name;
    Bytes bytes;
    uint8_t type;
  } cases[] = {
      {"negative Unicode count", {0x21, 0xFF, 0xFF, 0xFF, 0xFF}, VT_UNITEXT},
      {"negative picture count", {0x0A, 0xFE, 0xFF, 0xFF, 0xFF}, VT_PICTURE},
      {"negative object count", {0x26, 0x00, 0x00, 0x00, 0x80}, VT_OBJECT},
      {"object array without object", {0x27, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, VT_ARRAY_OBJECT},
      {"32-character pointer name", Cat({{0x17, 1, 0, 0xFF, 0xFF, 0xFF, 0xFF, 32}, Bytes(32, 'n')}), VT_POINTER},
  };
  for (const Case& c : cases) {
    ValueCell back = UndefinedCell();
    bool usedAll = false;
    EXPECT_EQ(StreamRead(c.bytes, false, &back, &usedAll), nexa::VE_OK) << c.name;
    EXPECT_TRUE(usedAll) << c.name;
    EXPECT_EQ(back.type, c.type) << c.name;
    if (c.type == VT_UNITEXT) {
      EXPECT_EQ(back.u.unitext.length, 0);
    }
    if (c.type == VT_PICTURE) {
      EXPECT_EQ(back.u.picture, nullptr);
    }
    if (c.type == VT_OBJECT) {
      EXPECT_EQ(back.u.object, nullptr);
    }
    if (c.type == VT_ARRAY_OBJECT) {
      EXPECT_EQ(ObjectElement(&back, 0), nullptr);
    }
    if (c.type == VT_POINTER) {
      EXPECT_TRUE(IsEmptyPointerReference(back.u.pointer));
    }
    ClearValueCell(&back);
  }
}

TEST(ValueCellStream, KindsWithoutAStreamFormFailAfterTheTypeByte) {
  ValueCell string = StringCell("abc");
  nexa::VTask::GetCurrent()->FlushErrors();
  VError err = nexa::VE_OK;
  EXPECT_EQ(StreamBytes(string, false, &err), Bytes{0x00});
  EXPECT_EQ(err, nexa::VE_UNIMPLEMENTED);
  EXPECT_EQ(nexa::VTask::GetCurrent()->GetLastError(), nexa::VE_UNIMPLEMENTED);
  nexa::VTask::GetCurrent()->FlushErrors();
  ValueCell back = LongCell(1);
  EXPECT_EQ(StreamRead(Bytes{0x00, 0x05}, false, &back), nexa::VE_OK);
  EXPECT_EQ(back.type, VT_UNDEFINED);
}

TEST(ValueCellStream, AbsurdCountsAreRefusedWithoutAllocating) {
  const Bytes cases[] = {
      {0x10, 0xFE, 0xFF, 0xFF, 0x7F, 0, 0, 0, 0, 1, 2, 3, 4},  // longint array
      {0x21, 0, 0, 0, 0x40, 'a', 0},                           // Unicode text
      {0x1E, 0xFF, 0xFF, 0xFF, 0x7F, 1},                       // BLOB
      {0x15, 0xFF, 0xFF, 0xFF, 0x0F, 0, 0, 0, 0, 0x00, 0x01},  // string array
  };
  vuzorere::StZoneLimit limit(1 << 20);
  for (const Bytes& bytes : cases) {
    ValueCell back = UndefinedCell();
    EXPECT_EQ(StreamRead(bytes, false, &back), nexa::VE_STREAM_EOF);
    EXPECT_EQ(back.type, VT_UNDEFINED);
  }
}

// Texts and BLOBs declaring 4 GB, with a few bytes after: in both forms and byte orders the read
// ends at the end of the data, the cell undefined, and nothing near the declared size reserved.
TEST(ValueCellStream, FourGigabyteDeclarationsEndAtTheDataWithBoundedMemory) {
  struct Case {
    const char* name;
    Bytes little;  // the little-endian form; the big-endian one is its integers swapped
    Bytes big;
  } cases[] = {
      {"Unicode text of 2^31 - 1 UTF-16 units", {0x21, 0xFF, 0xFF, 0xFF, 0x7F, 'a', 0, 'b', 0},
       {0x21, 0x7F, 0xFF, 0xFF, 0xFF, 0, 'a', 0, 'b'}},
      {"BLOB of 2^32 - 1 bytes", {0x1E, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}, {0x1E, 0xFF, 0xFF, 0xFF, 0xFF, 1, 2, 3}},
      {"legacy text of 2^31 - 1 bytes", {0x02, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'x'},
       {0x02, 0xFF, 0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 'x'}},
      {"Unicode text array of 2^28 elements", {0x22, 0, 0, 0, 0x10, 0, 0, 0, 0, 1, 0, 0, 0, 'a', 0},
       {0x22, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 'a'}},
  };
  // The measure itself sees a block of 4 MB.
  EXPECT_GE(QzPeakHeapGrowth([] { std::vector<char> block(4 << 20, 'x'); }), size_t(4) << 20);
  for (const Case& c : cases)
    for (bool swap : {false, true}) {
      const Bytes& bytes = swap ? c.big : c.little;
      VError streamErr = nexa::VE_OK;
      nexa::sWORD bufferErr = 0;
      ValueCell fromStream = LongCell(1), fromBuffer = LongCell(1);
      const size_t peak = QzPeakHeapGrowth([&] {
        streamErr = StreamRead(bytes, swap, &fromStream);
        Handle h = vuzorere::NewHandle(vuzorere::Size(bytes.size()));
        std::memcpy(*h, bytes.data(), bytes.size());
        HandleBuffer buffer;
        InitHandleBufferOver(&buffer, swap, h);
        bufferErr = ReadValueCell(&buffer, &fromBuffer);
        vuzorere::DisposeHandle(h);
      });
      EXPECT_EQ(streamErr, nexa::VE_STREAM_EOF) << c.name << " swap " << swap;
      EXPECT_NE(bufferErr, 0) << c.name << " swap " << swap;
      EXPECT_EQ(fromStream.type, VT_UNDEFINED) << c.name;
      EXPECT_EQ(fromBuffer.type, VT_UNDEFINED) << c.name;
      EXPECT_LT(peak, size_t(1) << 20) << c.name << " swap " << swap;
      nexa::VTask::GetCurrent()->FlushErrors();
    }
}

TEST(ValueCellStream, BufferOutputStreamAppendsToItsBuffer) {
  HandleBuffer buffer;
  InitHandleBuffer(&buffer, 1, 1);
  {
    BufferTempOutputStream stream(&buffer);
    stream.SetNeedSwap(true);
    ValueCell value = LongCell(0x01020304);
    EXPECT_EQ(WriteValueCellToStream(&stream, &value), nexa::VE_OK);
    EXPECT_EQ(stream.GetSize(), INT64_MAX);
  }
  EXPECT_EQ(Bytes(*buffer.handle, *buffer.handle + buffer.length), (Bytes{0x09, 1, 2, 3, 4}));
  buffer.error = -108;  // a failed buffer refuses the stream's writes
  BufferTempOutputStream failing(&buffer);
  EXPECT_EQ(failing.PutByte(1), nexa::VE_STREAM_CANNOT_WRITE);
  DisposeHandleBuffer(&buffer);
}
