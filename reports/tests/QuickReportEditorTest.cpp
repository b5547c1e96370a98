// The quick report editor: the package of the built-in plug-in and its area numbers, the
// editor frame's command flags and settings, the list grid (hits, drops, column resizing, the
// size field), the cross-table cells and the break spacing dialog's values.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/base/VQzDialogResponder.h"
#include "app/base/VQzLocalizationManager.h"
#include "database/VDBTableContext.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/DialQzRec.h"
#include "forms/saisierec.h"
#include "forms/VFormContext.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "legacy/toolbox/intl/VKeyboardManager.h"
#include "legacy/toolbox/views/VClic.h"
#include "platform/fenestra/VWindow.h"
#include "platform/win32/Menus.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "plugins/sdk/QzPluginInterface.h"
#include "reports/CQR_BuilderPlugin.h"
#include "reports/CQR_Document.h"
#include "reports/CQR_DocumentStore.h"
#include "reports/quick_report/editor/CQRBreakSpacingDelegate.h"
#include "reports/quick_report/editor/CQR_AutoFormatDelegate.h"
#include "reports/quick_report/editor/DAvoziDoraze.h"
#include "reports/quick_report/editor/CQRCellBorderDelegate.h"
#include "reports/quick_report/editor/CQR_BuilderListView.h"
#include "reports/quick_report/editor/CQR_BuilderXView.h"
#include "reports/quick_report/editor/CQR_ColResizeDragger.h"
#include "reports/quick_report/editor/CQR_VFrameTextEdit.h"
#include "reports/quick_report/editor/VQz_Package.h"
#include "reports/tests/ReportViewerPlugin.h"

using namespace nexa;

namespace {

// An area's block as the host sends it: the event, the area's rectangle, its slot.
struct AreaCall {
  QzAreaEvent event{};
  int16_t rect[4] = {10, 20, 310, 420};
  uint8_t name[16] = {7, 'v', 'R', 'e', 'p', 'o', 'r', 't'};
  QzHandle slot = nullptr;
  QzAreaEventBlock Block() { return QzAreaEventBlock{&event, rect, name, &slot}; }
  int32_t Reference() const { return int32_t(reinterpret_cast<intptr_t>(slot)); }
};

void Send(QzHandle& package, AreaCall& area, uint16_t what, int64_t message = 0) {
  area.event = QzAreaEvent{};
  area.event.what = what;
  area.event.message = message;
  QzAreaEventBlock block = area.Block();
  int32_t result = 0;
  QuickReportPluginEntry(1, &block, &package, &result);
}

// The area drawn into pixels of that size, a row as long as the width.
void Draw(QzHandle& package, AreaCall& area, std::vector<uint32_t>& pixels, int32_t width, int32_t height) {
  QzAreaOffscreen offscreen{pixels.data(), width, width, height};
  area.event = QzAreaEvent{};
  area.event.what = QZ_AREA_UPDATE;
  area.event.picture = &offscreen;
  QzAreaEventBlock update = area.Block();
  int32_t result = 0;
  QuickReportPluginEntry(1, &update, &package, &result);
}

// The plug-in started and an area created through it: the area's editor (null when none).
CQR_BuilderPlugin* OpenArea(QzHandle& package, AreaCall& area) {
  int32_t result = 0;
  QuickReportPluginEntry(-1, nullptr, &package, &result);
  Send(package, area, QZ_AREA_CREATE);
  return VQz_Package::FindArea(area.Reference());
}

// An area opened with columns of these titles, 80 pixels wide: its list view, laid out.
CQR_BuilderListView* OpenAreaWithColumns(QzHandle& package, AreaCall& area, const std::vector<const char*>& titles) {
  CQR_BuilderPlugin* editor = OpenArea(package, area);
  if (!editor) return nullptr;
  for (const char* title : titles) {
    CQR_Column column;
    column.title = VString(title);
    column.width = 80;
    editor->GetDocument().GetColumns().push_back(column);
  }
  editor->GetListView()->Refresh();
  return editor->GetListView();
}

// A press on a cell of the area's list view, as the host sends it.
void PressCell(QzHandle& package, AreaCall& area, CQR_BuilderListView* view, sLONG column, sLONG line) {
  sLONG rect[4];
  view->GetGrid().CellRect(column, line, rect);
  area.event = QzAreaEvent{};
  area.event.what = QZ_AREA_MOUSE_DOWN;
  area.event.whereH = int16_t(area.rect[1] + rect[0] + 5);
  area.event.whereV = int16_t(area.rect[0] + view->GetRulerHeight() + rect[1] + 5);
  QzAreaEventBlock block = area.Block();
  int32_t result = 0;
  QuickReportPluginEntry(1, &block, &package, &result);
}

// A key as the host sends it: what the area answered.
int64_t SendKey(QzHandle& package, AreaCall& area, char16_t character, uint16_t modifiers = 0) {
  area.event = QzAreaEvent{};
  area.event.what = QZ_AREA_KEY;
  area.event.message = character;
  area.event.modifiers = modifiers;
  QzAreaEventBlock block = area.Block();
  int32_t result = 0;
  QuickReportPluginEntry(1, &block, &package, &result);
  return area.event.message;
}

// An editor frame of an area on no table, with columns titled as given.
std::unique_ptr<CQR_BuilderPlugin> NewEditor(const std::vector<const char*>& titles, sLONG kind = 0) {
  AreaCall area;
  area.event.what = QZ_AREA_CREATE;
  QzAreaEventBlock block = area.Block();
  auto editor = std::make_unique<CQR_BuilderPlugin>(block);
  editor->GetDocument().SetKind(kind);
  auto& columns = editor->GetDocument().GetColumns();
  for (size_t i = 0; i < titles.size(); ++i) {
    if (kind == 1) {
      columns[i].title = columns[i].data = VString(titles[i]);
      continue;
    }
    CQR_Column column;
    column.title = column.data = VString(titles[i]);
    column.width = 80;
    columns.push_back(column);
  }
  return editor;
}

}  // namespace

TEST(QuickReportEditor, AreaNumbersWrapAfter4095SkippingThoseInUse) {
  std::vector<std::unique_ptr<CQR_BuilderPlugin>> areas;
  std::set<sLONG> numbers;
  // Fill every number there is; the ones other areas hold now are skipped.
  while (true) {
    auto area = std::make_unique<CQR_BuilderPlugin>(nullptr, CQR_BuilderPlugin::Options());
    if (area->GetAreaReference() == 0) break;
    EXPECT_GE(area->GetAreaReference(), 0x70000001);
    EXPECT_LE(area->GetAreaReference(), 0x70000FFF);
    EXPECT_TRUE(numbers.insert(area->GetAreaReference()).second) << "numbers are never given twice";
    areas.push_back(std::move(area));
    ASSERT_LE(areas.size(), 4095u);
  }
  EXPECT_EQ(VQz_Package::CountAreas(), 4095);
  // A number freed in the middle is the next one given, after the counter wrapped.
  const sLONG freed = areas[100]->GetAreaReference();
  areas[100].reset();
  EXPECT_EQ(VQz_Package::FindArea(freed), nullptr);
  auto again = std::make_unique<CQR_BuilderPlugin>(nullptr, CQR_BuilderPlugin::Options());
  EXPECT_EQ(again->GetAreaReference(), freed);
  EXPECT_EQ(VQz_Package::FindArea(freed), again.get());
  EXPECT_EQ(VQz_Package::RegisterArea(again.get()), freed) << "a registered frame keeps its number";
  EXPECT_EQ(VQz_Package::RegisterArea(nullptr), 0);
}

TEST(QuickReportEditor, CommandFlagsStopAt3006) {
  CQR_BuilderPlugin area(nullptr, CQR_BuilderPlugin::Options());
  EXPECT_FALSE(area.IsCommandEnabled(3007)) << "no flag: disabled";
  EXPECT_FALSE(area.IsCommandEnabled(-1));
  EXPECT_TRUE(area.IsCommandEnabled(3006));
  area.SetCommandEnabled(3006, false);
  EXPECT_FALSE(area.IsCommandEnabled(3006));
  area.SetCommandEnabled(3006, true);
  EXPECT_TRUE(area.IsCommandEnabled(3006));
  // A disabled command does nothing.
  area.SetCommandEnabled(2051, false);
  EXPECT_FALSE(area.DoCommand(2051));
  EXPECT_EQ(area.GetDocument().GetLayout().editorOptions[1], 1);
  area.SetCommandEnabled(2051, true);
  EXPECT_TRUE(area.DoCommand(2051));
  EXPECT_EQ(area.GetDocument().GetLayout().editorOptions[1], 0);
}

