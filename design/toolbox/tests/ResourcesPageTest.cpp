// Page 9 of the toolbox on a real structure's Resources folder: what it shows, the copies into it,
// the names it refuses, the clipboard it fills for other programs and the drops it takes.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>

#include "commands/tests/DatabaseCommandRunner.h"
#include "app/base/VQzDialogResponder.h"
#include "database/VQzDatabase.h"
#include "design/deploy/ResourceFolderNotifications.h"
#include "design/toolbox/ToolKit.h"
#include "design/toolbox/ToolKitResourceUpdater.h"
#include "design/toolbox/tests/ResourcesPageSession.h"
#include "lists/VTree.h"
#include "platform/fenestra/VEvent.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fenestra/VWindowServerScrap.h"
#include "platform/winsys/VX11WindowServer.h"
#include "platform/fundus/VProgressManager.h"
#include "platform/fundus/VValueBag.h"
#include "ui/dialogs/VFormObject_Chooser.h"
#include "ui/dialogs/VQzDialog.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

void WriteFile(const fs::path& file, const std::string& bytes) {
  fs::create_directories(file.parent_path());
  std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) out.insert(entry.path().filename().string());
  return out;
}

// Nothing can be renamed out of a locked folder, not even by root (which ignores the mode), so a
// rename from it fails as it would on a full or failing disk.
class RenameLock {
 public:
  explicit RenameLock(const fs::path& folder) : fFolder(folder) {
    if (geteuid() != 0) {
      fLocked = ::chmod(folder.c_str(), 0555) == 0;
      return;
    }
    fFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY);
    int flags = 0;
    if (fFd >= 0 && ::ioctl(fFd, FS_IOC_GETFLAGS, &flags) == 0) {
      flags |= FS_IMMUTABLE_FL;
      fLocked = ::ioctl(fFd, FS_IOC_SETFLAGS, &flags) == 0;
    }
  }
  ~RenameLock() {
    if (fLocked && fFd < 0) ::chmod(fFolder.c_str(), 0755);
    if (fLocked && fFd >= 0) {
      int flags = 0;
      if (::ioctl(fFd, FS_IOC_GETFLAGS, &flags) == 0) {
        flags &= ~FS_IMMUTABLE_FL;
        ::ioctl(fFd, FS_IOC_SETFLAGS, &flags);
      }
    }
    if (fFd >= 0) ::close(fFd);
  }
  RenameLock(const RenameLock&) = delete;
  RenameLock& operator=(const RenameLock&) = delete;
  bool Locked() const { return fLocked; }

 private:
  fs::path fFolder;
  int fFd = -1;
  bool fLocked = false;
};

// The positions a copy reports, and a cancel after a given number of chunks.
class RecordedProgress : public IResourceCopyProgress {
 public:
  explicit RecordedProgress(int cancelAfter = -1) : fCancelAfter(cancelAfter) {}
  void BeginSession(sLONG8 maximum, const VString&) override { this->maximum = maximum; }
  bool Progress(sLONG8 position) override {
    positions.push_back(position);
    return fCancelAfter < 0 || int(positions.size()) < fCancelAfter;
  }
  void EndSession() override { ++ended; }
  sLONG8 maximum = -1;
  std::vector<sLONG8> positions;
  int ended = 0;

 private:
  int fCancelAfter;
};

class ResourcesPage : public ResourcesPageSession {
 protected:
  void SetUp() override {
    ResourcesPageSession::SetUp();
    resources = fs::path(db->Folder()) / "Resources";
    outside = fs::path(db->Folder()) / "outside";
    fs::create_directories(outside);
  }
  ToolKitResourceUpdater* Open() {
    EXPECT_NE(OpenToolboxPage(9, nullptr), nullptr);
    auto* page = ToolKitResourceUpdater::GetResourcesPage();
    EXPECT_NE(page, nullptr);
    return page;
  }
  // The names of a folder item's children and of its files, as the page holds them.
  std::vector<std::string> Children(ToolKitResourceUpdater* page, VTreeItem* folder) {
    std::vector<std::string> out;
    VTree* sub = folder->GetSubList();
    for (sLONG i = 1; sub && i <= sub->GetItemCount(); ++i) out.push_back(sub->GetItemAt(i)->GetTextRef().ToUTF8());
    (void)page;
    return out;
  }
  std::vector<std::string> Files(ToolKitResourceUpdater* page, VTreeItem* folder) {
    std::vector<std::string> out;
    VRefPtr<VTree> files = VRefPtr<VTree>::Adopt(page->RetainFileListOfFolderItem(folder));
    for (sLONG i = 1; files && i <= files->GetItemCount(); ++i) out.push_back(files->GetItemAt(i)->GetTextRef().ToUTF8());
    return out;
  }
  VTreeItem* Child(VTreeItem* folder, const char* name) {
    VTree* sub = folder->GetSubList();
    for (sLONG i = 1; sub && i <= sub->GetItemCount(); ++i)
      if (sub->GetItemAt(i)->GetTextRef().ToUTF8() == name) return sub->GetItemAt(i);
    return nullptr;
  }
  VTreeItem* FileItem(ToolKitResourceUpdater* page, VTreeItem* folder, const char* name) {
    VRefPtr<VTree> files = VRefPtr<VTree>::Adopt(page->RetainFileListOfFolderItem(folder));
    for (sLONG i = 1; files && i <= files->GetItemCount(); ++i)
      if (files->GetItemAt(i)->GetTextRef().ToUTF8() == name) return files->GetItemAt(i);
    return nullptr;
  }
  fs::path resources, outside;
};

}  // namespace

