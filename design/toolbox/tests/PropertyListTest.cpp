// The form editor's property list over the catalogue the build compiles:
// themes, synonyms, locks, the object kinds, rows in name order, the refresh
// from a selection, the selection of rows, the theme keys and clicks, the
// drawing pass and the value cells.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "resources/VStyleSheet.h"
#include "resources/VStyleSheetManager_resource.h"
#include "design/DrawingObjects.h"
#include "design/FieldObject.h"
#include "design/ILayoutEditor.h"
#include "design/VLayoutDocument.h"
#include "design/VObjectResizeKnob.h"
#include "design/formeditor/LayoutEditor.h"
#include "design/formeditor/PropsPlugIn.h"
#include "tools/MethodSourceTokens.h"
#include "design/toolbox/PropertyCatalogue.h"
#include "fuzz/HeapPeak.h"
#include "design/toolbox/PropertyEditors.h"
#include "design/toolbox/PropertyList.h"
#include "design/toolbox/PropertyListView.h"
#include "legacy/compat/VQzPictureContainer.h"
#include "app/base/VQzLocalizationManager.h"
#include "legacy/compat/ValueBridges.h"
#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/controls/VEditBox.h"
#include "legacy/toolbox/text/VNatifEditFrame.h"
#include "legacy/toolbox/controls/VInputFilter.h"
#include "legacy/toolbox/controls/VPushButton.h"
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/intl/VIntlTableBuilder.h"
#include "legacy/toolbox/intl/VLanguageTables.h"
#include "legacy/toolbox/resources/VByteOrder.h"
#include "legacy/toolbox/resources/VMemResFile.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/resources/VToolboxResources.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VKeySwitch.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VLookHandler.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"
#include "platform/vuzorere/Windows.h"
#include "platform/win32/gdi/Gdi.h"
#include "platform/winsys/VHeadlessWindowServer.h"
#include "platform/winsys/VX11WindowServer.h"
#include "platform/winsys/WindowServer.h"
#include "platform/winsys/WindowServerKeys.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VQzResourceFile.h"
#include "resources/VResourceChain.h"

using namespace oldbox;

namespace {

constexpr uLONG Code(const char (&c)[5]) { return MakeFourCharCode(c[0], c[1], c[2], c[3]); }

// The window's commands: the catalogue's, and any a test adds.
class CommandHandler : public VWindowHandler {
 public:
  CommandHandler() : fManager(1000) {}
  VCommand* FindCommand(sLONG number) override { return fManager.GetCommand(number); }
  VCommandMgr fManager;
};

std::string Name(PropertyDisplayer* row) {
  if (!row) return "(none)";
  VStr<255> name;
  row->GetName(name);
  nexa::VString text;
  OldStringToVString(name, text);
  return text.ToUTF8();
}

// A form editor answering what the tests choose.
class StubEditor : public ILayoutEditor {
 public:
  explicit StubEditor(VLayoutDocument* d) : fDocument(d) {}
  VLayoutDocument* GetDocument() const override { return fDocument; }
  nexa::VView* GetFrame() const override { return nullptr; }
  VQzDatabase* GetHostDatabase() const override { return nullptr; }
  double GetZoom() const override { return 1; }
  bool IsPage0Shown() const override { return false; }
  void UpdatePalettes(bool, bool) override {}
  void ShowPropertyList(bool) override {}
  void InvalidateWindow(const nexa::VRect*, bool) override {}
  void InvalidateArea(bool) override {}
  void InvalidateAll(bool) override {}
  void InvalidateAreaRect(const nexa::VRect*, bool) override {}
  void InvalidateObject(const LayoutObject*, nexa::sWORD, bool) override {}
  void FormToViewRect(nexa::VRect&) const override {}
  void FormToViewRect(LegacyRect&) const override {}
  void SetHotObject(LayoutObject*) override {}
  const nexa::VRect& GetContentRect() const override { return fRect; }
  bool GetSelectionFeedback() const override { return false; }
  void InvalidateObjectArea(const LayoutObject*, nexa::sWORD) override {}
  nexa::sLONG GetDisplayItems() const override { return 0; }
  void UpdateMenus() override {}
  void RedrawNow() override {}
  void ClearSelection(LayoutObject*) override {}
  void SelectObject(LayoutObject*) override {}
  void UndoRedo(bool) override {}
  uBYTE GetFormPropertyApplicability(sLONG id) const override { return id == 100 || id == 101 ? 1 : 0; }
  bool AreThemeLocksOn() const override { return fLocksOn; }
  bool SetThemeLock(sLONG id, sLONG state) override {
    fLocks.emplace_back(id, state);
    return true;
  }
  VLayoutDocument* fDocument;
  nexa::VRect fRect;
  bool fLocksOn = false;
  std::vector<std::pair<sLONG, sLONG>> fLocks;
};

sLONG gAlerts = 0;
nexa::uLONG gNow = 1000;

class PropertyListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The toolbox's memory manager, as the program's start of the legacy
    // toolbox installs it.
    fMemoryBefore = VMemoryMgr::Install(&fMemory);
    fBefore = GetHostResourceFile();
    fChain = nexa::VRefPtr<VResourceChain>::Adopt(new VResourceChain);
    nexa::sWORD ref = -1;
    ASSERT_EQ(OpenResourceFileOfFile(QZ_PROPERTY_LIST_RSRC, true, ref), 0) << QZ_PROPERTY_LIST_RSRC;
    fChain->AddResourceFile(ref, true);
    // The case and character-set tables the international settings start from.
    auto tables = nexa::VRefPtr<VLegacyResourceFile>::Adopt(new VLegacyResourceFile);
    tables->SetReadOnly(false);
    auto add = [&](uLONG type, sWORD id, std::vector<uBYTE> bytes) {
      FlipResource(0, type, sLONG(bytes.size()), bytes.data());
      tables->AddResource(type, id, nexa::VString(), bytes.data(), bytes.size());
    };
    for (uLONG type : {Code("lwrn"), Code("lwra"), Code("uprn"), Code("upra")}) add(type, 0, BuildCaseTable(type));
    for (sWORD set = 0; set < 4; ++set) add(Code("uset"), set, BuildCharSetTable(set));
    fChain->AddResourceFile(tables.Get());
    fFile = std::make_unique<VQzResourceFile>(fChain.Get());
    SetHostResourceFile(fFile.get());
    InitIntlManager(1033, nullptr);
    SetFormEditorPicturesFolder(QZ_APP_RESOURCES);
    CreateLookHandlers();
    fWindow = new VWindow(&fHandler, 5, false, false, true);
    fWindow->SetSize(320, 400, 0);
    LoadPropertyCommands(fHandler.fManager);
    PropertyList::SetTickSource([] { return gNow; });
    PropertyList::SetAlertSound([] { ++gAlerts; });
    gAlerts = 0;
    fDocument = nexa::VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(static_cast<VQzDatabase*>(nullptr)));
    fDocument->editable = true;
    fEditor = std::make_unique<StubEditor>(fDocument.Get());
    fDocument->SetEditor(fEditor.get());
    LoadObjectKindCatalogue();
  }
  void TearDown() override {
    ReleaseObjectKindCatalogue();
    if (fDocument) {
      fDocument->SetEditor(nullptr);
      for (LayoutObject* object : fObjects) {
        fDocument->Unlink(object);
        delete object;
      }
    }
    delete fList;
    fList = nullptr;
    delete fWindow;
    DeleteLookHandlers();
    PropertyList::ReleasePropertyTables();
    ForgetThemeLockTable();
    GetSynonymProperties().Clear();
    PropertyList::SetTickSource(nullptr);
    PropertyList::SetAlertSound(nullptr);
    SetFormEditorPicturesFolder("");
    DeinitIntlManager();
    ForgetLanguageTableHandles();
    SetHostResourceFile(fBefore);
    fFile.reset();
    // The commands and their value lists go while the memory manager is there.
    fHandlerOwned.reset();
    VMemoryMgr::Install(fMemoryBefore);
  }
  PropertyList& MakeList(std::vector<sLONG> themes = {2000, 2001, 2007, 2011}, nexa::sWORD mode = 0) {
    fList = new PropertyList(fWindow);
    fList->SetPosition(0, 0, 0);
    fList->SetSize(300, 400, 0);
    VPropertyThemeSet set;
    set.mode = mode;
    set.themeIds = std::move(themes);
    fList->SetThemeSet(set);
    return *fList;
  }
  // A rectangle drawn with a dashed line: its line properties apply.
  RectObject* AddRect(bool selected) {
    auto* rect = new RectObject(fDocument.Get());
    rect->selected = selected ? 1 : 0;
    rect->styleVariant = 2;
    fDocument->AppendObject(rect);
    fObjects.push_back(rect);
    return rect;
  }
  // The names of the rows in display order, "[Theme]" for headers.
  std::string Rows() const {
    std::string out;
    for (sLONG r = 1; r <= fList->GetRowCount(); ++r) {
      PropertyDisplayer* row = fList->FindRow(r);
      if (!out.empty()) out += ",";
      out += row && row->IsTheme() ? "[" + Name(row) + "]" : Name(row);
    }
    return out;
  }

  VMemoryMgr_Mac fMemory;
  VMemoryMgr* fMemoryBefore = nullptr;
  VResourceFile* fBefore = nullptr;
  nexa::VRefPtr<VResourceChain> fChain;
  std::unique_ptr<VQzResourceFile> fFile;
  std::unique_ptr<CommandHandler> fHandlerOwned = std::make_unique<CommandHandler>();
  CommandHandler& fHandler = *fHandlerOwned;
  VWindow* fWindow = nullptr;
  PropertyList* fList = nullptr;
  nexa::VRefPtr<VLayoutDocument> fDocument;
  std::unique_ptr<StubEditor> fEditor;
  std::vector<LayoutObject*> fObjects;
};

}  // namespace

// ---- the catalogue

TEST_F(PropertyListTest, TheCatalogueReadsItsThemesLocksAndKinds) {
  std::vector<nexa::sWORD> themes;
  ASSERT_TRUE(ReadThemeList(themes));
  ASSERT_EQ(themes.size(), 37u);
  EXPECT_EQ(themes.front(), 2000);
  PropertyCatalogueTheme coordinates;
  ASSERT_TRUE(ReadThemeDescription(2001, coordinates));
  EXPECT_EQ(coordinates.title.ToUTF8(), "Coordinates");
  ASSERT_EQ(coordinates.entries.size(), 6u);
  EXPECT_EQ(coordinates.entries[0].propertyId, 210);
  EXPECT_EQ(coordinates.entries[0].editorKind, Code("XEDT"));
  EXPECT_FALSE(ReadThemeDescription(1999, coordinates));
  EXPECT_EQ(GetThemeLockId(2001), 470);
  EXPECT_EQ(GetThemeLockId(2000), 0) << "a theme with no pair has no lock";
  // N is at least 596; the ids named stay below.
  EXPECT_EQ(GetObjectKindTableSize(), 596);
  EXPECT_TRUE(KindHasProperty(1, 222));
  EXPECT_FALSE(KindHasProperty(4, 222)) << "a line has no fill";
  EXPECT_FALSE(KindHasProperty(15, 201)) << "a kind without a description has no table";
  EXPECT_TRUE(KindHasProperty(11, 340)) << "a subform has its source";
  EXPECT_TRUE(KindHasProperty(12, 251)) << "a field has its field";
  EXPECT_EQ(GetKindName(1).ToUTF8(), "Rectangle");
  EXPECT_EQ(GetKindName(11).ToUTF8(), "Subform");
  EXPECT_EQ(GetKindName(12).ToUTF8(), "Field");
  EXPECT_EQ(MakeKindNameList(nullptr), nullptr);
  const sLONG none[] = {-1};
  EXPECT_EQ(MakeKindNameList(none), nullptr);
  ASSERT_FALSE(GetNumberedNames().empty());
  EXPECT_EQ(GetNumberedNames()[0].ToUTF8(), "<None>");
  EXPECT_EQ(GetNumberedNameNumbers()[0], -2);
  EXPECT_EQ(GetNumberedNames()[1].ToUTF8(), "English") << "sorted by name";
  // The layout objects answer from the same lists while the catalogue is
  // loaded.
  RectObject* rect = AddRect(false);
  EXPECT_EQ(rect->IsPropertyApplicable(222), 1);
  EXPECT_EQ(rect->IsPropertyApplicable(232), 0);
  EXPECT_EQ(GetPropertyListImage(4), nullptr);
  ASSERT_NE(GetPropertyListImage(kImageExpand), nullptr);
  EXPECT_EQ(GetPropertyListImage(kImageExpand)->GetPictureWidth(), 9);
}