TEST(QuickReportEditor, WidthsAndOptionsAsMethodsReadThem) {
  auto editor = NewEditor({"Name", "A much longer title of a column"});
  auto& columns = editor->GetDocument().GetColumns();
  columns[1].width = 0;
  EXPECT_EQ(editor->GetColumnWidth(0), 80);
  EXPECT_LT(editor->GetColumnWidth(1), -40) << "automatic: minus the width it takes";
  EXPECT_EQ(editor->GetColumnWidth(2), 0) << "out of range";
  EXPECT_EQ(editor->GetColumnWidth(0x8000), 0);
  editor->SetColumnWidth(0, -5);
  EXPECT_LT(editor->GetColumnWidth(0), 0) << "below 1 is automatic";
  EXPECT_EQ(editor->GetOption(3), -1);
  editor->SetOption(2, 1);
  editor->SetOption(2, 3);
  EXPECT_EQ(editor->GetOption(2), 1) << "a unit that is none keeps the one set";
  EXPECT_EQ(editor->GetAreaOption(7), 1) << "context menus on at first";
  editor->SetAreaOption(7, 0);
  EXPECT_EQ(editor->GetAreaOption(7), 0);
  EXPECT_EQ(editor->GetAreaOption(8), -1);
}

TEST(QuickReportEditor, ThePackageGivesEachAreaItsEditorAndKeepsOneCurrent) {
  QzHandle package = nullptr;
  int32_t result = 0;
  QuickReportPluginEntry(-1, nullptr, &package, &result);
  ASSERT_NE(package, nullptr);
  ASSERT_EQ(GetQuickReportPackage(), package);
  AreaCall first, second;
  Send(package, first, QZ_AREA_CREATE);
  Send(package, second, QZ_AREA_CREATE);
  CQR_BuilderPlugin* one = VQz_Package::FindArea(first.Reference());
  CQR_BuilderPlugin* two = VQz_Package::FindArea(second.Reference());
  ASSERT_NE(one, nullptr) << "the slot holds the area's number";
  ASSERT_NE(two, nullptr);
  EXPECT_NE(one, two);
  EXPECT_FALSE(one->IsStandalone());
  const auto current = [&] { return static_cast<VQz_Package*>(package)->GetCurrentArea(); };
  Send(package, first, QZ_AREA_MOUSE_DOWN);
  EXPECT_EQ(current(), one);
  Send(package, second, QZ_AREA_SELECTED, 1);
  EXPECT_EQ(current(), one) << "message 1: forwarded, the current area stays";
  Send(package, second, QZ_AREA_SELECTED);
  EXPECT_EQ(current(), two);
  Send(package, second, QZ_AREA_DESELECTED);
  EXPECT_EQ(current(), nullptr);
  // A page change drops the current area, and only that one.
  Send(package, first, QZ_AREA_MOUSE_DOWN);
  Send(package, second, 71);
  EXPECT_EQ(current(), one) << "not the current area: nothing changes";
  Send(package, first, 71);
  EXPECT_EQ(current(), nullptr);
  Send(package, first, QZ_AREA_CLOSE);
  EXPECT_EQ(VQz_Package::FindArea(first.Reference()), nullptr) << "the editor ends with its area";
  Send(package, second, 20 /* any event of an area */);
  Send(package, second, QZ_AREA_CLOSE);
  EXPECT_EQ(VQz_Package::FindArea(second.Reference()), nullptr);
  QuickReportPluginEntry(-2, nullptr, &package, &result);
  EXPECT_EQ(package, nullptr);
  EXPECT_EQ(GetQuickReportPackage(), nullptr);
}

// The plug-in ending with a report area still open says so in the program's own words.
TEST(QuickReportEditor, EndingWithAnAreaOpenAlertsInTheProgramsText) {
  // The program's texts as it loads them, put back as they were afterwards.
  VRefPtr<VQzLocalizationManager> kept(VQzLocalizationManager::GetApplicationManager());
  auto texts = VRefPtr<VQzLocalizationManager>::Adopt(new VQzLocalizationManager());
  ASSERT_EQ(texts->LoadLocalizationFolder(QZ_SOURCE_DIR "/app/Resources", "en"), VE_OK);
  VQzLocalizationManager::SetApplicationManager(texts.Get());
  struct Restore {
    VQzLocalizationManager* manager;
    ~Restore() { VQzLocalizationManager::SetApplicationManager(manager); }
  } restore{kept.Get()};
  QzHandle package = nullptr;
  int32_t result = 0;
  QuickReportPluginEntry(-1, nullptr, &package, &result);
  ASSERT_NE(package, nullptr);
  AreaCall area;
  Send(package, area, QZ_AREA_CREATE);
  VQzScriptedDialogResponder responder;
  {
    StDialogResponderInstaller installed(&responder);
    QuickReportPluginEntry(-2, nullptr, &package, &result);
  }
  ASSERT_EQ(responder.GetRequests().size(), 1u);
  const auto& asked = responder.GetRequests().front().texts;
  ASSERT_FALSE(asked.empty());
  EXPECT_EQ(asked.front().second.ToUTF8(),
            "Some report areas are still open: they close with the quick report editor.");
  VString item;
  GetIndexedStringOrRef(14903, 1, item);
  EXPECT_EQ(item.ToUTF8(), "Alternate colour");
  // The area outlives the plug-in; the next start closes it.
  QuickReportPluginEntry(-1, nullptr, &package, &result);
  Send(package, area, QZ_AREA_CLOSE);
  EXPECT_EQ(VQz_Package::FindArea(area.Reference()), nullptr);
  QuickReportPluginEntry(-2, nullptr, &package, &result);
}

// The host's holds on the package: one per plug-in list, that is per database open.
TEST(QuickReportEditor, EveryPluginListSharesTheOnePackageAndTheLastToLetGoDeletesIt) {
  QzHandle first = nullptr, second = nullptr;
  int32_t result = 0;
  QuickReportPluginEntry(-1, nullptr, &first, &result);
  QuickReportPluginEntry(-1, nullptr, &second, &result);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(second, first) << "a second database open makes no second package";
  EXPECT_EQ(GetQuickReportPackage(), first);
  QuickReportPluginEntry(-2, nullptr, &first, &result);
  EXPECT_EQ(first, nullptr);
  EXPECT_EQ(GetQuickReportPackage(), second) << "still held by the other list";
  AreaCall area;
  Send(second, area, QZ_AREA_CREATE);
  EXPECT_NE(VQz_Package::FindArea(area.Reference()), nullptr);
  Send(second, area, QZ_AREA_CLOSE);
  QuickReportPluginEntry(-2, nullptr, &second, &result);
  EXPECT_EQ(second, nullptr);
  EXPECT_EQ(GetQuickReportPackage(), nullptr);
  QuickReportPluginEntry(-2, nullptr, &second, &result);  // nothing held: nothing happens
  EXPECT_EQ(GetQuickReportPackage(), nullptr);
}

