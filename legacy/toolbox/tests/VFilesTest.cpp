#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/files/VFileIterator.h"
#include "legacy/toolbox/files/VFolder.h"
#include "legacy/toolbox/streams/VFileStream.h"

using namespace oldbox;

namespace {

std::string FilesTestUtf8(const VString& text) { return PathTextToUtf8(text); }

std::string FilesTestFullPath(const VPath& path) {
  VText full;
  path.GetFullPath(full);
  return PathTextToUtf8(full);
}

std::vector<std::string> FilesTestWalk(const std::string& folder, sLONG flags) {
  VFolder where(Utf8ToPathText(folder));
  VFileIterator walk(where, flags);
  std::vector<std::string> names;
  for (VPath* item = walk.First(); item; item = walk.Next()) {
    VText name;
    item->GetNameWithExtension(name);
    names.push_back(FilesTestUtf8(name) + (item->IsFolder() ? "/" : ""));
    delete item;
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Stands for a disk that takes no more bytes.
class FilesTestFullDisk : public VFile {
 public:
  using VFile::VFile;
  sLONG Write(const void*, sLONG) override { return kFileDiskFull; }
  sLONG WriteAt(const void*, sLONG, sLONG8) override { return kFileDiskFull; }
};

}  // namespace

using VFilesTest = ToolboxTest;

TEST_F(VFilesTest, BestOpenOfAReadOnlyFileEndsReadingWithThreeErrors) {
  std::string path;
  ToolboxTestFolder folder("qzfiles");
  if (geteuid() != 0) {
    path = folder / "locked.txt";
    WriteToolboxTestFile(path, "locked");
    chmod(path.c_str(), 0444);
  } else {
    // Root writes wherever the mode says no; this attribute file refuses writing to anyone.
    path = "/sys/kernel/notes";
    const int probe = open(path.c_str(), O_RDONLY);
    if (probe < 0 || open(path.c_str(), O_WRONLY) >= 0) GTEST_SKIP() << "no file that refuses root's writes";
    close(probe);
  }
  VFile file(Utf8ToPathText(path));
  EXPECT_EQ(file.Open(0), kFileOK);
  EXPECT_EQ(file.GetState(), kPathOpenRead);
  ASSERT_EQ(file.GetErrors().GetCount(), 3);
  VFileError* last = file.GetErrors().GetError(3);
  EXPECT_EQ(last->GetSystemError(), 5);  // access denied
  EXPECT_EQ(last->GetErrorCode(), -1);
  VText message;
  last->GetMessage(message);
  EXPECT_EQ(FilesTestUtf8(message), strerror(EACCES));
  VText where;
  last->GetPath(where);
  EXPECT_EQ(FilesTestUtf8(where), path);
  char byte = 0;
  EXPECT_EQ(file.Write(&byte, 1), kFileNotOpenForWriting);
  EXPECT_EQ(file.Close(true), kFileOK);
  EXPECT_EQ(file.Close(false), kFileOK);
  EXPECT_EQ(file.Close(true), kFileNotOpen);
}

TEST_F(VFilesTest, ReadsWritesAndSizesAtSixtyFourBitPositions) {
  ToolboxTestFolder folder("qzfiles");
  VFile file(Utf8ToPathText(folder / "data.bin"));
  EXPECT_EQ(file.Open(3), kFileNotFound);
  ASSERT_EQ(file.Create(false), kFileOK);
  EXPECT_EQ(file.GetState(), kPathOpenReadWrite);
  const std::string bytes(200, 'x');
  EXPECT_EQ(file.Write(bytes.data(), 200), kFileOK);
  char buffer[100];
  sLONG count = 100;
  EXPECT_EQ(file.ReadAt(buffer, &count, 190), kFileEndOfFile);
  EXPECT_EQ(count, 10);
  EXPECT_EQ(file.GetPosition(), 200);
  // A sparse file of 5 GiB reads past every 32-bit position.
  const sLONG8 far = sLONG8(9) << 29;  // 4.5 GiB
  EXPECT_EQ(file.SetSize(sLONG8(5) << 30), kFileOK);
  EXPECT_EQ(file.WriteAt("far", 3, far), kFileOK);
  EXPECT_EQ(file.GetSize(), sLONG8(5) << 30);
  EXPECT_EQ(file.Close(), kFileOK);
  ASSERT_EQ(file.Open(1), kFileOK);
  count = 3;
  EXPECT_EQ(file.ReadAt(buffer, &count, far), kFileOK);
  EXPECT_EQ(std::string(buffer, 3), "far");
  EXPECT_EQ(file.Read(buffer, &count), kFileOK);
  EXPECT_EQ(std::string(buffer, 3), std::string(3, '\0'));
  EXPECT_EQ(file.Close(), kFileOK);
  EXPECT_EQ(file.GetSize(1), 0);
  char byte;
  count = 1;
  EXPECT_EQ(file.Read(&byte, &count), kFileNotOpen);
  VFile missing(Utf8ToPathText(folder / "missing.bin"));
  EXPECT_EQ(missing.GetSize(), -1);
}

TEST_F(VFilesTest, AFullDeviceAnswersDiskFull) {
  VFile full(Utf8ToPathText("/dev/full"));
  ASSERT_EQ(full.Open(2), kFileOK);
  const std::string bytes(4096, 'x');
  EXPECT_EQ(full.Write(bytes.data(), sLONG(bytes.size())), kFileDiskFull);
  ASSERT_GE(full.GetErrors().GetCount(), 1);
  EXPECT_EQ(full.GetErrors().GetError(full.GetErrors().GetCount())->GetSystemError(), 39);
  full.Close();
}

TEST_F(VFilesTest, CreateKeepsWhatIsThereUnlessItReplacesAtTheClose) {
  ToolboxTestFolder folder("qzfiles");
  const std::string path = folder / "report.txt";
  WriteToolboxTestFile(path, "old");
  VFile file(Utf8ToPathText(path));
  EXPECT_EQ(file.Create(false), kFileAlreadyExists);
  EXPECT_EQ(ReadToolboxTestFile(path), "old");
  ASSERT_EQ(file.Create(true), kFileOK);
  EXPECT_EQ(file.GetState(), kPathOpenReadWrite);
  EXPECT_EQ(file.Write("new content", 11), kFileOK);
  // Until the close the old file stays whole: a crash here loses nothing.
  EXPECT_EQ(ReadToolboxTestFile(path), "old");
  EXPECT_EQ(file.Close(), kFileOK);
  EXPECT_EQ(ReadToolboxTestFile(path), "new content");
  {
    VFile dropped(Utf8ToPathText(path));
    ASSERT_EQ(dropped.Create(true), kFileOK);
    EXPECT_EQ(dropped.Write("lost", 4), kFileOK);
  }  // never closed: the file it was to replace stays
  EXPECT_EQ(ReadToolboxTestFile(path), "new content");
  EXPECT_EQ(FilesTestWalk(folder.Path(), kIterateAll), std::vector<std::string>{"report.txt"});
}

TEST_F(VFilesTest, ANewFileTakesItsNameOnlyWhenClosedWhole) {
  ToolboxTestFolder folder("qzfiles");
  const std::string path = folder / "new.txt";
  {
    VFile file(Utf8ToPathText(path));
    ASSERT_EQ(file.Create(false), kFileOK);
    EXPECT_EQ(file.Write("first", 5), kFileOK);
    EXPECT_EQ(access(path.c_str(), F_OK), -1) << "half a file under its name";
    EXPECT_EQ(file.Close(), kFileOK);
  }
  EXPECT_EQ(ReadToolboxTestFile(path), "first");
  {
    VFile dropped(Utf8ToPathText(folder / "dropped.txt"));
    ASSERT_EQ(dropped.Create(false), kFileOK);
    EXPECT_EQ(dropped.Write("lost", 4), kFileOK);
  }  // never closed: nothing is left
  // A file made under the name meanwhile is not replaced by the new one.
  VFile late(Utf8ToPathText(folder / "late.txt"));
  ASSERT_EQ(late.Create(false), kFileOK);
  EXPECT_EQ(late.Write("mine", 4), kFileOK);
  WriteToolboxTestFile(folder / "late.txt", "theirs");
  EXPECT_EQ(late.Close(), kFileAlreadyExists);
  EXPECT_EQ(ReadToolboxTestFile(folder / "late.txt"), "theirs");
  EXPECT_EQ(FilesTestWalk(folder.Path(), kIterateAll), (std::vector<std::string>{"late.txt", "new.txt"}));
  // A name near the longest the system takes is made as well, and replaced as well.
  const std::string longest = folder / (std::string(250, 'n') + ".txt");
  for (bool replace : {false, true}) {
    VFile file(Utf8ToPathText(longest));
    ASSERT_EQ(file.Create(replace), kFileOK) << replace;
    EXPECT_EQ(file.Write(replace ? "two" : "one", 3), kFileOK);
    EXPECT_EQ(file.Close(), kFileOK);
    EXPECT_EQ(ReadToolboxTestFile(longest), replace ? "two" : "one");
  }
}

TEST_F(VFilesTest, BytesThatNeverReachedTheDiskFailTheCloseAndReplaceNothing) {
  ToolboxTestFolder folder("qzfiles");
  const std::string path = folder / "kept.txt";
  WriteToolboxTestFile(path, "old");
  {
    // The stream opened the file itself: its last flush failing is the close's answer.
    FilesTestFullDisk file(Utf8ToPathText(path));
    VFileStream writer(&file, 0);
    ASSERT_EQ(writer.OpenWriting(), kStreamOK);
    EXPECT_EQ(writer.PutData("new", 3), kStreamOK);
    EXPECT_EQ(writer.CloseWriting(true), sWORD(kFileDiskFull));
  }
  {
    // Too large for the buffer, written at once: the failure is kept for the close.
    FilesTestFullDisk file(Utf8ToPathText(path));
    VFileStream writer(&file, 0);
    ASSERT_EQ(writer.OpenWriting(), kStreamOK);
    const std::string large(1 << 20, 'x');
    EXPECT_NE(writer.PutData(large.data(), sLONG(large.size())), kStreamOK);
    EXPECT_EQ(writer.CloseWriting(false), sWORD(kFileDiskFull));
  }
  {
    FilesTestFullDisk file(Utf8ToPathText(path));
    ASSERT_EQ(file.Create(true), kFileOK);
    VFileStream writer(&file, 0);
    ASSERT_EQ(writer.OpenWriting(), kStreamOK);
    EXPECT_EQ(writer.PutData("new content", 11), kStreamOK);
    EXPECT_EQ(writer.CloseWriting(true), sWORD(kFileDiskFull));
    EXPECT_EQ(file.Close(), kFileDiskFull);
  }
  EXPECT_EQ(ReadToolboxTestFile(path), "old");
  EXPECT_EQ(FilesTestWalk(folder.Path(), kIterateAll), std::vector<std::string>{"kept.txt"});
}

TEST_F(VFilesTest, AReplacementIsNoMoreOpenThanTheFileItReplaces) {
  ToolboxTestFolder folder("qzfiles");
  const std::string path = folder / "private.txt";
  for (const mode_t mode : {mode_t(0600), mode_t(0751)}) {
    SCOPED_TRACE(mode);
    WriteToolboxTestFile(path, "old");
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    VFile file(Utf8ToPathText(path));
    ASSERT_EQ(file.Create(true), kFileOK);
    EXPECT_EQ(file.Write("new", 3), kFileOK);
    ASSERT_EQ(file.Close(), kFileOK);
    struct stat info;
    ASSERT_EQ(stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, mode);
    EXPECT_EQ(ReadToolboxTestFile(path), "new");
  }
}

TEST_F(VFilesTest, RenameDeleteAndTheExtensionHeldApart) {
  ToolboxTestFolder folder("qzfiles");
  WriteToolboxTestFile(folder / "report.txt", "r");
  WriteToolboxTestFile(folder / "taken.txt", "t");
  VFile file(Utf8ToPathText(folder / "report.txt"));
  EXPECT_EQ(FilesTestUtf8(file.GetPath()), folder / "report");
  VText text;
  file.GetExtension(text);
  EXPECT_EQ(FilesTestUtf8(text), ".txt");
  file.GetName(text);
  EXPECT_EQ(FilesTestUtf8(text), "report");
  EXPECT_EQ(FilesTestFullPath(file), folder / "report.txt");
  EXPECT_EQ(file.Rename(Utf8ToPathText("a/b.txt")), kFileBadName);
  EXPECT_EQ(file.Rename(Utf8ToPathText("taken.txt")), -1);  // nothing is replaced
  EXPECT_EQ(ReadToolboxTestFile(folder / "taken.txt"), "t");
  EXPECT_EQ(file.Rename(Utf8ToPathText("renamed.md")), kFileOK);
  EXPECT_EQ(FilesTestFullPath(file), folder / "renamed.md");
  EXPECT_EQ(ReadToolboxTestFile(folder / "renamed.md"), "r");
  // A hidden name is no extension.
  VFile hidden(Utf8ToPathText(folder / ".profile"));
  hidden.GetNameWithExtension(text);
  EXPECT_EQ(FilesTestUtf8(text), ".profile");
  ASSERT_EQ(file.Open(1), kFileOK);
  EXPECT_EQ(file.Delete(), kFileAlreadyOpen);
  file.Close();
  EXPECT_EQ(file.Delete(), kFileOK);
  EXPECT_EQ(file.Delete(), kFileNotFound);
}

TEST_F(VFilesTest, PathPartsAndTheCachedState) {
  struct Case {
    const char* path;
    sLONG kind;
    const char* parent;
  } cases[] = {{"/a/b/", 2, "/a"}, {"/a/b/c.txt", 2, "/a/b"}, {"/a/", 2, "/"}, {"/", 2, "/"},
               {"name", 2, "name"}, {"", 2, ""}, {"Disk:Folder:File", 1, "Disk:Folder"}};
  for (const Case& c : cases) {
    VText out;
    VPath::ExtractParentPath(Utf8ToPathText(c.path), out, c.kind);
    EXPECT_EQ(FilesTestUtf8(out), c.parent) << c.path;
  }
  ToolboxTestFolder folder("qzfiles");
  VFolder data(Utf8ToPathText(folder / "data"));
  EXPECT_EQ(FilesTestUtf8(data.GetPath()), folder / "data/");
  VText name;
  data.GetName(name);
  EXPECT_EQ(FilesTestUtf8(name), "data");
  std::unique_ptr<VFolder> parent(data.GetParentFolder());
  EXPECT_EQ(FilesTestUtf8(parent->GetPath()), folder.Path());
  std::unique_ptr<VFolder> root(VFolder(Utf8ToPathText("/")).GetParentFolder());
  EXPECT_EQ(FilesTestUtf8(root->GetPath()), "/");

  WriteToolboxTestFile(folder / "here.txt", "h");
  VFile here(Utf8ToPathText(folder / "here.txt"));
  EXPECT_TRUE(here.Exists());
  unlink((folder / "here.txt").c_str());
  EXPECT_TRUE(here.Exists());  // the state is a cache
  here.ResetState();
  EXPECT_FALSE(here.Exists());
  VFile asFile(Utf8ToPathText(folder / "data"));
  mkdir((folder / "data").c_str(), 0777);
  EXPECT_TRUE(asFile.ExistsAsOtherKind());
}

TEST_F(VFilesTest, RelativePathsFollowTheToolboxCurrentFolderNotTheProcesses) {
  ToolboxTestFolder folder("qzfiles");
  mkdir((folder / "sub").c_str(), 0777);
  WriteToolboxTestFile(folder / "sub/inside.txt", "i");
  char before[4096];
  ASSERT_TRUE(getcwd(before, sizeof before));
  VFolder sub(Utf8ToPathText(folder / "sub"));
  ASSERT_EQ(sub.PushCurrent(), 0);
  EXPECT_STREQ(getcwd(before + 0, sizeof before), before);  // the process's stays
  VFile relative(Utf8ToPathText("inside.txt"));
  EXPECT_TRUE(relative.Exists());
  EXPECT_EQ(FilesTestFullPath(relative), folder / "sub/inside.txt");
  EXPECT_EQ(sub.PopCurrent(), 0);
  VFile elsewhere(Utf8ToPathText("inside.txt"));
  EXPECT_FALSE(elsewhere.Exists());
}

TEST_F(VFilesTest, FoldersAreMadeEmptiedAndDeleted) {
  ToolboxTestFolder folder("qzfiles");
  std::unique_ptr<VFolder> made(VFolder::CreateFolderPath(Utf8ToPathText(folder / "a/b/c")));
  ASSERT_TRUE(made);
  EXPECT_EQ(FilesTestUtf8(made->GetPath()), folder / "a/b/c/");
  struct stat info;
  EXPECT_EQ(stat((folder / "a/b/c").c_str(), &info), 0);
  WriteToolboxTestFile(folder / "file", "f");
  EXPECT_EQ(VFolder::CreateFolderPath(Utf8ToPathText(folder / "file/b/c")), nullptr);

  VFolder a(Utf8ToPathText(folder / "a"));
  EXPECT_EQ(a.Create(false), kFileAlreadyExists);
  EXPECT_EQ(a.Create(true), kFileFolderNotEmpty);
  VFolder c(Utf8ToPathText(folder / "a/b/c"));
  EXPECT_EQ(c.Create(true), kFileOK);
  EXPECT_EQ(c.GetState(), kPathExists);
  WriteToolboxTestFile(folder / "a/b/c/.hidden", "h");
  EXPECT_EQ(c.Delete(), kFileFolderNotEmpty);
  EXPECT_EQ(a.Rename(Utf8ToPathText("x/y")), kFileBadName);
  EXPECT_EQ(a.DeleteTree(true), kFileOK);
  EXPECT_TRUE(a.IsEmpty());
  EXPECT_EQ(a.Rename(Utf8ToPathText("renamed")), kFileOK);
  EXPECT_EQ(FilesTestUtf8(a.GetPath()), folder / "renamed/");
  EXPECT_EQ(a.Delete(), kFileOK);
  EXPECT_EQ(a.Delete(), kFileNotFound);
}

TEST_F(VFilesTest, TheIteratorFiltersKindsAndHiddenNames) {
  ToolboxTestFolder folder("qzfiles");
  WriteToolboxTestFile(folder / "a.txt", "a");
  WriteToolboxTestFile(folder / ".hidden", "h");
  mkdir((folder / "sub").c_str(), 0777);
  mkdir((folder / ".secret").c_str(), 0777);
  EXPECT_EQ(FilesTestWalk(folder.Path(), kIterateFiles), std::vector<std::string>{"a.txt"});
  EXPECT_EQ(FilesTestWalk(folder.Path(), kIterateFolders), std::vector<std::string>{"sub/"});
  EXPECT_EQ(FilesTestWalk(folder.Path(), kIterateFolders | kIterateHidden),
            (std::vector<std::string>{".secret/", "sub/"}));
  VFolder where(Utf8ToPathText(folder.Path()));
  VFileIterator walk(where, kIterateEntries);
  sLONG items = 0;
  for (VPath* item = walk.First(); item; item = walk.Next()) {
    ++items;
    EXPECT_EQ(walk.GetPosition(), items);
    delete item;
  }
  EXPECT_EQ(items, 4);
  EXPECT_TRUE(walk.IsDone());
  EXPECT_EQ(walk.GetPosition(), 0);
  VPath* again = walk.First();
  EXPECT_NE(again, nullptr);
  delete again;
  VFolder missing(Utf8ToPathText(folder / "missing"));
  VFileIterator none(missing, kIterateAll);
  EXPECT_EQ(none.First(), nullptr);
  EXPECT_TRUE(none.IsDone());
  VFolder listed(Utf8ToPathText(folder.Path()));
  std::unique_ptr<VArrayString> names(listed.GetContentNames(nullptr, 1));
  ASSERT_TRUE(names);
  ASSERT_EQ(names->GetCount(), 1);
  EXPECT_EQ(FilesTestUtf8(*names->GetStringPtr(1)), "a");
}

TEST_F(VFilesTest, ShortcutsAreLinksAndLongChainsEnd) {
  ToolboxTestFolder folder("qzfiles");
  mkdir((folder / "target").c_str(), 0777);
  mkdir((folder / "links").c_str(), 0777);
  ASSERT_EQ(symlink((folder / "target").c_str(), (folder / "links/to-folder").c_str()), 0);
  EXPECT_EQ(FilesTestWalk(folder / "links", kIterateFiles | kIterateResolveShortcuts),
            std::vector<std::string>{"target/"});
  EXPECT_EQ(FilesTestWalk(folder / "links", kIterateFiles), std::vector<std::string>{"to-folder"});

  WriteToolboxTestFile(folder / "end.txt", "e");
  VFile first(Utf8ToPathText(folder / "link0"));
  std::string previous = folder / "end.txt";
  for (int i = 40; i >= 0; --i) {
    const std::string link = folder / ("link" + std::to_string(i));
    ASSERT_EQ(symlink(previous.c_str(), link.c_str()), 0);
    previous = link;
  }
  // link0 to link40 make 41 hops, one more than the chain may have.
  EXPECT_EQ(first.ResolveShortcut(), nullptr);
  VFile short1(Utf8ToPathText(folder / "link1"));
  std::unique_ptr<VPath> end(short1.ResolveShortcut());
  ASSERT_TRUE(end);
  EXPECT_EQ(FilesTestFullPath(*end), folder / "end.txt");
  ASSERT_EQ(symlink((folder / "loop-b").c_str(), (folder / "loop-a").c_str()), 0);
  ASSERT_EQ(symlink((folder / "loop-a").c_str(), (folder / "loop-b").c_str()), 0);
  VFile loop(Utf8ToPathText(folder / "loop-a"));
  EXPECT_TRUE(loop.IsShortcut());
  EXPECT_EQ(loop.ResolveShortcut(), nullptr);

  VFile made(Utf8ToPathText(folder / "made-link"));
  VFolder target(Utf8ToPathText(folder / "target"));
  EXPECT_EQ(made.CreateShortcutTo(target), kFileOK);
  std::unique_ptr<VPath> resolved(made.ResolveShortcut());
  ASSERT_TRUE(resolved);
  EXPECT_TRUE(resolved->IsFolder());
  EXPECT_EQ(made.CreateShortcutTo(target), kFileAlreadyExists);
}

TEST_F(VFilesTest, TypeAndCreatorLiveInTheFilesAttributes) {
  ToolboxTestFolder folder("qzfiles");
  const std::string path = folder / "typed";
  VFile file(Utf8ToPathText(path), MakeFourCharCode('T', 'E', 'X', 'T'), MakeFourCharCode('t', 't', 'x', 't'), 0);
  ASSERT_EQ(file.Create(false), kFileOK);
  file.Close();
  uBYTE record[60];
  const ssize_t size = getxattr(path.c_str(), "user.AFP_AfpInfo", record, sizeof record);
  if (size < 0 && (errno == ENOTSUP || errno == EOPNOTSUPP)) GTEST_SKIP() << "no user attributes here";
  ASSERT_EQ(size, 60);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record), 4), std::string("AFP\0", 4));
  EXPECT_EQ(std::string(reinterpret_cast<char*>(record + 16), 8), "TEXTttxt");
  EXPECT_EQ(record[48], 4);
  record[30] = 0x5A;  // a byte of the Finder information, kept by a later write
  ASSERT_EQ(setxattr(path.c_str(), "user.AFP_AfpInfo", record, sizeof record, 0), 0);
  bool written = false;
  EXPECT_EQ(VFile::WriteTypeAndCreator(path, MakeFourCharCode('B', 'I', 'N', 'A'), MakeFourCharCode('Q', 'Z', 'R', 'N'), &written), 0);
  EXPECT_TRUE(written);
  uLONG type = 0, creator = 0;
  EXPECT_TRUE(VFile::ReadTypeAndCreator(path, &type, &creator));
  EXPECT_EQ(type, MakeFourCharCode('B', 'I', 'N', 'A'));
  EXPECT_EQ(creator, MakeFourCharCode('Q', 'Z', 'R', 'N'));
  ASSERT_EQ(getxattr(path.c_str(), "user.AFP_AfpInfo", record, sizeof record), 60);
  EXPECT_EQ(record[30], 0x5A);
}

