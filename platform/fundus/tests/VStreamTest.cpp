#include "platform/fundus/VStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <vector>

#include "platform/fundus/VBlob.h"
#include "platform/fundus/VBoolean.h"
#include "platform/fundus/VByte.h"
#include "platform/fundus/VHandleStream.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VLong8.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VReal.h"
#include "platform/fundus/VString.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VUUID.h"
#include "platform/fundus/VWord.h"

using namespace nexa;

namespace {

using Bytes = std::vector<uBYTE>;

Bytes Content(const VPtrStream& s) {
  auto* p = static_cast<const uBYTE*>(s.GetDataPtr());
  return Bytes(p, p + s.GetDataSize());
}

// Writes with the setup, then answers the bytes.
template <class Writer>
Bytes Written(void (VStream::*order)(), Writer write) {
  VPtrStream s;
  (s.*order)();
  EXPECT_EQ(s.OpenWriting(), VE_OK);
  write(s);
  EXPECT_EQ(s.CloseWriting(), VE_OK);
  return Content(s);
}

}  // namespace

TEST(VStream, IntegersFollowTheChosenByteOrder) {
  auto write = [](VStream& s) {
    s.PutByte(0x01);
    s.PutWord(0x0203);
    s.PutLong(0x04050607);
    s.PutLong8(0x08090A0B0C0D0E0Fll);
  };
  EXPECT_EQ(Written(&VStream::SetBigEndian, write),
            (Bytes{0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0A, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F}));
  EXPECT_EQ(Written(&VStream::SetLittleEndian, write),
            (Bytes{0x01, 0x03, 0x02, 0x07, 0x06, 0x05, 0x04, 0x0F, 0x0E, 0x0D, 0x0C, 0x0B, 0x0A, 0x09, 0x08}));
}