TEST(QuickReportEditor, AFormsAreaIsDrawnTakesReportFilesResizesColumnsAndHasOneEditor) {
  QzHandle package = nullptr;
  int32_t result = 0;
  AreaCall area;
  CQR_BuilderPlugin* editor = OpenArea(package, area);
  ASSERT_NE(editor, nullptr);
  // The host asking again for the same area gets the editor it has, not a second one.
  const sLONG areas = VQz_Package::CountAreas();
  Send(package, area, QZ_AREA_CREATE);
  EXPECT_EQ(VQz_Package::FindArea(area.Reference()), editor);
  EXPECT_EQ(VQz_Package::CountAreas(), areas);

  // The update: the view's grey background and its ruler in the area's pixels.
  constexpr int32_t kWidth = 200, kHeight = 120, kRow = 210;
  std::vector<uint32_t> pixels(size_t(kRow) * kHeight, 0x00123456u);
  QzAreaOffscreen offscreen{pixels.data(), kRow, kWidth, kHeight};
  const auto call = [&](uint16_t what, void* picture, int16_t v = 0, int16_t h = 0) {
    area.event = QzAreaEvent{};
    area.event.what = what;
    area.event.picture = picture;
    area.event.whereV = v;
    area.event.whereH = h;
    QzAreaEventBlock block = area.Block();
    QuickReportPluginEntry(1, &block, &package, &result);
    return area.event;
  };
  call(QZ_AREA_UPDATE, &offscreen);
  EXPECT_EQ(pixels[size_t(kHeight - 1) * kRow + kWidth - 1], 0x00ECECECu) << "the view's background";
  EXPECT_EQ(pixels[size_t(kHeight - 1) * kRow + kWidth], 0x00123456u) << "past the width: untouched";
  EXPECT_NE(pixels[size_t(2) * kRow + 2], 0x00123456u) << "the ruler";
  call(QZ_AREA_UPDATE, nullptr);  // nothing to draw into: nothing happens

  // A report file dragged over the area is taken, and dropped it becomes the area's report.
  const std::filesystem::path folder = std::filesystem::temp_directory_path() / ("qr-drop-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  CQR_BuilderPlugin stored(nullptr, CQR_BuilderPlugin::Options());
  for (const char* title : {"Name", "City"}) stored.GetDocument().GetColumns().emplace_back(VString(title), 0, false);
  for (auto& column : stored.GetDocument().GetColumns()) column.data = column.title;
  const std::string good = (folder / "Two.QQR").string(), text = (folder / "Two.txt").string(),
                    broken = (folder / "Broken.qqr").string();
  std::ofstream(good, std::ios::binary) << WriteReportDocument(stored.GetDocument());
  std::ofstream(text, std::ios::binary) << WriteReportDocument(stored.GetDocument());
  std::ofstream(broken, std::ios::binary) << "\x80\x1A\x00\x02MROF";
  const auto drag = [&](uint16_t what, const std::string& path) {
    QzAreaDrop drop{path.data(), int32_t(path.size())};
    return call(what, &drop, 50, 60).message;
  };
  EXPECT_EQ(drag(QZ_AREA_DRAG, good), QZ_AREA_DRAG_TAKEN);
  EXPECT_NE(drag(QZ_AREA_DRAG, text), QZ_AREA_DRAG_TAKEN) << "no report file";
  EXPECT_NE(drag(QZ_AREA_DRAG, "Two.qqr"), QZ_AREA_DRAG_TAKEN) << "a relative path names no file";
  EXPECT_NE(drag(QZ_AREA_DRAG, (folder / "None.qqr").string()), QZ_AREA_DRAG_TAKEN);
  EXPECT_NE(call(QZ_AREA_DRAG, nullptr).message, QZ_AREA_DRAG_TAKEN) << "a drag of no file";
  drag(QZ_AREA_DROP, text);
  EXPECT_TRUE(editor->GetDocument().GetColumns().empty()) << "what it does not take changes nothing";
  drag(QZ_AREA_DROP, good);
  ASSERT_EQ(editor->GetDocument().GetColumns().size(), 2u);
  EXPECT_EQ(editor->GetDocument().GetColumns()[1].title.ToUTF8(), "City");
  // A file that is no report leaves the report as it was and says why.
  drag(QZ_AREA_DROP, broken);
  EXPECT_EQ(editor->GetDocument().GetColumns().size(), 2u);
  EXPECT_FALSE(editor->GetError().IsEmpty());

  // Column 1's right edge pressed in the area: the moves resize it, down to 10 px, 20 px off
  // vertically it has its width back, the release ends it.
  CQR_BuilderListView* view = editor->GetListView();
  view->Refresh();
  const sLONG width = editor->GetListView()->GetColumnWidth(1);
  const int16_t edgeH = int16_t(area.rect[1] + view->GetGrid().ColumnLeft(2) - 1);
  const int16_t edgeV = int16_t(area.rect[0] + view->GetRulerHeight() + 5);
  call(QZ_AREA_MOUSE_DOWN, nullptr, edgeV, edgeH);
  call(QZ_AREA_MOUSE_OVER, nullptr, edgeV, int16_t(edgeH - 200));
  EXPECT_EQ(editor->GetDocument().GetColumns()[0].width, 10);
  call(QZ_AREA_MOUSE_OVER, nullptr, int16_t(edgeV + 25), int16_t(edgeH + 30));
  EXPECT_EQ(editor->GetDocument().GetColumns()[0].width, width);
  call(QZ_AREA_MOUSE_UP, nullptr, edgeV, int16_t(edgeH + 30));
  EXPECT_EQ(editor->GetDocument().GetColumns()[0].width, width + 30);
  call(QZ_AREA_MOUSE_OVER, nullptr, edgeV, int16_t(edgeH + 90));
  EXPECT_EQ(editor->GetDocument().GetColumns()[0].width, width + 30) << "released: no resize";
  // Keys the editor does not use go back to the form.
  area.event = QzAreaEvent{};
  area.event.what = QZ_AREA_KEY;
  area.event.message = 'a';
  QzAreaEventBlock key = area.Block();
  QuickReportPluginEntry(1, &key, &package, &result);
  EXPECT_EQ(area.event.message, QZ_AREA_NOT_HANDLED);
  std::filesystem::remove_all(folder);
  Send(package, area, QZ_AREA_CLOSE);
  EXPECT_EQ(VQz_Package::FindArea(area.Reference()), nullptr);
  QuickReportPluginEntry(-2, nullptr, &package, &result);
}

// In a form's area a second press on the one chosen cell edits its text there: the keys typed
// go to it, enter stores it as the title, a press elsewhere stores what was typed too. The
// detail cell of a column without data has no format to edit.
TEST(QuickReportEditor, AFormsAreaEditsACellsTextInPlace) {
  QzHandle package = nullptr;
  int32_t result = 0;
  AreaCall area;
  CQR_BuilderListView* view = OpenAreaWithColumns(package, area, {"Name", "Note"});
  ASSERT_NE(view, nullptr);
  auto& columns = view->GetDocument().GetColumns();
  columns[0].data = VString("[People]Name");
  view->Refresh();
  const auto press = [&](sLONG column, sLONG line) { PressCell(package, area, view, column, line); };
  const auto type = [&](const std::string& keys) {
    int64_t answer = 0;
    for (char key : keys) answer = SendKey(package, area, char16_t(uint8_t(key)));
    return answer;
  };
  const auto typed = [&] {
    VString text;
    view->GetTextEditor()->GetTextAsString(text);
    return text.ToUTF8();
  };
  press(1, 1);
  EXPECT_FALSE(view->IsEditingText()) << "the first press chooses the cell";
  press(1, 1);
  ASSERT_TRUE(view->IsEditingText());
  EXPECT_EQ(view->GetEditedColumn(), 1);
  EXPECT_EQ(view->GetEditedLine(), 1);
  EXPECT_EQ(typed(), "Name") << "the edit starts from the cell's text";
  EXPECT_NE(type("Total"), QZ_AREA_NOT_HANDLED);
  EXPECT_EQ(typed(), "Total") << "the text was chosen: typing replaces it";
  // Drawn while edited: the editor's text over the cell.
  constexpr int32_t kWidth = 240, kHeight = 120;
  std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0);
  Draw(package, area, pixels, kWidth, kHeight);
  sLONG cell[4];
  view->GetGrid().CellRect(1, 1, cell);
  bool ink = false;
  for (sLONG y = cell[1] + view->GetRulerHeight() + 1; y < cell[1] + view->GetRulerHeight() + cell[3]; ++y)
    for (sLONG x = cell[0] + 1; x < cell[0] + cell[2] && x < kWidth; ++x)
      ink = ink || ((pixels[size_t(y) * kWidth + size_t(x)] >> 16) & 0xFF) < 128;
  EXPECT_TRUE(ink) << "the typed text shows in the cell";
  EXPECT_EQ(columns[0].title.ToUTF8(), "Name") << "nothing stored before the entry ends";
  type("\x03");
  EXPECT_FALSE(view->IsEditingText());
  EXPECT_EQ(columns[0].title.ToUTF8(), "Total");
  EXPECT_EQ(type("x"), QZ_AREA_NOT_HANDLED) << "no cell edited: the key is the form's";
  // A press elsewhere ends the edit with what was typed.
  press(2, 1);
  press(2, 1);
  ASSERT_TRUE(view->IsEditingText());
  type("Memo");
  press(1, 3);
  EXPECT_FALSE(view->IsEditingText());
  EXPECT_EQ(columns[1].title.ToUTF8(), "Memo");
  // The detail cell: a format for the column with data, nothing for the one without.
  press(2, 2);
  press(2, 2);
  EXPECT_FALSE(view->IsEditingText());
  press(1, 2);
  press(1, 2);
  ASSERT_TRUE(view->IsEditingText());
  type("###");
  type("\t");
  EXPECT_EQ(columns[0].format.ToUTF8(), "###");
  Send(package, area, QZ_AREA_CLOSE);
  QuickReportPluginEntry(-2, nullptr, &package, &result);
}