TEST_F(VFilesTest, ANewResourceMapIsTheEmptyMapByteForByte) {
  ToolboxTestFolder folder("qzfiles");
  VFile file(Utf8ToPathText(folder / "fork.rsrc"));
  ASSERT_EQ(file.CreateWithResourceMap(false, false), kFileOK);
  EXPECT_EQ(file.GetState(), kPathExists);
  std::string expected(288, '\0');
  const uBYTE header[16] = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 30};
  expected.replace(0, 16, reinterpret_cast<const char*>(header), 16);
  expected.replace(256, 16, reinterpret_cast<const char*>(header), 16);
  const uBYTE tail[12] = {0, 0, 0, 0, 0, 28, 0, 30, 0xFF, 0xFF, 0, 0};
  expected.replace(276, 12, reinterpret_cast<const char*>(tail), 12);
  EXPECT_EQ(ReadToolboxTestFile(folder / "fork.rsrc"), expected);
  EXPECT_EQ(file.CreateWithResourceMap(false, false), kFileAlreadyExists);
}

TEST_F(VFilesTest, AliasRecordsHoldThePath) {
  ToolboxTestFolder folder("qzfiles");
  VFolder where(Utf8ToPathText(folder / "kept"));
  VHandle alias = where.NewAliasHandle();
  ASSERT_TRUE(alias);
  const std::string bytes(*alias, size_t(Memory()->GetHandleSize(alias)));
  EXPECT_EQ(bytes.substr(0, 6), std::string("\x00\x10\x00\x00\x01\x00", 6));
  std::unique_ptr<VPath> back(VFile::ResolveAliasHandle(alias));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->IsFolder());
  EXPECT_EQ(FilesTestUtf8(back->GetPath()), folder / "kept/");
  Memory()->DisposeHandle(alias);
  VHandle tiny = Memory()->NewHandle(7, 0);
  EXPECT_EQ(VFile::ResolveAliasHandle(tiny), nullptr);
  Memory()->DisposeHandle(tiny);
}

