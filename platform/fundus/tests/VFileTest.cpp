#include "platform/fundus/VFile.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/fundus/VFileStream.h"
#include "platform/fundus/VFolder.h"
#include "platform/fundus/VTime.h"

using namespace nexa;

namespace {

std::string Text(const std::vector<uBYTE>& bytes) { return std::string(bytes.begin(), bytes.end()); }

std::string ReadText(const VFile& file) {
  std::vector<uBYTE> bytes;
  EXPECT_EQ(file.GetContent(bytes), VE_OK);
  return Text(bytes);
}

std::vector<std::string> Names(const std::vector<VFilePath>& paths) {
  std::vector<std::string> names;
  for (const VFilePath& p : paths) {
    VString name;
    p.GetName(name);
    names.push_back(name.ToUTF8());
  }
  return names;
}

class FileTest : public testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/qz-files-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    fRoot = VFilePath(VString(std::string(tmpl) + "/"));
  }
  void TearDown() override { std::filesystem::remove_all(fRoot.GetPosixPathUTF8()); }

  VFilePath File(const char* relative) const { return VFilePath(fRoot, VString(relative)); }
  std::vector<std::string> Listing() const {
    std::vector<VFilePath> files;
    EXPECT_EQ(VFolder(fRoot).GetContents(&files, nullptr, true), VE_OK);
    return Names(files);
  }

  VFilePath fRoot;
};

}  // namespace