// The keys a form hands a cell edited in its area (UTF-16 characters, the control codes, Ctrl as
// the command modifier) and the ways the edit ends: what the title keeps, and whether the cell is
// still edited. Keys the edit takes are never the form's.
TEST(QuickReportEditor, ACellEditedInAnAreaKeepsWhatItsKeysMade) {
  constexpr uint16_t kCtrl = QZ_AREA_MOD_COMMAND | QZ_AREA_MOD_CONTROL, kShift = QZ_AREA_MOD_SHIFT;
  // A key, or (what) one of the form's edit commands.
  struct Key {
    char16_t character;
    uint16_t modifiers = 0;
    uint16_t what = 0;
  };
  // 0 for no end; QZ_AREA_DESELECTED for the focus leaving the area.
  struct Case {
    const char* name;
    std::vector<Key> keys;
    uint16_t ending;
    const char* title;
    bool editing;
  };
  const auto text = [](std::u16string_view typed) {
    std::vector<Key> keys;
    for (char16_t c : typed) keys.push_back({c});
    return keys;
  };
  const auto join = [](std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  };
  const std::vector<Key> copyToEnd = {{u'a', kCtrl}, {u'c', kCtrl}, {4}};
  const Case cases[] = {
      {"beyond the Mac set, then enter", join(text(u"Zo\u00EB\u20AC\u03A9\u65E5"), {{3}}), 0,
       "Zo\u00EB\u20AC\u03A9\u65E5", false},
      {"low bytes of tab and enter are characters", text(u"\u0109\u0103"), 0, "Name", true},
      {"return stores", join(text(u"ab"), {{13}}), 0, "ab", false},
      {"the focus leaving stores", text(u"ab"), QZ_AREA_DESELECTED, "ab", false},
      {"escape drops the cell's edit only", join(text(u"ab"), {{27}}), 0, "Name", false},
      {"select all, copy, paste twice", join(copyToEnd, {{u'v', kCtrl}, {u'v', kCtrl}}), QZ_AREA_DESELECTED,
       "NameNameName", false},
      {"undo takes the last paste back", join(copyToEnd, {{u'v', kCtrl}, {u'v', kCtrl}, {u'z', kCtrl}}),
       QZ_AREA_DESELECTED, "NameName", false},
      {"redo puts it again", join(copyToEnd, {{u'v', kCtrl}, {u'z', kCtrl}, {u'z', kCtrl | kShift}}),
       QZ_AREA_DESELECTED, "NameName", false},
      {"shift types capitals", {{u'Q', kShift}}, QZ_AREA_DESELECTED, "Q", false},
      {"copied and pasted beyond the Mac set",
       join(text(u"\u65E5\u00EB"), {{u'a', kCtrl}, {u'c', kCtrl}, {4}, {u'v', kCtrl}}), QZ_AREA_DESELECTED,
       "\u65E5\u00EB\u65E5\u00EB", false},
      {"the form's edit commands",
       {{0, 0, QZ_AREA_SELECT_ALL}, {0, 0, QZ_AREA_COPY}, {4}, {0, 0, QZ_AREA_PASTE}, {0, 0, QZ_AREA_PASTE},
        {0, 0, QZ_AREA_UNDO}},
       QZ_AREA_DESELECTED, "NameName", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QzHandle package = nullptr;
    int32_t result = 0;
    AreaCall area;
    CQR_BuilderListView* view = OpenAreaWithColumns(package, area, {"Name"});
    ASSERT_NE(view, nullptr);
    auto& columns = view->GetDocument().GetColumns();
    PressCell(package, area, view, 1, 1);
    PressCell(package, area, view, 1, 1);
    ASSERT_TRUE(view->IsEditingText());
    for (const Key& key : c.keys) {
      if (key.what) Send(package, area, key.what);
      const int64_t answer = key.what ? area.event.message : SendKey(package, area, key.character, key.modifiers);
      EXPECT_NE(answer, QZ_AREA_NOT_HANDLED) << int(key.character) << " " << key.what;
    }
    if (c.ending) Send(package, area, c.ending);
    EXPECT_EQ(view->IsEditingText(), c.editing);
    EXPECT_EQ(columns[0].title.ToUTF8(), VString(c.title).ToUTF8());
    Send(package, area, QZ_AREA_CLOSE);
    QuickReportPluginEntry(-2, nullptr, &package, &result);
  }
}

// The cell edited in an area shows its text chosen (the highlight behind it), then its caret
// after End, in the editor's size: the text as tall as the other cells' of its line.
TEST(QuickReportEditor, ACellEditedInAnAreaShowsItsSelectionAndCaret) {
  QzHandle package = nullptr;
  int32_t result = 0;
  AreaCall area;
  CQR_BuilderListView* view = OpenAreaWithColumns(package, area, {"Name", "Name"});
  ASSERT_NE(view, nullptr);
  constexpr int32_t kWidth = 300, kHeight = 120;
  std::vector<uint32_t> pixels(size_t(kWidth) * kHeight, 0);
  const auto draw = [&] { Draw(package, area, pixels, kWidth, kHeight); };
  sLONG cells[2][4];
  view->GetGrid().CellRect(1, 1, cells[0]);
  view->GetGrid().CellRect(2, 1, cells[1]);
  const sLONG ruler = view->GetRulerHeight();
  // The rows a cell has ink on, and the longest run of ink down one of its columns.
  struct Ink {
    sLONG top = -1, bottom = -1, run = 0;
    bool highlight = false;
  };
  const auto ink = [&](const sLONG cell[4]) {
    Ink out;
    for (sLONG x = cell[0] + 2; x < cell[0] + cell[2] - 1 && x < kWidth; ++x) {
      sLONG run = 0;
      for (sLONG y = cell[1] + ruler + 1; y < cell[1] + ruler + cell[3] && y < kHeight; ++y) {
        const uint32_t p = pixels[size_t(y) * kWidth + size_t(x)];
        const int r = int((p >> 16) & 0xFF), b = int(p & 0xFF);
        out.highlight = out.highlight || b - r > 40;
        run = r < 100 ? run + 1 : 0;
        out.run = std::max(out.run, run);
        if (r < 100) {
          if (out.top < 0 || y < out.top) out.top = y;
          out.bottom = std::max(out.bottom, y);
        }
      }
    }
    return out;
  };
  PressCell(package, area, view, 1, 1);
  PressCell(package, area, view, 1, 1);
  ASSERT_TRUE(view->IsEditingText());
  draw();
  const Ink chosen = ink(cells[0]), other = ink(cells[1]);
  EXPECT_TRUE(chosen.highlight) << "the text is chosen";
  EXPECT_FALSE(other.highlight);
  EXPECT_EQ(chosen.bottom - chosen.top, other.bottom - other.top) << "the same text as tall as the next cell's";
  SendKey(package, area, 4);
  draw();
  const Ink caret = ink(cells[0]);
  EXPECT_FALSE(caret.highlight) << "nothing chosen after End";
  EXPECT_GT(caret.run, other.run) << "the caret, a line's height, taller than any letter";
  Send(package, area, QZ_AREA_CLOSE);
  QuickReportPluginEntry(-2, nullptr, &package, &result);
}

// The cell editor's own menu opens under the pointer, on the screen: the area's form window is
// away from the screen's corner, and the click comes in the area's coordinates.
TEST(QuickReportEditor, ACellEditorsMenuInAnAreaOpensUnderThePointer) {
  struct Tracker : win32::IMenuTracker {
    win32::UINT Track(win32::HMENU, win32::UINT, int x, int y, win32::IMenuOwner*) override {
      points.emplace_back(x, y);
      return 0;
    }
    std::vector<std::pair<int, int>> points;
  } tracker;
  VHeadlessWindowServer server(1024, 768);
  IWindowServer* serverBefore = GetWindowServer();
  SetWindowServer(&server);
  const WindowID window = server.CreateWindow(EWindowKind::Document, VRect(300, 200, 500, 400), VString("Form"), 0);
  server.ShowWindow(window, true);
  QzHandle package = nullptr;
  int32_t result = 0;
  AreaCall area;
  CQR_BuilderListView* view = OpenAreaWithColumns(package, area, {"Name"});
  ASSERT_NE(view, nullptr);
  PressCell(package, area, view, 1, 1);
  PressCell(package, area, view, 1, 1);
  ASSERT_TRUE(view->IsEditingText());
  sLONG cell[4];
  view->GetGrid().CellRect(1, 1, cell);
  const sLONG inWindowX = area.rect[1] + cell[0] + 10, inWindowY = area.rect[0] + view->GetRulerHeight() + cell[1] + 5;
  server.InjectMouseMove(window, inWindowX, inWindowY);
  win32::IMenuTracker* trackerBefore = win32::GetMenuTracker();
  win32::SetMenuTracker(&tracker);
  area.event = QzAreaEvent{};
  area.event.what = QZ_AREA_MOUSE_DOWN;
  area.event.whereH = int16_t(inWindowX);
  area.event.whereV = int16_t(inWindowY);
  area.event.modifiers = QZ_AREA_MOD_RIGHT_BUTTON;
  QzAreaEventBlock block = area.Block();
  QuickReportPluginEntry(1, &block, &package, &result);
  win32::SetMenuTracker(trackerBefore);
  EXPECT_TRUE(view->IsEditingText()) << "the click was the editor's";
  ASSERT_EQ(tracker.points.size(), 1u);
  EXPECT_EQ(tracker.points[0], std::make_pair(int(300 + inWindowX), int(200 + inWindowY)));
  Send(package, area, QZ_AREA_CLOSE);
  QuickReportPluginEntry(-2, nullptr, &package, &result);
  SetWindowServer(serverBefore);
  server.DestroyWindow(window);
}

// A cross table edits its two titles in place, and only those: a second click on the reference
// of the values across the top chooses it again and edits nothing.
TEST(QuickReportEditor, ACrossTableEditsItsTitlesInPlace) {
  auto editor = NewEditor({"Region", "Item", "Amount"}, 1);
  editor->SetReportKind(1);
  CQR_BuilderXView* view = editor->GetXView();
  ASSERT_NE(view, nullptr);
  view->Layout();
  const auto press = [&](sLONG index) {
    sLONG rect[4];
    view->CellRect(index, rect);
    oldbox::VClic click(rect[0] + rect[2] / 2, rect[1] + rect[3] / 2);
    view->MouseDown(click);
  };
  for (sLONG index : {1, 2}) {
    press(index);
    press(index);
    EXPECT_EQ(view->IsEditingText(), index == 2) << index;
  }
  for (char key : std::string("Sales")) EXPECT_TRUE(view->EditKey(UniChar(key), 0));
  editor->EndTextEdit();
  EXPECT_FALSE(view->IsEditingText());
  EXPECT_EQ(view->GetCellText(2).ToUTF8(), "Sales");
  EXPECT_FALSE(view->EditKey(u'x', 0)) << "nothing edited";
}

TEST(QuickReportEditor, ListGridHitsAndFieldDrops) {
  auto editor = NewEditor({"Name", "Age"});
  CQR_BuilderListView* view = editor->GetListView();
  ASSERT_NE(view, nullptr);
  view->Refresh();
  CQR_BLVColumnArray& grid = view->GetGrid();
  ASSERT_EQ(grid.ColumnCount(), 3);
  EXPECT_EQ(grid.LineCount(), 4) << "reference, title, detail and the total";
  const sLONG left1 = grid.ColumnLeft(1), left2 = grid.ColumnLeft(2);
  EXPECT_EQ(left2 - left1, 80);
  sLONG column = -1, line = -1;
  EXPECT_EQ(grid.HitTest(left1 + 40, 5, column, line), CQR_BLVColumnArray::kInside);
  EXPECT_EQ(column, 1);
  EXPECT_EQ(line, 0);
  EXPECT_EQ(grid.HitTest(left1 + 1, 5, column, line), CQR_BLVColumnArray::kInside) << "column 1's left edge is none";
  EXPECT_EQ(grid.HitTest(left2 + 1, 5, column, line), CQR_BLVColumnArray::kLeftEdge);
  EXPECT_EQ(grid.HitTest(left2 - 2, 5, column, line), CQR_BLVColumnArray::kRightEdge);
  struct Drop {
    sLONG x, target;
  };
  const Drop drops[] = {
      {left1 + 9, 1},     // within 10 px of column 1's left edge: a new column before it
      {left1 + 40, -1},   // in the middle: column 1's field replaced
      {left2 - 10, 2},    // within 10 px of its right edge: a new column after it
      {left2 + 5, 2},     // of column 2's left edge: before column 2
      {left1 / 2, 1},     // the header column's middle: before column 1
      {left2 + 200, 3},   // past the last column: appended
  };
  for (const Drop& drop : drops) EXPECT_EQ(grid.DropColumn(drop.x, 0), drop.target) << "at x " << drop.x;
  // The view notes the target of the drag; the frame makes the change on the drop.
  oldbox::VClic click(0, 0);
  CQR_ColResizeDragger none(view, editor.get(), click);
  EXPECT_TRUE(view->AcceptsDrag(none, left2 - 5, view->GetRulerHeight() + 5));
  EXPECT_TRUE(editor->DropField(0) == false) << "no field of a table";
}

TEST(QuickReportEditor, ResizingStopsAt10PixelsAndAVerticalEscapeRestores) {
  EXPECT_EQ(CQR_ColResizeDragger::NewWidth(80, -100, 0), 10);
  EXPECT_EQ(CQR_ColResizeDragger::NewWidth(80, 30, 19), 110);
  EXPECT_EQ(CQR_ColResizeDragger::NewWidth(80, 30, 20), 80);
  EXPECT_EQ(CQR_ColResizeDragger::NewWidth(80, 30, -20), 80);
  auto editor = NewEditor({"Name", "Age"});
  CQR_BuilderListView* view = editor->GetListView();
  view->Refresh();
  const sLONG edge = view->GetGrid().ColumnLeft(2) - 1;  // column 1's right edge
  const sLONG y = view->GetRulerHeight() + 5;
  oldbox::VClic click(edge, y);
  CQR_ColResizeDragger dragger(view, editor.get(), click);
  dragger.Start();
  EXPECT_EQ(dragger.GetColumn(), 1);
  dragger.Track(-100, 0);
  EXPECT_EQ(editor->GetDocument().GetColumns()[0].width, 10);
  dragger.Track(130, 0);  // 30 past the start
  EXPECT_EQ(editor->GetDocument().GetColumns()[0].width, 110);
  dragger.Track(0, 20);
  EXPECT_EQ(editor->GetDocument().GetColumns()[0].width, 80) << "20 px away vertically: the starting width";
  dragger.Track(0, -5);
  EXPECT_EQ(editor->GetDocument().GetColumns()[0].width, 110) << "back within 19 px: resizing again";
  // A press on column 2's left edge resizes column 1.
  oldbox::VClic onLeft(view->GetGrid().ColumnLeft(2) + 1, y);
  CQR_ColResizeDragger left(view, editor.get(), onLeft);
  left.Start();
  EXPECT_EQ(left.GetColumn(), 1);
}

TEST(QuickReportEditor, TheSizeFieldGivesSizesUpTo99) {
  auto editor = NewEditor({"Name"});
  CQR_BuilderListView* view = editor->GetListView();
  ASSERT_TRUE(view->SelectRange(1, 2, 1, 2));  // the detail cell
  editor->SetCommandText(1001, VString("150"));
  view->Notify(view, 1001, nullptr);
  const CQR_FontInfo* style = editor->GetDocument().FindCellStyle(1, 1);
  ASSERT_NE(style, nullptr);
  EXPECT_EQ(style->size, 99);
  editor->SetCommandText(1001, VString("14"));
  view->Notify(view, 1001, nullptr);
  EXPECT_EQ(editor->GetDocument().FindCellStyle(1, 1)->size, 14);
  EXPECT_FALSE(view->SelectRange(1, 2, 5, 2)) << "past the grid";
}

TEST(QuickReportEditor, CrossTableCells7And8SelectTogether) {
  auto editor = NewEditor({"City", "Year", "Sales"}, 1);
  ASSERT_EQ(editor->GetReportKind(), 1);
  CQR_BuilderXView* view = editor->GetXView();
  ASSERT_EQ(static_cast<CQR_BuilderView*>(view), editor->GetCurrentView());
  view->SelectCell(7);
  EXPECT_TRUE(view->IsCellSelected(8));
  sLONG left = 0, top = 0, right = 0, bottom = 0;
  view->GetSelection(left, top, right, bottom);
  EXPECT_EQ(left, 2);
  EXPECT_EQ(top, 3);
  EXPECT_EQ(right, 3);
  EXPECT_EQ(bottom, 3);
  view->SelectCell(8);
  EXPECT_TRUE(view->IsCellSelected(7));
  view->SelectCell(0);
  view->GetSelection(left, top, right, bottom);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 3);
  EXPECT_FALSE(view->IsCellSelected(0)) << "the corner is never selected";
  view->SetSelection(2, 3, 9, 9);
  EXPECT_TRUE(view->IsCellSelected(7));
  EXPECT_FALSE(view->IsCellSelected(4));
  view->Layout();
  EXPECT_GE(view->GetColumnWidth(0), 40) << "an automatic column is at least 40 px";
  // Fields go to the three references only.
  oldbox::VClic click(0, 0);
  CQR_ColResizeDragger dragger(view, editor.get(), click);
  sLONG rect[4];
  view->CellRect(3, rect);
  EXPECT_TRUE(view->AcceptsDrag(dragger, rect[0] + 5, rect[1] + 5));
  EXPECT_EQ(editor->TakeDropTarget(), -2) << "the line reference";
  view->CellRect(5, rect);
  EXPECT_FALSE(view->AcceptsDrag(dragger, rect[0] + 5, rect[1] + 5));
}

