#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "language/interpreter/CommandParameters.h"
#include "commands/CompressedBlob.h"
#include "commands/tests/SharedDatabaseTest.h"
#include "platform/components/VZipComponent.h"
#include "platform/fundus_ipc/VComponentManager.h"

namespace {

class BlobCommands : public SharedDatabaseTest {};

std::string B(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out.push_back(char(b));
  return out;
}

TEST_F(BlobCommands, IntegersInEitherByteOrder) {
  ASSERT_EQ(Run("Integer to BLOB(258;vB;1)"), 0);
  EXPECT_EQ(Bytes("vB"), B({1, 2}));
  ASSERT_EQ(Run("Integer to BLOB(258;vB;0)"), 0);
  EXPECT_EQ(Bytes("vB"), B({2, 1}));
  ASSERT_EQ(Run("Longint to BLOB(16909060;vB;1)"), 0);
  EXPECT_EQ(Bytes("vB"), B({1, 2, 3, 4}));
  sRunner->SetBytes("vB", B({0xFF, 0xFE}));
  ASSERT_EQ(Run("vR:=BLOB to integer(vB;1)\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vR"), -2);
  EXPECT_EQ(Number("vOK"), 1);
  ASSERT_EQ(Run("vR:=BLOB to integer(vB;0)"), 0);
  EXPECT_EQ(Number("vR"), -257);
}

TEST_F(BlobCommands, OffsetsAppendAndGrow) {
  sRunner->SetBytes("vB", std::string(100, 'x'));
  // Without an offset the BLOB becomes the written bytes; with the star they follow.
  ASSERT_EQ(Run("vB2:=vB\rLongint to BLOB(7;vB2;1)\rLongint to BLOB(7;vB;1;*)"), 0);
  EXPECT_EQ(Bytes("vB2"), B({0, 0, 0, 7}));
  EXPECT_EQ(Bytes("vB").size(), 104u);
  // An offset past the end leaves zero bytes before the value; the variable moves past it.
  ASSERT_EQ(Run("Declare BLOB(vC)\rvOff:=3\rInteger to BLOB(513;vC;1;vOff)"), 0);
  EXPECT_EQ(Bytes("vC"), B({0, 0, 0, 2, 1}));
  EXPECT_EQ(Number("vOff"), 5);
  ASSERT_EQ(Run("vOff:=0\rvA:=BLOB to integer(vC;1;vOff)\rvA2:=BLOB to integer(vC;1;vOff)"), 0);
  EXPECT_EQ(Number("vA"), 0);
  EXPECT_EQ(Number("vA2"), 2);
  EXPECT_EQ(Number("vOff"), 4);
}

TEST_F(BlobCommands, RangesPastTheDataAndNegativeOffsetsRaise53) {
  sRunner->SetBytes("vB", std::string(6, 'a'));
  ASSERT_EQ(Run("vOff:=4\rvR:=BLOB to longint(vB;0;vOff)"), kCmdErrOutOfRange);
  EXPECT_EQ(Number("vOff"), 4) << "the offset variable is left alone";
  ASSERT_EQ(Run("vOff:=-1\rvR:=BLOB to longint(vB;0;vOff)"), kCmdErrOutOfRange);
  ASSERT_EQ(Run("vOff:=-1\rLongint to BLOB(1;vB;0;vOff)"), kCmdErrOutOfRange);
  EXPECT_EQ(Bytes("vB"), std::string(6, 'a')) << "nothing written";
  ASSERT_EQ(Run("vOff:=-3\rvT:=BLOB to text(vB;3;vOff;2)"), kCmdErrOutOfRange);
  ASSERT_EQ(Run("Delete from BLOB(vB;-1;2)"), kCmdErrOutOfRange);
  ASSERT_EQ(Run("Insert in BLOB(vB;1;-2)"), kCmdErrOutOfRange);
  ASSERT_EQ(Run("Copy BLOB(vB;vC;4;0;4)"), kCmdErrOutOfRange);
  EXPECT_EQ(Bytes("vB"), std::string(6, 'a'));
}

TEST_F(BlobCommands, Reals) {
  ASSERT_EQ(Run("Real to BLOB(1.5;vB;1)\rvN:=BLOB size(vB)\rvR:=BLOB to real(vB;1)"), 0);
  EXPECT_EQ(Number("vN"), 10);
  EXPECT_EQ(Number("vR"), 1.5);
  EXPECT_EQ(Bytes("vB"), B({0x3F, 0xFF, 0xC0, 0, 0, 0, 0, 0, 0, 0}));
  ASSERT_EQ(Run("Real to BLOB(-2.25;vB;2)\rvR:=BLOB to real(vB;2)"), 0);
  EXPECT_EQ(Bytes("vB"), B({0xC0, 0x02, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(Number("vR"), -2.25);
  ASSERT_EQ(Run("Real to BLOB(-2.25;vB;0)\rvR:=BLOB to real(vB;0)"), 0);
  EXPECT_EQ(Bytes("vB"), B({0, 0, 0, 0, 0, 0, 0x02, 0xC0}));
  EXPECT_EQ(Number("vR"), -2.25);
}

TEST_F(BlobCommands, TextFormats) {
  struct Case {
    int format;
    const char* text;
    std::string bytes;
  } cases[] = {
      {0, "abc", B({'a', 'b', 'c', 0})},
      {1, "abc", B({3, 'a', 'b', 'c'})},
      {2, "abc", B({0, 3, 'a', 'b', 'c'})},
      {3, "abc", "abc"},
      {4, "\xC3\xA9t\xC3\xA9", B({0xC3, 0xA9, 't', 0xC3, 0xA9, 0})},
      {5, "\xC3\xA9t\xC3\xA9", B({0, 0, 0, 5, 0xC3, 0xA9, 't', 0xC3, 0xA9})},
      {6, "\xC3\xA9t\xC3\xA9", B({0xC3, 0xA9, 't', 0xC3, 0xA9})},
      {0, "\xC3\xA9", B({0x8E, 0})},  // the legacy set is Mac Roman
  };
  for (const Case& c : cases) {
    sRunner->SetText("vText", c.text);
    std::string f = std::to_string(c.format);
    ASSERT_EQ(Run("Text to BLOB(vText;vB;" + f + ")\rvOff:=0\rvBack:=BLOB to text(vB;" + f + ";vOff)"), 0) << f;
    EXPECT_EQ(Bytes("vB"), c.bytes) << f;
    EXPECT_EQ(Text("vBack"), c.text) << f;
    EXPECT_EQ(Number("vOff"), double(c.bytes.size())) << f;
  }
}

TEST_F(BlobCommands, LongTextsAreCutByTheirLengthPrefix) {
  sRunner->SetText("vText", std::string(300, 'q'));
  ASSERT_EQ(Run("Text to BLOB(vText;vB;1)"), 0);
  std::string bytes = Bytes("vB");
  ASSERT_EQ(bytes.size(), 256u);
  EXPECT_EQ(uint8_t(bytes[0]), 255);
  // A length byte that claims more than follows reads what follows.
  sRunner->SetBytes("vB", B({200, 'a', 'b'}));
  ASSERT_EQ(Run("vOff:=0\rvT:=BLOB to text(vB;1;vOff)"), 0);
  EXPECT_EQ(Text("vT"), "ab");
  EXPECT_EQ(Number("vOff"), 3);
  sRunner->SetBytes("vB", B({0x7F, 0xFF, 0xFF, 0xFF, 'z'}));
  ASSERT_EQ(Run("vT:=BLOB to text(vB;5)"), 0);
  EXPECT_EQ(Text("vT"), "z");
  // Without a terminating zero format 0 reads the rest, and the offset stops at the end.
  sRunner->SetBytes("vB", "xyz");
  ASSERT_EQ(Run("vOff:=1\rvT:=BLOB to text(vB;0;vOff)"), 0);
  EXPECT_EQ(Text("vT"), "yz");
  EXPECT_EQ(Number("vOff"), 3);
}

TEST_F(BlobCommands, ValuesTravelTaggedInTheWritersOrder) {
  ASSERT_EQ(Run("Declare longint(vL)\rvL:=258\rVariable to BLOB(vL;vB)\rBLOB to variable(vB;vBack)\rvOK:=OK"), 0);
  std::string bytes = Bytes("vB");
  ASSERT_GE(bytes.size(), 4u);
  EXPECT_EQ(bytes.substr(0, 4), B({0x52, 0x56, 0x4C, 0x42}));  // 0x424C5652 on this little-endian host
  EXPECT_EQ(Number("vBack"), 258);
  EXPECT_EQ(Number("vOK"), 1);
  // The same value from a big-endian writer: the tag reads reversed, the rest is swapped.
  std::string big = B({0x42, 0x4C, 0x56, 0x52});
  for (size_t i = 4; i < bytes.size(); ++i) big.push_back(bytes[i]);
  std::string payload = bytes.substr(5);
  big = big.substr(0, 5) + std::string(payload.rbegin(), payload.rend());
  sRunner->SetBytes("vBig", big);
  ASSERT_EQ(Run("BLOB to variable(vBig;vBack2)\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vBack2"), 258);
  // Values one after the other, each read from where the previous ended.
  ASSERT_EQ(Run("vT:=\"text value\"\rVariable to BLOB(vT;vC)\rVariable to BLOB(vL;vC;*)\r"
                "vOff:=0\rBLOB to variable(vC;vT2;vOff)\rBLOB to variable(vC;vL2;vOff)\rvSize:=BLOB size(vC)"),
            0);
  EXPECT_EQ(Text("vT2"), "text value");
  EXPECT_EQ(Number("vL2"), 258);
  EXPECT_EQ(Number("vOff"), Number("vSize"));
}

TEST_F(BlobCommands, AnotherTagOrTruncatedValueIsNotReadButRaisesNothing) {
  sRunner->SetBytes("vB", "JUNKJUNK");
  ASSERT_EQ(Run("vX:=5\rBLOB to variable(vB;vX)\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 0);
  EXPECT_EQ(Number("vX"), 5);
  ASSERT_EQ(Run("vT:=\"a longer text\"\rVariable to BLOB(vT;vB)"), 0);
  std::string bytes = Bytes("vB");
  sRunner->SetBytes("vCut", bytes.substr(0, bytes.size() - 3));
  ASSERT_EQ(Run("BLOB to variable(vCut;vX)\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 0);
}

TEST_F(BlobCommands, ByteRangesCopiedInsertedAndDeleted) {
  sRunner->SetBytes("vB", "0123456789");
  ASSERT_EQ(Run("Delete from BLOB(vB;2;100)"), 0);
  EXPECT_EQ(Bytes("vB"), "01");
  sRunner->SetBytes("vB", "0123456789");
  ASSERT_EQ(Run("Delete from BLOB(vB;2;3)\rInsert in BLOB(vB;1;2;65)"), 0);
  EXPECT_EQ(Bytes("vB"), "0AA156789");
  ASSERT_EQ(Run("Delete from BLOB(vB;10;1)"), kCmdErrOutOfRange);
  ASSERT_EQ(Run("Insert in BLOB(vB;12;2;66)"), 0);
  EXPECT_EQ(Bytes("vB"), std::string("0AA156789") + B({0, 0, 0}) + "BB");
  sRunner->SetBytes("vS", "abcdef");
  sRunner->SetBytes("vT", "xy");
  ASSERT_EQ(Run("Copy BLOB(vS;vT;1;7;3)\rvOK:=OK"), 0);
  EXPECT_EQ(Bytes("vT"), std::string("xy") + B({0, 0, 0, 0, 0}) + "bcd");
  ASSERT_EQ(Run("Copy BLOB(vS;vT;0;0;0)\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 1);
  ASSERT_EQ(Run("Set BLOB size(vS;8;120)\rvN:=BLOB size(vS)"), 0);
  EXPECT_EQ(Bytes("vS"), "abcdefxx");
  EXPECT_EQ(Number("vN"), 8);
  ASSERT_EQ(Run("Set BLOB size(vS;-1)"), kCmdErrMemory);
  // A variable of another kind becomes a BLOB when it is sized.
  ASSERT_EQ(Run("vNum:=3\rSet BLOB size(vNum;2)\rvN:=BLOB size(vNum)"), 0);
  EXPECT_EQ(Number("vN"), 2);
}

TEST_F(BlobCommands, SizeOfSomethingElseIsATypeError) {
  EXPECT_NE(Run("vX:=12\rvN:=BLOB size(vX)"), 0);
}

// --- compression ------------------------------------------------------------------------

class BlobCompressionCommands : public BlobCommands {};

std::string Compressible(size_t size) {
  std::string text;
  while (text.size() < size) text += "The invoices of the customers of Paris, sorted and summed. ";
  text.resize(size);
  return text;
}

TEST_F(BlobCompressionCommands, EachMethodCompressesAndExpandsBackToTheSameBytes) {
  const std::string data = Compressible(70000);
  for (int method : {1, 2, -1, -2, 0, 7}) {
    sRunner->SetBytes("vB", data);
    std::string m = std::to_string(method);
    ASSERT_EQ(Run("Compress BLOB(vB;" + m + ")\rvOK:=OK\rBLOB properties(vB;vMethod;vExpanded;vCurrent)"), 0) << m;
    EXPECT_EQ(Number("vOK"), 1) << m;
    EXPECT_EQ(Number("vMethod"), method == 0 || method == 7 ? 1 : method) << m;
    EXPECT_EQ(Number("vExpanded"), 70000) << m;
    EXPECT_LT(Number("vCurrent"), 70000 / 4) << m;
    EXPECT_EQ(Bytes("vB").size(), size_t(Number("vCurrent"))) << m;
    ASSERT_EQ(Run("Expand BLOB(vB)\rvOK:=OK"), 0) << m;
    EXPECT_EQ(Number("vOK"), 1) << m;
    EXPECT_EQ(Bytes("vB"), data) << m;
  }
}

// Without a method a BLOB becomes gzip, reported as -1, no larger than the program's container
// makes it; containers stored by earlier versions (whose default it was) still read and expand.
TEST_F(BlobCompressionCommands, WithoutAMethodABlobBecomesGzipAndStoredContainersStillExpand) {
  const std::string data = Compressible(200000);
  sRunner->SetBytes("vB", data);
  ASSERT_EQ(Run("Compress BLOB(vB)\rvOK:=OK\rBLOB properties(vB;vMethod;vExpanded;vCurrent)"), 0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Bytes("vB").substr(0, 3), B({0x1F, 0x8B, 0x08}));
  EXPECT_EQ(Number("vMethod"), -1);
  EXPECT_EQ(Number("vExpanded"), 200000);
  const double gzipSize = Number("vCurrent");
  sRunner->SetBytes("vC", data);
  ASSERT_EQ(Run("Compress BLOB(vC;1)\rvContainer:=BLOB size(vC)"), 0);
  EXPECT_LE(gzipSize, Number("vContainer"));
  ASSERT_EQ(Run("Expand BLOB(vB)\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Bytes("vB"), data);

  for (const char* name : {"blob_lzss.bin", "blob_lz3a.bin"}) {
    std::ifstream in(std::string(QZ_TEST_DATA_DIR) + "/" + name, std::ios::binary);
    const std::string stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_GT(stored.size(), 28u) << name;
    sRunner->SetBytes("vOld", stored);
    ASSERT_EQ(Run("BLOB properties(vOld;vMethod;vExpanded)\rExpand BLOB(vOld)\rvOK:=OK\rvN:=BLOB size(vOld)"), 0) << name;
    EXPECT_EQ(Number("vMethod"), std::string(name) == "blob_lzss.bin" ? 1 : 2) << name;
    EXPECT_EQ(Number("vExpanded"), 75000) << name;
    EXPECT_EQ(Number("vOK"), 1) << name;
    EXPECT_EQ(Number("vN"), 75000) << name;
  }
}

// Without the zip component (a build or an installation without it) the default falls back to
// the program's own container without raising anything, and what it wrote expands back.
TEST_F(BlobCompressionCommands, WithoutTheZipComponentTheDefaultFallsBackToTheContainer) {
  struct ZipComponentAway {
    ZipComponentAway() { nexa::VComponentManager::RegisterComponentCreator(nexa::kZipComponentType, nullptr); }
    ~ZipComponentAway() { nexa::RegisterZipComponent(); }
  };
  const std::string data = Compressible(200000);
  sRunner->SetBytes("vB", data);
  {
    ZipComponentAway away;
    ASSERT_EQ(nexa::VComponentManager::RetainComponent(nexa::kZipComponentType), nullptr);
    ASSERT_EQ(Run("Compress BLOB(vB)\rvOK:=OK\rBLOB properties(vB;vMethod;vExpanded;vCurrent)"), 0);
    EXPECT_EQ(Number("vOK"), 1);
    EXPECT_EQ(Number("vMethod"), 1);
    EXPECT_EQ(Number("vExpanded"), 200000);
    EXPECT_LT(Number("vCurrent"), 200000 / 4);
    ASSERT_EQ(Run("Expand BLOB(vB)\rvOK:=OK"), 0);
    EXPECT_EQ(Number("vOK"), 1);
  }
  EXPECT_EQ(Bytes("vB"), data);
  // The component back, the default is gzip again.
  ASSERT_EQ(Run("Compress BLOB(vB)\rBLOB properties(vB;vMethod)"), 0);
  EXPECT_EQ(Number("vMethod"), -1);
}

TEST_F(BlobCompressionCommands, GzipIsRecognisedByItsFirstBytes) {
  sRunner->SetBytes("vB", Compressible(5000));
  ASSERT_EQ(Run("Compress BLOB(vB;-2)"), 0);
  std::string gz = Bytes("vB");
  ASSERT_GE(gz.size(), 10u);
  EXPECT_EQ(gz.substr(0, 3), B({0x1F, 0x8B, 0x08}));
  for (int xfl : {2, 4, 0}) {
    std::string copy = gz;
    copy[8] = char(xfl);
    sRunner->SetBytes("vG", copy);
    ASSERT_EQ(Run("BLOB properties(vG;vMethod;vExpanded)"), 0);
    EXPECT_EQ(Number("vMethod"), xfl == 2 ? -1 : xfl == 4 ? -2 : 0) << xfl;
    EXPECT_EQ(Number("vExpanded"), 5000);
  }
  // Three bytes are enough to be taken for gzip.
  sRunner->SetBytes("vG", B({0x1F, 0x8B, 0x08}));
  ASSERT_EQ(Run("Compress BLOB(vG;1)\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 0);
}

TEST_F(BlobCompressionCommands, CompressingTwiceLeavesTheBlobAndSaysSo) {
  sRunner->SetBytes("vB", Compressible(3000));
  ASSERT_EQ(Run("Compress BLOB(vB)\rvOK1:=OK\rvN:=BLOB size(vB)\rCompress BLOB(vB;2)\rvOK2:=OK\rvN2:=BLOB size(vB)"), 0);
  EXPECT_EQ(Number("vOK1"), 1);
  EXPECT_EQ(Number("vOK2"), 0);
  EXPECT_EQ(Number("vN"), Number("vN2"));
  // A BLOB too small to gain is left as it is without failing.
  sRunner->SetBytes("vSmall", "tiny");
  ASSERT_EQ(Run("Compress BLOB(vSmall)\rvOK:=OK\rBLOB properties(vSmall;vMethod;vExpanded;vCurrent)"), 0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Number("vMethod"), 0);
  EXPECT_EQ(Number("vExpanded"), 4);
  EXPECT_EQ(Number("vCurrent"), 4);
}

TEST_F(BlobCompressionCommands, ExpandingWhatIsNotCompressedRaises10600) {
  sRunner->SetBytes("vB", Compressible(1000));
  EXPECT_EQ(Run("Expand BLOB(vB)"), -10600);
  EXPECT_EQ(Bytes("vB"), Compressible(1000));
  // Damage in a container is the same error, and the BLOB stays as it was.
  ASSERT_EQ(Run("Compress BLOB(vB;2)"), 0);
  std::string damaged = Bytes("vB");
  damaged[40] ^= 0x20;
  sRunner->SetBytes("vB", damaged);
  EXPECT_EQ(Run("Expand BLOB(vB)"), -10600);
  EXPECT_EQ(Bytes("vB"), damaged);
}

TEST_F(BlobCompressionCommands, AnUnknownGzipLevelIsTheComponentsError) {
  sRunner->SetBytes("vB", Compressible(1000));
  // Errors of other components reach the error method as -1, with the component's on the stack.
  EXPECT_EQ(Run("Compress BLOB(vB;-3)\rvOK:=OK"), -1);
  EXPECT_EQ(Bytes("vB"), Compressible(1000));
}

TEST_F(BlobCompressionCommands, GzipBombsAreRefused) {
  // About a kilobyte of gzip that expands to a megabyte, expanded under a limit of 100 KB. The BLOB
  // starts empty: zeros appended to an earlier test's gzip would still read as gzip.
  sRunner->SetBytes("vB", "");
  ASSERT_EQ(Run("Set BLOB size(vB;1048576;0)\rCompress BLOB(vB;-1)\rvN:=BLOB size(vB)"), 0);
  ASSERT_LT(Number("vN"), 1200);
  const std::string bomb = Bytes("vB");
  nexa::sLONG8 saved = GetBlobExpansionLimit();
  SetBlobExpansionLimit(100000);
  EXPECT_NE(Run("Expand BLOB(vB)"), 0);
  SetBlobExpansionLimit(saved);
  EXPECT_EQ(Bytes("vB"), bomb);
  // A trailer that claims 10 GB (modulo 2^32) is checked against what the stream gives.
  std::string liar = bomb;
  liar[liar.size() - 1] = char(0x80);
  sRunner->SetBytes("vLiar", liar);
  EXPECT_NE(Run("Expand BLOB(vLiar)"), 0);
  EXPECT_EQ(Bytes("vLiar"), liar);
}

}  // namespace