TEST_F(ResourcesPage, ThumbsDbDotFilesAndTheClientCacheAreNotShown) {
  WriteFile(resources / "logo.png", "png");
  WriteFile(resources / "thumbs.db", "x");
  WriteFile(resources / "Thumbs.db", "x");
  WriteFile(resources / ".DS_Store", "x");
  WriteFile(resources / "Cache" / "Cache.xml", "<CacheFiles/>");
  WriteFile(resources / ".hidden" / "a.txt", "a");
  WriteFile(resources / "Images" / "Cache" / "deep.txt", "shown: not the client's cache");
  WriteFile(resources / "Images" / "a.txt", "a");
  fs::create_directories(resources / "Empty");
  ToolKitResourceUpdater* page = Open();
  ASSERT_TRUE(page);
  VTreeItem* root = page->GetRootItem();
  ASSERT_TRUE(root);
  EXPECT_EQ(root->GetTextRef().ToUTF8(), "Resources");
  EXPECT_EQ(Files(page, root), std::vector<std::string>{"logo.png"});
  EXPECT_EQ(Children(page, root), (std::vector<std::string>{"Empty", "Images"}));
  VTreeItem* images = Child(root, "Images");
  ASSERT_TRUE(images);
  EXPECT_EQ(Children(page, images), std::vector<std::string>{"Cache"});
  EXPECT_EQ(Files(page, images), std::vector<std::string>{"a.txt"});
  VTreeItem* empty = Child(root, "Empty");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(Files(page, empty).empty());
  EXPECT_FALSE(empty->HasChildren());
  // The window holds, on every page of its form, its buttons and the page buttons.
  VQzDialog* dialog = page->GetDialog();
  for (const char* name : {"bat_RES_Folder_Name", "bAction_2", "bCancel", "bat_bEditor1"})
    EXPECT_NE(dialog->FindObject(VString(name)), nullptr) << name;
  // The thumbnails of the root show the whole tree's files.
  EXPECT_EQ(dialog->GetLongVariable(VString("BAT_RES_Nb_Files")), 3);
  EXPECT_EQ(page->GetThumbnailItems().size(), 3u);
  // A rebuild: the same tree, new reference numbers.
  const sLONG firstRoot = root->GetRef();
  page->RebuildAll();
  root = page->GetRootItem();
  EXPECT_GT(root->GetRef(), firstRoot);
  EXPECT_EQ(Children(page, root), (std::vector<std::string>{"Empty", "Images"}));
  EXPECT_EQ(page->GetThumbnailItems().size(), 3u);
  for (const auto& [name, shown] : std::vector<std::pair<const char*, bool>>{
           {"thumbs.db", false}, {"THUMBS.DB", false}, {".x", false}, {"a.txt", true}, {"thumbs.dbx", true}})
    EXPECT_EQ(IsShownResourceFile(fs::path("/r") / name), shown) << name;
}

TEST_F(ResourcesPage, FilesOfNoKnownKindGetTheProgramsOwnIcon) {
  WriteFile(resources / "notes.zzqq", "?");
  EXPECT_EQ(GetResourceMimeType(resources / "notes.zzqq"), "application/octet-stream");
  EXPECT_EQ(GetResourceMimeType(resources / "logo.PNG"), "image/png");
  VPicture icon;
  GetFileIconPicture(resources / "notes.zzqq", icon);
  EXPECT_FALSE(icon.IsEmpty());
  EXPECT_GT(icon.GetWidth(), 0);
  // Folder items carry the program's folder picture.
  fs::create_directories(resources / "Images");
  ToolKitResourceUpdater* page = Open();
  ASSERT_TRUE(page);
  const VPicture* folder = Child(page->GetRootItem(), "Images")->GetIconPicture();
  ASSERT_TRUE(folder);
  EXPECT_EQ(folder->GetWidth(), 32);
}

