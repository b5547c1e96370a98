// The standard file dialogs of the legacy toolbox: their filter lists, names and extensions,
// several files chosen at once, the extra button, and a choice too long for its buffer, played
// on the toolkit's dialog by a queued user.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "legacy/toolbox/dragdrop/VFileDialogFilter.h"
#include "legacy/toolbox/files/VFile.h"
#include "legacy/toolbox/graphics/VQuickTime.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/tests/ToolboxTestSupport.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VDialogControls.h"
#include "platform/fenestra/VWindow.h"
#include "platform/vuzorere/FileDialogs.h"
#include "platform/winsys/VHeadlessWindowServer.h"

using namespace oldbox;

namespace {

// A text with its zeros, as the dialogs take it.
template <size_t N>
std::string Zeros(const char (&text)[N]) {
  return std::string(text, N - 1);
}

constexpr uLONG kText = 0x54455854;    // 'TEXT'
constexpr uLONG kPlain = 0x504C4E20;   // a type without an extension
constexpr uLONG kReport = 0x52505254;  // 'RPRT'

class FileDialogFilterTest : public ToolboxTest {
 protected:
  void SetUp() override {
    ToolboxTest::SetUp();
    VSystem& system = VSystem::Get();
    system.AddFileTypeMapping(kText, 0x54585420, 0);     // "TXT "
    system.AddFileTypeMapping(kReport, 0x52505420, 0);   // "RPT "
    system.AddFileTypeMapping(kPlain, 0, 0);
    fRoot = std::filesystem::temp_directory_path() / ("legacy-dialogs-" + std::to_string(::getpid()));
    std::filesystem::create_directories(fRoot);
    for (const char* name : {"a.txt", "b.txt", "c.txt"}) std::ofstream(fRoot / name) << name;
    nexa::VApplication::SetUserPresence([this] { return !fActions.empty(); });
    nexa::VApplication::SetIdleHook([this]() -> sLONG {
      if (fActions.empty()) return -1;
      auto action = fActions.front();
      fActions.pop_front();
      action();
      return 0;
    });
  }
  void TearDown() override {
    nexa::VApplication::SetIdleHook(nullptr);
    nexa::VApplication::SetUserPresence(nullptr);
    nexa::VWindowMgr::Get()->CloseAll();
    std::filesystem::remove_all(fRoot);
    VSystem::Get().RemoveFileTypeMapping(kText);
    VSystem::Get().RemoveFileTypeMapping(kReport);
    VSystem::Get().RemoveFileTypeMapping(kPlain);
    ToolboxTest::TearDown();
  }
  static nexa::VFrame* Find(const char* name) {
    nexa::VContentView* content = nexa::VWindowMgr::Get()->GetFrontWindow().GetContentView();
    return content ? content->FindFrameByName(nexa::VString(name)) : nullptr;
  }
  void Type(const std::string& text) {
    fActions.push_back([text] {
      if (auto* entry = dynamic_cast<nexa::VDialogEntry*>(Find("name"))) entry->SetText(nexa::VString(text.c_str()));
    });
  }
  void Click(const char* button) {
    fActions.push_back([this, button] {
      nexa::VFrame* frame = Find(button);
      ASSERT_NE(frame, nullptr) << button;
      const nexa::VRect r = frame->GetWindowBounds();
      fServer.InjectClick(nexa::VWindowMgr::Get()->GetFrontWindow().GetNativeWindow(), sLONG(r.GetX() + r.GetWidth() / 2),
                          sLONG(r.GetY() + r.GetHeight() / 2), nexa::kWSButtonLeft, 1);
    });
  }
  std::string Path(const VFile& file) const {
    VText path;
    file.GetFullPath(path);
    std::vector<char> utf8(size_t(path.GetLength()) * 3 + 1);
    return std::string(utf8.data(), size_t(path.ToBlock(utf8.data(), 0, sLONG(utf8.size()), kCharSetUTF8)));
  }

  nexa::VHeadlessWindowServer fServer{1024, 768};
  StWindowServer fInstalled{&fServer};
  std::deque<std::function<void()>> fActions;
  std::filesystem::path fRoot;
};

}  // namespace

