#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "FenestraTestSupport.h"
#include "platform/fenestra/VColorPanel.h"
#include "platform/fenestra/VDialogControls.h"
#include "platform/fenestra/VFileDialog.h"
#include "platform/fenestra/VFontPanel.h"
#include "platform/fundus/VFile.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/winsys/WindowServerKeys.h"

namespace nexa {
namespace {

// The toolkit's dialogs played by a queued user: someone is there while actions wait.
class DialogsTest : public HeadlessWindowsTest {
 protected:
  DialogsTest() {
    VApplication::SetUserPresence([this] { return !fUser.IsEmpty(); });
  }
  ~DialogsTest() override { VApplication::SetUserPresence(nullptr); }

  static VWindow Front() { return VWindowMgr::Get()->GetFrontWindow(); }
  static VFrame* Find(const char* name) {
    VContentView* content = Front().GetContentView();
    return content ? content->FindFrameByName(VString(name)) : nullptr;
  }
  // A click at a point of a named frame of the front window (its centre when x is negative).
  void ClickIn(const char* name, GReal x = -1, GReal y = -1, sLONG count = 1) {
    VFrame* frame = Find(name);
    ASSERT_NE(frame, nullptr) << name;
    const VRect r = frame->GetWindowBounds();
    const sLONG px = sLONG(x < 0 ? r.GetX() + r.GetWidth() / 2 : r.GetX() + x);
    const sLONG py = sLONG(y < 0 ? r.GetY() + r.GetHeight() / 2 : r.GetY() + y);
    fServer.InjectClick(Front().GetNativeWindow(), px, py, kWSButtonLeft, count);
  }
  // The row of a list in the front window showing that text; -1 when none.
  static sLONG RowOf(const char* list, const char* text) {
    auto* items = dynamic_cast<VItemList*>(Find(list));
    if (!items) return -1;
    for (size_t i = 0; i < items->GetItems().size(); ++i)
      if (items->GetItems()[i] == VString(text)) return sLONG(i);
    return -1;
  }
  void ClickRow(const char* list, const char* text, sLONG count = 1) {
    const sLONG row = RowOf(list, text);
    ASSERT_GE(row, 0) << text;
    auto* items = dynamic_cast<VItemList*>(Find(list));
    ClickIn(list, 10, 1 + (row - items->GetFirstVisible() + 0.5) * VItemList::kRowHeight, count);
  }
  void Then(std::function<void()> action) { fUser.Then(std::move(action)); }