TEST_F(ResourcesPage, AThumbnailIsBuiltOnceUntilItsFileChanges) {
  fs::create_directories(resources);
  fs::copy_file(fs::path(QZ_SOURCE_DIR) / "app/Resources/Images/genericFolder.png", resources / "logo.png");
  WriteFile(resources / "notes.txt", "text");
  ToolKitResourceUpdater* page = Open();
  ASSERT_TRUE(page);
  VTreeItem* root = page->GetRootItem();
  struct Case {
    const char* name;
    bool fileIcon;
  } cases[] = {{"logo.png", false}, {"notes.txt", true}};
  for (const Case& c : cases) {
    VTreeItem* file = FileItem(page, root, c.name);
    ASSERT_TRUE(file) << c.name;
    xResUpdateurChooserItem cell(file, root, resources);
    VPicture thumbnail;
    cell.BuildPicture(thumbnail, 116, 133);
    bool dirty = true, fileIcon = false;
    EXPECT_TRUE(GetBooleanProperty(*file, VString("thumbdirty"), dirty));
    EXPECT_FALSE(dirty) << c.name;
    EXPECT_TRUE(GetBooleanProperty(*file, VString("fileico"), fileIcon));
    EXPECT_EQ(fileIcon, c.fileIcon) << c.name;
    EXPECT_FALSE(thumbnail.IsEmpty()) << c.name;
    EXPECT_LE(thumbnail.GetWidth(), 116) << c.name;
    ASSERT_TRUE(file->GetIconPicture());
    // Built once: the next draw takes the item's icon as it is.
    fs::remove(resources / c.name);
    VPicture again;
    cell.BuildPicture(again, 116, 133);
    EXPECT_FALSE(again.IsEmpty()) << c.name;
    // Asked again (the chooser's mode changed): built anew, from a file that is gone now.
    EXPECT_TRUE(cell.InvalidatePicture());
    cell.BuildPicture(again, 116, 133);
    EXPECT_TRUE(GetBooleanProperty(*file, VString("thumbdirty"), dirty));
    EXPECT_FALSE(dirty);
  }
  // Cells sort by name, diacritics aside.
  WriteFile(resources / "cafe.txt", "x");
  WriteFile(resources / "Caf\xC3\xA9s.txt", "x");
  page->RebuildAll();
  VTreeItem* fresh = page->GetRootItem();
  xResUpdateurChooserItem a(FileItem(page, fresh, "cafe.txt"), fresh, resources);
  xResUpdateurChooserItem b(FileItem(page, fresh, "Caf\xC3\xA9s.txt"), fresh, resources);
  EXPECT_LT(a.Compare(b), 0);
  EXPECT_GT(b.Compare(a), 0);
}

TEST_F(ResourcesPage, TheNameCheckOfTheFormTellsFilesFromFolders) {
  WriteFile(resources / "both" / "x.txt", "x");
  WriteFile(resources / "both.txt", "x");
  WriteFile(resources / "logo.png", "x");
  ToolKitResourceUpdater* page = Open();
  ASSERT_TRUE(page);
  const sLONG root = page->GetRootItem()->GetRef();
  auto check = [&](sLONG ref, const char* name) {
    EXPECT_EQ(db->Run("vResult:=C_NAME_IS_VALID(" + std::to_string(ref) + ";\"" + name + "\")"), 0);
    return db->Number("vResult");
  };
  EXPECT_EQ(check(root, "logo.png"), -1);
  EXPECT_EQ(check(root, "both"), -2);
  EXPECT_EQ(check(root, "free.png"), 0);
  EXPECT_EQ(check(root + 1000, "logo.png"), 0) << "no such folder";
  EXPECT_EQ(db->Run("vResult:=C_RES_UPDATE_SEL_INFOS"), 0);
  EXPECT_EQ(db->Number("vResult"), 1);
}

TEST_F(ResourcesPage, AContextClickOnNoFileAsksTheFormNothing) {
  WriteFile(resources / "logo.png", "x");
  ToolKitResourceUpdater* page = Open();
  ASSERT_TRUE(page);
  VQzDialog* dialog = page->GetDialog();
  ASSERT_TRUE(page->GetChooserObject());
  auto click = VRefPtr<VMouseEvent>::Adopt(VMouseEvent::Create(kEventMouseDown, VPoint(5, 5), VMouseEvent::kRightButton, 0, 1));
  dialog->SetLongVariable(VString("bat_RES_File_Action"), 77);
  page->HandleMouseEvent(dialog, page->GetChooserObject(), click.Get());
  EXPECT_EQ(dialog->GetLongVariable(VString("bat_RES_File_Action")), 77) << "neither set nor read";
  // With a file selected the form is asked (its code left no action) and the variable reset.
  page->SelectFiles({FileItem(page, page->GetRootItem(), "logo.png")->GetRef()});
  page->HandleMouseEvent(dialog, page->GetChooserObject(), click.Get());
  EXPECT_EQ(dialog->GetLongVariable(VString("bat_RES_File_Action")), 0);
  EXPECT_EQ(dialog->GetLongVariable(VString("bat_RES_File_Number")), 1);
  VString name;
  dialog->GetTextVariable(VString("bat_RES_File_Name"), name);
  EXPECT_EQ(name.ToUTF8(), "logo.png");
}