TEST(QuickReportEditor, BreakSpacingDialogValues) {
  struct Case {
    sWORD value;
    sLONG add, page, nothing, points, percent, vPoints, vPercent;
  };
  const Case cases[] = {
      {0, 0, 0, 1, 1, 0, 0, 0},         {12, 1, 0, 0, 1, 0, 12, 0},   {-25, 1, 0, 0, 0, 1, 0, 25},
      {29999, 1, 0, 0, 1, 0, 29999, 0}, {30000, 0, 1, 0, 1, 0, 0, 0},
  };
  for (const Case& c : cases) {
    const auto v = CQRBreakSpacingDelegate(c.value).DialogOpened();
    EXPECT_EQ(v.rAddSpace, c.add) << c.value;
    EXPECT_EQ(v.rPageBreak, c.page) << c.value;
    EXPECT_EQ(v.rDoNothing, c.nothing) << c.value;
    EXPECT_EQ(v.qExtraPoints, c.points) << c.value;
    EXPECT_EQ(v.qPercent, c.percent) << c.value;
    EXPECT_EQ(v.vExtraPoints, c.vPoints) << c.value;
    EXPECT_EQ(v.vPercent, c.vPercent) << c.value;
  }
  CQRBreakSpacingDelegate page(30000);
  page.DialogAccepted(page.DialogOpened());
  EXPECT_EQ(page.GetResult(), 32000) << "a page break is stored as 32000";
  CQRBreakSpacingDelegate percent(-25);
  auto v = percent.DialogOpened();
  v.qPercent = 0, v.qExtraPoints = 1, v.vExtraPoints = 12;
  percent.DialogAccepted(v);
  EXPECT_EQ(percent.GetResult(), 12);
}