TEST(VFilePath, PartsOfAPath) {
  struct Case {
    const char* path;
    const char* clean;
    bool folder;
    const char* name;
    const char* extension;
    const char* parent;
  };
  const Case cases[] = {
      {"/a/b/report.final.txt", "/a/b/report.final.txt", false, "report.final.txt", "txt", "/a/b/"},
      {"/a//b/./c/", "/a/b/c/", true, "c", "", "/a/b/"},
      {"/home/.profile", "/home/.profile", false, ".profile", "", "/home/"},
      {"/x/name.", "/x/name.", false, "name.", "", "/x/"},
      {"/", "/", true, "", "", ""},
      {"/a/..", "/a/../", true, "..", "", "/a/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    VFilePath p{VString(c.path)};
    EXPECT_EQ(p.GetPath().ToUTF8(), c.clean);
    EXPECT_EQ(p.IsFolder(), c.folder);
    EXPECT_EQ(p.IsFile(), !c.folder);
    VString out;
    p.GetName(out);
    EXPECT_EQ(out.ToUTF8(), c.name);
    p.GetExtension(out);
    EXPECT_EQ(out.ToUTF8(), c.extension);
    EXPECT_EQ(p.GetParent().GetPath().ToUTF8(), c.parent);
  }
  EXPECT_TRUE(VFilePath(VString("relative.txt")).GetPath().BeginsWith("/"));
  EXPECT_TRUE(VFilePath().IsEmpty());
}

TEST(VFilePath, EditingNamesAndExtensions) {
  VFilePath p{VString("/data/Base.QZB")};
  EXPECT_TRUE(p.MatchExtension(".qzb"));
  EXPECT_TRUE(p.MatchExtension("QZB"));
  EXPECT_FALSE(p.MatchExtension("qz"));
  VString name;
  p.GetFileName(name, false);
  EXPECT_EQ(name, VString("Base"));
  ASSERT_TRUE(p.SetExtension("QZD"));
  EXPECT_EQ(p.GetPath(), VString("/data/Base.QZD"));
  ASSERT_TRUE(p.SetExtension(""));
  EXPECT_EQ(p.GetPath(), VString("/data/Base"));
  EXPECT_FALSE(p.SetFileName("a/b"));
  EXPECT_FALSE(p.SetFileName(".."));
  ASSERT_TRUE(p.SetFileName("Other.txt"));
  EXPECT_EQ(p.GetPath(), VString("/data/Other.txt"));
  EXPECT_FALSE(p.ToSubFile("x"));  // a file has no sub-parts
  VFilePath folder = p.GetParent();
  ASSERT_TRUE(folder.ToSubFolder("Logs"));
  ASSERT_TRUE(folder.ToSubFile("today.log"));
  EXPECT_EQ(folder.GetPath(), VString("/data/Logs/today.log"));
}

// Relative texts come from outside (clients name files in a standard folder): they must not climb
// out of the base folder.
TEST(VFilePath, RelativePathsStayInsideTheBase) {
  const VFilePath base{VString("/srv/base/")};
  struct Case {
    const char* relative;
    const char* result;  // nullptr: refused
  };
  const Case cases[] = {
      {"docs/a.txt", "/srv/base/docs/a.txt"},
      {"docs/../b.txt", "/srv/base/b.txt"},
      {"./docs/sub/", "/srv/base/docs/sub/"},
      {"docs/..", "/srv/base/"},
      {"", "/srv/base/"},
      {"../secret.txt", nullptr},
      {"docs/../../secret.txt", nullptr},
      {"/etc/passwd", nullptr},
      {"..", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.relative);
    VFilePath p;
    bool ok = p.FromRelativePath(base, VString(c.relative));
    EXPECT_EQ(ok, c.result != nullptr);
    EXPECT_EQ(p.GetPath().ToUTF8(), c.result ? c.result : "");
  }
  VString relative;
  EXPECT_TRUE(VFilePath(VString("/srv/base/docs/a.txt")).GetRelativePath(base, relative));
  EXPECT_EQ(relative, VString("docs/a.txt"));
  EXPECT_FALSE(VFilePath(VString("/srv/other/a.txt")).GetRelativePath(base, relative));
}

TEST_F(FileTest, CreateRenameDeleteAndErrors) {
  VFile file(File("a.txt"));
  EXPECT_FALSE(file.Exists());
  EXPECT_EQ(file.Delete(), VE_FILE_NOT_FOUND);
  ASSERT_EQ(file.Create(), VE_OK);
  EXPECT_TRUE(file.Exists());
  EXPECT_EQ(file.Create(), VE_FILE_ALREADY_EXISTS);
  EXPECT_EQ(VFile(File("missing/x.txt")).Create(), VE_FOLDER_NOT_FOUND);

  ASSERT_EQ(VFile(File("b.txt")).SetContentAsString("bee"), VE_OK);
  EXPECT_EQ(file.Rename("b.txt"), VE_FILE_ALREADY_EXISTS);  // never replaces silently
  EXPECT_EQ(file.Rename("sub/c.txt"), VE_FILE_BAD_NAME);
  VFile* renamed = nullptr;
  ASSERT_EQ(file.Rename("c.txt", &renamed), VE_OK);
  VRefPtr<VFile> keep = VRefPtr<VFile>::Adopt(renamed);
  EXPECT_FALSE(file.Exists());
  EXPECT_TRUE(keep->Exists());
  EXPECT_EQ(Listing(), (std::vector<std::string>{"b.txt", "c.txt"}));
  EXPECT_EQ(keep->Delete(), VE_OK);
  EXPECT_FALSE(keep->Exists());
}

TEST_F(FileTest, ContentSizeAndTime) {
  VFile file(File("data.bin"));
  std::string bytes(200000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  ASSERT_EQ(file.SetContent(bytes.data(), bytes.size()), VE_OK);
  sLONG8 size = 0;
  ASSERT_EQ(file.GetSize(&size), VE_OK);
  EXPECT_EQ(size, 200000);
  EXPECT_EQ(ReadText(file), bytes);

  VTime stamp;
  stamp.FromUTCTime(2023, 11, 14, 22, 13, 20, 123);
  ASSERT_EQ(file.SetTimeAttributes(&stamp), VE_OK);
  VTime modified, created, accessed;
  ASSERT_EQ(file.GetTimeAttributes(&modified, &created, &accessed), VE_OK);
  EXPECT_EQ(modified.GetUnixMilliseconds(), 1700000000123);
  EXPECT_FALSE(created.IsNull());
  EXPECT_EQ(VFile(File("missing.bin")).GetTimeAttributes(&modified), VE_FILE_NOT_FOUND);

  VFile text(File("t.txt"));
  std::string withBom = "\xEF\xBB\xBF" "caf\xC3\xA9";
  ASSERT_EQ(text.SetContent(withBom.data(), withBom.size()), VE_OK);
  VString s;
  ASSERT_EQ(text.GetContentAsString(s), VE_OK);
  EXPECT_EQ(s, VString(u"caf\u00E9"));

  std::vector<uBYTE> none;
  EXPECT_EQ(VFile(File("missing.bin")).GetContent(none), VE_FILE_NOT_FOUND);
}

TEST_F(FileTest, ReplacingAFileGoesThroughATemporaryFileAndARename) {
  VFile file(File("settings.xml"));
  ASSERT_EQ(file.SetContentAsString("old content"), VE_OK);
  ASSERT_EQ(chmod(file.GetPath().GetPosixPathUTF8().c_str(), 0640), 0);
  struct stat before;
  ASSERT_EQ(stat(file.GetPath().GetPosixPathUTF8().c_str(), &before), 0);
  VFileDesc* reader = nullptr;
  ASSERT_EQ(file.Open(FA_READ, &reader), VE_OK);
  std::unique_ptr<VFileDesc> oldFile(reader);

  ASSERT_EQ(file.SetContentAsString("new content"), VE_OK);

  struct stat after;
  ASSERT_EQ(stat(file.GetPath().GetPosixPathUTF8().c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);          // a new file took the name
  EXPECT_EQ(after.st_mode & 07777, 0640u);         // with the old permissions
  char buffer[32];
  VSize read = 0;
  oldFile->GetDataAtPos(buffer, sizeof buffer, 0, &read);
  EXPECT_EQ(std::string(buffer, read), "old content");  // the old file was never written over
  EXPECT_EQ(ReadText(file), "new content");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"settings.xml"}));  // no temporary left
}