// "Open" hands the file to the desktop's opener as its one argument: nothing in the name reaches
// a shell.
TEST_F(ResourcesPage, OpenGivesTheFileToTheDesktopsOpenerAsOneArgument) {
  const std::string name = "a b;$(touch x).png";
  WriteFile(resources / name, "png");
  const fs::path record = outside / "opened.txt";
  WriteFile(outside / "opener.sh", "#!/bin/sh\nprintf '%s|%s' \"$#\" \"$1\" > '" + record.string() + ".part'\nmv '" +
                                       record.string() + ".part' '" + record.string() + "'\n");
  ::chmod((outside / "opener.sh").c_str(), 0755);
  ::setenv("QZ_URL_OPENER", (outside / "opener.sh").c_str(), 1);
  ToolKitResourceUpdater* page = Open();
  ASSERT_TRUE(page);
  page->SelectFiles({FileItem(page, page->GetRootItem(), name.c_str())->GetRef()});
  page->DoFileAction(1);
  for (int i = 0; i < 200 && !fs::exists(record); ++i) ::usleep(10000);
  ::unsetenv("QZ_URL_OPENER");
  EXPECT_EQ(ReadFile(record), "1|" + (resources / name).string());
  EXPECT_FALSE(fs::exists(fs::current_path() / "x"));
  EXPECT_FALSE(fs::exists(resources / "x"));
}