TEST(QuickReportEditor, SpacingsAreBoundedInsteadOfWrappingRound) {
  // What the dialog's fields may hold, as typed: points stay points below a page break and never
  // turn into a percentage; a percentage is bounded.
  struct Case {
    bool points;
    sLONG typed;
    sWORD result;
  };
  const Case cases[] = {
      {true, 12, 12},        {true, 65548, 29999}, {true, 70000, 29999}, {true, 29999, 29999},
      {true, -5, 0},         {false, 25, -25},     {false, 32768, -32768}, {false, 40000, -32768},
      {false, 98304, -32768}, {false, -7, 0},
  };
  for (const Case& c : cases) {
    CQRBreakSpacingDelegate dialog(12);
    auto v = dialog.DialogOpened();
    v.qExtraPoints = c.points ? 1 : 0;
    v.qPercent = c.points ? 0 : 1;
    (c.points ? v.vExtraPoints : v.vPercent) = c.typed;
    dialog.DialogAccepted(v);
    EXPECT_EQ(dialog.GetResult(), c.result) << (c.points ? "points " : "percent ") << c.typed;
  }
  EXPECT_EQ(CQR_Document::BoundBreakSpacing(40000), 32000) << "a page break";
  EXPECT_EQ(CQR_Document::BoundBreakSpacing(31000), 31000);
  EXPECT_EQ(CQR_Document::BoundBreakSpacing(-40000), -32768);
  EXPECT_EQ(CQR_Document::BoundBreakSpacing(-25), -25);
  // A report kept by an older release in a BLOB holds its spacings in 32 bits.
  CQR_BuilderPlugin area(nullptr, CQR_BuilderPlugin::Options());
  ASSERT_TRUE(ReadReportDocument(area.GetDocument(),
                                 "QZQR1\n{\"columns\":[{\"title\":\"a\",\"data\":\"a\"},{\"title\":\"b\",\"data\":\"b\"}],"
                                 "\"sorts\":[{\"column\":1,\"value\":65548},{\"column\":2,\"value\":-98304}]}",
                                 nullptr));
  EXPECT_EQ(area.GetDocument().GetBreakSpacing(0), -32768) << "the inner level";
  EXPECT_EQ(area.GetDocument().GetBreakSpacing(1), 32000) << "the outer level: a page break, not 12 points";
}

// ---- With a database: fields dropped on the editor, the break spacing dialog answered.

namespace {

const char* kQreStructure = R"(<base name="EditorReports" uuid="5A1E0C0DE0000000000000000000F1FC">
  <table name="Sale"><field name="region" type="10" limiting_length="20"/><field name="amount" type="4"/></table>
</base>)";

class QuickReportEditorSession : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kQreStructure, {});
    present = false;  // the dialogs ask the responder
    ASSERT_EQ(db->Run("vArea:=Create report area\rSet report table(vArea;1)"), 0);
    area = CQR_BuilderPlugin::FindReportArea(sLONG(db->Number("vArea")));
    ASSERT_NE(area, nullptr);
    area->OpenViews();
  }
  void TearDown() override { CloseSession(); }
  CQR_BuilderPlugin* area = nullptr;
};

}  // namespace

TEST_F(QuickReportEditorSession, DroppedFieldsInsertOrReplaceColumns) {
  CQR_BuilderListView* view = area->GetListView();
  ASSERT_NE(view, nullptr);
  const sLONG y = view->GetRulerHeight() + 2;
  view->NoteDropTarget(2000, y);  // past the grid: appended
  ASSERT_TRUE(area->DropField(1));
  view->NoteDropTarget(2000, y);
  ASSERT_TRUE(area->DropField(2));
  auto& columns = area->GetDocument().GetColumns();
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[0].field, 1);
  EXPECT_EQ(columns[1].field, 2);
  EXPECT_EQ(columns[1].title.ToUTF8(), "amount");
  // The middle of column 1: its field replaced; within 10 px of its left edge: a new column.
  CQR_BLVColumnArray& grid = view->GetGrid();
  const sLONG left = grid.ColumnLeft(1), width = grid.GetColumn(1)->GetWidth();
  view->NoteDropTarget(left + width / 2, y);
  ASSERT_TRUE(area->DropField(2));
  EXPECT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[0].field, 2);
  view->NoteDropTarget(left + 3, y);
  ASSERT_TRUE(area->DropField(1));
  ASSERT_EQ(columns.size(), 3u);
  EXPECT_EQ(columns[0].field, 1);
  EXPECT_EQ(area->TakeDropTarget(), 0) << "a noted target is read once";
  EXPECT_FALSE(area->DropField(1)) << "nothing noted";
  view->NoteDropTarget(2000, y);
  EXPECT_FALSE(area->DropField(7)) << "no such field";
}