TEST_F(PropertyListTest, ReleasingTheTablesTwiceReleasesTheKindsThenThePictures) {
  ASSERT_NE(GetPropertyListImage(kImageCollapse), nullptr);
  ASSERT_TRUE(IsObjectKindCatalogueLoaded());
  PropertyList::ReleasePropertyTables();
  EXPECT_FALSE(IsObjectKindCatalogueLoaded());
  EXPECT_EQ(CountCachedPropertyListImages(), 1);
  PropertyList::ReleasePropertyTables();
  EXPECT_EQ(CountCachedPropertyListImages(), 0);
}

TEST(PropertyCatalogue, IdsAndNumbersPastWhatTheEditorUsesReserveNothing) {
  // A catalogue whose rectangle names a property id of two billion and whose command list a
  // command of two billion: each would size a table (every kind's, the manager's) by it.
  VMemoryMgr_Mac memory;
  VMemoryMgr* memoryBefore = VMemoryMgr::Install(&memory);
  VHandle block = memory.NewEmptyHandle();
  {
    VMemResFile file(block, true);
    std::vector<uBYTE> kind(32, 0);
    kind[0] = 4;
    std::memcpy(&kind[1], "Rect", 4);
    const sWORD count = 3;
    const sLONG ids[] = {222, 700, 0x7FFFFFF0};
    kind.insert(kind.end(), reinterpret_cast<const uBYTE*>(&count), reinterpret_cast<const uBYTE*>(&count) + 2);
    kind.insert(kind.end(), reinterpret_cast<const uBYTE*>(ids), reinterpret_cast<const uBYTE*>(ids) + sizeof ids);
    file.AddResource(Code("XPRO"), 2001, nullptr, kind.data(), sLONG(kind.size()));
    std::vector<uBYTE> commands(2 + 2 * 36, 0);
    const sWORD two = 2;
    const sLONG numbers[] = {0x7FFFFFF0, 7};
    std::memcpy(&commands[0], &two, 2);
    for (int i = 0; i < 2; ++i) {
      std::memcpy(&commands[size_t(2 + 36 * i)], &numbers[i], 4);
      commands[size_t(2 + 36 * i + 4)] = 1;
      commands[size_t(2 + 36 * i + 5)] = 'X';
    }
    file.AddResource(Code("XCOM"), 2000, nullptr, commands.data(), sLONG(commands.size()));
    file.Flush();
  }
  {
    VMemResFile file(block, false);
    VResourceFile* before = GetHostResourceFile();
    SetHostResourceFile(&file);
    const size_t grown = QzPeakHeapGrowth([] { LoadObjectKindCatalogue(); });
    EXPECT_LT(grown, size_t(1) << 20);
    EXPECT_EQ(GetObjectKindTableSize(), 700) << "the largest id a kind names, past 596";
    EXPECT_TRUE(KindHasProperty(1, 222));
    EXPECT_TRUE(KindHasProperty(1, 700));
    EXPECT_FALSE(KindHasProperty(1, 0x7FFFFFF0));
    ReleaseObjectKindCatalogue();
    VCommandMgr manager(0);
    EXPECT_EQ(LoadPropertyCommands(manager), 1);
    EXPECT_NE(manager.GetCommand(7), nullptr);
    EXPECT_LT(manager.GetCapacity(), 0xFFFF);
    SetHostResourceFile(before);
  }
  memory.DisposeHandle(block);
  VMemoryMgr::Install(memoryBefore);
}

TEST(PropertyCatalogue, SynonymGroupsResolveTheirMembers) {
  CSynonymProperties synonyms;
  const uBYTE others[] = {0, 0, 0, 236, 0, 0, 0, 237};
  synonyms.AppendGroup(224, others, sizeof others);
  struct Case {
    std::vector<sLONG> applying;
    sLONG master, second, third;
  };
  const Case cases[] = {
      {{}, CSynonymProperties::kMasterOfNone, CSynonymProperties::kNotApplying, CSynonymProperties::kNotApplying},
      {{236}, CSynonymProperties::kNotApplying, CSynonymProperties::kApplies, CSynonymProperties::kNotApplying},
      {{224}, CSynonymProperties::kApplies, CSynonymProperties::kNotApplying, CSynonymProperties::kNotApplying},
  };
  for (const Case& c : cases) {
    // Reset without a resource file keeps the groups and makes every state
    // undetermined.
    synonyms.Reset();
    for (sLONG id : c.applying) synonyms.MarkApplicable(id);
    synonyms.Resolve();
    EXPECT_EQ(synonyms.GetState(224), c.master);
    EXPECT_EQ(synonyms.GetState(236), c.second);
    EXPECT_EQ(synonyms.GetState(237), c.third);
  }
  EXPECT_EQ(synonyms.GetState(500), CSynonymProperties::kUndetermined) << "in no group";
  EXPECT_EQ(synonyms.IndexOf(0), -1);
  EXPECT_EQ(synonyms.IndexOf(236), 1);
}

TEST_F(PropertyListTest, AMissingCatalogueGivesAnEmptyList) {
  SetHostResourceFile(nullptr);
  ::testing::internal::CaptureStderr();
  PropertyList& list = MakeList();
  auto* second = new PropertyList(fWindow);
  delete second;
  const std::string told = ::testing::internal::GetCapturedStderr();
  // One message a run (an earlier test of the run may have said it already).
  EXPECT_LE(std::count(told.begin(), told.end(), '\n'), 1) << told;
  EXPECT_TRUE(list.IsCatalogueMissing());
  EXPECT_TRUE(list.GetAllRows().empty());
  list.UpdateRows(fDocument.Get(), true, false);
  EXPECT_EQ(list.GetRowCount(), 0);
  EXPECT_EQ(list.SelectRow(1, true, 1), nullptr);
}

// ---- rows

TEST_F(PropertyListTest, RowsAreKeptInNameOrder) {
  SetHostResourceFile(nullptr);
  PropertyList& list = MakeList();
  for (const char* name : {"b", "d", "c", "a", "c"}) {
    static sLONG number = 900;
    VStr<255> title;
    VStringToOldString(nexa::VString(name), title);
    fHandler.fManager.AddCommand(++number, &title);
    list.AddDisplayer(NewPropertyDisplayer(Code("XEDT"), &list, nullptr, nullptr, 0, number));
  }
  std::string names;
  std::vector<sLONG> ids;
  for (TruePropertyDisplayer* row : list.GetAllRows()) {
    names += Name(row);
    ids.push_back(row->GetPropertyId());
  }
  EXPECT_EQ(names, "abccd");
  EXPECT_EQ(ids[2], 905) << "an equal name goes before its equals";
}

TEST_F(PropertyListTest, NoSelectionShowsFormPropertiesAndTwoObjectsWhatBothHave) {
  PropertyList& list = MakeList({2000, 2002, 2007, 2011});
  list.UpdateRows(fDocument.Get(), true, false);
  EXPECT_EQ(Rows(), "[Form Properties],Form Name,Printable");
  RectObject* rect = AddRect(true);
  list.UpdateRows(nullptr, true, false);
  EXPECT_EQ(Rows(),
            "[Objects],Object Name,Object Type,[Background and Border],Fill "
            "Color,Line Color,Line Dash,Line Width");
  // A line has no fill: with both selected only what both have shows.
  auto* line = new LineObject(fDocument.Get());
  line->selected = 1;
  line->styleVariant = 2;
  fDocument->AppendObject(line);
  fObjects.push_back(line);
  list.UpdateRows(nullptr, true, false);
  EXPECT_EQ(Rows(),
            "[Objects],Object Name,[Background and Border],Line "
            "Color,Line Dash,Line Width");
  (void)rect;
}

TEST_F(PropertyListTest, ACollapsedThemeTakesOneRowAndUndeterminedHidesUnderModeZeroOnly) {
  PropertyList& list = MakeList({2007});
  AddRect(true);
  list.UpdateRows(fDocument.Get(), true, false);
  EXPECT_EQ(list.GetRowCount(), 5);
  auto* theme = static_cast<ThemePropertyDisplayer*>(list.FindRow(1));
  theme->SetExpanded(false);
  list.UpdateRows(nullptr, true, false);
  EXPECT_EQ(list.GetRowCount(), 1);
  TruePropertyDisplayer* fill = list.FindRowByProperty(222);
  ASSERT_NE(fill, nullptr);
  for (nexa::sWORD mode : {0, 1}) {
    uBYTE bytes[600] = {};
    bytes[222] = 255;
    EXPECT_EQ(fill->Update(bytes, false, mode), mode == 0 ? 0 : 255) << "mode " << mode;
    EXPECT_EQ(bytes[222], mode == 0 ? 0 : 255);
  }
}

TEST_F(PropertyListTest, AnUpdateWithDeferWaitsForTheNextIdle) {
  PropertyList& list = MakeList();
  AddRect(true);
  list.UpdateRows(fDocument.Get(), true, true);
  EXPECT_EQ(list.GetRowCount(), 0);
  EXPECT_TRUE(list.IsRefreshPending());
  list.Idle(false);
  EXPECT_FALSE(list.IsRefreshPending());
  EXPECT_GT(list.GetRowCount(), 0);
}

TEST_F(PropertyListTest, SelectRowSkipsDisabledRowsAndTurnsBack) {
  PropertyList& list = MakeList({2001});
  AddRect(true);
  list.UpdateRows(fDocument.Get(), true, false);
  // Rows: 1 the theme, 2-7 Left..Height.
  ASSERT_EQ(list.GetRowCount(), 7);
  list.FindRow(5)->SetEnabled(false);
  list.FindRow(6)->SetEnabled(false);
  EXPECT_EQ(list.SelectRow(5, true, 1), list.FindRow(7));
  list.SelectRow(0, false, 1);
  list.FindRow(7)->SetEnabled(false);
  EXPECT_EQ(list.SelectRow(5, true, 1), list.FindRow(4)) << "the nearest enabled row before";
  EXPECT_EQ(list.GetPreviousRow(), list.FindRow(7)) << "row 0 left row 7";
  EXPECT_EQ(list.SelectRow(2, true, -1), list.FindRow(2));
  EXPECT_EQ(list.GetPreviousRow(), list.FindRow(4));
}

namespace {

// An entry whose text does not read: it refuses to give up the focus.
class RefusingControl : public VControl {
 public:
  using VControl::VControl;
  bool CanLoseFocus() override { return false; }
};

class RefusingRow : public TruePropertyDisplayer {
 public:
  RefusingRow(PropertyList* list, sLONG command) { AdoptEditor(new RefusingControl(list, command), false); }
};

}  // namespace