TEST_F(ResourcesPage, CopiesGoInChunksUnderATemporaryNameRenamedWhenWhole) {
  std::string bytes(20000, '\0');
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = char(i * 7);
  WriteFile(outside / "big.bin", bytes);
  ::chmod((outside / "big.bin").c_str(), 0640);
  RecordedProgress progress;
  ASSERT_EQ(CopyFileInto(resources, outside / "big.bin", "Images/big.bin", &progress), VE_OK);
  EXPECT_EQ(progress.maximum, 20000);
  EXPECT_EQ(progress.positions, (std::vector<sLONG8>{8142, 16284, 20000})) << "8142 + 8142 + 3716";
  EXPECT_EQ(ReadFile(resources / "Images" / "big.bin"), bytes);
  EXPECT_EQ(Names(resources / "Images"), std::set<std::string>{"big.bin"}) << "no temporary file left";
  struct stat info {};
  ASSERT_EQ(::stat((resources / "Images" / "big.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0640u);
  // Cancelled after the first chunk: the earlier file stays whole, nothing half written.
  WriteFile(outside / "big.bin", std::string(20000, 'n'));
  RecordedProgress cancel(1);
  EXPECT_EQ(CopyFileInto(resources, outside / "big.bin", "Images/big.bin", &cancel), kResourceCancelled);
  EXPECT_EQ(ReadFile(resources / "Images" / "big.bin"), bytes);
  EXPECT_EQ(Names(resources / "Images"), std::set<std::string>{"big.bin"});
  EXPECT_EQ(cancel.ended, 1);
  // The cases the copy refuses, and an empty file.
  fs::create_directories(resources / "taken.png");
  WriteFile(outside / "taken.png", "x");
  WriteFile(outside / "empty.txt", "");
  struct Case {
    fs::path source, relative;
    VError expected;
  } cases[] = {{outside / "none.txt", "none.txt", kResourceFileMissing},
               {outside / "taken.png", "taken.png", kResourceFolderInTheWay},
               {outside / "taken.png", "../escaped.png", kResourceBadName},
               {outside / "taken.png", "/tmp/escaped.png", kResourceBadName},
               {outside / "empty.txt", "empty.txt", VE_OK}};
  for (const Case& c : cases) EXPECT_EQ(CopyFileInto(resources, c.source, c.relative, nullptr), c.expected) << c.relative;
  EXPECT_TRUE(fs::is_directory(resources / "taken.png"));
  EXPECT_TRUE(Names(resources / "taken.png").empty());
  EXPECT_FALSE(fs::exists(fs::path(db->Folder()) / "escaped.png"));
  EXPECT_EQ(fs::file_size(resources / "empty.txt"), 0u);
  // A blob goes the same way.
  RecordedProgress blob;
  ASSERT_EQ(WriteBlobInto(resources, std::vector<char>(8143, 'b'), "blob.bin", &blob), VE_OK);
  EXPECT_EQ(blob.positions, (std::vector<sLONG8>{8142, 8143}));
  // A new file's mode, which others (a server under another user) may read, not the temporary's.
  const mode_t mask = ::umask(027);
  ASSERT_EQ(WriteBlobInto(resources, std::vector<char>(10, 'c'), "shared.bin", nullptr), VE_OK);
  ::umask(mask);
  struct stat shared {};
  ASSERT_EQ(::stat((resources / "shared.bin").c_str(), &shared), 0);
  EXPECT_EQ(shared.st_mode & 0777, 0640u);
  ::umask(022);
  ASSERT_EQ(WriteBlobInto(resources, std::vector<char>(10, 'd'), "shared.bin", nullptr), VE_OK);
  ::umask(mask);
  ASSERT_EQ(::stat((resources / "shared.bin").c_str(), &shared), 0);
  EXPECT_EQ(shared.st_mode & 0777, 0644u);
}

// A paste given no progress shows one of its own, "Copy", which the developer can stop: the
// file being copied is left out whole, the ones after it are not copied.
TEST_F(ResourcesPage, APasteShowsItsProgressAndStopsWhenAsked) {
  WriteFile(resources / "kept.txt", "kept");
  WriteFile(outside / "after.txt", "after");
  ToolKitResourceUpdater* page = Open();
  ASSERT_TRUE(page);
  // Long enough to copy that the stop lands during it; sparse, so that neither this test nor the
  // copy's reads hold its size in memory or on disk.
  std::ofstream(outside / "big.bin", std::ios::binary).close();
  fs::resize_file(outside / "big.bin", std::uintmax_t(256) << 20);
  auto desktop = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  const std::string list = MakeFileURIList({(outside / "big.bin").string(), (outside / "after.txt").string()});
  desktop->PutData(VScrapKindManager::Get()->GetCode(VString(kResourceScrapURIList)), list.data(), list.size());
  std::atomic<bool> done{false}, stopped{false};
  std::string seen;
  std::thread stopper([&] {
    while (!done && !stopped) {
      for (const auto& activity : VProgressManager::GetAllProgressInfo())
        if (activity.size() >= 2 && activity[0].GetMessage().ToUTF8() == "Copy") {
          seen = activity[1].GetMessage().ToUTF8();
          stopped = VProgressManager::UserAbort(activity[0].GetUUID());
        }
      std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
  });
  const sLONG pasted = page->PasteFromScrap(desktop.Get());
  done = true;
  stopper.join();
  ASSERT_TRUE(stopped) << "the copy showed no progress to stop";
  EXPECT_EQ(seen, "1 / 2: big.bin");
  EXPECT_EQ(pasted, 0);
  EXPECT_FALSE(fs::exists(resources / "big.bin"));
  EXPECT_FALSE(fs::exists(resources / "after.txt"));
  fs::remove(outside / "big.bin");
}

// A failure the developer causes from the page is shown, once, in the runtime error dialog.
TEST_F(ResourcesPage, ARefusedRenameIsShownInTheRuntimeErrorDialog) {
  WriteFile(resources / "Images" / "a.txt", "a");
  ToolKitResourceUpdater* page = Open();
  ASSERT_TRUE(page);
  VTreeItem* images = Child(page->GetRootItem(), "Images");
  ASSERT_TRUE(images);
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller install{&responder};
  EXPECT_EQ(page->RenameResourceFolder(images, VString("a/b")), kResourceBadName);
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  EXPECT_EQ(responder.GetRequests()[0].form, "ErrorRuntime");
  EXPECT_NE(responder.GetRequests()[0].Text("Mess1").ToUTF8().find("Resources: the name"), std::string::npos)
      << responder.GetRequests()[0].Text("Mess1").ToUTF8();
  EXPECT_EQ(page->RenameResourceFolder(images, VString("Pictures")), VE_OK);
  EXPECT_EQ(responder.GetRequests().size(), 1u) << "a success shows nothing";
}

TEST_F(ResourcesPage, NamesWithSeparatorsDotsOrPathsAreRefused) {
  WriteFile(resources / "Images" / "a.txt", "a");
  ToolKitResourceUpdater* page = Open();
  ASSERT_TRUE(page);
  VTreeItem* root = page->GetRootItem();
  VTreeItem* images = Child(root, "Images");
  VTreeItem* file = FileItem(page, images, "a.txt");
  ASSERT_TRUE(images && file);
  const std::set<std::string> before = Names(fs::path(db->Folder()));
  for (const char* name : {"a/b", "..", ".", "/tmp/x", "a\\b", "", "c:d"}) {
    EXPECT_EQ(page->CreateResourceFolder(root, VString(name)), kResourceBadName) << name;
    EXPECT_EQ(page->RenameResourceFolder(images, VString(name)), kResourceBadName) << name;
    EXPECT_EQ(page->RenameResourceFile(file, VString(name)), kResourceBadName) << name;
  }
  EXPECT_EQ(Names(resources), std::set<std::string>{"Images"});
  EXPECT_EQ(Names(resources / "Images"), std::set<std::string>{"a.txt"});
  EXPECT_EQ(Names(fs::path(db->Folder())), before);
  for (const char* url : {"../x.png", "/etc/passwd", "a/../../x"})
    EXPECT_EQ(CheckResourceFile(db->Database(), url), kResourceBadName) << url;
  EXPECT_EQ(CheckResourceFile(db->Database(), "Images/a.txt"), VE_OK);
  EXPECT_EQ(CheckResourceFile(db->Database(), "Images"), kResourceFolderInTheWay);
  EXPECT_EQ(CheckResourceFile(db->Database(), "Images/none.txt"), kResourceFileMissing);
}

TEST_F(ResourcesPage, FolderAndFileOperationsKeepTheModelInStep) {
  WriteFile(resources / "Images" / "Icons" / "i.png", "i");
  WriteFile(resources / "one.txt", "1");
  WriteFile(resources / "two.txt", "2");
  WriteFile(resources / "three.txt", "3");
  ToolKitResourceUpdater* page = Open();
  ASSERT_TRUE(page);
  VTreeItem* root = page->GetRootItem();
  VTreeItem* images = Child(root, "Images");
  ASSERT_TRUE(images);
  // A rename rewrites the path of every folder below.
  ASSERT_EQ(page->RenameResourceFolder(images, VString("Pictures")), VE_OK);
  EXPECT_TRUE(fs::is_regular_file(resources / "Pictures" / "Icons" / "i.png"));
  VString path;
  Child(images, "Icons")->GetTextProperty(VString("path"), path);
  EXPECT_EQ(path.ToUTF8(), (resources / "Pictures" / "Icons").string());
  // A folder made, then deleted with its file lists.
  ASSERT_EQ(page->CreateResourceFolder(root, VString("New")), VE_OK);
  EXPECT_TRUE(fs::is_directory(resources / "New"));
  const size_t lists = page->CountRegisteredFileLists();
  ASSERT_EQ(page->DeleteResourceFolder(images), VE_OK);
  EXPECT_FALSE(fs::exists(resources / "Pictures"));
  EXPECT_EQ(page->CountRegisteredFileLists(), lists - 2);
  EXPECT_EQ(Children(page, root), std::vector<std::string>{"New"});
  // Three files deleted where the second is already gone: the first goes, the third stays.
  std::vector<ResExplorerFile> files;
  for (const char* name : {"one.txt", "two.txt", "three.txt"}) files.emplace_back(FileItem(page, root, name), root);
  fs::remove(resources / "two.txt");
  EXPECT_TRUE(page->DeleteResourceFiles(files));
  EXPECT_FALSE(fs::exists(resources / "one.txt"));
  EXPECT_TRUE(fs::exists(resources / "three.txt"));
  EXPECT_EQ(page->GetLastError(), kResourceFileMissing);
  // A move into its own folder is refused.
  VTreeItem* fresh = Child(root, "New");
  ASSERT_EQ(page->CreateResourceFolder(fresh, VString("Inner")), VE_OK);
  EXPECT_EQ(page->MoveResourceFolder(fresh, Child(fresh, "Inner")), kResourceBadEntry);
  EXPECT_TRUE(fs::is_directory(resources / "New" / "Inner"));
}

TEST_F(ResourcesPage, TheResourcesFolderKeepsItsName) {
  WriteFile(resources / "a.txt", "a");
  ToolKitResourceUpdater* page = Open();
  ASSERT_TRUE(page);
  const std::set<std::string> before = Names(fs::path(db->Folder()));
  EXPECT_EQ(page->RenameResourceFolder(page->GetRootItem(), VString("Other")), VE_OK);
  EXPECT_EQ(Names(fs::path(db->Folder())), before);
  EXPECT_TRUE(fs::is_regular_file(resources / "a.txt"));
}

TEST_F(ResourcesPage, AFolderMovedOntoItsOwnFolderStaysAndAReplacedOneLeavesNothingAside) {
  WriteFile(resources / "Images" / "Icons" / "i.png", "i");
  WriteFile(resources / "Other" / "Icons" / "kept.png", "k");
  WriteFile(resources / "Locked" / "Icons" / "l.png", "l");
  ToolKitResourceUpdater* page = Open();
  ASSERT_TRUE(page);
  VTreeItem* root = page->GetRootItem();
  VTreeItem* images = Child(root, "Images");
  VTreeItem* other = Child(root, "Other");
  ASSERT_TRUE(images && other);
  // Onto its own parent: nothing happens.
  EXPECT_EQ(page->MoveResourceFolder(Child(images, "Icons"), images), VE_OK);
  EXPECT_EQ(ReadFile(resources / "Images" / "Icons" / "i.png"), "i");
  EXPECT_EQ(Children(page, images), std::vector<std::string>{"Icons"});
  // A move that fails leaves the same-named folder where it was.
  {
    RenameLock lock(resources / "Locked");
    if (lock.Locked()) {
      EXPECT_EQ(page->MoveResourceFolder(Child(Child(root, "Locked"), "Icons"), other), kResourceLocalFailure);
      EXPECT_EQ(Names(resources / "Other"), std::set<std::string>{"Icons"});
      EXPECT_EQ(ReadFile(resources / "Other" / "Icons" / "kept.png"), "k");
    } else {
      ADD_FAILURE() << "this file system cannot lock a folder against renames";
    }
  }
  // A move that succeeds replaces the same-named folder and leaves nothing aside.
  ASSERT_EQ(page->MoveResourceFolder(Child(images, "Icons"), other), VE_OK);
  EXPECT_EQ(Names(resources / "Other" / "Icons"), std::set<std::string>{"i.png"});
  EXPECT_EQ(Names(resources / "Other"), std::set<std::string>{"Icons"});
}

TEST_F(ResourcesPage, CopiedFilesReachOtherProgramsAsAUriListAndComeBackAsADrop) {
  WriteFile(resources / "a b.png", "a");
  WriteFile(resources / "Images" / "c.txt", "c");
  ToolKitResourceUpdater* page = Open();
  ASSERT_TRUE(page);
  VTreeItem* root = page->GetRootItem();
  std::vector<ResExplorerFile> files{{FileItem(page, root, "a b.png"), root},
                                     {FileItem(page, Child(root, "Images"), "c.txt"), Child(root, "Images")}};
  auto scrap = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  page->PutFilesInScrap(files, scrap.Get(), page->GetChooserIdentifier());
  EXPECT_EQ(scrap->CountFilePaths(), 2);
  std::vector<uint8_t> uris;
  ASSERT_TRUE(scrap->GetData(VScrapKindManager::Get()->GetCode(VString(kResourceScrapURIList)), uris));
  const std::string expected = "file://" + (resources / "a").string() + "%20b.png\r\nfile://" +
                               (resources / "Images" / "c.txt").string() + "\r\n";
  EXPECT_EQ(std::string(uris.begin(), uris.end()), expected);
  std::vector<uint8_t> selection;
  ASSERT_TRUE(scrap->GetData(VScrapKindManager::Get()->GetCode(VString(kResourceScrapFileSelection)), selection));
  EXPECT_NE(std::string(selection.begin(), selection.end()).find("c.txt"), std::string::npos);
  // Its own files are not dropped back on it.
  EXPECT_FALSE(page->CanAcceptDrop(scrap.Get()));
  // Files of another program: only a URI list, as xclip or a file manager puts it.
  WriteFile(outside / "new logo.png", "new");
  WriteFile(outside / ".secret", "no");
  auto desktop = VRefPtr<VScrap>::Adopt(new VPrivateScrap());
  const std::string list = "# from a file manager\r\n" + MakeFileURIList({(outside / "new logo.png").string(),
                                                                            (outside / ".secret").string()}) +
                           "http://example.com/x.png\r\n";
  desktop->PutData(VScrapKindManager::Get()->GetCode(VString(kResourceScrapURIList)), list.data(), list.size());
  EXPECT_TRUE(page->CanAcceptDrop(desktop.Get()));
  EXPECT_EQ(page->PasteFromScrap(desktop.Get()), 2);
  EXPECT_EQ(ReadFile(resources / "new logo.png"), "new");
  EXPECT_FALSE(fs::exists(resources / ".secret"));
  EXPECT_EQ(Files(page, page->GetRootItem()), (std::vector<std::string>{"a b.png", "new logo.png"}));
  EXPECT_EQ(page->GetDialog()->GetLongVariable(VString("BAT_RES_Nb_Files")), 3);
  EXPECT_EQ(ReadFileURIList("file:///a%00b\r\nfile:///ok%2Fx\n"), std::vector<std::string>{"/ok/x"});
  // A NUL byte of the list itself is refused as its escape is.
  EXPECT_EQ(ReadFileURIList(std::string("file:///a\0b\nfile:///c\n", 22)), std::vector<std::string>{"/c"});
}

TEST_F(ResourcesPage, TheClientsCacheNameIsRefusedAndHiddenAtTheTopInAnyCase) {
  WriteFile(resources / "CACHE" / "made.txt", "m");
  WriteFile(resources / "Images" / "a.txt", "a");
  WriteFile(outside / "cache" / "c.png", "c");
  ToolKitResourceUpdater* page = Open();
  ASSERT_TRUE(page);
  VTreeItem* root = page->GetRootItem();
  VTreeItem* images = Child(root, "Images");
  ASSERT_TRUE(images);
  EXPECT_EQ(Children(page, root), std::vector<std::string>{"Images"});
  for (const char* name : {"Cache", "cache", "cAcHe"}) {
    EXPECT_EQ(page->CreateResourceFolder(root, VString(name)), kResourceBadName) << name;
    EXPECT_EQ(page->RenameResourceFolder(images, VString(name)), kResourceBadName) << name;
  }
  EXPECT_EQ(page->ImportPath(outside / "cache", resources, root, nullptr), kResourceBadName);
  EXPECT_EQ(Names(resources), (std::set<std::string>{"CACHE", "Images"}));
  // Below the top the name is an ordinary one.
  EXPECT_EQ(page->CreateResourceFolder(images, VString("cache")), VE_OK);
  EXPECT_EQ(page->ImportPath(outside / "cache", resources / "Images" / "cache", Child(images, "cache"), nullptr), VE_OK);
  EXPECT_EQ(ReadFile(resources / "Images" / "cache" / "cache" / "c.png"), "c");
}

TEST_F(ResourcesPage, AFolderImportSkipsHiddenFilesAndNeverCopiesIntoItself) {
  WriteFile(outside / "set" / "a.png", "a");
  WriteFile(outside / "set" / "thumbs.db", "t");
  WriteFile(outside / "set" / ".dot", "d");
  WriteFile(outside / "set" / "sub" / "b.png", "b");
  fs::create_directories(resources);
  ToolKitResourceUpdater* page = Open();
  ASSERT_TRUE(page);
  VTreeItem* root = page->GetRootItem();
  ASSERT_EQ(page->ImportPath(outside / "set", resources, root, nullptr), VE_OK);
  EXPECT_EQ(Names(resources / "set"), (std::set<std::string>{"a.png", "sub"}));
  EXPECT_EQ(ReadFile(resources / "set" / "sub" / "b.png"), "b");
  VTreeItem* set = Child(root, "set");
  ASSERT_TRUE(set);
  EXPECT_EQ(Files(page, set), std::vector<std::string>{"a.png"});
  EXPECT_EQ(Files(page, Child(set, "sub")), std::vector<std::string>{"b.png"});
  // Into one of its own folders: nothing.
  EXPECT_EQ(page->ImportFolder(resources / "set", resources / "set" / "sub", Child(set, "sub"), nullptr), VE_OK);
  EXPECT_EQ(Names(resources / "set" / "sub"), std::set<std::string>{"b.png"});
  EXPECT_EQ(page->ImportPath(outside / "none", resources, root, nullptr), kResourceBadEntry);
}

TEST_F(ResourcesPage, OnAClientAChangeIsRefusedWithoutTheServerAndTheUpdateRebuildsThePage) {
  WriteFile(resources / "logo.png", "x");
  SetResourceClientOverride(1);
  ToolKitResourceUpdater* page = Open();
  ASSERT_TRUE(page);
  ASSERT_TRUE(page->IsRemote());
  // No server to ask: nothing changes here either.
  EXPECT_NE(page->CreateResourceFolder(page->GetRootItem(), VString("New")), VE_OK);
  EXPECT_FALSE(fs::exists(resources / "New"));
  // The client's copy brought up to date: "res_folder_updated" rebuilds the page.
  WriteFile(resources / "from server.png", "s");
  ResourceFolderSignal* updated = GetResourceFolderSignal(db->Database(), VString("res_folder_updated"));
  ASSERT_TRUE(updated);
  updated->Trigger(db->Database(), VRefPtr<VValueBag>::Adopt(new VValueBag()));
  EXPECT_EQ(Files(page, page->GetRootItem()), (std::vector<std::string>{"from server.png", "logo.png"}));
  EXPECT_EQ(page->GetDialog()->GetLongVariable(VString("BAT_RES_Nb_Files")), 2);
}

namespace {

// A shell command run while the X server's requests to this process are answered (xclip asks
// for our clipboard); its output.
std::string RunWhileAnswering(VX11WindowServer& x11, const std::string& command) {
  std::atomic<bool> done{false};
  std::string output;
  std::thread runner([&] {
    if (FILE* p = ::popen(command.c_str(), "r")) {
      char buffer[256];
      size_t n;
      while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) output.append(buffer, n);
      ::pclose(p);
    }
    done = true;
  });
  while (!done) {
    x11.ProcessPendingXEvents();
    ::usleep(5000);
  }
  runner.join();
  return output;
}

}  // namespace

// On a private X server (scripts/with-xvfb): the page's copy is a URI list another X program
// pastes, and a URI list another program put on the clipboard pastes into the page.
TEST_F(ResourcesPage, X11ClipboardCarriesTheFilesBothWays) {
  const char* enabled = std::getenv("QZ_X11_TESTS");
  if (!enabled || std::string(enabled) != "1") GTEST_SKIP() << "no private X server (run through scripts/with-xvfb)";
  std::string problem;
  std::unique_ptr<VX11WindowServer> x11 = VX11WindowServer::Open(std::string(), &problem);
  ASSERT_TRUE(x11) << problem;
  WriteFile(resources / "logo one.png", "png");
  ToolKitResourceUpdater* page = Open();
  ASSERT_TRUE(page);
  VTreeItem* root = page->GetRootItem();
  IWindowServer* headless = GetWindowServer();
  auto clipboard = VRefPtr<VScrap>::Adopt(new VWindowServerScrap());
  // Only the clipboard goes through the X server; the page's window stays where it is.
  SetWindowServer(x11.get());
  page->PutFilesInScrap({ResExplorerFile(FileItem(page, root, "logo one.png"), root)}, clipboard.Get(),
                        page->GetChooserIdentifier());
  const std::string pasted = RunWhileAnswering(*x11, "xclip -o -selection clipboard -t text/uri-list");
  EXPECT_EQ(pasted, "file://" + (resources / "logo").string() + "%20one.png\r\n");
  // Another program's file, as a file manager or xclip offers it.
  WriteFile(outside / "from x.png", "x");
  const std::string uri = MakeFileURIList({(outside / "from x.png").string()});
  const std::string xclip =
      RunWhileAnswering(*x11, "printf '%s' '" + uri.substr(0, uri.size() - 2) +
                                  "' | xclip -i -selection clipboard -t text/uri-list -quiet -loops 20 >/dev/null 2>&1 & echo $!");
  std::vector<uint8_t> offered;
  const ScrapKind uriKind = VScrapKindManager::Get()->GetCode(VString(kResourceScrapURIList));
  // The clipboard still holds the page's own copy until xclip takes it over: wait for xclip's list.
  const auto offersOutsideFile = [&] {
    return clipboard->GetData(uriKind, offered) &&
           std::string(offered.begin(), offered.end()).find("from%20x.png") != std::string::npos;
  };
  for (int i = 0; i < 250 && !offersOutsideFile(); ++i) {
    WSEvent e;
    x11->WaitEvent(e, 20);
  }
  // Pasted from the clipboard itself, as the program's public scrap is.
  EXPECT_EQ(page->PasteFromScrap(clipboard.Get()), 1) << std::string(offered.begin(), offered.end());
  SetWindowServer(headless);
  EXPECT_EQ(ReadFile(resources / "from x.png"), "x");
  // The xclip started here goes (it would serve the clipboard until its loops run out).
  if (const int pid = std::atoi(xclip.c_str()); pid > 0) ::kill(pid, SIGTERM);
}
