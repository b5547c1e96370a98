#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "commands/DocumentParameters.h"
#include "commands/tests/SharedDatabaseTest.h"

namespace fs = std::filesystem;

namespace {

class DocumentCommands : public SharedDatabaseTest {
 protected:
  void SetUp() override {
    SharedDatabaseTest::SetUp();
    if (HasFatalFailure()) return;
    // Each test works in a folder of its own beside the structure.
    fName = ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(Path(""));
    fs::create_directories(Path(""));
  }

  // The test's folder, as a method names it, and as a full path.
  std::string Rel(const std::string& name) { return fName + "/" + name; }
  fs::path Path(const std::string& name) { return fs::path(sRunner->Folder()) / fName / name; }
  std::string Quoted(const std::string& name) { return "\"" + Rel(name) + "\""; }
  void Write(const std::string& name, const std::string& content) {
    fs::create_directories(Path(name).parent_path());
    std::ofstream(Path(name), std::ios::binary) << content;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(Path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  std::string fName;
};

TEST_F(DocumentCommands, CreatingCompletesTheNameAndSetsDocument) {
  ASSERT_EQ(Run("vD:=Create document(" + Quoted("report") + ")\rvOK:=OK\rvDoc:=Document\rClose document(vD)"), 0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_GT(Number("vD"), 0);
  EXPECT_TRUE(fs::is_regular_file(Path("report.txt")));
  EXPECT_EQ(Text("vDoc"), Path("report.txt").string());
  // A name that ends with a dot is a document without extension.
  ASSERT_EQ(Run("vD:=Create document(" + Quoted("plain.") + ")\rClose document(vD)"), 0);
  EXPECT_TRUE(fs::is_regular_file(Path("plain")));
  EXPECT_FALSE(fs::exists(Path("plain.txt")));
  // A type gives its kind's extension, or its first three characters.
  ASSERT_EQ(Run("vD:=Create document(" + Quoted("page") + ";\"HTML\")\rClose document(vD)\r"
                "vD:=Create document(" + Quoted("odd") + ";\"ABCD\")\rClose document(vD)"),
            0);
  EXPECT_TRUE(fs::is_regular_file(Path("page.html")));
  EXPECT_TRUE(fs::is_regular_file(Path("odd.ABC")));
  // Backslashes separate too.
  ASSERT_EQ(Run("vD:=Create document(\"" + fName + "\\\\sub.txt\")\rClose document(vD)"), 0);
  EXPECT_TRUE(fs::is_regular_file(Path("sub.txt")));
}

TEST_F(DocumentCommands, OpeningFindsTheTextDocumentAndModeThreeOnlyChooses) {
  Write("notes.txt", "hello");
  ASSERT_EQ(Run("vD:=Open document(" + Quoted("notes") + ")\rvSize:=Document size(vD)\rvPos:=Document position(vD)\r"
                "Close document(vD)"),
            0);
  EXPECT_EQ(Number("vSize"), 5);
  EXPECT_EQ(Number("vPos"), 0);
  ASSERT_EQ(Run("vD:=Append document(" + Quoted("notes.txt") + ")\rvPos:=Document position(vD)\rClose document(vD)"), 0);
  EXPECT_EQ(Number("vPos"), 5);
  ASSERT_EQ(Run("vD:=Open document(" + Quoted("notes.txt") + ";3)\rvOK:=OK\rvDoc:=Document\rvN:=vD+0"), 0);
  EXPECT_EQ(Number("vN"), 0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Text("vDoc"), Path("notes.txt").string());
  // A missing document is error -43, and OK goes to 0.
  EXPECT_EQ(Run("vD:=Open document(" + Quoted("missing.txt") + ")"), -43);
}

TEST_F(DocumentCommands, SizesAndPositions) {
  Write("data.bin", std::string(20, 'x'));
  ASSERT_EQ(Run("vD:=Open document(" + Quoted("data.bin") + ")\r"
                "Set document position(vD;-5;1)\rvP1:=Document position(vD)\r"
                "Set document position(vD;10;2)\rvP2:=Document position(vD)\r"
                "Set document position(vD;-4;2)\rvP3:=Document position(vD)\r"
                "Set document position(vD;2;3)\rvP4:=Document position(vD)\r"
                "Set document size(vD;8)\rvSize:=Document size(vD)\rvP5:=Document position(vD)\rClose document(vD)\r"
                "vPathSize:=Document size(" + Quoted("data.bin") + ")"),
            0);
  EXPECT_EQ(Number("vP1"), 0);
  EXPECT_EQ(Number("vP2"), 20);
  EXPECT_EQ(Number("vP3"), 16);
  EXPECT_EQ(Number("vP4"), 18);
  EXPECT_EQ(Number("vSize"), 8);
  EXPECT_EQ(Number("vPathSize"), 8);
  // An unknown reference answers -1 and OK 0; setting its size is error -51.
  ASSERT_EQ(Run("Declare time(vBad)\rvBad:=?00:16:39?\rvP:=Document position(vBad)\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vP"), -1);
  EXPECT_EQ(Number("vOK"), 0);
  EXPECT_EQ(Run("Set document size(vBad;3)"), -51);
}

TEST_F(DocumentCommands, AFileHeldOpenIsNotDeleted) {
  Write("busy.txt", "in use");
  EXPECT_EQ(Run("vD:=Open document(" + Quoted("busy.txt") + ")\rDelete document(" + Quoted("busy.txt") + ")"), -47);
  EXPECT_TRUE(fs::exists(Path("busy.txt")));
  ASSERT_EQ(Run("Close document(vD)\rDelete document(" + Quoted("busy.txt") + ")\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_FALSE(fs::exists(Path("busy.txt")));
  EXPECT_EQ(Run("Delete document(" + Quoted("busy.txt") + ")"), -43);
}

TEST_F(DocumentCommands, DocumentsToAndFromBlobsAndTexts) {
  sRunner->SetBytes("vB", std::string("\x00\x01\xFFpayload", 10));
  ASSERT_EQ(Run("BLOB to document(" + Quoted("blob.bin") + ";vB)\rDocument to BLOB(" + Quoted("blob.bin") + ";vC)"), 0);
  EXPECT_EQ(Read("blob.bin"), std::string("\x00\x01\xFFpayload", 10));
  EXPECT_EQ(sRunner->Bytes("vC"), std::string("\x00\x01\xFFpayload", 10));
  EXPECT_EQ(Run("Document to BLOB(" + Quoted("none.bin") + ";vC)"), -43);

  sRunner->SetText("vT", "line one\rline two\r\nline three\n\xC3\xA9");
  ASSERT_EQ(Run("Text to document(" + Quoted("text.txt") + ";vT)"), 0);
  EXPECT_EQ(Read("text.txt"), "line one\nline two\nline three\n\xC3\xA9") << "UTF-8, LF, no byte order mark";
  ASSERT_EQ(Run("Text to document(" + Quoted("crlf.txt") + ";vT;\"ISO-8859-1\";2)"), 0);
  EXPECT_EQ(Read("crlf.txt"), "line one\r\nline two\r\nline three\r\n\xE9");
  ASSERT_EQ(Run("Text to document(" + Quoted("utf16.txt") + ";vT;\"UTF-16LE\";0)"), 0);
  EXPECT_EQ(Read("utf16.txt").substr(0, 4), std::string("\xFF\xFEl\x00", 4));
  ASSERT_EQ(Run("vBack:=Document to text(" + Quoted("utf16.txt") + ";\"UTF-16LE\";0)"), 0);
  EXPECT_EQ(Text("vBack"), "line one\rline two\r\nline three\n\xC3\xA9");
  ASSERT_EQ(Run("vBack:=Document to text(" + Quoted("crlf.txt") + ";\"ISO-8859-1\";3)"), 0);
  EXPECT_EQ(Text("vBack"), "line one\rline two\rline three\r\xC3\xA9");
  // A byte order mark is read and left out.
  Write("bom.txt", "\xEF\xBB\xBFwith mark");
  ASSERT_EQ(Run("vBack:=Document to text(" + Quoted("bom.txt") + ")"), 0);
  EXPECT_EQ(Text("vBack"), "with mark");
  EXPECT_EQ(Run("vBack:=Document to text(" + Quoted("bom.txt") + ";\"no-such-set\")"), -10512);
  EXPECT_EQ(Run("Text to document(" + Quoted("x.txt") + ";vT;\"no-such-set\")"), -10512);
}

TEST_F(DocumentCommands, CopyingFilesAndFolders) {
  Write("a.txt", "A");
  Write("folder/inner/b.txt", "B");
  fs::create_directories(Path("target"));
  ASSERT_EQ(Run("Copy document(" + Quoted("a.txt") + ";" + Quoted("copy.txt") + ")\r"
                "Copy document(" + Quoted("a.txt") + ";" + Quoted("target/") + ")\r"
                "Copy document(" + Quoted("a.txt") + ";" + Quoted("target/") + ";\"renamed.txt\")\r"
                "Copy document(" + Quoted("folder") + ";" + Quoted("target/") + ")\r"
                "Copy document(" + Quoted("folder/") + ";" + Quoted("target/") + ";\"again\")\rvOK:=OK"),
            0);
  EXPECT_EQ(Read("copy.txt"), "A");
  EXPECT_EQ(Read("target/a.txt"), "A");
  EXPECT_EQ(Read("target/renamed.txt"), "A");
  EXPECT_EQ(Read("target/folder/inner/b.txt"), "B");
  EXPECT_EQ(Read("target/again/inner/b.txt"), "B");
  EXPECT_EQ(Number("vOK"), 1);
  // A folder cannot become a file.
  EXPECT_EQ(Run("Copy document(" + Quoted("folder/") + ";" + Quoted("file.txt") + ")"), -37);
  // An existing copy is replaced only with the star.
  Write("copy.txt", "old");
  EXPECT_EQ(Run("Copy document(" + Quoted("a.txt") + ";" + Quoted("copy.txt") + ")"), -48);
  EXPECT_EQ(Read("copy.txt"), "old");
  ASSERT_EQ(Run("Copy document(" + Quoted("a.txt") + ";" + Quoted("copy.txt") + ";*)"), 0);
  EXPECT_EQ(Read("copy.txt"), "A");
  EXPECT_EQ(Run("Copy document(" + Quoted("none.txt") + ";" + Quoted("copy.txt") + ")"), -43);
}

TEST_F(DocumentCommands, MovingAndTyping) {
  Write("m.txt", "M");
  fs::create_directories(Path("into"));
  ASSERT_EQ(Run("Move document(" + Quoted("m.txt") + ";" + Quoted("into/moved.txt") + ")\rvOK:=OK"), 0);
  EXPECT_EQ(Read("into/moved.txt"), "M");
  EXPECT_FALSE(fs::exists(Path("m.txt")));
  ASSERT_EQ(Run("vType:=Document type(" + Quoted("into/moved.txt") + ")\rvCreator:=Document creator(" +
                Quoted("into/moved.txt") + ")\rvOther:=Document type(" + Quoted("x.weird") + ")"),
            0);
  EXPECT_EQ(Text("vType"), "TEXT");
  EXPECT_EQ(Text("vCreator"), "");
  EXPECT_EQ(Text("vOther"), "weird");
  ASSERT_EQ(Run("Set document type(" + Quoted("into/moved.txt") + ";\"PDF \")"), 0);
  EXPECT_TRUE(fs::exists(Path("into/moved.pdf")));
  EXPECT_EQ(Run("Move document(" + Quoted("gone.txt") + ";" + Quoted("x.txt") + ")"), -43);
}

TEST_F(DocumentCommands, PropertiesLockAndTimes) {
  Write("p.txt", "P");
  ASSERT_EQ(Run("Set document properties(" + Quoted("p.txt") + ";True;False;!03/04/2021!;?10:20:30?;!05/06/2022!;?07:08:09?)\r"
                "Get document properties(" + Quoted("p.txt") + ";vLocked;vHidden;vCD;vCT;vMD;vMT)"),
            0);
  EXPECT_EQ(Number("vLocked"), 1);
  EXPECT_EQ(Number("vHidden"), 0);
  DateRecord modified = sRunner->Date("vMD");
  EXPECT_EQ(modified.year, 2022);
  EXPECT_EQ(modified.month, 5);
  EXPECT_EQ(modified.day, 6);
  EXPECT_EQ(Number("vMT"), 7 * 3600 + 8 * 60 + 9);
  struct stat st;
  ASSERT_EQ(::stat(Path("p.txt").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & S_IWUSR, 0u);
  ASSERT_EQ(Run("Set document properties(" + Quoted("p.txt") + ";False;False;!03/04/2021!;?10:20:30?;!05/06/2022!;?07:08:09?)"), 0);
  ASSERT_EQ(::stat(Path("p.txt").c_str(), &st), 0);
  EXPECT_NE(st.st_mode & S_IWUSR, 0u);
  Write(".hidden", "H");
  ASSERT_EQ(Run("Get document properties(" + Quoted(".hidden") + ";vLocked;vHidden;vCD;vCT;vMD;vMT)"), 0);
  EXPECT_EQ(Number("vHidden"), 1);
  EXPECT_EQ(Run("Get document properties(" + Quoted("none") + ";vLocked;vHidden;vCD;vCT;vMD;vMT)"), -43);
}

// --- folders --------------------------------------------------------------------------------

TEST_F(DocumentCommands, CreatingFoldersAndTestingPaths) {
  ASSERT_EQ(Run("Create folder(" + Quoted("one/two/three") + ";*)\rvOK:=OK"), 0);
  EXPECT_TRUE(fs::is_directory(Path("one/two/three")));
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_EQ(Run("Create folder(" + Quoted("one") + ")"), -48);
  EXPECT_EQ(Run("Create folder(" + Quoted("x/y/z") + ")"), -120) << "the parent must exist";
  ASSERT_EQ(Run("Create folder(" + Quoted("one/two/three") + ";*)\rvOK:=OK"), 0) << "fine when it exists";
  Write("one/doc.txt", "d");
  ASSERT_EQ(Run("vFile:=Test path name(" + Quoted("one/doc.txt") + ")\rvFolder:=Test path name(" + Quoted("one") +
                ")\rvFolder2:=Test path name(" + Quoted("one/") + ")\rvNone:=Test path name(" + Quoted("nothing") + ")"),
            0);
  EXPECT_EQ(Number("vFile"), 1);
  EXPECT_EQ(Number("vFolder"), 0);
  EXPECT_EQ(Number("vFolder2"), 0);
  EXPECT_EQ(Number("vNone"), -43);
  EXPECT_EQ(Run("Delete folder(" + Quoted("one/two") + ")"), -47) << "not empty";
  ASSERT_EQ(Run("Delete folder(" + Quoted("one/two/three") + ")"), 0);
  EXPECT_FALSE(fs::exists(Path("one/two/three")));
  EXPECT_EQ(Run("Delete folder(" + Quoted("one/two/three") + ")"), -43);
}

TEST_F(DocumentCommands, ListingsAreSortedByName) {
  Write("list/b.txt", "");
  Write("list/a.txt", "");
  Write("list/.hidden", "");
  Write("list/sub/z.txt", "");
  Write("list/sub/deeper/y.txt", "");
  Write("list/another/x.txt", "");
  ASSERT_EQ(Run("Folder list(" + Quoted("list") + ";aFolders)\rDocument list(" + Quoted("list") + ";aNames)\r"
                "Document list(" + Quoted("list") + ";aNoHidden;8)\r"
                "Document list(" + Quoted("list") + ";aTree;1)\rDocument list(" + Quoted("list") + ";aPosix;1+4)\r"
                "Document list(" + Quoted("list") + ";aFull;1+2)\r"
                "vFolders:=\"\"\rFor ($i;1;Size of array(aFolders))\rvFolders:=vFolders+aFolders{$i}+\",\"\rEnd for\r"
                "vNames:=\"\"\rFor ($i;1;Size of array(aNames))\rvNames:=vNames+aNames{$i}+\",\"\rEnd for\r"
                "vNoHidden:=\"\"\rFor ($i;1;Size of array(aNoHidden))\rvNoHidden:=vNoHidden+aNoHidden{$i}+\",\"\rEnd for\r"
                "vTree:=\"\"\rFor ($i;1;Size of array(aTree))\rvTree:=vTree+aTree{$i}+\",\"\rEnd for\r"
                "vPosix:=\"\"\rFor ($i;1;Size of array(aPosix))\rvPosix:=vPosix+aPosix{$i}+\",\"\rEnd for\r"
                "vFull:=aFull{Size of array(aFull)}"),
            0);
  EXPECT_EQ(Text("vFolders"), "another,sub,");
  EXPECT_EQ(Text("vNames"), ".hidden,a.txt,b.txt,");
  EXPECT_EQ(Text("vNoHidden"), "a.txt,b.txt,");
  EXPECT_EQ(Text("vTree"), ".hidden,a.txt,b.txt,/another/x.txt,/sub/z.txt,/sub/deeper/y.txt,");
  EXPECT_EQ(Text("vPosix"), ".hidden,a.txt,b.txt,another/x.txt,sub/z.txt,sub/deeper/y.txt,");
  EXPECT_EQ(Text("vFull"), Path("list/sub/deeper/y.txt").string());
  EXPECT_EQ(Run("Document list(" + Quoted("nowhere") + ";aNames)"), -43);
}

TEST_F(DocumentCommands, ShortcutsAreSymbolicLinks) {
  Write("target.txt", "T");
  ASSERT_EQ(Run("Create shortcut(" + Quoted("target.txt") + ";" + Quoted("link") + ")\rvOK:=OK\r"
                "Resolve shortcut(" + Quoted("link") + ";vTarget)\rvOK2:=OK"),
            0);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_TRUE(fs::is_symlink(Path("link")));
  EXPECT_EQ(Text("vTarget"), Path("target.txt").string());
  EXPECT_EQ(Number("vOK2"), 1);
  // A link named the Windows way is found with or without its extension.
  fs::create_symlink(Path("target.txt"), Path("win.lnk"));
  ASSERT_EQ(Run("Resolve shortcut(" + Quoted("win") + ";vTarget)"), 0);
  EXPECT_EQ(Text("vTarget"), Path("target.txt").string());
  ASSERT_EQ(Run("Resolve shortcut(" + Quoted("nolink") + ";vTarget)\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 0);
  EXPECT_EQ(Text("vTarget"), Rel("nolink"));
  ASSERT_EQ(Run("Create shortcut(" + Quoted("absent.txt") + ";" + Quoted("bad") + ")\rvOK:=OK"), 0);
  EXPECT_EQ(Number("vOK"), 0);
}

TEST_F(DocumentCommands, PathsAndURLs) {
  ASSERT_EQ(Run("vURL:=Path to URL(" + Quoted("my file.txt") + ")\rvEnc:=Path to URL(" + Quoted("my file.txt") +
                ";*)\rvBack:=URL to path(vEnc;*)\rvPlain:=URL to path(\"file://localhost/tmp/x\")"),
            0);
  EXPECT_EQ(Text("vURL"), "file://" + Path("my file.txt").string());
  EXPECT_EQ(Text("vEnc"), "file://" + fs::path(sRunner->Folder()).string() + "/" + fName + "/my%20file.txt");
  EXPECT_EQ(Text("vBack"), Path("my file.txt").string());
  EXPECT_EQ(Text("vPlain"), "/tmp/x");
}

TEST_F(DocumentCommands, SystemFolders) {
  ASSERT_EQ(Run("vHome:=System folder(3)\rvNone:=System folder(6)\rvDesktop:=System folder(15)\rvDb:=Folder path(3)"),
            0);
  const char* home = std::getenv("HOME");
  if (home) {
    EXPECT_EQ(Text("vHome"), std::string(home) + (std::string(home).back() == '/' ? "" : "/"));
  }
  EXPECT_EQ(Text("vNone"), "");
  EXPECT_FALSE(Text("vDesktop").empty());
  EXPECT_EQ(Text("vDesktop").back(), '/');
  EXPECT_EQ(Text("vDb"), sRunner->Folder() + "/");
}

TEST_F(DocumentCommands, VolumesAreMountPoints) {
  ASSERT_EQ(Run("Volume list(aVolumes)\rvFirst:=\"\"\rvHasRoot:=False\rFor ($i;1;Size of array(aVolumes))\r"
                "If (aVolumes{$i}=\"/\")\rvHasRoot:=True\rEnd if\rEnd for\r"
                "Volume attributes(\"/\";vSize;vUsed;vFree)\rvOK:=OK"),
            0);
  EXPECT_EQ(Number("vHasRoot"), 1);
  EXPECT_EQ(Number("vOK"), 1);
  EXPECT_GT(Number("vSize"), 0);
  EXPECT_NEAR(Number("vUsed") + Number("vFree"), Number("vSize"), 1);
  EXPECT_EQ(Run("Volume attributes(\"/no/such/volume/\";vSize;vUsed;vFree)"), -35);
}

}  // namespace

TEST(DocumentLineEndings, EveryBreakBecomesTheOneAskedForWhereverItStands) {
  // A break at each place of a four-character step, and at the very end.
  for (size_t at = 0; at < 11; ++at) {
    std::u16string text(11, u'x');
    text[at] = u'\r';
    nexa::VString lf{std::u16string_view(text)};
    ConvertLineEndings(lf, kLineEndingNative);
    std::u16string expected = text;
    expected[at] = u'\n';
    EXPECT_EQ(lf.ToU16(), expected) << at;
    nexa::VString cr{std::u16string_view(expected)};
    ConvertLineEndings(cr, kLineEndingCR);
    EXPECT_EQ(cr.ToU16(), text) << at;
  }
  nexa::VString same{std::u16string_view(u"one\ntwo\nthree")};
  ConvertLineEndings(same, kLineEndingNative);
  EXPECT_EQ(same.ToU16(), u"one\ntwo\nthree");
  nexa::VString crlf{std::u16string_view(u"a\r\nb\rc\nd")};
  ConvertLineEndings(crlf, kLineEndingNative);
  EXPECT_EQ(crlf.ToU16(), u"a\nb\nc\nd");
}