TEST_F(PropertyListTest, AnEditorThatRefusesToCommitKeepsItsRowSelected) {
  PropertyList& list = MakeList({2001, 2036});
  auto* refusing = new RefusingRow(&list, 211);
  list.AddDisplayer(refusing);
  AddRect(true);
  list.UpdateRows(fDocument.Get(), true, false);
  ASSERT_EQ(Rows(), "[Coordinates],Left,Top,Right,Bottom,Width,Height,[Object Locks],Top");
  EXPECT_EQ(list.SelectRow(9, false, 1), refusing);
  EXPECT_EQ(list.SelectRow(2, false, 1), refusing) << "the move is refused";
  EXPECT_EQ(list.GetCurrentRow(), refusing);
  EXPECT_NE(list.GetPreviousRow(), refusing);
  EXPECT_EQ(refusing->GetControl()->GetParent(), list.GetEditorArea()) << "its editor stays placed";
}

TEST_F(PropertyListTest, ACurrentRowThatStopsApplyingIsDeactivatedAndBecomesThePreviousRow) {
  PropertyList& list = MakeList({2001, 2036});
  RectObject* rect = AddRect(true);
  list.UpdateRows(fDocument.Get(), true, false);
  TruePropertyDisplayer* top = list.FindRowByProperty(211);
  ASSERT_NE(top, nullptr);
  ASSERT_NE(top->GetRow(), 0);
  ASSERT_EQ(list.SelectRow(top->GetRow(), false, 1), top);
  ASSERT_NE(top->GetControl(), nullptr);
  top->GetControl()->SetVisible(true);
  // Nothing selected: the form's properties, the coordinates gone.
  rect->selected = 0;
  list.UpdateRows(fDocument.Get(), true, false);
  EXPECT_EQ(top->GetRow(), 0);
  EXPECT_NE(list.GetCurrentRow(), top);
  EXPECT_EQ(list.GetPreviousRow(), top);
  EXPECT_FALSE(top->GetControl()->IsVisible()) << "its editor was left active";
}

TEST_F(PropertyListTest, ClosingTheWindowOfAListWithPlacedEditorsFreesEachOnce) {
  PropertyList& list = MakeList({2001, 2036});
  AddRect(true);
  list.UpdateRows(fDocument.Get(), true, false);
  auto* current = dynamic_cast<TruePropertyDisplayer*>(list.SelectRow(2, false, 1));
  ASSERT_NE(current, nullptr);
  ASSERT_EQ(current->GetControl()->GetParent(), list.GetEditorArea());
  sLONG placed = 0;
  for (sLONG r = 1; r <= list.GetRowCount(); ++r)
    if (auto* row = dynamic_cast<TruePropertyDisplayer*>(list.FindRow(r)))
      placed += row->GetControl() && row->GetControl()->GetParent() == list.GetEditorArea();
  EXPECT_GE(placed, 2) << "the current row and a check box";
  // The window owns the list: closing it takes the list and its editors.
  fList = nullptr;
  delete fWindow;
  fWindow = nullptr;
}

// ---- themes: keys and clicks

TEST_F(PropertyListTest, ThemeKeysFoldAndRebuild) {
  PropertyList& list = MakeList({2001});
  AddRect(true);
  list.UpdateRows(fDocument.Get(), true, false);
  auto* theme = static_cast<ThemePropertyDisplayer*>(list.FindRow(1));
  theme->SetExpanded(false);
  list.UpdateRows(nullptr, true, false);
  ASSERT_EQ(list.GetRowCount(), 1);
  VKeySwitch left(0, 142, false, false, false);
  EXPECT_EQ(theme->HandleKey(&list, left), 0);
  EXPECT_FALSE(theme->IsExpanded());
  EXPECT_EQ(list.GetRowCount(), 1);
  VKeySwitch space(' ', 32, false, false, false);
  EXPECT_EQ(theme->HandleKey(&list, space), 0);
  EXPECT_TRUE(theme->IsExpanded());
  EXPECT_EQ(list.GetRowCount(), 7) << "rebuilt at once";
  EXPECT_TRUE(list.FindRow(2)->IsEnabled()) << "an editable document keeps its rows enabled";
  VKeySwitch other('x', 'x', false, false, false);
  EXPECT_EQ(theme->HandleKey(&list, other), 1);
}

TEST_F(PropertyListTest, ClicksOnAThemeFoldAndALockClickOnAReadOnlyFormOnlySounds) {
  fEditor->fLocksOn = true;
  PropertyList& list = MakeList({2000, 2001});
  AddRect(true);
  list.UpdateRows(fDocument.Get(), true, false);
  VCellScrolledView* area = list.GetEditorArea();
  ASSERT_NE(area, nullptr);
  const sLONG themeY = list.GetRowTop(4, true) + 2;  // "Coordinates"
  auto* coordinates = static_cast<ThemePropertyDisplayer*>(list.FindRow(4));
  ASSERT_EQ(Name(coordinates), "Coordinates");
  EXPECT_EQ(coordinates->GetLockState(), ThemePropertyDisplayer::kLockClosed) << "a new rectangle edits no theme";
  VClic atTen(10, themeY);
  EXPECT_TRUE(list.ClickCell(area, atTen));
  EXPECT_FALSE(coordinates->IsExpanded());
  VClic doubleClick(100, themeY, false, 2);
  EXPECT_TRUE(list.ClickCell(area, doubleClick));
  EXPECT_TRUE(coordinates->IsExpanded());
  VClic released(10, themeY, true);
  EXPECT_FALSE(list.ClickCell(area, released));
  EXPECT_TRUE(coordinates->IsExpanded());
  // The lock: on a form that cannot change, only the warning.
  fDocument->editable = false;
  VClic lock(list.GetCellAreaWidth() - 20, themeY);
  EXPECT_TRUE(list.ClickCell(area, lock));
  EXPECT_EQ(gAlerts, 1);
  EXPECT_TRUE(fEditor->fLocks.empty());
  // The lock's reach begins at width - 44; a pixel left of it neither sounds nor folds.
  VClic edge(list.GetCellAreaWidth() - 44, themeY), beside(list.GetCellAreaWidth() - 45, themeY);
  EXPECT_TRUE(list.ClickCell(area, edge));
  EXPECT_EQ(gAlerts, 2);
  EXPECT_TRUE(list.ClickCell(area, beside));
  EXPECT_EQ(gAlerts, 2);
  EXPECT_TRUE(coordinates->IsExpanded());
  EXPECT_TRUE(fEditor->fLocks.empty());
  fDocument->editable = true;
  EXPECT_TRUE(list.ClickCell(area, lock));
  ASSERT_EQ(fEditor->fLocks.size(), 1u);
  EXPECT_EQ(fEditor->fLocks[0], std::make_pair(sLONG(470), sLONG(1)));
  EXPECT_EQ(coordinates->GetLockState(), ThemePropertyDisplayer::kLockOpen);
}

namespace {

// The form editor with its theme locks shown.
class LockingLayoutEditor : public LayoutEditor {
 public:
  using LayoutEditor::LayoutEditor;
  bool AreThemeLocksOn() const override { return true; }
};

}  // namespace

TEST_F(PropertyListTest, ALockOpenedThroughTheFormEditorStaysOpenAndEndUsersSeeOnlyOpenThemes) {
  LockingLayoutEditor editor(fDocument.Get());
  fDocument->SetEditor(&editor);
  fDocument->editable = true;
  PropertyList& list = MakeList({2000, 2001});
  RectObject* rect = AddRect(true);
  list.UpdateRows(fDocument.Get(), true, false);
  auto* coordinates = static_cast<ThemePropertyDisplayer*>(list.FindRow(4));
  ASSERT_EQ(Name(coordinates), "Coordinates");
  ASSERT_EQ(coordinates->GetLockId(), 470);
  EXPECT_EQ(coordinates->GetLockState(), ThemePropertyDisplayer::kLockClosed);
  VClic lock(list.GetCellAreaWidth() - 20, list.GetRowTop(4, true) + 2);
  EXPECT_TRUE(list.ClickCell(list.GetEditorArea(), lock));
  EXPECT_TRUE(rect->IsThemePropertyEditable(470)) << "the click reached the rectangle";
  EXPECT_EQ(coordinates->GetLockState(), ThemePropertyDisplayer::kLockOpen);
  list.UpdateRows(nullptr, true, false);
  EXPECT_EQ(coordinates->GetLockState(), ThemePropertyDisplayer::kLockOpen) << "the refresh keeps it open";
  // An end user sees the themes the objects may edit, and no other.
  fDocument->userMode = true;
  list.UpdateRows(nullptr, true, false);
  EXPECT_EQ(Rows(), "[Coordinates],Left,Top,Right,Bottom,Width,Height");
  fDocument->userMode = false;
  fDocument->SetEditor(fEditor.get());
}

// ---- drawing

namespace {

class RecordingList : public PropertyList {
 public:
  using PropertyList::PropertyList;
  void DrawThemeHeader(ThemePropertyDisplayer& theme, VPainter& painter, sLONG x, sLONG y, sLONG w, sLONG h) override {
    fDrawn.push_back("[" + Name(&theme) + "]@" + std::to_string(y));
    PropertyList::DrawThemeHeader(theme, painter, x, y, w, h);
  }
  void DrawNameCell(TruePropertyDisplayer& row, VPainter& painter, sLONG x, sLONG y, sLONG w, sLONG h,
                    bool current) override {
    fDrawn.push_back(Name(&row));
    PropertyList::DrawNameCell(row, painter, x, y, w, h, current);
  }
  std::vector<std::string> fDrawn;
};

}  // namespace

TEST_F(PropertyListTest, ACollapsedThemeThenAnExpandedOneDrawInRowOrder) {
  auto* list = new RecordingList(fWindow);
  fList = list;
  list->SetSize(300, 400, 0);
  VPropertyThemeSet set;
  set.themeIds = {2000, 2001};
  list->SetThemeSet(set);
  AddRect(true);
  list->UpdateRows(fDocument.Get(), true, false);
  static_cast<ThemePropertyDisplayer*>(list->FindRow(1))->SetExpanded(false);
  list->UpdateRows(nullptr, true, false);
  ASSERT_EQ(list->GetRowCount(), 8);
  VOffscreenPainter painter(320, 400, 32);
  const sLONG h = list->GetRowHeight(1, true);
  list->BeginDrawingPass(painter);
  for (sLONG row = 1; row <= list->GetRowCount(); ++row)
    for (sLONG column = 1; column <= 2; ++column)
      if (column == 1 || !list->IsWholeRowCell(row))
        list->DrawCell(painter, column, row, column == 1 ? 0 : 100, (row - 1) * h, 100, h);
  list->EndDrawingPass(painter);
  std::string drawn;
  for (const std::string& s : list->fDrawn) drawn += (drawn.empty() ? "" : ",") + s;
  EXPECT_EQ(drawn, "[Objects]@0,[Coordinates]@" + std::to_string(h) + ",Left,Top,Right,Bottom,Width,Height");
  // A pass that starts lower still counts the rows above without drawing them.
  list->fDrawn.clear();
  list->BeginDrawingPass(painter);
  list->DrawCell(painter, 1, 4, 0, 3 * h, 100, h);
  list->EndDrawingPass(painter);
  ASSERT_EQ(list->fDrawn.size(), 1u);
  EXPECT_EQ(list->fDrawn[0], "Top");
}