TEST_F(QuickReportEditorSession, TheBreakSpacingDialogStoresAPageBreakAs32000) {
  QzDialogAnswer accept;
  accept.hit = "bOK";
  db->Responder().Push(accept);
  sWORD value = 30000;
  ASSERT_TRUE(ShowBreakSpacingDialog(value));
  EXPECT_EQ(value, 32000);
  const QzDialogRequest& asked = db->Responder().GetRequests().back();
  EXPECT_EQ(asked.form, "DAZ Break Properties");
  VString page;
  for (const auto& [name, text] : asked.texts)
    if (name == "rPageBreak") page = text;
  EXPECT_EQ(page.ToUTF8(), "1");
  // Extra points instead of a percentage.
  QzDialogAnswer points;
  points.hit = "bOK";
  points.values = {{"qPercent", VString("0")}, {"qExtraPoints", VString("1")}, {"vExtraPoints", VString("12")}};
  db->Responder().Push(points);
  value = -25;
  ASSERT_TRUE(ShowBreakSpacingDialog(value));
  EXPECT_EQ(value, 12);
  db->Responder().PushHit("bCancel");
  value = 7;
  EXPECT_FALSE(ShowBreakSpacingDialog(value));
  EXPECT_EQ(value, 7) << "cancelled: unchanged";
  // Through the list view: the break line of the sort level chosen whole.
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Sale]region)\rInsert report column(vArea;2;[Sale]amount)\r"
                    "Integer array($s;1)\r$s{1}:=1\rSet report sorts(vArea;$s)"),
            0);
  CQR_BuilderListView* view = area->GetListView();
  ASSERT_TRUE(view->SelectRange(0, 3, 0, 3));
  db->Responder().Push(accept);
  const auto before = area->GetDocument().GetBreakSpacing(0);
  db->Responder().Push([] {
    QzDialogAnswer page;
    page.hit = "bOK";
    page.values = {{"rDoNothing", VString("0")}, {"rPageBreak", VString("1")}};
    return page;
  }());
  EXPECT_EQ(before, 0);
  area->DoCommand(2610);  // takes the first answer: accepted unchanged
  EXPECT_EQ(area->GetDocument().GetBreakSpacing(0), 0);
  area->DoCommand(2610);
  EXPECT_EQ(area->GetDocument().GetBreakSpacing(0), 32000);
}

TEST(QuickReportEditor, BorderDialogButtonsGiveTheirLines) {
  CQR_Border start{};
  start[kQRLineLeft] = {1, 0x0000FF};
  // Lines given the pen by each button (left, top, horizontal inner, vertical inner, right, bottom).
  struct Case {
    const char* button;
    std::array<bool, 6> pen;
  };
  const Case cases[] = {
      {"bNone", {false, false, false, false, false, false}}, {"bBottom", {false, false, false, false, false, true}},
      {"bBorder", {true, true, false, false, true, true}},   {"bAll", {true, true, true, true, true, true}},
      {"bColumn", {true, true, false, true, true, true}},    {"bRow", {true, true, true, false, true, true}},
  };
  for (const Case& c : cases) {
    CQRCellBorderDelegate dialog(start, true, true);
    dialog.SetPen(3, 0x00FF00);
    ASSERT_TRUE(dialog.ObjectClicked(c.button));
    for (size_t i = 0; i < 6; ++i) {
      EXPECT_EQ(dialog.GetBorder()[i].thickness, c.pen[i] ? 3 : 0) << c.button << " line " << i;
      if (c.pen[i]) {
        EXPECT_EQ(dialog.GetBorder()[i].color, 0x00FF00) << c.button;
      }
    }
  }
  // A check box turned off gives the line back as it was, not none.
  CQRCellBorderDelegate dialog(start, false, false);
  EXPECT_EQ(dialog.GetChecks()[3], 1) << "the left line is on";
  dialog.SetPen(4, 0);
  dialog.ObjectClicked("chkLeft");
  EXPECT_EQ(dialog.GetBorder()[kQRLineLeft].thickness, 1);
  EXPECT_EQ(dialog.GetBorder()[kQRLineLeft].color, 0x0000FF);
  dialog.ObjectClicked("chkLeft");
  EXPECT_EQ(dialog.GetBorder()[kQRLineLeft].thickness, 4);
  // One cell: no inner lines, so neither "All" nor the inner check boxes do anything.
  EXPECT_FALSE(dialog.IsEnabled("bAll"));
  dialog.ObjectClicked("bAll");
  EXPECT_EQ(dialog.GetBorder()[kQRLineTop].thickness, 0);
  dialog.ObjectClicked("bRestore");
  EXPECT_EQ(dialog.GetBorder()[kQRLineLeft].thickness, 1);
  EXPECT_FALSE(dialog.ObjectClicked("bNothing"));
}

TEST_F(QuickReportEditorSession, CellsWithDifferentLinesKeepTheirOwnUnlessTheDialogSetsThem) {
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Sale]region)\rInsert report column(vArea;2;[Sale]amount)"), 0);
  auto& lines = area->GetDocument().GetLayout().lines;
  lines[{1, -1}][kQRLineTop] = {1, 0};
  lines[{2, -1}][kQRLineTop] = {4, 0xFF};
  CQR_BuilderListView* view = area->GetListView();
  ASSERT_TRUE(view->SelectRange(1, 1, 2, 1));  // both titles
  QzDialogAnswer accept;
  accept.hit = "bOK";
  db->Responder().Push(accept);
  area->DoCommand(2609);
  EXPECT_EQ((lines[{1, -1}][kQRLineTop].thickness), 1) << "a mixed line stays each cell's";
  EXPECT_EQ((lines[{2, -1}][kQRLineTop].thickness), 4);
  // "Bottom" with a two-point pen: every title gets it, the top lines go.
  QzDialogAnswer bottom;
  bottom.hit = "bBottom";
  bottom.values = {{"vStyle", VString("4")}};
  db->Responder().Push(bottom);
  db->Responder().Push(accept);
  area->DoCommand(2609);
  for (sLONG c = 1; c <= 2; ++c) {
    EXPECT_EQ((lines[{c, -1}][kQRLineBottom].thickness), 4) << c;
    EXPECT_EQ((lines[{c, -1}][kQRLineTop].thickness), 0) << c;
  }
  db->Responder().PushHit("bCancel");
  area->DoCommand(2609);
  EXPECT_EQ((lines[{1, -1}][kQRLineBottom].thickness), 4) << "cancelled: unchanged";
}

TEST(QuickReportEditor, CrossTableStatisticsGoToTheDataAndTotalCells) {
  auto editor = NewEditor({"City", "Year", "Sales"}, 1);
  CQR_BuilderXView* view = editor->GetXView();
  view->SelectCell(0);  // every cell
  editor->SetCommandValue(506, 1);
  ASSERT_TRUE(editor->DoCommand(506));
  auto& cells = editor->GetDocument().GetLayout().cells;
  EXPECT_EQ((cells[{2, 2}].totals), 1) << "the data";
  EXPECT_EQ((cells[{3, 2}].totals), 1) << "the line totals";
  EXPECT_EQ((cells[{2, 3}].totals), 1) << "the column totals";
  EXPECT_EQ(cells.count({3, 3}), 0u) << "the grand total keeps none of its own";
  EXPECT_EQ(view->GetCellText(4).ToUTF8(), "Sales: Sum");
  EXPECT_EQ(view->GetCellText(8).ToUTF8(), "Sum") << "the grand total shows the column totals'";
  view->SelectCell(5);
  editor->SetCommandValue(506, 0);
  editor->DoCommand(506);
  EXPECT_EQ((cells[{3, 2}].totals), 0);
  EXPECT_TRUE(view->GetCellText(8).IsEmpty()) << "no line totals: no grand total";
  EXPECT_TRUE(editor->DoCommand(2601)) << "deleting a column does nothing to a cross table";
  EXPECT_EQ(editor->GetDocument().GetColumns().size(), 3u);
}

TEST_F(QuickReportEditorSession, AColumnInsertedByNumberIsChosenInTheEditor) {
  area->InsertColumn(0, VString("[Sale]amount"));
  area->InsertColumn(0, VString("[Sale]region"));
  auto& columns = area->GetDocument().GetColumns();
  ASSERT_EQ(columns.size(), 2u);
  EXPECT_EQ(columns[0].field, 1) << "inserted before the first";
  sLONG left = 0, top = 0, right = 0, bottom = 0;
  area->GetListView()->GetSelection(left, top, right, bottom);
  EXPECT_EQ(left, 1);
  EXPECT_EQ(right, 1);
  EXPECT_EQ(top, 0) << "the whole column";
  area->InsertColumn(99, VString("[Sale]amount"));
  EXPECT_EQ(columns.size(), 3u) << "past the end: appended";
  area->SetMainTable(9);
  EXPECT_EQ(area->GetMainTable(), 1) << "no table 9";
  area->SetReportKind(1);
  area->InsertColumn(0, VString("[Sale]region"));
  EXPECT_EQ(columns.size(), 3u) << "a cross table keeps its three";
}