TEST_F(VFilesTest, EveryoneGetsAFolderAndWhatIsMadeInIt) {
  ToolboxTestFolder folder("qzfiles");
  mkdir((folder / "shared").c_str(), 0700);
  VFolder shared(Utf8ToPathText(folder / "shared"));
  EXPECT_EQ(shared.GrantEveryoneFullAccess(), 0);
  struct stat info;
  ASSERT_EQ(stat((folder / "shared").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0777u);
  char acl[64];
  const ssize_t size = getxattr((folder / "shared").c_str(), "system.posix_acl_default", acl, sizeof acl);
  if (size >= 0) {
    EXPECT_EQ(size, 28);
  }
  EXPECT_TRUE(shared.CanWrite());
  VFile missing(Utf8ToPathText(folder / "missing"));
  EXPECT_FALSE(missing.CanWrite());
}

TEST_F(VFilesTest, FileStreamsShareAFileOneWriterAtATime) {
  ToolboxTestFolder folder("qzfiles");
  VFile file(Utf8ToPathText(folder / "stream.bin"));
  ASSERT_EQ(file.Create(false), kFileOK);
  VFileStream writer(&file, 0);
  VFileStream second(&file, 0);
  ASSERT_EQ(writer.OpenWriting(), kStreamOK);
  EXPECT_EQ(second.OpenWriting(), kStreamAlreadyOpen);
  EXPECT_EQ(writer.PutData("buffered", 8), kStreamOK);
  EXPECT_EQ(ReadToolboxTestFile(folder / "stream.bin"), "");  // still in the buffer
  VFileStream reader(&file, 0);
  ASSERT_EQ(reader.OpenReading(), kStreamOK);
  char buffer[16] = {};
  sLONG count = 8;
  EXPECT_EQ(reader.GetData(buffer, &count), kStreamOK);
  EXPECT_EQ(std::string(buffer, 8), "buffered");
  reader.CloseReading();
  EXPECT_EQ(writer.CloseWriting(true), kStreamOK);
  EXPECT_EQ(file.Close(), kFileOK);

  VFileStream direct(&file, 0);
  ASSERT_EQ(direct.OpenReading(), kStreamOK);
  EXPECT_EQ(direct.SetBufferSize(0), kStreamOK);
  count = 3;
  EXPECT_EQ(direct.GetData(buffer, &count), kStreamOK);
  EXPECT_EQ(std::string(buffer, 3), "buf");
  EXPECT_EQ(direct.FindByte('d'), 8);
  count = 16;
  EXPECT_EQ(direct.GetData(buffer, &count), kStreamEndOfData);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(direct.CloseReading(), kStreamOK);
  EXPECT_EQ(file.GetState(), kPathExists);

  uBYTE four[4] = {1, 2, 3, 4};
  VPtrStream pointer(four, 4);
  ASSERT_EQ(pointer.OpenReading(), kStreamOK);
  count = 6;
  EXPECT_EQ(pointer.GetData(buffer, &count), kStreamEndOfData);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(pointer.GetPos(), 4);
}

TEST_F(VFilesTest, CopiesMoveTheBytesAndKeepTheType) {
  ToolboxTestFolder folder("qzfiles");
  std::string bytes;
  for (int i = 0; i < 100000; ++i) bytes += char('a' + i % 26);
  WriteToolboxTestFile(folder / "source.bin", bytes);
  VFile source(Utf8ToPathText(folder / "source.bin"));
  EXPECT_EQ(source.CopyTo(Utf8ToPathText(folder / "copy.bin"), false, 0), kFileOK);
  EXPECT_EQ(ReadToolboxTestFile(folder / "copy.bin"), bytes);
  EXPECT_EQ(source.CopyTo(Utf8ToPathText(folder / "copy.bin"), false, 0), kFileAlreadyExists);
  WriteToolboxTestFile(folder / "longer.bin", std::string(200000, 'z'));
  VFile longer(Utf8ToPathText(folder / "longer.bin"));
  EXPECT_EQ(longer.CopyFromFile(source, true), kFileOK);
  EXPECT_EQ(ReadToolboxTestFile(folder / "longer.bin"), bytes);
  VFile missing(Utf8ToPathText(folder / "missing.bin"));
  EXPECT_EQ(missing.CopyTo(Utf8ToPathText(folder / "x.bin"), true, 0), kFileNotFound);
}