TEST_F(PropertyListTest, TheFirstThemeHasItsSeparatorOnItsTopEdgeAndItsTitleLower) {
  PropertyList& list = MakeList({2000, 2001});
  AddRect(true);
  list.UpdateRows(fDocument.Get(), true, false);
  const sLONG h = list.GetRowHeight(1, true);
  VOffscreenPainter painter(320, 120, 32);
  painter.SetFillRGB3(255, 0, 255);
  painter.FillRect(0, 0, 320, 120);
  auto* first = static_cast<ThemePropertyDisplayer*>(list.FindRow(1));
  list.DrawThemeHeader(*first, painter, 0, 10, 300, h);
  nexa::VLookHandler* look = nexa::VLookHandler::GetDefaultLookHandler();
  ASSERT_NE(look, nullptr);
  const nexa::VColor c20 = look->GetColor(20);
  const win32::COLORREF highlight = win32::RGB(uBYTE(sLONG(c20.GetRed() * 0.96)), uBYTE(sLONG(c20.GetGreen() * 0.96)),
                                               uBYTE(sLONG(c20.GetBlue() * 0.96)));
  EXPECT_EQ(win32::GetPixel(painter.GetDC(), 150, 11), highlight) << "row 1: the highlight one pixel down";
  // A theme below a property row: the light line on the last line of that row.
  auto* second = static_cast<ThemePropertyDisplayer*>(list.FindRow(4));
  ASSERT_EQ(Name(second), "Coordinates");
  list.DrawThemeHeader(*second, painter, 0, 60, 300, h);
  EXPECT_EQ(win32::GetPixel(painter.GetDC(), 150, 60), highlight);
  EXPECT_NE(win32::GetPixel(painter.GetDC(), 150, 59), win32::RGB(255, 0, 255)) << "the light line above";
  // The title's first inked line, below the header's top: one pixel lower in row 1.
  auto titleTop = [&](sLONG top) {
    for (sLONG y = top + 2; y < top + h - 1; ++y)
      for (sLONG x = 42; x < 250; ++x) {
        const win32::COLORREF c = win32::GetPixel(painter.GetDC(), x, y);
        if (win32::GetRValue(c) < 100 && win32::GetGValue(c) < 100 && win32::GetBValue(c) < 100) return y - top;
      }
    return sLONG(-1);
  };
  const sLONG inRowOne = titleTop(10), below = titleTop(60);
  ASSERT_GT(below, 0) << "the title is drawn";
  EXPECT_EQ(inRowOne, below + 1);
}

// ---- value cells

TEST_F(PropertyListTest, ColourRowsOfferTheirExtraChoices) {
  PropertyList& list = MakeList();
  for (auto [id, extra] : {std::pair<sLONG, sLONG>{222, 3}, {224, 1}, {236, 2}}) {
    TruePropertyDisplayer* row = list.FindRowByProperty(id);
    ASSERT_NE(row, nullptr) << id;
    ASSERT_NE(row->GetCommand(), nullptr);
    ASSERT_NE(row->GetCommand()->GetValueList(), nullptr);
    EXPECT_EQ(row->GetCommand()->GetValueList()->GetCount(), extra) << id;
  }
}

TEST_F(PropertyListTest, ColourChoicesAndUnitsShowTheirTextsNotTheirKeys) {
  ASSERT_TRUE(LoadProgramLanguage(QZ_APP_RESOURCES));
  PropertyList& list = MakeList({2007, 2011});
  TruePropertyDisplayer* fill = list.FindRowByProperty(222);
  ASSERT_NE(fill, nullptr);
  ASSERT_NE(fill->GetCommand()->GetValueList(), nullptr);
  std::vector<std::string> texts;
  for (sLONG i = 1; i <= fill->GetCommand()->GetValueList()->GetCount(); ++i) {
    VStr<255> text;
    fill->GetCommand()->GetValueList()->GetString(text, nullptr, i);
    nexa::VString shown;
    OldStringToVString(text, shown);
    texts.push_back(shown.ToUTF8());
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"Automatic", "None", "Other..."}));
  nexa::VString unit;
  GetLocalizedStringByKeyString(nexa::VString("PL_unitPixels"), unit);
  EXPECT_EQ(unit.ToUTF8(), "Pixels");
  GetLocalizedStringByKeyString(nexa::VString("PL_unitLines"), unit);
  EXPECT_EQ(unit.ToUTF8(), "Lines");
}

TEST_F(PropertyListTest, ADisabledCellIsBlankAndANullPatternIsGrey) {
  PropertyList& list = MakeList({2007});
  AddRect(true);
  list.UpdateRows(fDocument.Get(), true, false);
  TruePropertyDisplayer* fill = list.FindRowByProperty(222);
  ASSERT_NE(fill, nullptr);
  VOffscreenPainter painter(200, 40, 32);
  const win32::COLORREF back = painter.GetLookColor(27);
  fill->GetCommand()->SetLongValue(nullptr, 0x0000FF, 0);
  fill->DrawValue(painter, &list, 0, 0, 100, 20, false);
  EXPECT_EQ(win32::GetPixel(painter.GetDC(), 50, 10), win32::RGB(255, 0, 0)) << "an RGB colour filled";
  fill->SetEnabled(false);
  fill->DrawValue(painter, &list, 0, 0, 100, 20, false);
  EXPECT_EQ(win32::GetPixel(painter.GetDC(), 50, 10), back);
  fill->SetEnabled(true);
  fill->GetCommand()->SetValue(nullptr, nullptr, false, 0);
  fill->DrawValue(painter, &list, 0, 0, 100, 20, false);
  EXPECT_NE(win32::GetPixel(painter.GetDC(), 50, 10), back) << "the mixed-value pattern";
}

TEST_F(PropertyListTest, CompoundEditorsLayOutTheirParts) {
  PropertyList& list = MakeList();
  KeySwitchEditor keys(nullptr, nullptr, 253, 254);
  keys.SetPosition(30, 5, 0);
  keys.SetSize(120, 18, 0);
  ASSERT_NE(keys.GetFirstPart(), nullptr);
  EXPECT_EQ(keys.GetFirstPart()->GetX(), 104);
  EXPECT_EQ(keys.GetFirstPart()->GetWidth(), 16);
  EXPECT_EQ(keys.GetFirstPart()->GetHeight(), 18);
  // A missing description leaves the editor without parts.
  DropDownEditor missing(nullptr, nullptr, GetHostResourceFile(), 1999, 230);
  EXPECT_EQ(missing.GetFirstPart(), nullptr);
  EXPECT_EQ(missing.GetSecondPart(), nullptr);
  DropDownEditor font(nullptr, nullptr, GetHostResourceFile(), 2000, 230);
  font.SetSize(100, 18, 0);
  ASSERT_NE(font.GetSecondPart(), nullptr);
  EXPECT_EQ(font.GetSecondPart()->GetX(), 84);
  EXPECT_EQ(font.GetFirstPart()->GetWidth(), 84);
  (void)list;
}

TEST_F(PropertyListTest, AnEditorWithoutItsDescriptionShowsItsValueAsText) {
  PropertyList& list = MakeList();
  VStr<255> title;
  VStringToOldString(nexa::VString("Typeface"), title);
  sLONG number = 960;
  auto make = [&](uLONG kind, sWORD description) {
    fHandler.fManager.AddCommand(++number, &title);
    VStr<255> value;
    VStringToOldString(nexa::VString("Arial Narrow"), value);
    fHandler.fManager.GetCommand(number)->SetStringValue(nullptr, value, 0);
    std::unique_ptr<TruePropertyDisplayer> row(
        NewPropertyDisplayer(kind, &list, nullptr, GetHostResourceFile(), description, number));
    row->SetEnabled(true);
    return row;
  };
  // The cell a plain text row draws for the same value.
  std::unique_ptr<TruePropertyDisplayer> plain = make(Code("XEDT"), 2000);
  VOffscreenPainter expected(160, 20, 32);
  plain->DrawValue(expected, &list, 0, 0, 160, 20, false);
  for (const char* kind : {"XDRE", "XEBT"}) {
    std::unique_ptr<TruePropertyDisplayer> row = make(MakeFourCharCode(kind[0], kind[1], kind[2], kind[3]), 1999);
    auto* control = dynamic_cast<VCompoundPropertyControl*>(row->GetControl());
    ASSERT_NE(control, nullptr) << kind;
    EXPECT_EQ(control->GetFirstPart(), nullptr) << kind;
    EXPECT_EQ(control->GetSecondPart(), nullptr) << kind;
    VOffscreenPainter painter(160, 20, 32);
    row->DrawValue(painter, &list, 0, 0, 160, 20, false);
    sLONG differing = 0, inked = 0;
    for (sLONG y = 0; y < 20; ++y)
      for (sLONG x = 0; x < 160; ++x) {
        const win32::COLORREF c = win32::GetPixel(painter.GetDC(), x, y);
        differing += c != win32::GetPixel(expected.GetDC(), x, y);
        inked += win32::GetRValue(c) < 100;
      }
    EXPECT_GT(inked, 20) << kind << ": the value's text";
    EXPECT_EQ(differing, 0) << kind << " draws its value as a text row does";
    row->DisposeEditor();
  }
  plain->DisposeEditor();
}

TEST_F(PropertyListTest, AUnitSwitchValueKeepsItsLowTwelveBits) {
  VCommand* margin = fHandler.fManager.GetCommand(291);
  ASSERT_NE(margin, nullptr);
  margin->SetLongValue(nullptr, 4196, 0);
  VEditBoxSwitchControl control(fWindow, nullptr, GetHostResourceFile(), 2000, 291);
  // The entry edits a text: the number became its text.
  VStr<255> text;
  margin->GetValueText(text);
  nexa::VString shown;
  OldStringToVString(text, shown);
  EXPECT_EQ(shown.ToUTF8(), "4196");
  VStr<255> value;
  control.GetCommandValue(value);
  nexa::VString read;
  OldStringToVString(value, read);
  EXPECT_EQ(read.ToUTF8(), "100");
  EXPECT_EQ(control.GetSecondaryCommandID(), 257);
}

// ---- the form editor's pane

TEST_F(PropertyListTest, APickedColourGoesToTheSelectionAsOneUndoableChange) {
  InstallPropertyList();
  LayoutEditor editor(fDocument.Get());
  fDocument->editable = true;
  auto* pane = new PropsPlugIn(fWindow, &editor);
  pane->SetSize(300, 400, 0);
  ASSERT_NE(pane->GetPropertyList(), nullptr);
  RectObject* rect = AddRect(true);
  rect->drawingSpec.fillColor.SetFromPackedRGB(0xFFFFFF);
  rect->drawingSpec.fillMode = 1;
  pane->SetDocument(true);
  auto* view = static_cast<PropertyListView*>(pane->GetPropertyList());
  TruePropertyDisplayer* fill = view->GetList()->FindRowByProperty(222);
  ASSERT_NE(fill, nullptr);
  EXPECT_NE(fill->GetRow(), 0) << "shown for the rectangle";
  EXPECT_EQ(fill->GetCommand()->GetLongValue(), 0xFFFFFF) << "the command holds the object's colour";
  // The chooser sets its command and reports its number up its parents.
  fill->GetCommand()->SetLongValue(nullptr, 0x0000FF, 1);
  view->GetList()->Notify(nullptr, 222, nullptr);
  EXPECT_EQ(rect->drawingSpec.fillColor.ToPackedRGB(), 0x0000FF);
  EXPECT_EQ(pane->GetUndoState() & 1, 1);
  EXPECT_NE(pane->GetUndoText().ToUTF8().find("Fill Color"), std::string::npos)
      << "Undo names the property: " << pane->GetUndoText().ToUTF8();
  pane->Notify(nullptr, 1, nullptr);
  EXPECT_EQ(rect->drawingSpec.fillColor.ToPackedRGB(), 0xFFFFFF) << "undone";
  EXPECT_EQ(fill->GetCommand()->GetLongValue(), 0xFFFFFF) << "and shown again";
  // A property without a command is no change taken.
  EXPECT_FALSE(pane->DoPropertyCommand(999999, 0));
  delete pane;
  SetPropertyListMaker(nullptr);
}