// A replacement that fails half-way (here: the file size limit) leaves the old content whole.
TEST_F(FileTest, FailedReplacementLeavesTheOldContent) {
  VFile file(File("doc.txt"));
  ASSERT_EQ(file.SetContentAsString("precious"), VE_OK);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit limit = {4096, 4096};
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string big(100000, 'x');
    VError err = file.SetContent(big.data(), big.size());
    VFileStream stream(file, FO_REPLACE_ATOMICALLY);
    VError streamErr = stream.OpenWriting();
    stream.PutData(big.data(), big.size());
    if (streamErr == VE_OK) streamErr = stream.CloseWriting();
    _exit(err == VE_FILE_CANNOT_WRITE && streamErr == VE_FILE_CANNOT_WRITE ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(ReadText(file), "precious");
  EXPECT_EQ(Listing(), (std::vector<std::string>{"doc.txt"}));
}

TEST_F(FileTest, ReplacingThroughALinkKeepsTheLink) {
  VFile target(File("target.txt"));
  ASSERT_EQ(target.SetContentAsString("one"), VE_OK);
  std::string link = File("link.txt").GetPosixPathUTF8();
  ASSERT_EQ(symlink(target.GetPath().GetPosixPathUTF8().c_str(), link.c_str()), 0);
  ASSERT_EQ(VFile(File("link.txt")).SetContentAsString("two"), VE_OK);
  struct stat st;
  ASSERT_EQ(lstat(link.c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadText(target), "two");
}

TEST_F(FileTest, CopyAndMove) {
  VFile source(File("src.txt"));
  ASSERT_EQ(source.SetContentAsString("payload"), VE_OK);
  ASSERT_EQ(source.CopyTo(File("copy.txt")), VE_OK);
  EXPECT_EQ(ReadText(VFile(File("copy.txt"))), "payload");
  EXPECT_EQ(source.CopyTo(File("copy.txt")), VE_FILE_ALREADY_EXISTS);
  ASSERT_EQ(VFolder(File("sub/")).Create(), VE_OK);
  ASSERT_EQ(source.Move(File("sub/moved.txt")), VE_OK);
  EXPECT_FALSE(source.Exists());
  EXPECT_EQ(ReadText(VFile(File("sub/moved.txt"))), "payload");
}

TEST_F(FileTest, FileDescReadsAndWritesAtPositions) {
  VFile file(File("desc.bin"));
  VFileDesc* raw = nullptr;
  EXPECT_EQ(file.Open(FA_READ_WRITE, &raw), VE_FILE_NOT_FOUND);
  ASSERT_EQ(file.Open(FA_READ_WRITE, &raw, FO_CREATE_IF_NOT_FOUND), VE_OK);
  std::unique_ptr<VFileDesc> desc(raw);
  EXPECT_EQ(desc->GetParentVFile()->GetPath(), file.GetPath());
  ASSERT_EQ(desc->PutData("hello", 5), VE_OK);
  EXPECT_EQ(desc->GetPos(), 5);
  ASSERT_EQ(desc->PutDataAtPos("J", 1, 0), VE_OK);
  EXPECT_EQ(desc->GetPos(), 1);
  EXPECT_EQ(desc->GetSize(), 5);
  char buffer[10];
  VSize read = 0;
  EXPECT_EQ(desc->GetDataAtPos(buffer, 10, 0, &read), VE_STREAM_EOF);
  EXPECT_EQ(std::string(buffer, read), "Jello");
  ASSERT_EQ(desc->SetSize(2), VE_OK);
  ASSERT_EQ(desc->Flush(), VE_OK);
  ASSERT_EQ(desc->Close(), VE_OK);
  EXPECT_FALSE(desc->IsOpen());
  EXPECT_EQ(desc->PutData("x", 1), VE_STREAM_NOT_OPENED);
  EXPECT_EQ(ReadText(file), "Je");

  ASSERT_EQ(file.Open(FA_READ, &raw), VE_OK);
  desc.reset(raw);
  EXPECT_EQ(desc->PutData("x", 1), VE_FILE_CANNOT_WRITE);
  EXPECT_EQ(VFile(fRoot.ToFile()).Open(FA_READ, &raw), VE_FILE_CANNOT_OPEN);  // a folder
}

TEST_F(FileTest, FileStreamIsBufferedAndSwaps) {
  VFile file(File("stream.bin"));
  {
    VFileStream out(file);
    out.SetBigEndian();
    ASSERT_EQ(out.OpenWriting(), VE_OK);
    for (sLONG i = 0; i < 50000; ++i) out.PutLong(i);  // crosses several buffers
    std::string big(200000, 'z');
    out.PutData(big.data(), big.size());
    out.PutString("end");
    ASSERT_EQ(out.SetPos(0), VE_OK);
    out.PutLong(-1);  // rewrites the first value
    ASSERT_EQ(out.CloseWriting(), VE_OK);
  }
  sLONG8 size = 0;
  ASSERT_EQ(file.GetSize(&size), VE_OK);
  EXPECT_EQ(size, 50000 * 4 + 200000 + 4 + 6);
  std::vector<uBYTE> bytes;
  ASSERT_EQ(file.GetContent(bytes), VE_OK);
  EXPECT_EQ(bytes[4 * 7 + 3], 7);  // big-endian

  VFileStream in(file);
  in.SetBigEndian();
  ASSERT_EQ(in.OpenReading(), VE_OK);
  EXPECT_EQ(in.GetLong(), -1);
  for (sLONG i = 1; i < 50000; ++i) ASSERT_EQ(in.GetLong(), i);
  ASSERT_EQ(in.Skip(200000), VE_OK);
  VString end;
  EXPECT_EQ(in.GetString(end), VE_OK);
  EXPECT_EQ(end, VString("end"));
  EXPECT_EQ(in.GetByte(), 0);
  EXPECT_EQ(in.GetLastError(), VE_STREAM_EOF);
  EXPECT_EQ(in.CloseReading(), VE_STREAM_EOF);

  VFileStream missing(VFile(File("none.bin")));
  EXPECT_EQ(missing.OpenReading(), VE_FILE_NOT_FOUND);
}

TEST_F(FileTest, FileStreamOnAnOpenDescriptorLeavesItOpen) {
  VFile file(File("pict.bin"));
  ASSERT_EQ(file.SetContentAsString("0123456789"), VE_OK);
  VFileDesc* raw = nullptr;
  ASSERT_EQ(file.Open(FA_READ_WRITE, &raw), VE_OK);
  std::unique_ptr<VFileDesc> desc(raw);
  {
    VFileStream s(desc.get());
    ASSERT_EQ(s.OpenWriting(), VE_OK);
    ASSERT_EQ(s.SetPos(4), VE_OK);
    s.PutData("ab", 2);
    ASSERT_EQ(s.CloseWriting(), VE_OK);
  }
  EXPECT_TRUE(desc->IsOpen());
  desc.reset();
  EXPECT_EQ(ReadText(file), "0123ab6789");
}

TEST_F(FileTest, FoldersCreateListAndDelete) {
  VFolder deep(File("a/b/c/"));
  EXPECT_EQ(deep.Create(), VE_FOLDER_NOT_FOUND);
  ASSERT_EQ(deep.CreateRecursive(), VE_OK);
  EXPECT_TRUE(deep.Exists());
  EXPECT_EQ(deep.CreateRecursive(), VE_OK);
  EXPECT_EQ(deep.Create(), VE_FILE_ALREADY_EXISTS);

  VFolder a(File("a/"));
  ASSERT_EQ(VFile(File("a/zeta.txt")).Create(), VE_OK);
  ASSERT_EQ(VFile(File("a/alpha.txt")).Create(), VE_OK);
  ASSERT_EQ(VFile(File("a/.hidden")).Create(), VE_OK);
  std::vector<VFilePath> files, folders;
  ASSERT_EQ(a.GetContents(&files, &folders), VE_OK);
  EXPECT_EQ(Names(files), (std::vector<std::string>{"alpha.txt", "zeta.txt"}));
  EXPECT_EQ(Names(folders), (std::vector<std::string>{"b"}));
  ASSERT_EQ(a.GetContents(&files, nullptr, true), VE_OK);
  EXPECT_EQ(Names(files), (std::vector<std::string>{".hidden", "alpha.txt", "zeta.txt"}));

  EXPECT_EQ(a.Delete(), VE_FOLDER_NOT_EMPTY);
  // Deleting with content removes a link to an outside folder, not what it points to.
  VFolder outside(File("outside/"));
  ASSERT_EQ(outside.Create(), VE_OK);
  ASSERT_EQ(VFile(File("outside/keep.txt")).Create(), VE_OK);
  ASSERT_EQ(symlink(outside.GetPath().ToFile().GetPosixPathUTF8().c_str(),
                    File("a/b/link").GetPosixPathUTF8().c_str()),
            0);
  ASSERT_EQ(a.Delete(true), VE_OK);
  EXPECT_FALSE(a.Exists());
  EXPECT_TRUE(VFile(File("outside/keep.txt")).Exists());
  EXPECT_EQ(a.Delete(), VE_FOLDER_NOT_FOUND);

  VFolder* renamed = nullptr;
  ASSERT_EQ(outside.Rename("inside", &renamed), VE_OK);
  VRefPtr<VFolder> keep = VRefPtr<VFolder>::Adopt(renamed);
  EXPECT_TRUE(VFile(File("inside/keep.txt")).Exists());
  VRefPtr<VFolder> parent = VRefPtr<VFolder>::Adopt(keep->RetainParentFolder());
  EXPECT_EQ(parent->GetPath(), fRoot);
}