// ---- The dialogs as a user works them: the form's buttons clicked in its window.

namespace {

// The dialogs from the program's own dialog database.
class QuickReportEditorDialogs : public QuickReportEditorSession {
 protected:
  void SetUp() override {
    QuickReportEditorSession::SetUp();
    dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
    ASSERT_TRUE(dialogs);
    SetDialogDatabase(dialogs.Get());
    present = true;
  }
  void TearDown() override {
    SetDialogDatabase(nullptr);
    dialogs = nullptr;
    QuickReportEditorSession::TearDown();
  }
  // A click in the front window, once the user's turn comes.
  void Click(sLONG x, sLONG y) {
    actions.push_back([this, x, y] { server.InjectClick(Front(), x, y, kWSButtonLeft, 1); });
  }
  // A new script: the user is there again, and what an earlier one left undone is dropped.
  void Begin() {
    actions.clear();
    present = true;
  }
  // The script ends: what is still open is cancelled.
  void End() {
    actions.push_back([this] { present = false; });
  }
  VRefPtr<VQzDatabase_dialQz> dialogs;
};

// The report area of the editor dialog in front.
CQR_BuilderPlugin* FrontEditor() {
  DialQzRec* record = GetWindowDialogRecord(VWindowMgr::Get()->GetFrontWindow());
  return record ? CQR_BuilderPlugin::FindReportArea(GetDialogLong(record, VString("Lon_reportArea"))) : nullptr;
}

// Whether the dialog in front has an object named for the area's reference: it is the dialog's
// own variable, which no field shows.
bool FrontDialogShowsTheAreaReference() {
  DialQzRec* record = GetWindowDialogRecord(VWindowMgr::Get()->GetFrontWindow());
  saisierec* controller = record ? record->GetController() : nullptr;
  VFormContext* form = controller ? controller->GetFormContext() : nullptr;
  return !form || form->FindObjectRecordByName(VString("Lon_reportArea")) != nullptr;
}

}  // namespace

TEST_F(QuickReportEditorDialogs, CancelInTheFormattingDialogGivesTheReportBack) {
  ASSERT_EQ(db->Run("Insert report column(vArea;1;[Sale]region)"), 0);
  // In "DAZ_Formatting": "Bold titles" at 80,43, Cancel at 170,103, OK at 260,103.
  const auto bold = [this] {
    const CQR_FontInfo* title = area->GetDocument().FindCellStyle(1, -1);
    return title && (title->style & 1) != 0;
  };
  bool boldWhileOpen = false, second = true;
  Click(80, 43);
  bool shown = true;
  actions.push_back([&] {
    boldWhileOpen = bold();
    shown = FrontDialogShowsTheAreaReference();
    second = ShowAutoFormatDialog(*area);
  });
  Click(170, 103);
  End();
  EXPECT_FALSE(ShowAutoFormatDialog(*area));
  EXPECT_TRUE(boldWhileOpen) << "the button's method made the titles bold";
  EXPECT_FALSE(second) << "one formatting dialog on an area at a time";
  EXPECT_FALSE(shown) << "the area's reference is no field of the dialog";
  EXPECT_FALSE(bold()) << "Cancel: the titles plain again";
  Begin();
  Click(80, 43);
  Click(260, 103);
  End();
  EXPECT_TRUE(ShowAutoFormatDialog(*area));
  EXPECT_TRUE(bold()) << "OK keeps the change";
}

TEST_F(QuickReportEditorDialogs, DoneKeepsTheDesignAndPrintingFromTheEditorLeavesThePrintDialogOn) {
  ASSERT_EQ(db->Run("Create record([Sale])\r[Sale]region:=\"North\"\r[Sale]amount:=3\rSave record([Sale])\r"
                    "All records([Sale])"),
            0);
  VDBTableContext* table = area->GetDocument().GetTableContext();
  ASSERT_NE(table, nullptr);
  // In "DAZ_Dialog": Text File at 127,311, Cancel at 430,281, Done at 430,311.
  const auto done = [this] {
    Click(430, 311);
    End();
  };
  bool opened = true;
  VString reason;
  actions.push_back([&] {
    CQR_BuilderPlugin* editor = FrontEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_FALSE(FrontDialogShowsTheAreaReference()) << "the area's reference is no field of the dialog";
    editor->InsertColumn(0, VString("[Sale]region"));
    std::string none;
    opened = NewQuickReportDialog(table, &none, &reason);
  });
  // Its window keeps the dialog's size: its objects would not follow another.
  VRect content, resized;
  actions.push_back([&] {
    VWindow window = VWindowMgr::Get()->GetFrontWindow();
    content = window.GetContentRect();
    VRect bounds = window.GetBounds();
    bounds.SetWidth(bounds.GetWidth() + 120);
    bounds.SetHeight(bounds.GetHeight() + 90);
    window.SetBounds(bounds);
  });
  actions.push_back([&] { resized = VWindowMgr::Get()->GetFrontWindow().GetContentRect(); });
  Click(127, 311);
  done();
  std::string design;
  ASSERT_TRUE(NewQuickReportDialog(table, &design, nullptr));
  EXPECT_FALSE(opened) << "one editor at a time";
  EXPECT_EQ(resized.GetWidth(), content.GetWidth());
  EXPECT_EQ(resized.GetHeight(), content.GetHeight());
  EXPECT_EQ(reason.ToUTF8(), "The quick report editor is open already.");
  CQR_BuilderPlugin read(nullptr, CQR_BuilderPlugin::Options());
  ASSERT_TRUE(ReadStoredReport(read.GetDocument(), design, nullptr));
  EXPECT_EQ(read.GetDocument().GetColumns().size(), 1u);
  EXPECT_TRUE(read.GetDocument().GetShowPrintDialog()) << "the print left it out for that run only";
  EXPECT_EQ(read.GetDocument().GetRunCount(), 0);

  // The editor opens again on the design Done kept; Cancel leaves that design kept.
  Begin();
  size_t columns = 0;
  actions.push_back([&] {
    CQR_BuilderPlugin* editor = FrontEditor();
    ASSERT_NE(editor, nullptr);
    columns = editor->GetDocument().GetColumns().size();
    editor->InsertColumn(1, VString("[Sale]amount"));
  });
  Click(430, 281);
  End();
  EXPECT_FALSE(NewQuickReportDialog(table, &design, nullptr));
  EXPECT_EQ(columns, 1u);
  Begin();
  done();
  ASSERT_TRUE(NewQuickReportDialog(table, &design, nullptr));
  ASSERT_TRUE(ReadStoredReport(read.GetDocument(), design, nullptr));
  EXPECT_EQ(read.GetDocument().GetColumns().size(), 1u) << "the column added before Cancel went";
}

// The dialog's Viewer button shows the report in the viewer's window at once: the viewer's
// plug-in is handed the report's text.
TEST_F(QuickReportEditorDialogs, TheViewerButtonShowsTheReportInTheViewer) {
  StReportViewerPlugin viewer(std::filesystem::path(db->Folder()) / "viewer.log");
  ASSERT_TRUE(viewer.loaded);
  ASSERT_EQ(db->Run("Create record([Sale])\r[Sale]region:=\"North\"\r[Sale]amount:=3\rSave record([Sale])\r"
                    "All records([Sale])"),
            0);
  VDBTableContext* table = area->GetDocument().GetTableContext();
  ASSERT_NE(table, nullptr);
  actions.push_back([] { FrontEditor()->InsertColumn(0, VString("[Sale]region")); });
  // In "DAZ_Dialog": Viewer at 47,371; then the viewer's window is closed and Done clicked.
  Click(47, 371);
  std::string title;
  actions.push_back([&title] {
    VWindow front = VWindowMgr::Get()->GetFrontWindow();
    title = front.GetTitle().ToUTF8();
    if (title.rfind("Quick Report ", 0) == 0) front.Close();
  });
  Click(430, 311);
  End();
  std::string design;
  EXPECT_TRUE(NewQuickReportDialog(table, &design, nullptr));
  EXPECT_EQ(title.rfind("Quick Report ", 0), 0u) << title;
  const std::string sylk = viewer.Text();
  EXPECT_EQ(sylk.rfind("ID;PQZREPORT;N;E\r", 0), 0u) << sylk;
  EXPECT_NE(sylk.find("K\"North\"\r"), std::string::npos) << sylk;
}