TEST_F(PropertyListTest, TwoSelectedObjectsShowTheValueTheyShareOrMixed) {
  InstallPropertyList();
  LayoutEditor editor(fDocument.Get());
  fDocument->editable = true;
  auto* pane = new PropsPlugIn(fWindow, &editor);
  pane->SetSize(300, 400, 0);
  RectObject* a = AddRect(true);
  RectObject* b = AddRect(true);
  for (RectObject* r : {a, b}) {
    r->drawingSpec.fillColor.SetFromPackedRGB(0xFFFFFF);
    r->drawingSpec.fillMode = 1;
  }
  pane->SetDocument(true);
  auto* view = static_cast<PropertyListView*>(pane->GetPropertyList());
  TruePropertyDisplayer* fill = view->GetList()->FindRowByProperty(222);
  ASSERT_NE(fill, nullptr);
  EXPECT_FALSE(fill->GetCommand()->IsValueMissingOrNull()) << "both white";
  EXPECT_EQ(fill->GetCommand()->GetLongValue(), 0xFFFFFF);
  b->drawingSpec.fillColor.SetFromPackedRGB(0x0000FF);
  pane->RefreshValues();
  EXPECT_TRUE(fill->GetCommand()->IsValueMissingOrNull()) << "white and blue: mixed";
  // The same colour again: shown again.
  b->drawingSpec.fillColor.SetFromPackedRGB(0xFFFFFF);
  pane->RefreshValues();
  EXPECT_EQ(fill->GetCommand()->GetLongValue(), 0xFFFFFF);
  delete pane;
  SetPropertyListMaker(nullptr);
}

TEST_F(PropertyListTest, WithNothingSelectedTheFormsMarkerRowsShowAndThoseNotInUseAreDisabled) {
  InstallPropertyList();
  LayoutEditor editor(fDocument.Get());
  fDocument->SetEditor(&editor);
  fDocument->editable = true;
  fDocument->GetProperties().headerCount = 3;
  auto* pane = new PropsPlugIn(fWindow, &editor);
  pane->SetSize(300, 400, 0);
  pane->SetDocument(true);
  PropertyList* list = static_cast<PropertyListView*>(pane->GetPropertyList())->GetList();
  for (sLONG id = 62; id <= 66; ++id) {
    TruePropertyDisplayer* row = list->FindRowByProperty(id);
    ASSERT_NE(row, nullptr) << id;
    EXPECT_NE(row->GetRow(), 0) << id << " shows";
    EXPECT_EQ(row->IsEnabled(), id <= 65) << id;
  }
  delete pane;
  fDocument->SetEditor(fEditor.get());
  SetPropertyListMaker(nullptr);
  SetFormPropertyListing(nullptr);
}

// ---- the whole list, against its golden

namespace {

// The text of the value a property's row holds.
std::string ValueText(PropertyList& list, sLONG id) {
  TruePropertyDisplayer* row = list.FindRowByProperty(id);
  if (!row) return "(no row)";
  VStr<255> text;
  row->GetCommand()->GetValueText(text);
  nexa::VString out;
  OldStringToVString(text, out);
  return out.ToUTF8();
}

// Every row of the list drawn as a window's back buffer is, matched against the golden.
void ExpectListMatchesGolden(PropertyList& list, const char* golden) {
  const sLONG h = list.GetRowHeight(1, true), names = list.GetColWidth(1, true), values = list.GetColWidth(2, true);
  const sLONG width = names + values, height = h * list.GetRowCount();
  // A painter over a picture of the list's size, as a window's back buffer is.
  auto surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(nexa::VDrawSurface::Create(width, height));
  ASSERT_TRUE(surface);
  win32::HDC dc = win32::CreateSurfaceDC(surface.Get(), 72);
  {
    VPainter painter(dc, true);
    painter.SetBackRGB3(255, 255, 255);
    painter.EraseRect(0, 0, width, height);
    list.BeginDrawingPass(painter);
    for (sLONG row = 1; row <= list.GetRowCount(); ++row) {
      if (list.IsWholeRowCell(row)) {
        list.DrawCell(painter, 1, row, 0, (row - 1) * h, width, h);
        continue;
      }
      list.DrawCell(painter, 1, row, 0, (row - 1) * h, names, h);
      list.DrawCell(painter, 2, row, names, (row - 1) * h, values, h);
    }
    list.EndDrawingPass(painter);
  }
  win32::DeleteDC(dc);
  nexa::ExpectMatchesGolden(*surface, QZ_SOURCE_DIR "/design/toolbox/tests/data", golden, 24, 40);
}

}  // namespace

TEST_F(PropertyListTest, TheListOfASelectedRectangleMatchesItsGolden) {
  PropertyList& list = MakeList({2000, 2001, 2007, 2011});
  AddRect(true);
  list.UpdateRows(fDocument.Get(), true, false);
  // The Coordinates folded, a row current: every kind of row the selection shows.
  static_cast<ThemePropertyDisplayer*>(list.FindRow(4))->SetExpanded(false);
  list.UpdateRows(nullptr, true, false);
  list.SelectRow(2, false, 1);
  for (auto [id, value] : {std::pair<sLONG, sLONG>{222, 0x3366CC}, {224, 0}, {225, 2}, {226, 3}})
    if (TruePropertyDisplayer* row = list.FindRowByProperty(id)) row->GetCommand()->SetLongValue(nullptr, value, 0);
  ExpectListMatchesGolden(list, "propertylist-rectangle");
}

TEST_F(PropertyListTest, PatternAndDashCellsDrawTheirValues) {
  PropertyList& list = MakeList();
  VStr<255> title;
  VStringToOldString(nexa::VString("Pattern"), title);
  fHandler.fManager.AddCommand(950, &title);
  fHandler.fManager.AddCommand(951, &title);
  std::unique_ptr<TruePropertyDisplayer> pattern(NewPropertyDisplayer(Code("XPAT"), &list, nullptr, nullptr, 0, 950));
  std::unique_ptr<TruePropertyDisplayer> dash(NewPropertyDisplayer(Code("XDSH"), &list, nullptr, nullptr, 0, 951));
  ASSERT_TRUE(pattern && dash);
  pattern->SetEnabled(true);
  dash->SetEnabled(true);
  VOffscreenPainter painter(120, 24, 32);
  const win32::COLORREF back = painter.GetLookColor(27);
  // Counts the pixels of the inner box (the cell inset by 3) that are not the cell's colour.
  auto inked = [&](TruePropertyDisplayer& row) {
    row.DrawValue(painter, &list, 0, 0, 120, 24, false);
    sLONG n = 0;
    for (sLONG y = 3; y < 21; ++y)
      for (sLONG x = 3; x < 117; ++x) n += win32::GetPixel(painter.GetDC(), x, y) != back;
    return n;
  };
  // Without the toolbox's patterns the cell is erased with its grid lines only.
  pattern->GetCommand()->SetLongValue(nullptr, 2, 0);
  EXPECT_EQ(inked(*pattern), 0);
  EXPECT_NE(win32::GetPixel(painter.GetDC(), 60, 23), back) << "the grid line at the bottom";
  OpenToolboxResources();
  EXPECT_GT(inked(*pattern), 100) << "the first pattern of 'PAT#' 9000 fills the box";
  // Value n draws entry n - 1 of the list: over a box of whole 8 x 8 tiles, as many inked pixels
  // per tile as that entry has bits set.
  {
    VResourceFile* file = nullptr;
    VHandle patterns = GetToolboxResource(Code("PAT#"), 9000, &file);
    ASSERT_NE(patterns, nullptr);
    const auto* data = reinterpret_cast<const uBYTE*>(file->LockResource(patterns));
    ASSERT_NE(data, nullptr);
    ASSERT_GE(file->GetResourceSize(patterns), 2 + 3 * 8);
    auto bits = [&](sLONG entry) {
      sLONG n = 0;
      for (sLONG i = 0; i < 8; ++i) n += __builtin_popcount(data[2 + (entry - 1) * 8 + i]);
      return n;
    };
    auto tiles = [&](sLONG value) {
      pattern->GetCommand()->SetLongValue(nullptr, value, 0);
      pattern->DrawValue(painter, &list, 0, 0, 120, 24, false);
      sLONG n = 0;
      for (sLONG y = 4; y < 20; ++y)
        for (sLONG x = 8; x < 72; ++x) n += win32::GetPixel(painter.GetDC(), x, y) != back;
      return n;
    };
    for (sLONG value : {2, 3, 4}) EXPECT_EQ(tiles(value), bits(value - 1) * 16) << "value " << value;
  }
  pattern->GetCommand()->SetLongValue(nullptr, 1, 0);
  const sLONG text = inked(*pattern);
  EXPECT_GT(text, 10) << "'STR ' 9016";
  EXPECT_LT(text, 200);
  // The same text as a dash of 0: the two cells alike, pixel for pixel.
  {
    VOffscreenPainter other(120, 24, 32);
    pattern->DrawValue(other, &list, 0, 0, 120, 24, false);
    dash->GetCommand()->SetLongValue(nullptr, 0, 0);
    dash->DrawValue(painter, &list, 0, 0, 120, 24, false);
    sLONG differing = 0;
    for (sLONG y = 0; y < 24; ++y)
      for (sLONG x = 0; x < 120; ++x)
        differing += win32::GetPixel(painter.GetDC(), x, y) != win32::GetPixel(other.GetDC(), x, y);
    EXPECT_EQ(differing, 0) << "a dash of 0 shows the pattern's 'STR ' 9016 text";
  }
  pattern->GetCommand()->SetValue(nullptr, nullptr, false, 0);
  EXPECT_GT(inked(*pattern), 100) << "a null value: the grey box";
  // Numbers far beyond the list draw no pattern (scaled, they would wrap to before it).
  for (sLONG huge : {sLONG(0x20000001), sLONG(0x7FFFFFFF), sLONG(1000)}) {
    pattern->GetCommand()->SetLongValue(nullptr, huge, 0);
    EXPECT_EQ(inked(*pattern), 0) << huge;
  }
  // Dash n draws the dash the form draws for n (1 to 10): a line of its segments across the box.
  auto dashInk = [&](sLONG n) {
    dash->GetCommand()->SetLongValue(nullptr, n, 0);
    return inked(*dash);
  };
  const sLONG sparse = dashInk(1), half = dashInk(4);
  EXPECT_GT(sparse, 0);
  EXPECT_GT(half, sparse) << "dash 4 (2 on, 2 off) inks more than dash 1 (1 on, 7 off)";
  for (sLONG n : {7, 8, 10}) EXPECT_GT(dashInk(n), 0) << "dash " << n << " is one the form draws";
  EXPECT_EQ(dashInk(11), 0) << "past the form's dashes";
  CloseToolboxResources();
  pattern->DisposeEditor();
  dash->DisposeEditor();
}

