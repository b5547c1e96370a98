// Legacy resource files as methods use them: created, opened, read and written, closed, and
// what the files hold byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "commands/tests/PictureClipboard.h"
#include "commands/tests/SharedDatabaseTest.h"
#include "legacy/compat/VPictureQDBridge.h"
#include "app/base/VQzLocalizationManager.h"
#include "platform/vuzorere/resources/ResourceManager.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VResourceChain.h"
#include "runtime/VQzLegacyGlobals.h"
#include "language/interpreter/VDBLanguageContext.h"

// A named namespace: the test sources are compiled in batches.
namespace legacy_resource_test {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

ino_t InodeOf(const fs::path& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// Big-endian numbers for the expected files.
void Put(std::string& out, unsigned value, int bytes) {
  for (int i = bytes - 1; i >= 0; --i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

// A 20 x 10 QuickDraw picture (version 2, nothing drawn).
const std::vector<nexa::uBYTE> kPict = {0x00, 0x20, 0, 0, 0, 0, 0, 10, 0, 20, 0x00, 0x11, 0x02, 0xFF, 0x0C, 0x00, 0x00, 0xFF};

// A colour icon of 4 x 2 pixels, 8 bits deep, two colours.
std::string ColourIcon() {
  std::string b;
  auto word = [&](unsigned w) { Put(b, w, 2); };
  auto bitmap = [&](unsigned rowBytes) {
    for (unsigned w : {0u, 0u, rowBytes, 0u, 0u, 2u, 4u}) word(w);
  };
  bitmap(0x8000 | 4);
  for (unsigned w : {0u, 0u, 0u, 0u, 0x48u, 0u, 0x48u, 0u, 0u, 8u, 1u, 8u, 0u, 0u, 0u, 0u, 0u, 0u}) word(w);
  bitmap(2);
  bitmap(2);
  word(0), word(0);
  for (char m : {'\xF0', '\0', '\xC0', '\0'}) b.push_back(m);
  b.append(4, '\xFF');
  for (unsigned w : {0u, 0u, 0u, 1u, 7u, 0xFFFFu, 0u, 0u, 2u, 0u, 0u, 0xFFFFu}) word(w);
  for (char p : {7, 2, 7, 2, 2, 7, 2, 7}) b.push_back(p);
  return b;
}

class LegacyResourceCommands : public SharedDatabaseTest {
 protected:
  static void SetUpTestSuite() {
    SharedDatabaseTest::SetUpTestSuite();
    InstallPictureQDBridge();
  }
  void TearDown() override {
    // Every test leaves the chain as it found it.
    Run("If (vRef#?00:00:00?)\rClose resource file(vRef)\rEnd if\rvRef:=?00:00:00?");
  }
  fs::path Path(const std::string& name) { return fs::path(sRunner->Folder()) / name; }
  static std::string Quoted(const fs::path& path) { return "\"" + path.string() + "\""; }
  // A new file of that name, created as vRef.
  fs::path CreateFresh(const std::string& name) {
    const fs::path path = Path(name);
    fs::remove(path);
    Create(path);
    return path;
  }
  // The file moved aside and a folder put in its place: nothing can be written there any more.
  fs::path ReplaceByAFolder(const fs::path& path) {
    const fs::path moved = path.string() + ".moved";
    fs::remove(moved);
    fs::rename(path, moved);
    fs::create_directory(path.string() + ".d");
    fs::rename(path.string() + ".d", path);
    return moved;
  }
  static void GiveBack(const fs::path& path, const fs::path& moved) {
    fs::remove(path);
    fs::rename(moved, path);
  }
  // The text raises the message of list 91 of that index (as the runtime error dialog shows it)
  // with the Resource Manager's code, which the compatibility layer's ResError answers after it.
  void ExpectRaises(const std::string& text, nexa::sLONG message, nexa::sWORD code) {
    SCOPED_TRACE(text);
    nexa::VString expected;
    GetIndexedStringOrRef(91, message, expected);
    testing::internal::CaptureStdout();
    Run("On error call(\"\")\r" + text);
    const std::string shown = testing::internal::GetCapturedStdout();
    const nexa::sWORD raised = vuzorere::ResError();
    // The dialog's abort ends here.
    SetPendingLanguageErrorCode(0);
    sRunner->LanguageContext()->ClearAbort();
    EXPECT_NE(shown.find("\n  " + expected.ToUTF8() + "\n"), std::string::npos) << shown;
    EXPECT_EQ(raised, code);
  }
  // Creates (or opens) the file as vRef.
  void Create(const fs::path& path) {
    ASSERT_EQ(Run("vRef:=Create resource file(" + Quoted(path) + ")\rvOK:=OK"), 0);
    ASSERT_EQ(Number("vOK"), 1);
  }
};

TEST_F(LegacyResourceCommands, WhatIsWrittenReadsBackAfterReopening) {
  const fs::path path = CreateFresh("RoundTrip.rsrc");
  ASSERT_EQ(Run("Set string resource(128;\"Grüße\";vRef)\rvOK1:=OK\r"
                "Set text resource(200;\"line one\\rline two\";vRef)\rvOK2:=OK\r"
                "Text array(aIn;3)\raIn{1}:=\"a\"\raIn{2}:=\"\"\raIn{3}:=\"c\"\r"
                "Array to string list(aIn;300;vRef)\rvOK3:=OK\r"
                "Set resource name(\"STR \";128;\"Greeting\";vRef)\r"
                "Set resource properties(\"STR \";128;32;vRef)\r"
                "Close resource file(vRef)\rvOK4:=OK\rvRef:=?00:00:00?"),
            0);
  for (const char* ok : {"vOK1", "vOK2", "vOK3", "vOK4"}) EXPECT_EQ(Number(ok), 1) << ok;
  ASSERT_EQ(Run("vRef:=Open resource file(" + Quoted(path) + ")\r"
                "vS:=Get string resource(128;vRef)\rvT:=Get text resource(200;vRef)\r"
                "String list to array(300;aOut;vRef)\rvN:=Size of array(aOut)\rvC:=aOut{3}\r"
                "vName:=Resource name(\"STR \";128;vRef)\rvAttrs:=Resource properties(\"STR \";128;vRef)\r"
                "Resource type list(aTypes;vRef)\rvTypes:=Size of array(aTypes)\r"
                "Resource list(\"STR#\";aIds;aNames;vRef)\rvId:=aIds{1}"),
            0);
  EXPECT_EQ(Text("vS"), "Grüße");
  EXPECT_EQ(Text("vT"), "line one\rline two");
  EXPECT_EQ(Number("vN"), 3);
  EXPECT_EQ(Text("vC"), "c");
  EXPECT_EQ(Text("vName"), "Greeting");
  EXPECT_EQ(Number("vAttrs"), 32);  // attributes survive the file being written anew
  EXPECT_EQ(Number("vTypes"), 3);
  EXPECT_EQ(Number("vId"), 300);
}

TEST_F(LegacyResourceCommands, TheFileHoldsTheResourceForkLayout) {
  const fs::path path = CreateFresh("Layout.rsrc");
  ASSERT_EQ(Run("Set string resource(128;\"Hi\";vRef)\rSet resource name(\"STR \";128;\"Greeting\";vRef)\r"
                "Set resource properties(\"STR \";128;32+2;vRef)"),
            0);
  // Header, one data block, the map: one type, one reference, one name. The changed bit (2) is
  // never stored.
  std::string data;
  Put(data, 3, 4);
  data += "\x02Hi";
  std::string map(16, '\0');  // the header's copy, filled below
  map.append(6, '\0');
  Put(map, 0, 2);   // map attributes
  Put(map, 28, 2);  // type list
  Put(map, 50, 2);  // name list
  Put(map, 0, 2);   // one type
  map += "STR ";
  Put(map, 0, 2);   // one resource
  Put(map, 10, 2);  // its reference list, from the type list
  Put(map, 128, 2);
  Put(map, 0, 2);      // name at 0
  Put(map, 0x20, 1);   // purgeable
  Put(map, 0, 3);      // data at 0
  Put(map, 0, 4);
  map += "\x08Greeting";
  std::string header;
  Put(header, 256, 4);
  Put(header, unsigned(256 + data.size()), 4);
  Put(header, unsigned(data.size()), 4);
  Put(header, unsigned(map.size()), 4);
  map.replace(0, 16, header);
  const std::string expected = header + std::string(240, '\0') + data + map;
  EXPECT_EQ(ReadFile(path), expected);
}

TEST_F(LegacyResourceCommands, CreatingAnExistingFileOpensItUnchanged) {
  const fs::path path = CreateFresh("Existing.rsrc");
  ASSERT_EQ(Run("Set string resource(5;\"kept\";vRef)\rClose resource file(vRef)\rvRef:=?00:00:00?"), 0);
  const std::string before = ReadFile(path);
  const ino_t inode = InodeOf(path);
  Create(path);
  ASSERT_EQ(Run("vS:=Get string resource(5;vRef)"), 0);
  EXPECT_EQ(Text("vS"), "kept");
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(InodeOf(path), inode);  // not even rewritten with the same bytes
}

TEST_F(LegacyResourceCommands, AFileThatIsNotOpenIsError110AndTouchesNothing) {
  ASSERT_EQ(Run("Text array(aTypes;2)\raTypes{1}:=\"x\"\rvBad:=?03:25:45?\rvType:=Type of(vBad)"), 0);
  EXPECT_EQ(Number("vType"), 11);
  EXPECT_EQ(Run("Resource type list(aTypes;vBad)"), -38);
  EXPECT_EQ(Run("vN:=Size of array(aTypes)\rvX:=aTypes{1}\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vN"), 2);
  EXPECT_EQ(Text("vX"), "x");
  EXPECT_EQ(Number("vOK"), 0);
  // Every command checks its file the same way, a reference beyond 16 bits included.
  for (const char* call : {"vS:=Get text resource(1;vBad)", "Close resource file(vBad)",
                           "Set string resource(1;\"x\";vBad)", "vS:=Get string resource(1;?19:26:40?)"})
    EXPECT_EQ(Run(call), -38) << call;
}

TEST_F(LegacyResourceCommands, AShortTypeDoesNothing) {
  const fs::path path = CreateFresh("Short.rsrc");
  ASSERT_EQ(Run("Set string resource(1;\"x\";vRef)\rLongint array(aIds;1)\raIds{1}:=77\rText array(aNames;0)\r"
                "Resource list(\"PIC\";aIds;aNames;vRef)\rvOK:=OK\rvN:=Size of array(aIds)\rvId:=aIds{1}\r"
                "Delete resource(\"ST\";1;vRef)\rvS:=Get string resource(1;vRef)"),
            0);
  EXPECT_EQ(Number("vOK"), 0);
  EXPECT_EQ(Number("vN"), 1);
  EXPECT_EQ(Number("vId"), 77);
  EXPECT_EQ(Text("vS"), "x");
}

TEST_F(LegacyResourceCommands, AStringListKeeps32000StringsOf255Bytes) {
  const fs::path path = CreateFresh("Strings.rsrc");
  ASSERT_EQ(Run("Text array(aIn;40000)\rFor ($i;1;40000)\raIn{$i}:=String($i)\rEnd for\r"
                "aIn{1}:=\"x\"*300\rArray to string list(aIn;7;vRef)\rvOK:=OK\r"
                "String list to array(7;aOut;vRef)\rvN:=Size of array(aOut)\rvLen:=Length(aOut{1})\r"
                "vLast:=aOut{32000}"),
            0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Number("vN"), 32000);
  EXPECT_EQ(Number("vLen"), 255);
  EXPECT_EQ(Text("vLast"), "32000");
  nexa::VRefPtr<VLegacyResourceFile> file;
  ASSERT_EQ(VLegacyResourceFile::Open(path.string(), file), 0);
  std::vector<nexa::uBYTE> list;
  ASSERT_TRUE(file->GetResource(nexa::MakeOsType('S', 'T', 'R', '#'), 7, list));
  ASSERT_GE(list.size(), 2u);
  EXPECT_EQ(list[0] << 8 | list[1], 32000);
}

TEST_F(LegacyResourceCommands, AnIndexedStringOfOneFile) {
  const fs::path path = CreateFresh("Indexed.rsrc");
  ASSERT_EQ(Run("Text array(aIn;2)\raIn{1}:=\"first\"\raIn{2}:=\"second\"\rArray to string list(aIn;4712;vRef)\r"
                "vS2:=Get indexed string(4712;2;vRef)\rvOK2:=OK\rvS0:=Get indexed string(4712;0;vRef)\rvOK0:=OK\r"
                "vS3:=Get indexed string(4712;3;vRef)\rvOK3:=OK\rvChain:=Get indexed string(4712;1)"),
            0);
  EXPECT_EQ(Text("vS2"), "second");
  EXPECT_EQ(Number("vOK2"), 1);
  for (const char* name : {"vS0", "vS3"}) EXPECT_EQ(Text(name), "") << name;
  for (const char* ok : {"vOK0", "vOK3"}) EXPECT_EQ(Number(ok), 0) << ok;
  EXPECT_EQ(Text("vChain"), "first");  // without a file, through the chain
  EXPECT_EQ(Run("vS:=Get indexed string(4712;1;?05:00:00?)"), -38);
}

TEST_F(LegacyResourceCommands, AnEmptyIndexedStringIsFoundAndAnIdBeyond16BitsIsNot) {
  CreateFresh("Empty.rsrc");
  ASSERT_EQ(Run("Text array(aIn;3)\raIn{1}:=\"a\"\raIn{2}:=\"\"\raIn{3}:=\"c\"\rArray to string list(aIn;4464;vRef)\r"
                "vS:=Get indexed string(4464;2;vRef)\rvOK:=OK\r"
                "vWide:=Get indexed string(70000;1;vRef)\rvOKWide:=OK\r"
                "String list to array(70000;aOut;vRef)\rvOKList:=OK\rvN:=Size of array(aOut)\r"
                "vChain:=Get indexed string(70000;1)\rvOKChain:=OK"),
            0);
  EXPECT_EQ(Text("vS"), "");
  EXPECT_EQ(Number("vOK"), 1);
  // 70000 is not list 4464 cut to 16 bits, with a file or without.
  for (const char* name : {"vWide", "vChain"}) EXPECT_EQ(Text(name), "") << name;
  for (const char* ok : {"vOKWide", "vOKList", "vOKChain"}) EXPECT_EQ(Number(ok), 0) << ok;
  EXPECT_EQ(Number("vN"), 0);
}

TEST_F(LegacyResourceCommands, AnIndexedStringOfAFileNotOpenSetsOK0) {
  CreateFresh("Ok.rsrc");
  ASSERT_EQ(Run("Set string resource(1;\"x\";vRef)\rvOK:=OK"), 0);
  ASSERT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Run("vS:=Get indexed string(1;1;?05:00:00?)"), -38);
  ASSERT_EQ(Run("vOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 0);
}

TEST_F(LegacyResourceCommands, ACloseThatCannotWriteKeepsTheFileOpen) {
  const fs::path path = CreateFresh("Pending.rsrc");
  ASSERT_EQ(Run("Set string resource(1;\"old\";vRef)"), 0);
  VLegacyResourceFile* file = VLegacyResourceFile::FromRefNum(nexa::sWORD(Number("vRef")));
  ASSERT_NE(file, nullptr);
  // A change made past the commands, still to be written when the file closes.
  ASSERT_EQ(file->AddResource(nexa::MakeOsType('d', 'a', 't', 'a'), 3, nexa::VString(), "abc", 3), 0);
  ASSERT_TRUE(file->IsChanged());
  const fs::path moved = ReplaceByAFolder(path);
  EXPECT_NE(Run("Close resource file(vRef)"), 0);
  ASSERT_EQ(Run("vOK:=OK\rvS:=Get string resource(1;vRef)"), 0);
  EXPECT_EQ(Number("vOK"), 0);
  EXPECT_EQ(Text("vS"), "old");  // still open, its change kept
  EXPECT_EQ(VLegacyResourceFile::FromRefNum(nexa::sWORD(Number("vRef"))), file);
  GiveBack(path, moved);
  ASSERT_EQ(Run("Close resource file(vRef)\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 1);
  nexa::VRefPtr<VLegacyResourceFile> reopened;
  ASSERT_EQ(VLegacyResourceFile::Open(path.string(), reopened), 0);
  std::vector<nexa::uBYTE> data;
  EXPECT_TRUE(reopened->GetResource(nexa::MakeOsType('d', 'a', 't', 'a'), 3, data));
}

TEST_F(LegacyResourceCommands, CreatingNeverReplacesAFileThatIsThere) {
  const fs::path text = Path("appeared.txt");
  std::ofstream(text) << "someone else's";
  EXPECT_EQ(CreateLegacyResourceFile(text.string()), -48);
  EXPECT_EQ(ReadFile(text), "someone else's");
  const fs::path fresh = Path("new.rsrc");
  fs::remove(fresh);
  EXPECT_EQ(CreateLegacyResourceFile(fresh.string()), 0);
  nexa::VRefPtr<VLegacyResourceFile> file;
  EXPECT_EQ(VLegacyResourceFile::Open(fresh.string(), file), 0);
}

TEST_F(LegacyResourceCommands, ResourcesAreFoundThroughTheChainUntilTheirFileCloses) {
  const fs::path path = CreateFresh("Chain.rsrc");
  ASSERT_EQ(Run("Set text resource(4711;\"from the file\";vRef)\rvT:=Get text resource(4711)\rvOK:=OK\r"
                "Resource type list(aTypes)\rvHasText:=Find in array(aTypes;\"TEXT\")"),
            0);
  EXPECT_EQ(Text("vT"), "from the file");
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_GT(Number("vHasText"), 0);
  ASSERT_EQ(Run("Close resource file(vRef)\rvRef:=?00:00:00?\rvT:=Get text resource(4711)\rvOK:=OK"), 0);
  EXPECT_EQ(Text("vT"), "");
  EXPECT_EQ(Number("vOK"), 0);
}

TEST_F(LegacyResourceCommands, WithoutAFileAPictureIsReplacedWhereItIsAndNewDataGoesToTheLastFile) {
  const fs::path first = CreateFresh("First.rsrc");
  ASSERT_EQ(Run("vFirst:=vRef\rvRef:=?00:00:00?"), 0);
  const fs::path second = CreateFresh("Second.rsrc");
  sRunner->SetBytes("vPictBytes", std::string(kPict.begin(), kPict.end()));
  ASSERT_EQ(Run("Set resource(\"PICT\";20;vPictBytes;vFirst)\rGet picture resource(20;vPict)\rvOK1:=OK\r"
                "Set picture resource(20;vPict)\rvOK2:=OK\rSet text resource(21;\"new\")\rvOK3:=OK\r"
                "Close resource file(vFirst)"),
            0);
  for (const char* ok : {"vOK1", "vOK2", "vOK3"}) EXPECT_EQ(Number(ok), 1) << ok;
  nexa::VRefPtr<VLegacyResourceFile> a, b;
  ASSERT_EQ(VLegacyResourceFile::Open(first.string(), a), 0);
  ASSERT_EQ(VLegacyResourceFile::Open(second.string(), b), 0);
  std::vector<nexa::uBYTE> bytes;
  const nexa::OsType pict = nexa::MakeOsType('P', 'I', 'C', 'T'), text = nexa::MakeOsType('T', 'E', 'X', 'T');
  EXPECT_TRUE(a->GetResource(pict, 20, bytes));   // replaced in the file that held it
  EXPECT_FALSE(b->GetResource(pict, 20, bytes));  // not added in front of it
  EXPECT_TRUE(b->GetResource(text, 21, bytes));   // new data: the file added last
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "new");
  EXPECT_FALSE(a->GetResource(text, 21, bytes));
}

TEST_F(LegacyResourceCommands, DeletingAndMissingResources) {
  const fs::path path = CreateFresh("Delete.rsrc");
  ASSERT_EQ(Run("Set string resource(9;\"gone soon\";vRef)\rDelete resource(\"STR \";9;vRef)\rvOK1:=OK\r"
                "vS:=Get string resource(9;vRef)\rvOK2:=OK\rDelete resource(\"STR \";9;vRef)\rvOK3:=OK\r"
                "vName:=Resource name(\"STR \";9;vRef)\rvAttrs:=Resource properties(\"STR \";9;vRef)\r"
                "Set resource name(\"STR \";9;\"none\";vRef)\rvOK4:=OK"),
            0);
  EXPECT_EQ(Number("vOK1"), 1);
  EXPECT_EQ(Text("vS"), "");
  for (const char* ok : {"vOK2", "vOK3", "vOK4"}) EXPECT_EQ(Number(ok), 0) << ok;
  EXPECT_EQ(Text("vName"), "");
  EXPECT_EQ(Number("vAttrs"), 0);
  nexa::VRefPtr<VLegacyResourceFile> file;
  ASSERT_EQ(VLegacyResourceFile::Open(path.string(), file), 0);
  EXPECT_EQ(file->CountTypes(), 0);
}

TEST_F(LegacyResourceCommands, BlobsPicturesAndIcons) {
  const fs::path path = CreateFresh("Pictures.rsrc");
  sRunner->SetBytes("vIcon", ColourIcon());
  sRunner->SetBytes("vQ", "");
  sRunner->SetBytes("vPictBytes", std::string(kPict.begin(), kPict.end()));
  ASSERT_EQ(Run("Set resource(\"cicn\";3;vIcon;vRef)\rGet icon resource(3;vIconPict;vRef)\rvOK1:=OK\r"
                "Picture properties(vIconPict;vW1;vH1)\r"
                "Set resource(\"PICT\";9;vPictBytes;vRef)\rGet picture resource(9;vPict;vRef)\rvOK2:=OK\r"
                "Picture properties(vPict;vW2;vH2)\r"
                "Get resource(\"PICT\";9;vBack;vRef)\rvOK3:=OK\r"
                "Get picture resource(10;vNone;vRef)\rvOK4:=OK"),
            0);
  EXPECT_EQ(Number("vOK1"), 1);
  EXPECT_EQ(Number("vW1"), 4);
  EXPECT_EQ(Number("vH1"), 2);
  EXPECT_EQ(Number("vOK2"), 1);
  EXPECT_EQ(Number("vW2"), 20);
  EXPECT_EQ(Number("vH2"), 10);
  EXPECT_EQ(Number("vOK3"), 1);
  EXPECT_EQ(Bytes("vBack"), std::string(kPict.begin(), kPict.end()));
  EXPECT_EQ(Number("vOK4"), 0);

  // A picture stored as 'PICT' 11 reads back the same size; a stored picture of the platform's
  // own form ('QPCT') of an id comes before its 'PICT'.
  ASSERT_EQ(Run("Set picture resource(11;vPict;vRef)\rvOK5:=OK\rGet picture resource(11;vPict11;vRef)\r"
                "Picture properties(vPict11;vW3;vH3)\r"
                "Set resource(\"QPCT\";9;vQ;vRef)\rGet picture resource(9;vPictQ;vRef)\rvOK6:=OK"),
            0);
  EXPECT_EQ(Number("vOK5"), 1);
  EXPECT_EQ(Number("vW3"), 20);
  EXPECT_EQ(Number("vH3"), 10);
  // An empty 'QPCT' does not read as a picture: OK 0 rather than the 'PICT' behind it.
  EXPECT_EQ(Number("vOK6"), 0);
}

TEST_F(LegacyResourceCommands, AWriteThatFailsLeavesTheFileAsItWas) {
  const fs::path path = CreateFresh("Locked.rsrc");
  ASSERT_EQ(Run("Set string resource(1;\"old\";vRef)"), 0);
  const std::string before = ReadFile(path);
  const fs::path moved = ReplaceByAFolder(path);
  EXPECT_NE(Run("Set string resource(1;\"new\";vRef)\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 0);
  ASSERT_EQ(Run("vS:=Get string resource(1;vRef)"), 0);
  EXPECT_EQ(Text("vS"), "old");  // taken back in the open file too
  GiveBack(path, moved);
  EXPECT_EQ(ReadFile(path), before);
}

TEST_F(LegacyResourceCommands, OpeningWhatIsNoResourceFileIsError75) {
  const fs::path text = Path("plain.txt");
  std::ofstream(text) << "not a resource file";
  EXPECT_EQ(Run("vRef2:=Open resource file(" + Quoted(text) + ")\rvOK:=OK"), -199);
  EXPECT_EQ(Number("vOK"), 0);
  EXPECT_EQ(ReadFile(text), "not a resource file");
  // Creating over it keeps it too: the file exists, so it is only opened.
  EXPECT_EQ(Run("vRef2:=Create resource file(" + Quoted(text) + ")"), -199);
  EXPECT_EQ(ReadFile(text), "not a resource file");
  EXPECT_EQ(Run("vRef2:=Open resource file(" + Quoted(Path("missing.rsrc")) + ")"), -43);
}

// Each failure raises its own message of list 91 with the Resource Manager's code, which the
// compatibility layer's ResError answers too.
TEST_F(LegacyResourceCommands, EachFailureRaisesItsMessageAndCode) {
  const fs::path path = CreateFresh("Errors.rsrc");
  ASSERT_EQ(Run("Set string resource(1;\"kept\";vRef)"), 0);
  const fs::path text = Path("plain.txt");
  std::ofstream(text) << "not a resource file";
  ExpectRaises("Resource type list(aTypes;?05:00:00?)", 110, -38);
  ExpectRaises("vRef2:=Open resource file(" + Quoted(text) + ")", 75, -199);
  ExpectRaises("vRef2:=Create resource file(" + Quoted(Path("no such folder") / "new.rsrc") + ")", 76, -36);
  const fs::path moved = ReplaceByAFolder(path);
  ExpectRaises("Set string resource(1;\"new\";vRef)", 112, -36);
  ExpectRaises("Delete resource(\"STR \";1;vRef)", 44, -36);
  // A command that reads a short type first still begins by clearing the last error.
  ASSERT_EQ(Run("Delete resource(\"ST\";1;vRef)"), 0);
  EXPECT_EQ(vuzorere::ResError(), 0);
  GiveBack(path, moved);
}

// A change that cannot be written leaves the open file exactly as it was: a deleted resource
// keeps its place among its type's, a type its place among the file's, and nothing is left to
// write at the close.
TEST_F(LegacyResourceCommands, AFailedDeleteLeavesTheOrderOfResourcesAndTypes) {
  const fs::path path = CreateFresh("Order.rsrc");
  ASSERT_EQ(Run("Set text resource(5;\"first type\";vRef)\rSet string resource(1;\"a\";vRef)\r"
                "Set string resource(2;\"b\";vRef)\rSet string resource(3;\"c\";vRef)"),
            0);
  const std::string before = ReadFile(path);
  const fs::path moved = ReplaceByAFolder(path);
  ExpectRaises("Delete resource(\"STR \";1;vRef)", 44, -36);
  ExpectRaises("Delete resource(\"TEXT\";5;vRef)", 44, -36);
  ASSERT_EQ(Run("Resource list(\"STR \";aIds;aNames;vRef)\rvIds:=String(aIds{1})+String(aIds{2})+String(aIds{3})\r"
                "Resource type list(aTypes;vRef)\rvTypes:=aTypes{1}+\"/\"+aTypes{2}"),
            0);
  EXPECT_EQ(Text("vIds"), "123");
  EXPECT_EQ(Text("vTypes"), "TEXT/STR ");
  VLegacyResourceFile* file = VLegacyResourceFile::FromRefNum(nexa::sWORD(Number("vRef")));
  ASSERT_NE(file, nullptr);
  EXPECT_FALSE(file->IsChanged());
  GiveBack(path, moved);
  EXPECT_EQ(ReadFile(path), before);
}

// A file its owner write-protected is opened for reading only, even in a folder where a new file
// could take its place: a write is refused (112, -61) and the file stays, bytes and inode.
TEST_F(LegacyResourceCommands, AWriteProtectedFileIsNeverReplaced) {
  const fs::path path = CreateFresh("Protected.rsrc");
  ASSERT_EQ(Run("Set string resource(1;\"old\";vRef)\rClose resource file(vRef)\rvRef:=?00:00:00?"), 0);
  fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const std::string before = ReadFile(path);
  const ino_t inode = InodeOf(path);
  ASSERT_EQ(Run("vRef:=Open resource file(" + Quoted(path) + ")\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 1);
  ExpectRaises("Set string resource(1;\"new\";vRef)", 112, -61);
  ASSERT_EQ(Run("vS:=Get string resource(1;vRef)"), 0);
  EXPECT_EQ(Text("vS"), "old");
  EXPECT_EQ(ReadFile(path), before);
  EXPECT_EQ(InodeOf(path), inode);
  fs::permissions(path, fs::perms::owner_write, fs::perm_options::add);
}

// Without a file, the commands that change a resource find the chain's file that holds it, not
// the file opened last; a string resource keeps at most 255 bytes.
TEST_F(LegacyResourceCommands, WithoutAFileTheResourceIsChangedWhereItIs) {
  const fs::path first = CreateFresh("Holder.rsrc"), lastPath = Path("Last.rsrc");
  fs::remove(lastPath);
  ASSERT_EQ(Run("Set string resource(77;\"held\";vRef)\rvHolder:=vRef\r"
                "vRef:=Create resource file(" + Quoted(lastPath) + ")\r"
                "Set resource name(\"STR \";77;\"Named\")\rvOK1:=OK\r"
                "Set resource properties(\"STR \";77;32)\rvOK2:=OK\r"
                "vName:=Resource name(\"STR \";77)\rvAttrs:=Resource properties(\"STR \";77)\r"
                "Delete resource(\"STR \";77)\rvOK3:=OK\rvS:=Get string resource(77)\r"
                "Set string resource(78;\"" + std::string(300, 'x') + "\";vRef)\rvLong:=Get string resource(78;vRef)\r"
                "Close resource file(vHolder)"),
            0);
  for (const char* ok : {"vOK1", "vOK2", "vOK3"}) EXPECT_EQ(Number(ok), 1) << ok;
  EXPECT_EQ(Text("vName"), "Named");
  EXPECT_EQ(Number("vAttrs"), 32);
  EXPECT_EQ(Text("vS"), "");
  EXPECT_EQ(Text("vLong"), std::string(255, 'x'));
  nexa::VRefPtr<VLegacyResourceFile> holder;
  ASSERT_EQ(VLegacyResourceFile::Open(first.string(), holder), 0);
  EXPECT_EQ(holder->CountTypes(), 0);  // deleted there, and nothing added to the last file instead
  nexa::VRefPtr<VLegacyResourceFile> last;
  ASSERT_EQ(VLegacyResourceFile::Open(lastPath.string(), last), 0);
  EXPECT_FALSE(last->GetResourceInfo(nexa::MakeOsType('S', 'T', 'R', ' '), 77, nullptr, nullptr));
}

}  // namespace legacy_resource_test