TEST_F(FileDialogFilterTest, FilterListsNameTheExtensionsOfTheirTypes) {
  VPutFileDialogFilter save;
  save.AddFilter(new VFileFilter("Text", kText, 0));
  save.AddFilter(new VFileFilter("Plain", kPlain, 0));
  EXPECT_EQ(save.BuildFilterString(true), Zeros("Text (*.txt)\0*.txt\0Plain (*.*)\0*.*\0\0"))
      << "a type without an extension shows *.*";
  VGetFileDialogFilter open;
  auto* both = new VFileFilter("Documents", kText, 0);
  both->AddFileType(kPlain, 0);
  both->AddFileType(kReport, 0);
  open.AddFilter(both);
  open.AddFilter(new VFileFilter("Any", 0x3F3F3F3F, 0));
  open.AddFilter(new VFileFilter("None", 0, 0));
  EXPECT_EQ(open.BuildFilterString(false),
            Zeros("Documents (*.txt;*.rpt)\0*.txt;*.rpt\0Any (*.*)\0*.*\0None (*.*)\0*.*\0\0"));
  EXPECT_EQ(open.GetChosenFirstType(), kText) << "the default filter until one is chosen";
  open.SelectFilterForType(0x3F3F3F3F);
  EXPECT_EQ(open.GetCurrentFilterIndex(), 2);
}

TEST_F(FileDialogFilterTest, ThreeFilesChosenAnswerTheFirstAndListAllThree) {
  VGetFileDialogFilter filter;
  filter.AddFilter(new VFileFilter("Text", kText, 0));
  filter.SetMultipleSelection(true);
  filter.SetInitialFolder(fRoot.string());
  Type("\"a.txt\" \"b.txt\" \"c.txt\"");
  Click("bOK");
  std::vector<VFile*> files;
  VFile* first = GetFileDialog(filter, &files);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Path(*first), (fRoot / "a.txt").string());
  EXPECT_EQ(first->GetType(), kText) << "typed from its extension";
  ASSERT_EQ(files.size(), 3u);
  EXPECT_EQ(Path(*files[2]), (fRoot / "c.txt").string());
  delete first;
  for (VFile* f : files) delete f;
}

TEST_F(FileDialogFilterTest, OneFileChosenWhereSeveralMayBeIsThatFileAlone) {
  VGetFileDialogFilter filter;
  filter.AddFilter(new VFileFilter("Text", kText, 0));
  filter.SetMultipleSelection(true);
  filter.SetInitialFolder(fRoot.string());
  // A proposed name longer than the answer: nothing of it may read as a second name.
  VStr<255> proposed;
  proposed.SetCString((std::string(200, 'z') + ".txt").c_str(), kCharSetMac);
  filter.SetInitialName(proposed);
  Type("a.txt");
  Click("bOK");
  std::vector<VFile*> files;
  VFile* first = GetFileDialog(filter, &files);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Path(*first), (fRoot / "a.txt").string());
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(Path(*files[0]), (fRoot / "a.txt").string());
  delete first;
  for (VFile* f : files) delete f;
}

TEST_F(FileDialogFilterTest, ShortcutsAreFollowedUnlessKept) {
  std::filesystem::create_symlink(fRoot / "b.txt", fRoot / "link.txt");
  for (bool keep : {false, true}) {
    VGetFileDialogFilter filter;
    filter.AddFilter(new VFileFilter("Text", kText, 0));
    filter.SetKeepShortcuts(keep);
    filter.SetInitialFolder(fRoot.string());
    Type("link.txt");
    Click("bOK");
    VFile* file = GetFileDialog(filter, nullptr);
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(Path(*file), (fRoot / (keep ? "link.txt" : "b.txt")).string());
    delete file;
  }
}

TEST_F(FileDialogFilterTest, TheExtraButtonAnswersNullAndIsRemembered) {
  VGetFileDialogFilter filter;
  filter.AddFilter(new VFileFilter("Text", kText, 0));
  VStr<80> label, none;
  label.SetCString("Other", kCharSetMac);
  filter.SetCustomButtonLabels(label, none);
  filter.SetInitialFolder(fRoot.string());
  Click("bExtra");
  EXPECT_EQ(GetFileDialog(filter, nullptr), nullptr);
  EXPECT_TRUE(filter.WasCustomButtonPressed());
  // Nobody at the screen: cancelled at once, the button not pressed.
  VGetFileDialogFilter alone;
  EXPECT_EQ(GetFileDialog(alone, nullptr), nullptr);
  EXPECT_FALSE(alone.WasCustomButtonPressed());
}

TEST_F(FileDialogFilterTest, ANameTypedWithTheExtensionInAnotherCaseKeepsOne) {
  VPutFileDialogFilter filter;
  filter.AddFilter(new VFileFilter("Text", kText, 0));
  filter.SetInitialFolder(fRoot.string());
  Type("Notes.txt");
  Click("bOK");
  VFile* file = PutFileDialog(VStr<40>(), filter);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Path(*file), (fRoot / "Notes.TXT").string());
  EXPECT_EQ(file->GetType(), kText);
  delete file;
}