TEST_F(PropertyListTest, TypeAheadExtendsWithinFourteenTicksAndTabStopsAtTheEnds) {
  PropertyList& list = MakeList({2001});
  AddRect(true);
  list.UpdateRows(fDocument.Get(), true, false);
  // Rows: [Coordinates], Left, Top, Right, Bottom, Width, Height.
  auto type = [&](UniChar c, nexa::uLONG ticks) {
    gNow += ticks;
    VKeySwitch key(c, sWORD(c), false, false, false);
    return list.KeyDown(key);
  };
  list.SelectRow(1, false, 1);
  EXPECT_EQ(type('b', 20), 0);
  EXPECT_EQ(Name(list.GetCurrentRow()), "Bottom");
  EXPECT_EQ(type('o', 14), 0);
  EXPECT_EQ(Name(list.GetCurrentRow()), "Bottom") << "\"bo\"";
  EXPECT_EQ(type('w', 15), 0);
  EXPECT_EQ(Name(list.GetCurrentRow()), "Width") << "a new text after 15 ticks";
  EXPECT_EQ(type('x', 20), 0);
  EXPECT_EQ(Name(list.GetCurrentRow()), "Width") << "nothing sorts after \"x\": the selection stays";
  EXPECT_EQ(type('l', 20), 0);
  EXPECT_EQ(Name(list.GetCurrentRow()), "Left");
  VKeySwitch tab(9, 9, false, false, false), backTab(9, 9, false, false, true);
  list.SelectRow(7, false, -1);
  EXPECT_EQ(list.KeyDown(tab), 1) << "tab on the last row is not handled";
  list.SelectRow(1, false, 1);
  EXPECT_EQ(list.KeyDown(backTab), 1) << "shift-tab on row 1 is not handled";
  EXPECT_EQ(list.KeyDown(tab), 0);
  EXPECT_EQ(list.GetCurrentRow(), list.FindRow(2));
}

// ---- in a window

namespace {

// A headless window server for the length of a test; the previous one comes back after.
class StPropertyListServer {
 public:
  explicit StPropertyListServer(nexa::IWindowServer* server) : fBefore(nexa::GetWindowServer()) {
    nexa::SetWindowServer(server);
  }
  ~StPropertyListServer() { nexa::SetWindowServer(fBefore); }
  StPropertyListServer(const StPropertyListServer&) = delete;
  StPropertyListServer& operator=(const StPropertyListServer&) = delete;

 private:
  nexa::IWindowServer* fBefore;
};

class HostedPropertyListTest : public PropertyListTest {
 protected:
  void TearDown() override {
    PropertyListTest::TearDown();
    nexa::VWindowMgr::Get()->CloseAll();
  }
  void Show(PropertyList& list) {
    fWindow->SetPosition(40, 40, 0);
    fWindow->SetSize(300, 400, 0);
    list.SetSize(300, 400, 0);
    fWindow->SetVisible(true);
    Pump();
  }
  void Pump() {
    for (int i = 0; i < 40; ++i)
      if (VWindow::ProcessPendingEvents(0) == 0 && !nexa::VApplication::ProcessWindowEvents(0)) break;
  }
  nexa::VWindow Host() const { return nexa::VWindow::FindByNativeWindow(fWindow->GetToolboxWindow()->hostWindow); }
  // A click of the window's point over (x, row's middle) of the list's cells.
  void ClickRow(PropertyList& list, sLONG x, sLONG row, uLONG modifiers = 0) {
    sLONG wx = 0, wy = 0, ox = 0, oy = 0;
    list.GetEditorArea()->GetWindowPosition(wx, wy);
    list.GetEditorArea()->GetScrollPosition(ox, oy);
    const sLONG px = wx + x - ox, py = wy + list.GetRowTop(row, true) + list.GetRowHeight(row, true) / 2 - oy;
    const nexa::WindowID native = Host().GetNativeWindow();
    fServer.InjectMouseButton(native, px, py, nexa::kWSButtonLeft, true, modifiers);
    fServer.InjectMouseButton(native, px, py, nexa::kWSButtonLeft, false, modifiers);
    Pump();
  }
  nexa::VHeadlessWindowServer fServer{800, 600};
  StPropertyListServer fInstalled{&fServer};
};

}  // namespace

TEST_F(HostedPropertyListTest, ClicksInTheWindowFoldAThemeAndAControlClickSetsEveryTheme) {
  PropertyList& list = MakeList({2000, 2001, 2007});
  AddRect(true);
  list.UpdateRows(fDocument.Get(), true, false);
  Show(list);
  ASSERT_FALSE(Host().IsNull());
  auto theme = [&](sLONG index) { return list.GetShownThemes()[size_t(index)]; };
  ClickRow(list, 10, theme(1)->GetRow());
  EXPECT_FALSE(theme(1)->IsExpanded()) << "a click at x 10 folds";
  EXPECT_TRUE(theme(0)->IsExpanded());
  // Control-click on the folded theme: every theme takes the opposite of its state, expanded.
  ClickRow(list, 100, theme(1)->GetRow(), nexa::kWSModControl);
  for (sLONG i = 0; i < 3; ++i) EXPECT_TRUE(theme(i)->IsExpanded()) << i;
  ClickRow(list, 100, theme(2)->GetRow(), nexa::kWSModControl);
  for (sLONG i = 0; i < 3; ++i) EXPECT_FALSE(theme(i)->IsExpanded()) << i;
  EXPECT_EQ(list.GetRowCount(), 3);
  // The window shows the three headers, the expand arrows at their left.
  nexa::VDrawSurface* shown = Host().GetBackSurface();
  ASSERT_NE(shown, nullptr);
  sLONG wx = 0, wy = 0;
  list.GetEditorArea()->GetWindowPosition(wx, wy);
  bool arrow = false;
  for (sLONG y = 0; y < list.GetRowHeight(1, true); ++y)
    for (sLONG x = 4; x < 14; ++x) arrow = arrow || shown->GetPixelColor(wx + x, wy + y).GetRed() < 100;
  EXPECT_TRUE(arrow) << "the expand arrow of the first header " << nexa::PixelText(*shown, wx + 8, wy + 8) << " "
                     << nexa::PixelText(*shown, wx + 150, wy + 8) << " at " << wx << "," << wy;
}

// The wheel leaves the row it scrolled away from (its editor is not shown while the cells
// scroll); Down then moves on from that row, as in a list, and scrolls only as far as shows it.
TEST_F(HostedPropertyListTest, DownAfterTheWheelMovesOnFromTheRowTheWheelLeft) {
  PropertyList& list = MakeList(GetPropertyThemeSet(1).themeIds);
  AddRect(true);
  list.UpdateRows(fDocument.Get(), true, false);
  Show(list);
  ASSERT_FALSE(Host().IsNull());
  fWindow->SetSize(300, 150, 0);
  list.SetSize(300, 150, 0);
  Pump();
  VCellScrolledView* area = list.GetEditorArea();
  ASSERT_GT(list.GetRowTop(list.GetRowCount(), true), 250 + area->GetHeight()) << "rows enough to scroll";
  list.SelectRow(3, false, 1);
  const sLONG left = list.GetCurrentRow()->GetRow();
  sLONG wx = 0, wy = 0, ox = 0, oy = 0;
  list.GetEditorArea()->GetWindowPosition(wx, wy);
  fServer.InjectWheel(Host().GetNativeWindow(), wx + 100, wy + 100, 4);
  Pump();
  list.GetEditorArea()->GetScrollPosition(ox, oy);
  ASSERT_GT(oy, list.GetRowTop(left + 1, true)) << "the wheel scrolled the row and the next out of sight";
  EXPECT_EQ(list.GetCurrentRow(), nullptr);
  VKeySwitch down(0, 145, false, false, false), up(0, 144, false, false, false);
  EXPECT_EQ(list.KeyDown(down), 0);
  ASSERT_NE(list.GetCurrentRow(), nullptr);
  EXPECT_EQ(list.GetCurrentRow()->GetRow(), left + 1);
  list.GetEditorArea()->GetScrollPosition(ox, oy);
  EXPECT_EQ(oy, list.GetRowTop(left + 1, true)) << "the row comes in sight at the top";
  // The wheel the other way, leaving a row below the cells in sight: Up shows the row before it
  // at the bottom.
  area->ScrollToY(250, true, 0);
  const sLONG lower = list.FindRow(250 + area->GetHeight() - 20, true);
  list.SelectRow(lower, false, 1);
  ASSERT_EQ(list.GetCurrentRow()->GetRow(), lower);
  fServer.InjectWheel(Host().GetNativeWindow(), wx + 100, wy + 100, -4);
  Pump();
  area->GetScrollPosition(ox, oy);
  ASSERT_LT(oy + area->GetHeight(), list.GetRowTop(lower - 1, true));
  EXPECT_EQ(list.GetCurrentRow(), nullptr);
  EXPECT_EQ(list.KeyDown(up), 0);
  ASSERT_NE(list.GetCurrentRow(), nullptr);
  EXPECT_EQ(list.GetCurrentRow()->GetRow(), lower - 1);
  area->GetScrollPosition(ox, oy);
  EXPECT_EQ(oy + area->GetHeight(), list.GetRowTop(lower, true)) << "the row comes in sight at the bottom";
}

TEST_F(HostedPropertyListTest, TheFirstClickOnACheckBoxRowTogglesItsBox) {
  PropertyList& list = MakeList({2009});
  AddRect(true);
  list.UpdateRows(fDocument.Get(), true, false);
  Show(list);
  TruePropertyDisplayer* invisible = list.FindRowByProperty(180);
  ASSERT_NE(invisible, nullptr);
  ASSERT_NE(invisible->GetRow(), 0);
  ASSERT_NE(invisible->GetCommand(), nullptr);
  const sLONG before = invisible->GetCommand()->GetLongValue();
  // On the box, at the left of the value cell, with the list not holding the focus before.
  ClickRow(list, list.GetNameColumnWidth() + 8, invisible->GetRow());
  EXPECT_EQ(list.GetCurrentRow(), invisible);
  EXPECT_NE(invisible->GetCommand()->GetLongValue(), before) << "the click was not handed to the box";
}

// ---- the form editor's pane in a window

namespace {

class HostedPaneTest : public HostedPropertyListTest {
 protected:
  void SetUp() override {
    HostedPropertyListTest::SetUp();
    InstallPropertyList();
    fLayoutEditor = std::make_unique<LayoutEditor>(fDocument.Get());
    fDocument->SetEditor(fLayoutEditor.get());
    fDocument->editable = true;
    fRect = AddRect(true);
    fRect->SetBounds(LegacyRect{20, 10, 60, 110});
    fRect->SetName(nexa::VString("box"));
    fPane = new PropsPlugIn(fWindow, fLayoutEditor.get());
    fPane->SetSize(300, 400, 0);
    fPane->SetDocument(true);
    fList = nullptr;
    fWindow->SetPosition(40, 40, 0);
    fWindow->SetSize(300, 400, 0);
    fWindow->SetVisible(true);
    Pump();
  }
  void TearDown() override {
    delete fWindow;
    fWindow = nullptr;
    fDocument->SetEditor(fEditor.get());
    fLayoutEditor.reset();
    SetPropertyListMaker(nullptr);
    SetFormPropertyListing(nullptr);
    HostedPropertyListTest::TearDown();
  }
  PropertyList& List() const { return *static_cast<PropertyListView*>(fPane->GetPropertyList())->GetList(); }
  // Clicks the value cell of a property's row (scrolled into sight), so that its editor takes the
  // focus.
  void ClickValue(sLONG id) {
    sLONG x = 0, y = 0;
    ASSERT_TRUE(fPane->GetPropertyList()->LocateRow(id, x, y)) << id;
    const nexa::WindowID native = Host().GetNativeWindow();
    fServer.InjectMouseButton(native, x + 22, y, nexa::kWSButtonLeft, true, 0);
    fServer.InjectMouseButton(native, x + 22, y, nexa::kWSButtonLeft, false, 0);
    Pump();
  }
  void Type(const std::string& text) {
    fServer.InjectText(text);
    Pump();
  }
  void Key(nexa::uLONG code, nexa::uLONG modifiers = 0) {
    fServer.InjectKey(code, modifiers);
    Pump();
    fPane->FlushPendingRows();
    Pump();
  }
  // The property's entry given a new text, as a person does: a click, the old text erased, the
  // new one typed, Return.
  void Retype(sLONG id, const std::string& text) {
    ClickValue(id);
    Key(nexa::kKeyEnd);
    for (int i = 0; i < 8; ++i) Key(nexa::kKeyBackspace);
    Type(text);
    Key(nexa::kKeyReturn);
  }
  // Control-Z (with Shift: Control-Shift-Z) as the window servers give it: the letter's key with
  // Control, and no text.
  void ControlZ(bool shift = false) {
    Key(nexa::kKeyA + 25, shift ? nexa::kWSModControl | nexa::kWSModShift : nexa::kWSModControl);
  }
  // The text the property's entry shows while it is edited ("(none)" when it is not).
  std::string EntryText(sLONG id) {
    auto* entry = dynamic_cast<VEditBox*>(List().FindRowByProperty(id)->GetControl());
    if (!entry || !entry->GetEditor()) return "(none)";
    VStr<255> text;
    entry->GetEditor()->GetText(text);
    nexa::VString out;
    OldStringToVString(text, out);
    return out.ToUTF8();
  }
  std::string CommandText(sLONG id) { return ValueText(List(), id); }
  std::unique_ptr<LayoutEditor> fLayoutEditor;
  RectObject* fRect = nullptr;
  PropsPlugIn* fPane = nullptr;
};

}  // namespace