TEST(VStream, ExtendedRealsAreBigEndianWhateverTheOrder) {
  const Bytes one = {0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(Written(&VStream::SetLittleEndian, [](VStream& s) { s.PutReal80(1.0); }), one);
  EXPECT_EQ(Written(&VStream::SetBigEndian, [](VStream& s) { s.PutReal80(1.0); }), one);
}

// The same values written with and without swapping read back equal when the reader uses the
// writer's setting, and the swapped bytes are the mirror of the plain ones per value.
TEST(VStream, SwappedStreamReadsBackTheSameValues) {
  const sWORD words[] = {0x1234, -2, 0};
  const sLONG longs[] = {0x12345678, -1, std::numeric_limits<sLONG>::min()};
  for (bool swap : {false, true}) {
    SCOPED_TRACE(swap);
    VPtrStream s;
    s.SetNeedSwap(swap);
    ASSERT_EQ(s.OpenWriting(), VE_OK);
    s.PutByte(0xAB);
    s.PutWord(-12345);
    s.PutLong(0x7FEDCBA9);
    s.PutLong8(-0x123456789ABCDEFll);
    s.PutReal(-1.25e-300);
    s.PutReal80(6.02214076e23);
    s.PutWords(words, 3);
    s.PutLongs(longs, 3);
    s.PutString(VString(u"h\u00E9llo \U0001F600"));
    ASSERT_EQ(s.CloseWriting(), VE_OK);
    EXPECT_EQ(words[0], 0x1234);  // the caller's arrays are not swapped in place

    ASSERT_EQ(s.OpenReading(), VE_OK);
    EXPECT_EQ(s.GetByte(), 0xAB);
    EXPECT_EQ(s.GetWord(), -12345);
    EXPECT_EQ(s.GetLong(), 0x7FEDCBA9);
    EXPECT_EQ(s.GetLong8(), -0x123456789ABCDEFll);
    EXPECT_EQ(s.GetReal(), -1.25e-300);
    EXPECT_EQ(s.GetReal80(), 6.02214076e23);
    sWORD w[3];
    VSize n = 3;
    EXPECT_EQ(s.GetWords(w, &n), VE_OK);
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(std::memcmp(w, words, sizeof w), 0);
    sLONG l[3];
    n = 3;
    EXPECT_EQ(s.GetLongs(l, &n), VE_OK);
    EXPECT_EQ(std::memcmp(l, longs, sizeof l), 0);
    VString text;
    EXPECT_EQ(s.GetString(text), VE_OK);
    EXPECT_EQ(text, VString(u"h\u00E9llo \U0001F600"));
    EXPECT_EQ(s.GetRemaining(), 0);
    EXPECT_EQ(s.CloseReading(), VE_OK);
  }
}

TEST(VStream, StringFormIsACountOfUnitsThenTheUnits) {
  VString text(u"A\u00E9\U0001F600");  // one surrogate pair: 4 units
  Bytes big = Written(&VStream::SetBigEndian, [&](VStream& s) { s.PutString(text); });
  EXPECT_EQ(big, (Bytes{0, 0, 0, 4, 0x00, 0x41, 0x00, 0xE9, 0xD8, 0x3D, 0xDE, 0x00}));
  Bytes little = Written(&VStream::SetLittleEndian, [&](VStream& s) { s.PutString(text); });
  EXPECT_EQ(little, (Bytes{4, 0, 0, 0, 0x41, 0x00, 0xE9, 0x00, 0x3D, 0xD8, 0x00, 0xDE}));
  EXPECT_EQ(Written(&VStream::SetBigEndian, [](VStream& s) { s.PutString(VString()); }), (Bytes{0, 0, 0, 0}));
}

TEST(VStream, TruncatedReadGivesAnErrorAndZeroNotGarbage) {
  const uBYTE bytes[] = {0x11, 0x22, 0x33};
  VConstPtrStream s(bytes, sizeof bytes);
  ASSERT_EQ(s.OpenReading(), VE_OK);
  sLONG value = 12345;
  EXPECT_EQ(s.GetLong(value), VE_STREAM_EOF);
  EXPECT_EQ(value, 0);
  // The error sticks: later reads do nothing, even those that would fit.
  EXPECT_EQ(s.GetByte(), 0);
  EXPECT_EQ(s.GetLastError(), VE_STREAM_EOF);
  s.ResetLastError();
  EXPECT_EQ(s.SetPos(1), VE_OK);
  EXPECT_EQ(s.GetByte(), 0x22);

  // A short raw read delivers what there is and zero-fills the rest.
  uBYTE buffer[8];
  std::memset(buffer, 0xEE, sizeof buffer);
  VSize read = 0;
  EXPECT_EQ(s.GetData(buffer, sizeof buffer, &read), VE_STREAM_EOF);
  EXPECT_EQ(read, 1u);
  EXPECT_EQ(buffer[0], 0x33);
  for (size_t i = 1; i < sizeof buffer; ++i) EXPECT_EQ(buffer[i], 0) << i;
  EXPECT_EQ(s.CloseReading(), VE_STREAM_EOF);  // closing reports what went wrong
}

TEST(VStream, StringWithACountLargerThanTheDataFailsWithoutReadingPastIt) {
  struct Case {
    const char* what;
    Bytes bytes;
    VError error;
  };
  const Case cases[] = {
      {"count beyond the data", {0x7F, 0xFF, 0xFF, 0xFF, 0x00, 0x41}, VE_STREAM_EOF},
      {"odd byte missing", {0, 0, 0, 2, 0x00, 0x41, 0x00}, VE_STREAM_EOF},
      {"negative count", {0xFF, 0xFF, 0xFF, 0xFE}, VE_STREAM_BAD_DATA},
      {"no count", {0, 0}, VE_STREAM_EOF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VConstPtrStream s(c.bytes.data(), c.bytes.size());
    s.SetBigEndian();
    ASSERT_EQ(s.OpenReading(), VE_OK);
    VString text("previous");
    EXPECT_EQ(s.GetString(text), c.error);
    EXPECT_TRUE(text.IsEmpty());
  }
}

TEST(VStream, ValuesCarryTheirKindAndNullState) {
  VPtrStream s;
  s.SetBigEndian();
  ASSERT_EQ(s.OpenWriting(), VE_OK);
  s.PutValue(VString("ab"));
  VString null;
  null.SetNull(true);
  s.PutValue(null);
  ASSERT_EQ(s.CloseWriting(), VE_OK);
  // kind VK_STRING (10) as 16 bits, null flag, then the string form; the null one stops at its flag
  EXPECT_EQ(Content(s), (Bytes{0, 10, 0, 0, 0, 0, 2, 0, 'a', 0, 'b', 0, 10, 1}));

  ASSERT_EQ(s.OpenReading(), VE_OK);
  std::unique_ptr<VValue> first(s.GetValue());
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(first->GetValueKind(), VK_STRING);
  EXPECT_EQ(*static_cast<VString*>(first.get()), VString("ab"));
  std::unique_ptr<VValue> second(s.GetValue());
  ASSERT_NE(second, nullptr);
  EXPECT_TRUE(second->IsNull());
}

// Kind (16 bits), null flag, then the kind's form; expected bytes written from that layout.
TEST(VStream, ScalarValueFormsMatchTheLayoutAndReadBack) {
  VUUIDBuffer uuid;
  for (int i = 0; i < 16; ++i) uuid[i] = uBYTE(i + 1);
  struct Case {
    const char* what;
    std::shared_ptr<VValueSingle> value;
    Bytes big;
  };
  const Case cases[] = {
      {"boolean", std::make_shared<VBoolean>(true), {0, 1, 0, 1}},
      {"byte", std::make_shared<VByte>(sBYTE(-2)), {0, 2, 0, 0xFE}},
      {"word", std::make_shared<VWord>(sWORD(0x1234)), {0, 3, 0, 0x12, 0x34}},
      {"long", std::make_shared<VLong>(-2), {0, 4, 0, 0xFF, 0xFF, 0xFF, 0xFE}},
      {"long8", std::make_shared<VLong8>(0x0102030405060708ll), {0, 5, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
      {"real", std::make_shared<VReal>(1.0), {0, 6, 0, 0x3F, 0xFF, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {"float", std::make_shared<VFloat>(0.5f), {0, 7, 0, 0x3F, 0xFE, 0x80, 0, 0, 0, 0, 0, 0, 0}},
      {"time", std::make_shared<VTime>(1000), {0, 8, 0, 0, 0, 0, 0, 0, 0, 0x03, 0xE8}},
      {"duration", std::make_shared<VDuration>(-1), {0, 9, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
      {"blob", std::make_shared<VBlobWithPtr>("ab", 2), {0, 11, 0, 0, 0, 0, 2, 'a', 'b'}},
      {"uuid", std::make_shared<VUUID>(uuid), {0, 13, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"empty", std::make_shared<VEmpty>(), {0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(Written(&VStream::SetBigEndian, [&](VStream& s) { s.PutValue(*c.value); }), c.big);
    for (auto order : {&VStream::SetBigEndian, &VStream::SetLittleEndian}) {
      Bytes bytes = Written(order, [&](VStream& s) { s.PutValue(*c.value); });
      VConstPtrStream in(bytes.data(), bytes.size());
      (in.*order)();
      ASSERT_EQ(in.OpenReading(), VE_OK);
      std::unique_ptr<VValue> back(in.GetValue());
      ASSERT_NE(back, nullptr);
      ASSERT_EQ(back->GetValueKind(), c.value->GetValueKind());
      EXPECT_EQ(back->IsNull(), c.value->IsNull());
      EXPECT_TRUE(c.value->IsNull() || c.value->EqualToSameKind(back.get()));
      EXPECT_EQ(in.GetRemaining(), 0);
    }
  }
}

TEST(VStream, BlobWithACountLargerThanTheDataFails) {
  const uBYTE bytes[] = {0, 11, 0, 0x7F, 0xFF, 0xFF, 0xFF, 'a', 'b'};
  VConstPtrStream s(bytes, sizeof bytes);
  s.SetBigEndian();
  ASSERT_EQ(s.OpenReading(), VE_OK);
  EXPECT_EQ(s.GetValue(), nullptr);
  EXPECT_EQ(s.GetLastError(), VE_STREAM_EOF);
}

TEST(VStream, ValueOfAnUnknownOrMismatchedKindIsBadData) {
  const uBYTE unknown[] = {0x00, 0x3F, 0x00};
  VConstPtrStream s(unknown, sizeof unknown);
  s.SetBigEndian();
  ASSERT_EQ(s.OpenReading(), VE_OK);
  EXPECT_EQ(s.GetValue(), nullptr);
  EXPECT_EQ(s.GetLastError(), VE_STREAM_BAD_DATA);

  const uBYTE bag[] = {0x00, VK_BAG, 0x00};
  VConstPtrStream t(bag, sizeof bag);
  t.SetBigEndian();
  ASSERT_EQ(t.OpenReading(), VE_OK);
  VString text;
  EXPECT_EQ(t.GetValue(text), VE_STREAM_BAD_DATA);
}

TEST(VStream, OpeningRules) {
  VPtrStream s;
  EXPECT_EQ(s.PutLong(1), VE_STREAM_NOT_OPENED);
  ASSERT_EQ(s.OpenWriting(), VE_OK);  // opening clears the error
  EXPECT_EQ(s.OpenReading(), VE_STREAM_ALREADY_OPENED);
  EXPECT_EQ(s.GetLong(), 0);
  EXPECT_EQ(s.GetLastError(), VE_STREAM_NOT_OPENED);  // reading a stream open for writing
  EXPECT_EQ(s.CloseWriting(), VE_STREAM_NOT_OPENED);

  const uBYTE bytes[] = {1};
  VConstPtrStream constant(bytes, 1);
  EXPECT_EQ(constant.OpenWriting(), VE_STREAM_CANNOT_OPEN);
  EXPECT_FALSE(constant.IsWriting());
}

TEST(VStream, WritingPastTheEndZeroFillsTheGap) {
  VPtrStream s;
  ASSERT_EQ(s.OpenWriting(), VE_OK);
  s.PutByte(1);
  ASSERT_EQ(s.SetPos(4), VE_OK);
  s.PutByte(5);
  ASSERT_EQ(s.SetPos(1), VE_OK);
  s.PutByte(2);  // overwrites, the size stays
  ASSERT_EQ(s.CloseWriting(), VE_OK);
  EXPECT_EQ(Content(s), (Bytes{1, 2, 0, 0, 5}));
}

TEST(VHandleStream, GrowsByHalfAgainAndTrimsOnClose) {
  struct Case {
    VSize written;
    VSize whileOpen;
  };
  for (Case c : {Case{10, 256}, Case{300, 464}}) {
    SCOPED_TRACE(c.written);
    VHandleStream s;
    ASSERT_EQ(s.OpenWriting(), VE_OK);
    std::vector<uBYTE> data(c.written, 0x5A);
    ASSERT_EQ(s.PutData(data.data(), data.size()), VE_OK);
    EXPECT_EQ(VMemory::GetHandleSize(s.GetHandle()), c.whileOpen);
    ASSERT_EQ(s.CloseWriting(true), VE_OK);
    EXPECT_EQ(VMemory::GetHandleSize(s.GetHandle()), c.written);
  }
}

TEST(VHandleStream, ReadsAGivenHandleAndLeavesItToItsOwner) {
  const char text[] = "0123456789";
  VHandle h = VMemory::NewHandleFromData(text, 10);
  {
    VHandleStream s(h);
    ASSERT_EQ(s.OpenReading(), VE_OK);
    ASSERT_EQ(s.SetPos(6), VE_OK);
    char buffer[8];
    VSize read = 0;
    EXPECT_EQ(s.GetData(buffer, 8, &read), VE_STREAM_EOF);
    EXPECT_EQ(read, 4u);
    EXPECT_EQ(std::string(buffer, 4), "6789");
  }
  {
    // Rewriting keeps what is not overwritten.
    VHandleStream s(h);
    ASSERT_EQ(s.OpenWriting(), VE_OK);
    s.PutData("ab", 2);
    ASSERT_EQ(s.CloseWriting(true), VE_OK);
  }
  ASSERT_EQ(VMemory::GetHandleSize(h), 10u);
  EXPECT_EQ(std::string(static_cast<char*>(VMemory::LockHandle(h)), 10), "ab23456789");
  VMemory::UnlockHandle(h);
  VMemory::DisposeHandle(h);

  VHandleStream none;
  EXPECT_EQ(none.OpenReading(), VE_STREAM_CANNOT_OPEN);
}

TEST(VStream, HandleFormRefusesALengthTheDataCannotHold) {
  VPtrStream s;
  s.SetBigEndian();
  ASSERT_EQ(s.OpenWriting(), VE_OK);
  VHandle h = VMemory::NewHandleFromData("xyz", 3);
  s.PutHandle(h);
  VMemory::DisposeHandle(h);
  s.PutLong(std::numeric_limits<sLONG>::max());  // a second handle that claims 2 GB
  s.PutByte(1);
  ASSERT_EQ(s.CloseWriting(), VE_OK);

  ASSERT_EQ(s.OpenReading(), VE_OK);
  VHandle read = nullptr;
  ASSERT_EQ(s.GetHandle(&read), VE_OK);
  EXPECT_EQ(VMemory::GetHandleSize(read), 3u);
  VMemory::DisposeHandle(read);
  EXPECT_EQ(s.GetHandle(&read), VE_STREAM_EOF);
  EXPECT_EQ(read, nullptr);
}

TEST(VMemory, LockedHandleKeepsItsBytesInPlace) {
  VHandle h = VMemory::NewHandle(16);
  ASSERT_NE(h, nullptr);
  void* p = VMemory::LockHandle(h);
  EXPECT_FALSE(VMemory::SetHandleSize(h, 4096));
  EXPECT_EQ(VMemory::GetHandleSize(h), 16u);
  VMemory::UnlockHandle(h);
  EXPECT_TRUE(VMemory::SetHandleSize(h, 4096));
  auto* bytes = static_cast<uBYTE*>(VMemory::LockHandle(h));
  for (int i = 0; i < 4096; ++i) ASSERT_EQ(bytes[i], 0) << i;  // new bytes are zero
  VMemory::UnlockHandle(h);
  (void)p;
  VMemory::DisposeHandle(h);
}