  QueuedUserActions fUser;
};

// A folder with a.txt, b.pdf, .hidden.txt and sub/c.txt.
class FileDialogTest : public DialogsTest {
 protected:
  void SetUp() override {
    fRoot = PictorTempFolder();
    for (const char* name : {"a.txt", "b.pdf", ".hidden.txt", "sub/c.txt"}) {
      std::filesystem::create_directories(std::filesystem::path(fRoot + "/" + name).parent_path());
      std::ofstream(fRoot + "/" + name) << name;
    }
  }
  void TearDown() override { std::filesystem::remove_all(fRoot); }
  VFilePath Folder(const std::string& sub = "") const { return VFilePath(VString((fRoot + "/" + sub).c_str())).ToFolder(); }
  // What the list shows now.
  std::vector<std::string> Rows() const {
    std::vector<std::string> rows;
    if (auto* items = dynamic_cast<VItemList*>(Find("files")))
      for (const VString& row : items->GetItems()) rows.push_back(row.ToUTF8());
    return rows;
  }
  std::string fRoot;
};

TEST_F(FileDialogTest, AnOpenDialogWalksIntoAFolderAndOpensAFileOfTheKindsAsked) {
  VGetFileDialog dialog;
  dialog.SetDefaultFolder(Folder());
  dialog.SetFileTypes({".TXT"});
  dialog.SetMessage(VString("Pick a text"));
  std::vector<std::string> first, second;
  Then([&] { first = Rows(); });
  Then([&] { ClickRow("files", "sub/", 2); });
  Then([&] {
    second = Rows();
    ClickRow("files", "c.txt");
  });
  Then([&] { ClickIn("bOK"); });
  VFilePath chosen;
  ASSERT_TRUE(dialog.Run(chosen));
  EXPECT_EQ(first, (std::vector<std::string>{"..", "sub/", "a.txt"})) << "no hidden file, no other kind";
  EXPECT_EQ(second, (std::vector<std::string>{"..", "c.txt"}));
  EXPECT_EQ(chosen.GetPath().ToUTF8(), fRoot + "/sub/c.txt");
  VRefPtr<VFile> file = VRefPtr<VFile>::Adopt(new VFile(chosen));
  EXPECT_TRUE(file->Exists());
  EXPECT_TRUE(Front().IsNull()) << "the dialog's window is gone";
}

TEST_F(FileDialogTest, AnOpenDialogKeepsAskingForAMissingFileAndEscapeCancels) {
  VGetFileDialog dialog;
  dialog.SetDefaultFolder(Folder());
  bool stillOpen = false;
  Then([&] { Type("nothing.txt"); });
  Then([&] { fServer.InjectKey(kKeyReturn, 0); });
  Then([&] {
    stillOpen = !Front().IsNull() && Front().GetTitle() == VString("Open");
    fServer.InjectKey(kKeyEscape, 0);
  });
  VFilePath chosen;
  EXPECT_FALSE(dialog.Run(chosen));
  EXPECT_TRUE(stillOpen);
  EXPECT_TRUE(chosen.IsEmpty());
}

// Several names typed in quotes are files of the folder shown: one that reaches into another
// folder keeps the dialog asking.
TEST_F(FileDialogTest, SeveralQuotedNamesStayInTheFolderShown) {
  const std::string root = std::filesystem::path(fRoot).filename().string();
  for (const std::string& typed :
       {std::string("\"sub/c.txt\" \"a.txt\""), "\"../" + root + "/a.txt\" \"b.pdf\"", std::string("\"..\" \"a.txt\"")}) {
    VGetFileDialog dialog;
    dialog.SetFlags(kFileDialogMultiple);
    dialog.SetDefaultFolder(Folder());
    bool stillOpen = false;
    Then([&] { Type(typed); });
    Then([&] { fServer.InjectKey(kKeyReturn, 0); });
    Then([&] {
      stillOpen = !Front().IsNull();
      fServer.InjectKey(kKeyEscape, 0);
    });
    VFilePath chosen;
    EXPECT_FALSE(dialog.Run(chosen)) << typed;
    EXPECT_TRUE(stillOpen) << typed;
  }
  VGetFileDialog dialog;
  dialog.SetFlags(kFileDialogMultiple);
  dialog.SetDefaultFolder(Folder());
  Then([&] { Type("\"a.txt\" \"b.pdf\""); });
  Then([&] { fServer.InjectKey(kKeyReturn, 0); });
  VFilePath chosen;
  ASSERT_TRUE(dialog.Run(chosen));
  ASSERT_EQ(dialog.GetChosenPaths().size(), 2u);
  EXPECT_EQ(dialog.GetChosenPaths()[1].GetPath().ToUTF8(), fRoot + "/b.pdf");
}

TEST_F(FileDialogTest, ASaveDialogNamesANewFileInTheFolderShownOrByItsFullPath) {
  struct Case {
    std::string typed, expected;
  } cases[] = {{"new.txt", fRoot + "/new.txt"},
               {fRoot + "/sub/other.txt", fRoot + "/sub/other.txt"},
               {"sub", fRoot + "/sub/d.txt"}};  // a folder named opens first
  for (const Case& c : cases) {
    VPutFileDialog dialog;
    dialog.SetDefaultFolder(Folder());
    dialog.SetDefaultFileName(VString("untitled.txt"));
    Then([&] { fServer.InjectKey(kKeyA, kWSModControl); });
    Then([&] { Type(c.typed); });
    Then([&] { fServer.InjectKey(kKeyReturn, 0); });
    if (c.typed == "sub") {
      Then([&] { Type("d.txt"); });
      Then([&] { fServer.InjectKey(kKeyReturn, 0); });
    }
    VFilePath chosen;
    ASSERT_TRUE(dialog.Run(chosen)) << c.typed;
    EXPECT_EQ(chosen.GetPath().ToUTF8(), c.expected);
  }
}

TEST_F(FileDialogTest, AFolderDialogListsFoldersOnlyAndChoosesOne) {
  VGetFileDialog dialog;
  dialog.SetFlags(kFileDialogChooseFolder);
  dialog.SetDefaultFolder(Folder());
  std::vector<std::string> rows;
  Then([&] {
    rows = Rows();
    ClickRow("files", "sub/");
  });
  Then([&] { ClickIn("bOK"); });
  VFilePath chosen;
  ASSERT_TRUE(dialog.Run(chosen));
  EXPECT_EQ(rows, (std::vector<std::string>{"..", "sub/"}));
  EXPECT_EQ(chosen, Folder("sub"));
}

TEST_F(FileDialogTest, WithNobodyToActTheDialogShowsAndCancelsAtOnce) {
  std::vector<std::string> shown;
  VWindowMgr::Get()->SetWindowListeners([&](VWindow& w) { shown.push_back(w.GetTitle().ToUTF8()); }, nullptr);
  VPutFileDialog dialog;
  dialog.SetDefaultFolder(Folder());
  dialog.SetDefaultFileName(VString("x.txt"));
  VFilePath chosen;
  EXPECT_FALSE(dialog.Run(chosen));
  VWindowMgr::Get()->SetWindowListeners(nullptr, nullptr);
  EXPECT_EQ(shown, std::vector<std::string>{"Save"});
  EXPECT_TRUE(Front().IsNull());
}

TEST(VColorPanelText, HexColoursReadAndWriteBothWays) {
  VColor c;
  EXPECT_TRUE(VColorPanel::ParseHex(VString("#1a2B3c"), c));
  EXPECT_EQ(c.GetRGBColor(), 0x1A2B3Cu);
  EXPECT_TRUE(VColorPanel::ParseHex(VString("FFFFFF"), c));
  for (const char* bad : {"", "#12345", "#1234567", "#GG0000", "12 456"}) EXPECT_FALSE(VColorPanel::ParseHex(VString(bad), c)) << bad;
  EXPECT_EQ(VColorPanel::FormatHex(VColor(1, 0xAB, 255)).ToUTF8(), "#01ABFF");
}

class ColorPanelTest : public DialogsTest, public IColorPanelDelegate {
 protected:
  ~ColorPanelTest() override {
    VColorPanel::Get()->SetDelegate(nullptr);
    VColorPanel::Get()->Hide();
  }
  void DoColorPanelColorChanged(const VColor& color) override { fHeard.push_back(VColorPanel::FormatHex(color).ToUTF8()); }
  void DoColorPanelClosed() override { fHeard.push_back("closed"); }
  // A click on a swatch of the palette.
  void ClickSwatch(sLONG index) {
    ClickIn("swatches", (index % VColorPanel::kSwatchColumns + 0.5) * VColorPanel::kSwatchSize,
            (index / VColorPanel::kSwatchColumns + 0.5) * VColorPanel::kSwatchSize);
  }
  std::vector<std::string> fHeard;
};

TEST_F(ColorPanelTest, ModalThePanelAnswersTheSwatchClickedOrTheColourTyped) {
  VColorPanel* panel = VColorPanel::Get();
  panel->SetForeColor(VColor(0, 0, 0));
  const VColor blue = VColorPanel::GetSwatchColor(VColorPanel::kSwatchColumns + 5);
  std::string previewPixel;
  Then([&] { ClickSwatch(VColorPanel::kSwatchColumns + 5); });
  Then([&] {
    const VRect r = Find("preview")->GetWindowBounds();
    previewPixel = PixelText(*Front().GetBackSurface(), sLONG(r.GetX() + 10), sLONG(r.GetY() + 10));
    ClickIn("bOK");
  });
  ASSERT_TRUE(panel->ShouldRunAsModal());
  ASSERT_TRUE(panel->RunModal());
  EXPECT_EQ(panel->GetForeColor().GetRGBColor(), blue.GetRGBColor());
  EXPECT_EQ(previewPixel, "#0000FFFF");
  EXPECT_FALSE(panel->IsVisible());

  Then([&] { fServer.InjectKey(kKeyA, kWSModControl); });
  Then([&] { Type("#123456"); });
  Then([&] { fServer.InjectKey(kKeyReturn, 0); });
  ASSERT_TRUE(panel->RunModal());
  EXPECT_EQ(panel->GetForeColor().GetRGBColor(), 0x123456u);

  // Cancelled: the colour before stays.
  Then([&] { ClickSwatch(0); });
  Then([&] { ClickIn("bCancel"); });
  EXPECT_FALSE(panel->RunModal());
  EXPECT_EQ(panel->GetForeColor().GetRGBColor(), 0x123456u);
  EXPECT_FALSE(panel->RunModal()) << "nobody there: cancelled at once";
}

TEST_F(ColorPanelTest, BesideTheWindowsThePanelTellsItsDelegateEachColourUntilHidden) {
  VColorPanel* panel = VColorPanel::Get();
  panel->SetDelegate(this);
  panel->SetForeColor(VColor(255, 255, 255));
  EXPECT_FALSE(panel->ShouldRunAsModal());
  panel->Show();
  PumpUntilIdle();
  ASSERT_TRUE(panel->IsVisible());
  ClickSwatch(VColorPanel::kSwatchRows * VColorPanel::kSwatchColumns - 8);  // black
  PumpUntilIdle();
  ClickSwatch(2);
  PumpUntilIdle();
  ClickIn("bOK");
  PumpUntilIdle();
  EXPECT_FALSE(panel->IsVisible());
  EXPECT_EQ(fHeard, (std::vector<std::string>{"#000000", VColorPanel::FormatHex(VColorPanel::GetSwatchColor(2)).ToUTF8(), "closed"}));
}

TEST_F(DialogsTest, TheFontPanelChoosesAFaceAndASizeAndCancelKeepsTheFont) {
  VFontPanel* panel = VFontPanel::Get();
  VRefPtr<VFont> start = VRefPtr<VFont>::Adopt(VFont::RetainFont(VString("DejaVu Sans"), 0, 12));
  panel->SetFont(start.Get());
  sLONG familyRow = -1;
  Then([&] {
    familyRow = RowOf("families", "DejaVu Sans");
    ClickRow("styles", "Bold Italic");
  });
  Then([&] { ClickIn("size", 20); });
  Then([&] { fServer.InjectKey(kKeyA, kWSModControl); });
  Then([&] { Type("20"); });
  Then([&] { fServer.InjectKey(kKeyReturn, 0); });
  ASSERT_TRUE(panel->RunModal());
  EXPECT_GE(familyRow, 0) << "the families listed hold the font's";
  VRefPtr<VFont> chosen = VRefPtr<VFont>::Adopt(panel->RetainFont());
  EXPECT_EQ(chosen->GetName().ToUTF8(), "DejaVu Sans");
  EXPECT_TRUE(chosen->IsBold());
  EXPECT_TRUE(chosen->IsItalic());
  EXPECT_EQ(chosen->GetSize(), 20);

  Then([&] { ClickRow("styles", "Regular"); });
  Then([&] { fServer.InjectKey(kKeyEscape, 0); });
  EXPECT_FALSE(panel->RunModal());
  chosen = VRefPtr<VFont>::Adopt(panel->RetainFont());
  EXPECT_TRUE(chosen->IsBold()) << "cancelled: the font before";
}

TEST_F(DialogsTest, AnItemListMovesItsSelectionByKeysAndScrollsByTheWheel) {
  VWindow window = OpenWindow(VRect(100, 100, 200, 200));
  VRefPtr<VItemList> list = VRefPtr<VItemList>::Adopt(new VItemList(VRect(0, 0, 200, 2 + 5 * VItemList::kRowHeight)));
  std::vector<VString> items;
  for (int i = 0; i < 20; ++i) items.emplace_back(std::to_string(i).c_str());
  list->SetItems(items);
  std::vector<sLONG> opened;
  list->SetOnOpen([&](sLONG i) { opened.push_back(i); });
  window.GetContentView()->AddChild(list.Get());
  Click(window, 50, sLONG(1 + 2.5 * VItemList::kRowHeight));
  EXPECT_EQ(list->GetSelected(), 2);
  for (uLONG key : {kKeyDown, kKeyDown, kKeyEnd}) fServer.InjectKey(key, 0);
  PumpUntilIdle();
  EXPECT_EQ(list->GetSelected(), 19);
  EXPECT_EQ(list->GetFirstVisible(), 15) << "the selection is kept in view";
  fServer.InjectWheel(window.GetNativeWindow(), 50, 20, -2);
  PumpUntilIdle();
  EXPECT_EQ(list->GetFirstVisible(), 9);
  fServer.InjectKey(kKeyReturn, 0);
  Click(window, 50, sLONG(1 + 0.5 * VItemList::kRowHeight), kWSButtonLeft, 2);
  EXPECT_EQ(opened, (std::vector<sLONG>{19, 9}));
  ExpectSameAsAFreshDrawing(window);
}

}  // namespace
}  // namespace nexa