TEST_F(HostedPaneTest, ANumberEntryTakesAWholeNumberOnlyAndOtherwiseShowsTheKeptValue) {
  ASSERT_EQ(CommandText(210), "10");
  struct Case {
    const char* typed;
    const char* said;  // empty: taken
  };
  const Case cases[] = {
      {"12x", "\"12x\" is not a whole number: Left keeps 10."},
      {"abc", "\"abc\" is not a whole number: Left keeps 10."},
      {"", "\"\" is not a whole number: Left keeps 10."},
      {"70000", "\"70000\" is out of range (-32768 to 32767): Left keeps 10."},
      {"99999999999", "\"99999999999\" is not a whole number: Left keeps 10."},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    Retype(210, c.typed);
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(fRect->bounds.left, 10) << c.typed;
    EXPECT_EQ(fRect->bounds.right, 110) << c.typed;
    EXPECT_EQ(CommandText(210), "10") << c.typed << ": the cell shows the kept value";
    EXPECT_NE(said.find(c.said), std::string::npos) << said;
    EXPECT_FALSE(fDocument->CanUndo()) << c.typed << ": nothing recorded";
  }
  // Spaces around a number and a sign are fine; the next row is reached with one click.
  Retype(210, " -15 ");
  EXPECT_EQ(fRect->bounds.left, -15);
  EXPECT_EQ(CommandText(210), "-15");
  Retype(211, "+30");
  EXPECT_EQ(fRect->bounds.top, 30);
  EXPECT_EQ(CommandText(211), "30");
}

TEST_F(HostedPaneTest, AValueThePropertyHasAlreadyMakesNoUndoStepAndKeepsRedo) {
  Retype(210, "15");
  ASSERT_EQ(fRect->bounds.left, 15);
  fPane->Notify(nullptr, 1, nullptr);
  ASSERT_EQ(fRect->bounds.left, 10);
  ASSERT_TRUE(fDocument->CanRedo());
  // The same value typed again, and a name the object has.
  Retype(210, "10");
  nexa::VString name = fRect->GetName();
  Retype(201, name.ToUTF8());
  EXPECT_TRUE(fDocument->CanRedo()) << "Redo is still there";
  EXPECT_FALSE(fDocument->CanUndo()) << "nothing recorded";
  fPane->Notify(nullptr, 2, nullptr);
  EXPECT_EQ(fRect->bounds.left, 15) << "and brings the change back";
  EXPECT_EQ(CommandText(210), "15");
}

TEST_F(HostedPaneTest, AnEmptyNameIsRefusedAndTheCellShowsTheNameKept) {
  const std::string name = fRect->GetName().ToUTF8();
  ASSERT_FALSE(name.empty());
  Retype(201, "");
  EXPECT_EQ(fRect->GetName().ToUTF8(), name);
  EXPECT_EQ(CommandText(201), name);
  EXPECT_FALSE(fDocument->CanUndo());
}

TEST_F(HostedPaneTest, ControlZWhileTypingTakesTheTypingBackThenEndsTheEditingBeforeUndoing) {
  Retype(210, "15");
  ASSERT_EQ(fRect->bounds.left, 15);
  ClickValue(211);
  Key(nexa::kKeyEnd);
  Type("55");
  ASSERT_EQ(EntryText(211), "2055");
  // Control-Alt-Z is no shortcut here, and types nothing either.
  Key(nexa::kKeyA + 25, nexa::kWSModControl | nexa::kWSModAlt);
  ASSERT_EQ(EntryText(211), "2055");
  // First the typing goes: the form keeps its change.
  ControlZ();
  EXPECT_EQ(EntryText(211), "20");
  EXPECT_EQ(fRect->bounds.left, 15);
  EXPECT_EQ(fRect->bounds.top, 20);
  EXPECT_TRUE(fDocument->CanUndo());
  // Then the change: the entry stops editing first, and the rows follow the form.
  ControlZ();
  EXPECT_EQ(fRect->bounds.left, 10);
  EXPECT_EQ(EntryText(211), "(none)") << "no entry left editing under the new rows";
  EXPECT_EQ(CommandText(210), "10");
  EXPECT_TRUE(fDocument->CanRedo());
  // Redo, then the list is still used as before.
  ControlZ(true);
  EXPECT_EQ(fRect->bounds.left, 15);
  Retype(211, "25");
  EXPECT_EQ(fRect->bounds.top, 25);
}

TEST_F(HostedPaneTest, AMarkerTypedInItsCellKeepsTheMarkersInTheirOrder) {
  fRect->selected = 0;
  VFormProperties& p = fDocument->GetProperties();
  // Top 50, middle 100, numbered 150, bottom 200; with two repeats, 60 and 70.
  auto reset = [&](sLONG repeats) {
    for (uWORD& m : p.markers) m = 0;
    p.markers[1] = 50, p.markers[2] = 100, p.markers[3] = 150, p.markers[0] = 200;
    p.headerCount = repeats;
    p.breakCount = 1;
    if (repeats == 2) p.markers[13] = 60, p.markers[14] = 70;
    fPane->SetDocument(true);
    Pump();
  };
  struct Case {
    sLONG repeats, id;
    const char* typed;
    sLONG slot, position;  // the slot afterwards (the typed one unless taken away)
    sLONG repeatsAfter, numberedAfter;
  };
  const Case cases[] = {
      {0, 61, "120", 1, 50, 0, 1},   // the top marker above the middle one: refused
      {0, 61, "100", 1, 100, 0, 1},  // equal to its neighbour: taken
      {0, 60, "40", 2, 100, 0, 1},   // the middle marker above the top one: refused
      {0, 72, "149", 0, 200, 0, 1},  // the bottom marker above the numbered one: refused
      {0, 72, "300", 0, 300, 0, 1},
      {0, 62, "75", 13, 75, 1, 1},   // one past the repeats adds one between top and middle
      {0, 62, "45", 13, 0, 0, 1},    // ... but not above the top marker
      {0, 74, "175", 4, 175, 0, 2},  // one past the numbered markers adds one above the bottom
      {0, 74, "250", 4, 0, 0, 1},
      {0, 73, "", 3, 150, 0, 1},     // the last numbered marker stays
      {0, 72, "", 0, 200, 0, 1},     // so does the bottom marker
      {2, 62, "", 13, 70, 1, 1},     // a repeat taken away: the next one moves up
      {2, 63, "55", 14, 70, 2, 1},   // a repeat between its neighbours only
      {0, 61, "12x", 1, 50, 0, 1},
  };
  for (const Case& c : cases) {
    reset(c.repeats);
    testing::internal::CaptureStdout();
    Retype(c.id, c.typed);
    testing::internal::GetCapturedStdout();
    const std::string what = std::to_string(c.id) + " \"" + c.typed + "\"";
    EXPECT_EQ(p.markers[c.slot], c.position) << what;
    EXPECT_EQ(p.headerCount, c.repeatsAfter) << what;
    EXPECT_EQ(p.breakCount, c.numberedAfter) << what;
    // The cell shows what the form has.
    PropertyDisplayer shown;
    fLayoutEditor->GetFormProperty(c.id, shown);
    EXPECT_EQ(CommandText(c.id), shown.IsNotApplicable() ? "" : std::to_string(shown.GetNumber())) << what;
  }
  // A marker added is one undoable step, its count with it; Redo brings it back.
  reset(0);
  Retype(62, "75");
  ASSERT_EQ(p.headerCount, 1);
  fPane->Notify(nullptr, 1, nullptr);
  EXPECT_EQ(p.headerCount, 0);
  fPane->Notify(nullptr, 2, nullptr);
  EXPECT_EQ(p.headerCount, 1);
  EXPECT_EQ(p.markers[13], 75);
  // A refused one leaves that Redo alone.
  fPane->Notify(nullptr, 1, nullptr);
  Retype(61, "120");
  EXPECT_TRUE(fDocument->CanRedo());
}

TEST_F(HostedPaneTest, TheFormsSizeModeHasItsRowAndTakesAModeOrAnObject) {
  fRect->selected = 0;
  fPane->SetDocument(true);
  TruePropertyDisplayer* row = List().FindRowByProperty(150);
  ASSERT_NE(row, nullptr);
  EXPECT_NE(row->GetRow(), 0) << "shown with nothing selected";
  EXPECT_EQ(CommandText(150), "Automatic Size");
  VFormProperties& p = fDocument->GetProperties();
  // As the pop-up gives a choice: its entry's text.
  auto choose = [&](const char* text) {
    VStr<255> chosen;
    chosen.SetCString(text, kCharSetAnsi);
    row->GetCommand()->SetStringValue(nullptr, chosen, 0);
    return fPane->DoPropertyCommand(150, 0);
  };
  EXPECT_TRUE(choose("box"));
  EXPECT_EQ(p.sizeStringName.ToUTF8(), "box");
  EXPECT_EQ(CommandText(150), "box");
  EXPECT_FALSE(choose("nothing of that name")) << "refused";
  EXPECT_EQ(CommandText(150), "box") << "the cell shows the mode kept";
  EXPECT_TRUE(choose("Fixed Size"));
  EXPECT_TRUE(p.sizeStringName.IsEmpty());
  EXPECT_GT(p.formHorizontalSize, 0);
  EXPECT_EQ(CommandText(150), "Fixed Size");
  fPane->Notify(nullptr, 1, nullptr);
  EXPECT_EQ(p.sizeStringName.ToUTF8(), "box") << "one undo step each";
}

// The line width chooser reports its Other entry as 999 with 100: the width is asked for, and
// with no answer (no dialog to ask with here, as after Cancel) nothing changes and nothing is
// recorded. Another entry of that menu asks nothing.
TEST_F(HostedPaneTest, OtherLineWidthWithoutAnAnswerChangesNothing) {
  PropertyDisplayer width;
  fRect->GetPropertyValue(226, width);
  const sLONG before = width.GetNumber();
  EXPECT_EQ(fPane->Notify(nullptr, 999, MessageData(100)), 1);
  EXPECT_TRUE(fPane->DoPropertyCommand(999, 3));
  fRect->GetPropertyValue(226, width);
  EXPECT_EQ(width.GetNumber(), before);
  EXPECT_FALSE(fDocument->CanUndo());
  EXPECT_EQ(CommandText(226), std::to_string(before));
}