// A proposed name outside ASCII reaches the dialog, and the file chosen, as it is.
TEST_F(FileDialogFilterTest, AProposedNameOutsideAsciiIsTheFilesName) {
  VPutFileDialogFilter filter;
  filter.AddFilter(new VFileFilter("Text", kText, 0));
  filter.SetInitialFolder(fRoot.string());
  Click("bOK");
  VStr<40> name;
  name.SetCString("R\xE9sum\xE9.txt", kCharSetAnsi);
  VFile* file = PutFileDialog(name, filter);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(Path(*file), (fRoot / "R\xC3\xA9sum\xC3\xA9.TXT").string());
  delete file;
}

TEST_F(FileDialogFilterTest, AChoiceLongerThanItsBufferIsRefusedNotCut) {
  char small[8] = "keep";
  vuzorere::OpenFileName request;
  request.file = small;
  request.maxFile = sizeof small;
  request.initialDir = fRoot.c_str();
  Type("a.txt");
  Click("bOK");
  EXPECT_FALSE(vuzorere::GetOpenFileNameA(&request));
  EXPECT_EQ(vuzorere::CommDlgExtendedError(), vuzorere::kFNErrBufferTooSmall);
  EXPECT_STREQ(small, "keep") << "nothing of the path is written";
  char folder[4] = "";
  Click("bOK");
  EXPECT_FALSE(vuzorere::SHBrowseForFolderA("Where?", folder, sizeof folder));
}

// The picture services' file choice is the toolkit's open dialog: the path chosen, nothing when
// cancelled or when the path does not fit.
TEST_F(FileDialogFilterTest, APictureFileIsChosenInTheOpenDialog) {
  const std::string photo = (fRoot / "photo.png").string();
  std::ofstream(photo) << "png";
  char path[512] = "stale";
  Type(photo);
  Click("bOK");
  ChooseFileWithQuickTime(path, sizeof path);
  EXPECT_EQ(std::string(path), photo);
  Type(photo);
  Click("bCancel");
  ChooseFileWithQuickTime(path, sizeof path);
  EXPECT_STREQ(path, "");
  char small[8] = "stale";
  Type(photo);
  Click("bOK");
  ChooseFileWithQuickTime(small, sizeof small);
  EXPECT_STREQ(small, "");
}

TEST_F(FileDialogFilterTest, GetFilterResourcesGiveTheirFiltersAndOptions) {
  // Flags: multiple selection and keep shortcuts; title "Open it"; default 2 of 2 filters.
  std::vector<uBYTE> r = {0x90, 0, 0, 7, 0, 9};
  std::vector<uBYTE> title(32, 0);
  const char* t = "Open it";
  title[0] = uBYTE(std::strlen(t));
  std::memcpy(title.data() + 1, t, title[0]);
  r.insert(r.end(), title.begin(), title.end());
  r.insert(r.end(), {0, 2, 0, 2});
  auto record = [&](const char* name, uLONG main, std::vector<uLONG> types) {
    std::vector<uBYTE> n(32, 0);
    n[0] = uBYTE(std::strlen(name));
    std::memcpy(n.data() + 1, name, n[0]);
    r.insert(r.end(), n.begin(), n.end());
    for (int s = 24; s >= 0; s -= 8) r.push_back(uBYTE(main >> s));
    r.push_back(0);
    r.push_back(uBYTE(types.size()));
    for (uLONG type : types)
      for (int s = 24; s >= 0; s -= 8) r.push_back(uBYTE(type >> s));
  };
  record("Texts", kText, {kText, kReport});
  record("Grip", 0x67726970, {kText});
  FakeResourceFile file;
  file.Put(0x46474554, 300, r);
  VGetFileDialogFilter filter(&file, 300, false);
  ASSERT_EQ(filter.CountFilters(), 2);
  EXPECT_TRUE(filter.IsMultipleSelection());
  EXPECT_TRUE(filter.KeepsShortcuts());
  EXPECT_EQ(filter.GetDefaultFilter(), 2);
  sWORD a = 0, b = 0;
  filter.GetValues(a, b);
  EXPECT_EQ(a, 7);
  EXPECT_EQ(b, 9);
  EXPECT_EQ(filter.GetFilter(1)->GetTypes(), (std::vector<uLONG>{kText, kText, kReport}));
  EXPECT_TRUE(filter.GetFilter(2)->GetTypes().empty()) << "'grip' adds no types";
  EXPECT_EQ(filter.GetFilter(2)->GetMainType(), 0x67726970u);
  // Cut short: the filters that are whole stay, nothing is read past the bytes.
  r.resize(r.size() - 10);
  file.Put(0x46474554, 301, r);
  VGetFileDialogFilter cut(&file, 301, false);
  EXPECT_EQ(cut.CountFilters(), 1);
}