// The object type row offers the types of the object's family by name; a name chosen there
// changes the object's type, a name of no type of the family is refused.
TEST_F(HostedPaneTest, TheObjectTypeOffersTheFamilysTypesAndChangesTheObject) {
  ASSERT_EQ(CommandText(200), "Rectangle");
  oldbox::VCommand* command = List().FindRowByProperty(200)->GetCommand();
  ASSERT_NE(command->GetValueList(), nullptr);
  std::vector<std::string> names;
  for (sLONG i = 1; i <= command->GetValueList()->GetCount(); ++i) {
    VStr<255> text;
    command->GetValueList()->GetString(text, nullptr, i);
    nexa::VString name;
    OldStringToVString(text, name);
    names.push_back(name.ToUTF8());
  }
  EXPECT_EQ(names, (std::vector<std::string>{"Rectangle", "Rounded Rectangle", "Oval", "Matrix"}));
  auto choose = [&](const char* name) {
    VStr<255> text;
    VStringToOldString(nexa::VString(name), text);
    command->SetStringValue(nullptr, text, 1);
    return fPane->DoPropertyCommand(200, 0);
  };
  EXPECT_FALSE(choose("Picture"));
  EXPECT_EQ(fDocument->FindObjectByName(nexa::VString("box")), fRect);
  EXPECT_EQ(CommandText(200), "Rectangle") << "the kept type shows";
  ASSERT_TRUE(choose("Oval"));
  LayoutObject* oval = fDocument->FindObjectByName(nexa::VString("box"));
  ASSERT_NE(oval, nullptr);
  EXPECT_EQ(oval->GetObjectType(), kObjectOval);
  fPane->FlushPendingRows();
  EXPECT_EQ(CommandText(200), "Oval");
  fPane->Notify(nullptr, 1, nullptr);
  EXPECT_EQ(fDocument->FindObjectByName(nexa::VString("box")), fRect) << "undone";
}

// ---- the list in its window, headless and on an X server

namespace {

// The list of a selected rectangle (Coordinates folded) shown in its window on the server in use:
// a copy of the cells as the window shows them; null when the window never showed.
nexa::VDrawSurface* ShowListWithThemes(PropertyList& list, VWindow& window, VLayoutDocument* document,
                                       const std::function<bool(const std::function<bool()>&)>& pumpUntil) {
  list.UpdateRows(document, true, false);
  static_cast<ThemePropertyDisplayer*>(list.FindRow(4))->SetExpanded(false);
  list.UpdateRows(nullptr, true, false);
  for (auto [id, value] : {std::pair<sLONG, sLONG>{222, 0x3366CC}, {224, 0}, {225, 2}, {226, 3}})
    if (TruePropertyDisplayer* row = list.FindRowByProperty(id)) row->GetCommand()->SetLongValue(nullptr, value, 0);
  window.SetPosition(40, 40, 0);
  window.SetSize(300, 400, 0);
  list.SetSize(300, 400, 0);
  window.SetVisible(true);
  nexa::VWindow host = nexa::VWindow::FindByNativeWindow(window.GetToolboxWindow()->hostWindow);
  if (host.IsNull()) return nullptr;
  list.Invalidate(1);
  if (!pumpUntil([&] { return host.GetBackSurface() && host.GetInvalidRegion().IsEmpty(); })) return nullptr;
  VCellScrolledView* area = list.GetEditorArea();
  sLONG wx = 0, wy = 0;
  area->GetWindowPosition(wx, wy);
  const sLONG width = std::min<sLONG>(area->GetWidth(), list.GetCellAreaWidth());
  const sLONG height = list.GetRowHeight(1, true) * list.GetRowCount();
  const nexa::VDrawSurface* shown = host.GetBackSurface();
  if (wx < 0 || wy < 0 || wx + width > shown->GetPixelWidth() || wy + height > shown->GetPixelHeight()) return nullptr;
  nexa::VDrawSurface* copy = nexa::VDrawSurface::Create(width, height);
  for (sLONG y = 0; y < height; ++y)
    std::memcpy(copy->GetPixelsForWrite() + size_t(y) * size_t(copy->GetStride()),
                shown->GetPixels() + size_t(wy + y) * size_t(shown->GetStride()) + size_t(wx) * 4, size_t(width) * 4);
  copy->MarkDirty();
  return copy;
}

class X11PropertyListTest : public PropertyListTest {
 protected:
  void SetUp() override {
    const char* enabled = std::getenv("QZ_X11_TESTS");
    if (!enabled || std::string(enabled) != "1") GTEST_SKIP() << "no private X server (run through scripts/with-xvfb)";
    std::string problem;
    fDisplay = nexa::VX11WindowServer::Open(std::string(), &problem);
    ASSERT_TRUE(fDisplay) << problem;
    fBeforeServer = nexa::GetWindowServer();
    nexa::SetWindowServer(fDisplay.get());
    PropertyListTest::SetUp();
  }
  void TearDown() override {
    if (!fDisplay) return;
    PropertyListTest::TearDown();
    nexa::VWindowMgr::Get()->CloseAll();
    nexa::SetWindowServer(fBeforeServer);
    fDisplay.reset();
  }
  bool PumpUntil(const std::function<bool()>& done) {
    // A generous bound: the X server answers in its own time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done() && std::chrono::steady_clock::now() < end)
      if (VWindow::ProcessPendingEvents(20) == 0) nexa::VApplication::ProcessWindowEvents(0);
    return done();
  }
  std::unique_ptr<nexa::VX11WindowServer> fDisplay;
  nexa::IWindowServer* fBeforeServer = nullptr;
};

}  // namespace

// A field of a form of a real structure selected on the form editor's editor, which has no
// window of its own: its pane shows the field's rows and values.
TEST_F(HostedPropertyListTest, TheListOfAFieldSelectedOnAWindowlessEditorMatchesItsGolden) {
  DatabaseCommandRunner runner(R"(<base name="Shop" uuid="5A1E0C0DE0000000000000000000F111">
    <table name="Invoice"><field name="client" type="10" limiting_length="40"/><field name="total" type="6"/></table>
    </base>)");
  ASSERT_TRUE(runner.IsOpen()) << runner.Problems();
  auto* database = reinterpret_cast<VQzDatabase*>(runner.Database());
  auto form = nexa::VRefPtr<VLayoutDocument>::Adopt(new VLayoutDocument(database->GetTableProxy(1), 0, database));
  form->AddPage();
  form->GoToPage(0);
  form->editable = true;
  auto* field = new FieldObject(form.Get());
  field->name = nexa::VString("client");
  field->bounds = {10, 10, 30, 160};
  field->SetTableNumber(1);
  field->SetFieldNumber(1);
  field->selected = 1;
  form->AppendObject(field);
  InstallPropertyList();
  auto editor = std::make_unique<LayoutEditor>(form.Get());
  form->SetEditor(editor.get());
  auto* pane = new PropsPlugIn(fWindow, editor.get());
  pane->SetSize(300, 400, 0);
  pane->SetDocument(true);
  Show(*static_cast<PropertyListView*>(pane->GetPropertyList())->GetList());
  PropertyList& list = *static_cast<PropertyListView*>(pane->GetPropertyList())->GetList();
  fList = &list;
  const std::string rows = Rows();
  fList = nullptr;
  EXPECT_NE(rows.find("[Data Source],Table,Field"), std::string::npos) << rows;
  EXPECT_EQ(ValueText(list, 201), "client");
  EXPECT_EQ(ValueText(list, 212), "160");
  // Places in a list show as their labels.
  EXPECT_EQ(ValueText(list, 216), "None");
  EXPECT_EQ(ValueText(list, 237), "Default");
  EXPECT_EQ(ValueText(list, 181), "Default");
  ExpectListMatchesGolden(list, "propertylist-field");
  // A label chosen goes to the field as its place: Grow, then Center.
  auto choose = [&](sLONG id, const char* label) {
    TruePropertyDisplayer* row = list.FindRowByProperty(id);
    if (!row) return false;
    VStr<255> text;
    VStringToOldString(nexa::VString(label), text);
    row->GetCommand()->SetStringValue(nullptr, text, 0);
    return pane->DoPropertyCommand(id, 0);
  };
  EXPECT_TRUE(choose(216, "Grow"));
  EXPECT_EQ(field->resizeFlags, 1);
  EXPECT_TRUE(choose(237, "Center"));
  EXPECT_EQ(field->GetFontSpec()->justification, 11);
  EXPECT_EQ(ValueText(list, 216), "Grow");
  EXPECT_EQ(ValueText(list, 237), "Center");
  // The font row offers the automatic font and the style sheets by name, and shows the one the
  // field takes (none: a font of its own).
  EXPECT_EQ(ValueText(list, 230), "");
  VStyleSheet_mutable headline(nexa::VString("Headline"));
  headline.SetPlatformFont(VStyleSheet::kCurrentPlatform, nexa::VString("DejaVu Serif"), 20, 1, true);
  sLONG sheet = -1;
  ASSERT_TRUE(database->GetStyleSheetManager()->AddNewStyleSheet(headline, &sheet));
  pane->SetDocument(true);
  const VArrayValue* offered = list.FindRowByProperty(230)->GetCommand()->GetValueList();
  ASSERT_NE(offered, nullptr);
  std::vector<std::string> labels;
  for (sLONG i = 1; i <= offered->GetCount(); ++i) {
    VStr<255> text;
    offered->GetString(text, nullptr, i);
    nexa::VString label;
    OldStringToVString(text, label);
    labels.push_back(label.ToUTF8());
  }
  EXPECT_EQ(labels, (std::vector<std::string>{"Automatic", "default", "Headline"}));
  EXPECT_TRUE(choose(230, "Headline"));
  EXPECT_EQ(field->GetFontSpec()->styleSheet, sheet);
  EXPECT_EQ(ValueText(list, 230), "Headline");
  // Style sheet 0 is not the automatic font.
  EXPECT_TRUE(choose(230, "default"));
  EXPECT_EQ(field->GetFontSpec()->styleSheet, 0);
  EXPECT_EQ(ValueText(list, 230), "default");
  EXPECT_TRUE(choose(230, "Automatic"));
  EXPECT_TRUE(field->GetFontSpec()->automatic);
  EXPECT_EQ(ValueText(list, 230), "Automatic");
  EXPECT_FALSE(choose(230, "Nothing of that name"));
  EXPECT_EQ(ValueText(list, 230), "Automatic");
  // The pane goes with its window, before the editor it shows.
  delete fWindow;
  fWindow = nullptr;
  form->SetEditor(nullptr);
  editor.reset();
  SetPropertyListMaker(nullptr);
  SetFormPropertyListing(nullptr);
}

// The window's pixels of a list with themes, headless and on an X server: the same golden.
TEST_F(HostedPropertyListTest, TheShownListOfARectangleMatchesItsGolden) {
  PropertyList& list = MakeList({2000, 2001, 2007, 2011});
  AddRect(true);
  auto shown = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(
      ShowListWithThemes(list, *fWindow, fDocument.Get(), [this](const std::function<bool()>& done) {
        for (int i = 0; i < 100 && !done(); ++i) Pump();
        return done();
      }));
  ASSERT_TRUE(shown);
  nexa::ExpectMatchesGolden(*shown, QZ_SOURCE_DIR "/design/toolbox/tests/data", "propertylist-window", 24, 40);
}

TEST_F(X11PropertyListTest, TheShownListOfARectangleMatchesItsGoldenOnAnXServer) {
  PropertyList& list = MakeList({2000, 2001, 2007, 2011});
  AddRect(true);
  auto shown = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(ShowListWithThemes(
      list, *fWindow, fDocument.Get(), [this](const std::function<bool()>& done) { return PumpUntil(done); }));
  ASSERT_TRUE(shown);
  nexa::ExpectMatchesGolden(*shown, QZ_SOURCE_DIR "/design/toolbox/tests/data", "propertylist-window", 24, 40);
}
