// The watch trees headless: nodes made from formula code, rows of a pane's tree view, what they
// show of a stopped method's values, and the edits and figures they carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "design/debugger/AStack.h"
#include "design/debugger/VDebugStop.h"
#include "design/debugger/watch/AWatchConstant.h"
#include "design/debugger/watch/AWatchContext.h"
#include "design/debugger/watch/AWatchDatabase.h"
#include "design/debugger/watch/AWatchExpression.h"
#include "design/debugger/watch/AWatchInformation.h"
#include "design/debugger/watch/AWatchList.h"
#include "design/debugger/watch/AWatchPaintDurations.h"
#include "design/debugger/watch/AWatchVObject.h"
#include "design/debugger/watch/AWatchVariable.h"
#include "design/debugger/watch/WatchTexts.h"
#include "app/base/VQzDialogResponder.h"
#include "database/VQzDatabase.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/VFormContext.h"
#include "platform/components/CodeEditorDocument.h"
#include "platform/components/VCodeEditorComponent.h"
#include "forms/objects/controls/VFormObject_CPlugin.h"
#include "design/debugger/VDebugWindowDelegate.h"
#include "forms/VFormDurations.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/input/VSaisierecContentView.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "forms/saisierec.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "language/interpreter/tests/LanguageTestSupport.h"
#include "language/interpreter/tests/MethodFixture.h"
#include "language/values/ArrayCells.h"
#include "lists/view/VTreeView.h"
#include "language/values/ValueConversions.h"
#include "language/interpreter/VLegacyLanguage.h"
#include "platform/fenestra/VContextualMenu.h"
#include "platform/fundus/VLong.h"
#include "platform/fenestra/VScrap.h"
#include "platform/fundus/IWatchable.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/winsys/WindowServerKeys.h"
#include "app/base/LanguageProcessTable.h"
#include "app/base/taskuser.h"
#include "app/process/VTaskSwitcher.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/processinfo.h"
#include "ui/dialogs/VQzDialog.h"

using language_test::PName;
using nexa::sLONG;
using nexa::VString;

namespace {

// The label or the value a row of the tree shows.
std::string WatchRowText(ATreeView_Mac& tree, sLONG row, bool value) {
  VString label, shown;
  WatchRowDescription info;
  info.label = &label;
  info.value = &shown;
  tree.GetItemInfo(row, info);
  return (value ? shown : label).ToUTF8();
}

// The words the nodes put around values are the program's localized texts.
bool LoadWatchTexts() {
  if (!VQzLocalizationManager::GetApplicationManager()) {
    auto* texts = new VQzLocalizationManager;
    VQzLocalizationManager::SetApplicationManager(texts);
    texts->Release();
  }
  return VQzLocalizationManager::GetApplicationManager()->LoadFile(QZ_SOURCE_DIR "/app/Resources/en.lproj/QzDatabase.xlf") ==
         nexa::VE_OK;
}

class WatchPane : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadWatchTexts());
    fDatabase = new language_test::TestDatabase;
    ASSERT_TRUE(fDatabase->Init_LanguageRuntime());
    fRecord = new taskuser(false, VString("watched"), 0, 0);
    fRecord->SetProcessNumber(1);
    ASSERT_TRUE(fDatabase->InitProcessLanguage(fRecord));
    SetCurrentTaskUser(fRecord);
    fPane = std::make_unique<VWatchViewDelegate>(kWatchShowIcons, 1, nexa::VRect(0, 0, 400, 4000));
    fPane->SetCallLevel(nullptr, fRecord->GetLanguageContext());
  }
  void TearDown() override {
    fPane.reset();
    ReleaseProcessLanguage(fRecord);
    delete fRecord;
    SetCurrentTaskUser(nullptr);
    fDatabase->Release();
  }
  // Takes over the cell.
  void SetProcessVariable(const char* name, ValueCell* cell) {
    ASSERT_EQ(VDBLanguageContext::RouteSetVariableInfo(fRecord->GetLanguageContext(), 1, PName(name), 0, cell, 2,
                                                        nullptr, nullptr),
              0);
  }
  void SetLong(const char* name, sLONG value) {
    ValueCell cell;
    cell.type = VT_LONGINT;
    cell.marker = 0;
    cell.u.longint = value;
    SetProcessVariable(name, &cell);
  }
  sLONG GetLong(const char* name) {
    ValueCell cell;
    if (!VDBLanguageContext::RouteGetVariableInfo(fRecord->GetLanguageContext(), 1, PName(name), 0, &cell, nullptr,
                                                   nullptr, nullptr))
      return -1;
    sLONG value = -1;
    ValueCellToLong(&cell, &value, true);
    return value;
  }
  ATreeView_Mac& Tree() { return *fPane->GetTreeView(); }
  // A row of a process variable, set to the value first.
  sLONG AddLongRow(AWatchContext& ctx, const char* name, sLONG value) {
    SetLong(name, value);
    AWatchVariable watch(kWatchProcessVariable, VString(name));
    return ctx.AddWatch(watch, false, true);
  }
  std::string Label(sLONG row) { return WatchRowText(Tree(), row, false); }
  std::string Value(sLONG row) { return WatchRowText(Tree(), row, true); }
  std::vector<sLONG> Children(sLONG row) {
    std::vector<sLONG> out;
    for (sLONG child = Tree().GetRelatedItem(row, 1); child != -1; child = Tree().GetRelatedItem(child, 4))
      out.push_back(child);
    return out;
  }
  sLONG KindOfRow(sLONG row) {
    WatchRowDescription info;
    Tree().GetItemInfo(row, info);
    AWatchRef ref;
    WatchFromRowToken(info.token, ref);
    return ref ? ref->GetKind() : 0;
  }

  language_test::TestDatabase* fDatabase = nullptr;
  taskuser* fRecord = nullptr;
  std::unique_ptr<VWatchViewDelegate> fPane;
};

TEST_F(WatchPane, AnArrayOf150OpensOntoItsCurrentElementAndElements0To100) {
  ValueCell array;
  array.type = VT_UNDEFINED;
  array.marker = 0;
  ASSERT_EQ(NewLongArrayCell(&array, 150), 0);
  for (sLONG i = 0; i <= 150; ++i) {
    ValueCell element;
    element.type = VT_LONGINT;
    element.marker = 0;
    element.u.longint = i * 10;
    ASSERT_EQ(SetArrayElementFromCell(&array, i, -1, &element, 0), 0);
  }
  SetProcessVariable("vArr", &array);
  AWatchContext ctx(fPane.get());
  AWatchVariable whole(kWatchProcessVariable, VString("vArr"));
  const sLONG row = ctx.AddWatch(whole, false, true);
  ASSERT_GE(row, 0);
  EXPECT_EQ(Label(row), "vArr");
  EXPECT_EQ(Value(row), "150 elements");
  EXPECT_FALSE(whole.CanEditValue(ctx)) << "the whole array is not edited";
  Tree().SetItemExpansion(row, 1);
  const std::vector<sLONG> rows = Children(row);
  ASSERT_EQ(rows.size(), 102u);
  EXPECT_EQ(Label(rows[0]), "vArr") << "the current element number";
  EXPECT_EQ(Label(rows[1]), "vArr{0}");
  EXPECT_EQ(Label(rows[101]), "vArr{100}");
  EXPECT_EQ(Value(rows[6]), "50");
  // Collapsing deletes the element rows; each gives its node back.
  Tree().SetItemExpansion(row, 0);
  EXPECT_TRUE(Children(row).empty());
  // An element row is editable and writes into the array.
  AWatchVariable element(kWatchProcessVariable, VString("vArr"));
  element.SetIndex(3);
  EXPECT_TRUE(element.CanEditValue(ctx));
  EXPECT_TRUE(element.SetValue(VString("77"), ctx));
  VString shown;
  element.GetValue(shown, ctx, kWatchValueRequest);
  EXPECT_EQ(shown.ToUTF8(), "77");
  // With the types option the element's name carries its element type.
  element.GetName(shown, ctx, kWatchShowTypes);
  EXPECT_EQ(shown.ToUTF8(), "vArr{3} : Longint");
}

// A legacy marker read where a variable's name belongs is no name: the row says "n/a", and
// neither reads nor writes a variable of that name.
TEST_F(WatchPane, AVariableRowOfALegacyMarkerIsNotAvailable) {
  const VString marker(std::u16string_view(u"\u0003Mark1"));
  SetLong("\x03Mark1", 9);
  AWatchContext ctx(fPane.get());
  const struct {
    VString name;
    bool valid;
    const char* label;
    const char* value;
  } cases[] = {{VString("vKept"), true, "vKept", "4"},
               {marker, false, "n/a", ""},
               {VString(std::u16string_view(u"\u0003abc")), true, "\x03" "abc", ""},  // short: a name
               {VString(std::u16string_view(u"\u0008Other")), true, "\bOther", ""}};
  SetLong("vKept", 4);
  for (const auto& c : cases) {
    AWatchVariable watch(kWatchProcessVariable, c.name);
    EXPECT_EQ(watch.IsValid(), c.valid) << c.label;
    VString shown;
    watch.GetName(shown, ctx, 0);
    EXPECT_EQ(shown.ToUTF8(), c.label);
    watch.GetValue(shown, ctx, 0);
    EXPECT_EQ(shown.ToUTF8(), c.value) << c.label;
  }
  AWatchVariable invalid(kWatchProcessVariable, marker);
  EXPECT_FALSE(invalid.SetValue(VString("5"), ctx));
  EXPECT_EQ(GetLong("\x03Mark1"), 9);
  std::unique_ptr<AWatch> copy(invalid.Clone());
  EXPECT_FALSE(static_cast<AWatchVariable*>(copy.get())->IsValid()) << "copies keep the flag";
}

TEST_F(WatchPane, LiteralSubscriptsGiveTheItemsNodeAVariableSubscriptAnExpression) {
  AWatch* twoLiterals =
      WatchFromFormula(L().Var("vArr").Brace().Long(2).EndBrace().Brace().Long(3).EndBrace().Make());
  ASSERT_NE(twoLiterals, nullptr);
  EXPECT_EQ(twoLiterals->GetKind(), kWatchProcessVariable);
  EXPECT_EQ(static_cast<AWatchIndexable*>(twoLiterals)->GetIndex(), 2);
  EXPECT_EQ(static_cast<AWatchIndexable*>(twoLiterals)->GetSecondIndex(), 3);
  delete twoLiterals;
  AWatch* variable = WatchFromFormula(L().Var("vArr").Brace().Var("vI").EndBrace().Make());
  ASSERT_NE(variable, nullptr);
  EXPECT_EQ(variable->GetKind(), kWatchExpression);
  delete variable;
  AWatch* single = WatchFromFormula(L().Param(1).Make());
  ASSERT_NE(single, nullptr);
  EXPECT_EQ(single->GetKind(), kWatchParameter);
  delete single;
  // An unbalanced subscript is an expression too.
  AWatch* open = WatchFromFormula(L().Local("t").Brace().Long(1).Make());
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->GetKind(), kWatchExpression);
  delete open;
}

TEST_F(WatchPane, SizesTimingsAndFormats) {
  const struct {
    nexa::sLONG8 bytes;
    const char* text;
  } sizes[] = {{10239, "10239 bytes"}, {10240, "10 KB"}, {-20000, "-20000 bytes"}, {0, "0 bytes"}};
  for (const auto& size : sizes) {
    VString text;
    SizeText(size.bytes, text);
    EXPECT_EQ(text.ToUTF8(), size.text);
  }
  const struct {
    nexa::uLONG time, calls;
    const char* text;
  } timings[] = {{3000, 3, "1 ms/s (1 calls)"}, {0, 0, "-"}, {0, 6, "0 ms/s (2 calls)"},
                 {3000u * 234567, 3, "234 567 ms/s (1 calls)"}};
  AWatchContext ctx(fPane.get());
  for (const auto& timing : timings) {
    GetSchedulerPartCounters()[2] = WatchTimingCounter{timing.time, timing.calls};
    AWatchSchedulerTime node(2);
    VString value, name;
    node.GetValue(value, ctx, 0);
    node.GetName(name, ctx, 0);
    EXPECT_EQ(value.ToUTF8(), timing.text);
    EXPECT_EQ(name.ToUTF8(), "Time in: sch_System");
  }
  GetSchedulerPartCounters()[2] = WatchTimingCounter{};
  AWatchTimeInComm beyond(31);
  VString name;
  beyond.GetName(name, ctx, 0);
  EXPECT_EQ(name.ToUTF8(), "Time in: ");
}

TEST_F(WatchPane, ObjectPropertiesAreListedByName) {
  auto* object = new nexa::VJSONObject;
  for (const char* name : {"zeta", "mid", "alpha"}) object->SetProperty(VString(name), nexa::VJSONValue(sLONG(1)));
  auto* list = new nexa::VJSONArray;
  object->SetProperty(VString("list"), nexa::VJSONValue(list));
  list->Release();
  AWatchContext ctx(fPane.get());
  AddJSONRows(nexa::VJSONValue(object), ctx, -1);
  std::vector<std::string> names;
  for (sLONG row : Children(-1)) names.push_back(Label(row));
  EXPECT_EQ(names, (std::vector<std::string>{"alpha", "list", "mid", "zeta"}));
  const sLONG alpha = Children(-1)[0];
  EXPECT_EQ(Value(alpha), "1");
  // Edited in place: the object the variable holds sees it.
  AWatchJSONObjectProperty property(object, VString("alpha"));
  EXPECT_TRUE(property.CanEditValue(ctx));
  EXPECT_TRUE(property.SetValue(VString("5"), ctx));
  EXPECT_EQ(object->GetProperty(VString("alpha")).GetNumber(), 5);
  AWatchJSONObjectProperty listRow(object, VString("list"));
  EXPECT_FALSE(listRow.CanEditValue(ctx));
  AWatchJSONArrayValue outside(object->GetProperty(VString("list")).GetArray(), 4);
  VString value;
  outside.GetValue(value, ctx, 0);
  EXPECT_TRUE(value.IsEmpty());
  EXPECT_FALSE(outside.CanEditValue(ctx));
  object->Release();
}

TEST_F(WatchPane, AVanishedSetShowsNoRecordsOfNoTable) {
  AWatchContext ctx(fPane.get());
  AWatchSet set(VString("Gone"));
  VString value;
  set.GetValue(value, ctx, 0);
  EXPECT_EQ(value.ToUTF8(), "0 records of []");
  WatchRowDescription queried;
  EXPECT_FALSE(set.Refresh(ctx, -1, 0, queried));
  set.GetValue(value, ctx, 0);
  EXPECT_EQ(value.ToUTF8(), "0 records of []");
}

TEST_F(WatchPane, StandardWatchesAreFilledOnceAndKeepTheUsersRows) {
  AWatchContext ctx(fPane.get());
  AWatchVariable mine(kWatchProcessVariable, VString("vMine"));
  ctx.AddWatch(mine, false, true);
  ctx.FillStandardWatches();
  const std::vector<sLONG> first = Children(-1);
  ASSERT_GE(first.size(), 4u);
  EXPECT_EQ(Label(first[0]), "vMine") << "the user's row stays first";
  EXPECT_EQ(Label(first[1]), "Line Objects");
  EXPECT_EQ(Label(first[2]), "Variables");
  ctx.FillStandardWatches();
  EXPECT_EQ(Children(-1).size(), first.size()) << "nothing added the second time";
  // The information rows are made once with their heading and stay through collapsing.
  sLONG information = -1;
  for (sLONG row : first)
    if (Label(row) == "Information") information = row;
  ASSERT_GE(information, 0);
  const size_t figures = Children(information).size();
  EXPECT_GE(figures, 7u);
  Tree().SetItemExpansion(information, 1);
  Tree().SetItemExpansion(information, 0);
  EXPECT_EQ(Children(information).size(), figures);
  // Monitoring adds the timing headings.
  SetWatchMonitoring(true);
  ctx.FillStandardWatches();
  SetWatchMonitoring(false);
  std::vector<std::string> labels;
  for (sLONG row : Children(-1)) labels.push_back(Label(row));
  EXPECT_NE(std::find(labels.begin(), labels.end(), "Scheduler Times"), labels.end());
}

TEST_F(WatchPane, EditingARowWritesTheVariable) {
  AWatchContext ctx(fPane.get());
  const sLONG row = AddLongRow(ctx, "vA", 1);
  ASSERT_GE(row, 0);
  EXPECT_EQ(Value(row), "1");
  VString typed("42");
  TreeRequestRecord request;
  request.item = row;
  WatchRowDescription info;
  Tree().GetItemInfo(row, info);
  request.row.token = info.token;
  request.row.value = &typed;
  bool changed = false;
  EXPECT_FALSE(ctx.HandleRowRequest(kTreeBeginValueEdit, request, &changed)) << "the value may be edited";
  EXPECT_FALSE(ctx.HandleRowRequest(kTreeEditCommitted, request, &changed));
  EXPECT_TRUE(changed);
  EXPECT_EQ(GetLong("vA"), 42);
  EXPECT_EQ(Value(row), "42");
  // Retyping the name replaces the row's node.
  VString renamed("vB");
  SetLong("vB", 7);
  request.row.value = nullptr;
  request.row.label = &renamed;
  fPane->SetOptions(kWatchShowIcons | kWatchWritable);
  EXPECT_FALSE(ctx.HandleRowRequest(kTreeBeginLabelEdit, request, &changed));
  EXPECT_FALSE(ctx.HandleRowRequest(kTreeEditCommitted, request, &changed));
  Tree().SetItemInfo(row, request.row);
  EXPECT_EQ(Label(row), "vB");
  EXPECT_EQ(Value(row), "7");
}

// Two sources with a group of the same name: the group shows twice, both rows listing the first
// source's constants; a constant shows its value and cannot be edited.
TEST_F(WatchPane, ConstantsAreListedByGroupFromTheFirstSourceThatHasIt) {
  auto makeList = [](const char* value) {
    auto* list = new VQzConstantList;
    VQzConstantList::Group group;
    list->AddConstant(group, 700, 1, VString("Shade"), VString(value), true);
    list->AddConstant(group, 700, 2, VString("Tint"), VString("2"), true);
    list->AddConstantGroup(group, VString("Shades"), 700);
    return list;
  };
  VQzConstantList* first = makeList("11");
  VQzConstantList* second = makeList("22");
  VQzConstantsManager::Get()->AddConstantList(first);
  VQzConstantsManager::Get()->AddConstantList(second);
  AWatchContext ctx(fPane.get());
  AWatchConstants heading;
  const sLONG row = ctx.AddWatch(heading, false, true);
  ASSERT_GE(row, 0);
  Tree().SetItemExpansion(row, 1);
  std::vector<sLONG> groups;
  for (sLONG group : Children(row))
    if (Label(group) == "Shades") groups.push_back(group);
  ASSERT_EQ(groups.size(), 2u);
  for (sLONG group : groups) {
    Tree().SetItemExpansion(group, 1);
    const std::vector<sLONG> constants = Children(group);
    ASSERT_EQ(constants.size(), 2u);
    EXPECT_EQ(Label(constants[0]) + "=" + Value(constants[0]), "Shade=11");
    EXPECT_EQ(Label(constants[1]) + "=" + Value(constants[1]), "Tint=2");
  }
  AWatchConstant shade(VString("Shade"));
  EXPECT_FALSE(shade.CanEditValue(ctx));
  AWatchConstant missing(VString("NoSuchConstant"));
  VString value;
  missing.GetValue(value, ctx, kWatchValueRequest);
  EXPECT_TRUE(value.IsEmpty()) << "undefined";
  VQzConstantsManager::Get()->RemoveConstantList(first);
  VQzConstantsManager::Get()->RemoveConstantList(second);
  first->Release();
  second->Release();
}

}  // namespace

// A pane on a process that is gone or being ended asks its nodes nothing: no texts, no edits, no
// expansion; a removed row still lets its node go.
TEST_F(WatchPane, APaneOnAProcessBeingEndedAsksItsNodesNothingButRowsStillReleaseThem) {
  AWatchContext ctx(fPane.get());
  const sLONG row = AddLongRow(ctx, "vA", 5);
  ASSERT_GE(row, 0);
  WatchRowDescription info;
  Tree().GetItemInfo(row, info);
  AWatchRef held;
  WatchFromRowToken(info.token, held);
  ASSERT_TRUE(held);
  EXPECT_EQ(held->GetRefCount(), 2) << "the row's reference and this one";
  // The watched process, in the table of language processes (which owns it) while the test runs.
  auto* watched = new taskuser(false, VString("watched later"), 0, 0);
  watched->SetProcessNumber(77);
  LanguageProcessTable::Get().Add(std::unique_ptr<taskuser>(watched));
  struct Unlisted {
    taskuser* record;
    ~Unlisted() { LanguageProcessTable::Get().Remove(record); }
  } unlisted{watched};
  ASSERT_EQ(GetProcessTaskUser(77), watched);
  fPane->SetProcessNumber(77);
  EXPECT_EQ(Value(row), "5") << "a live process answers";
  struct Case {
    const char* what;
    sLONG process;
    bool abort, ended;
  } cases[] = {{"being ended", 77, true, false}, {"ended", 77, false, true}, {"outside the table", 9999, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fPane->SetProcessNumber(c.process);
    watched->SetAbortRequested(c.abort);
    watched->SetEnded(c.ended);
    EXPECT_EQ(Value(row), "") << "no texts";
    // Through the tree's own callback, as a click on the value would ask.
    ATreeView_Mac& tree = Tree();
    tree.SelectItem(row, false, true);
    tree.BeginItemEdit(row);
    EXPECT_FALSE(tree.IsEditing()) << "the edit is refused";
    EXPECT_EQ(GetLong("vA"), 5);
  }
  Tree().RemoveItem(row);
  EXPECT_EQ(held->GetRefCount(), 1) << "the removed row let its node go";
}

namespace {

// A toolbox object with its own row, a count that may be edited and, for the first, a row that
// opens onto another object.
class WatchedThing : public nexa::IWatchable_Base {
 public:
  explicit WatchedThing(const char* name, WatchedThing* child = nullptr)
      : IWatchable_Base("thing"), fName(name), fChild(child) {}
  sLONG CountWatchRows() const override { return fChild ? 3 : 2; }
  bool IsWatchEditable(sLONG row) const override { return row == 1; }
  void GetWatchName(sLONG row, VString& out) const override {
    out = VString(row == 0 ? fName : row == 1 ? "Count" : "Child");
  }
  void GetWatchValue(sLONG row, VString& out) const override {
    if (row != 1) return;
    out.Clear();
    out.AppendLong(count);
  }
  void SetWatchValue(sLONG row, const VString& value) override {
    if (row == 1) count = value.GetLong();
  }
  void GetWatchChild(sLONG row, bool& outEditable, nexa::IWatchable_Base*& outChild) override {
    outEditable = row == 1;
    outChild = row == 2 ? fChild : nullptr;
  }
  sLONG GetWatchIcon(sLONG row) const override { return 900 + row; }
  sLONG count = 3;

 private:
  const char* fName;
  WatchedThing* fChild;
};

}  // namespace

// A pane following another process reads that process's variables, and while it asks its nodes
// that process is the current one; the one running comes back after each request.
TEST_F(WatchPane, ARequestAboutAnotherProcessReadsThatProcesssValuesWithItCurrent) {
  auto* other = new taskuser(false, VString("other"), 0, 0);
  other->SetProcessNumber(78);
  ASSERT_TRUE(fDatabase->InitProcessLanguage(other));
  LanguageProcessTable::Get().Add(std::unique_ptr<taskuser>(other));
  // Whatever fails below, the pane lets go of the process before it goes.
  struct Unlisted {
    taskuser* record;
    VWatchViewDelegate* pane;
    taskuser* running;
    ~Unlisted() {
      pane->SetProcessNumber(0);
      pane->SetCallLevel(nullptr, running->GetLanguageContext());
      ReleaseProcessLanguage(record);
      LanguageProcessTable::Get().Remove(record);
    }
  } unlisted{other, fPane.get(), fRecord};
  SetLong("vShared", 5);
  ValueCell cell;
  cell.type = VT_LONGINT;
  cell.marker = 0;
  cell.u.longint = 42;
  ASSERT_EQ(VDBLanguageContext::RouteSetVariableInfo(other->GetLanguageContext(), 1, PName("vShared"), 0, &cell, 2,
                                                      nullptr, nullptr),
            0);
  // A toolbox object row tells which process record was current when its value was read.
  struct CurrentProbe : nexa::IWatchable_Base {
    CurrentProbe() : IWatchable_Base("probe") {}
    sLONG CountWatchRows() const override { return 1; }
    bool IsWatchEditable(sLONG) const override { return false; }
    void GetWatchName(sLONG, VString& out) const override { out = VString("probe"); }
    void GetWatchValue(sLONG, VString& out) const override {
      seen = GetCurrentTaskUser();
      out = VString("read");
    }
    void SetWatchValue(sLONG, const VString&) override {}
    void GetWatchChild(sLONG, bool& outEditable, nexa::IWatchable_Base*& outChild) override {
      outEditable = false;
      outChild = nullptr;
    }
    sLONG GetWatchIcon(sLONG) const override { return 900; }
    mutable taskuser* seen = nullptr;
  } probe;

  AWatchContext ctx(fPane.get());
  const sLONG variable = AddLongRow(ctx, "vShared", 5);
  AVObjectWatch_Base probeWatch(&probe, 0, false);
  const sLONG probed = ctx.AddWatchRow(-1, -1, probeWatch);
  ASSERT_GE(probed, 0);
  std::unique_ptr<AWatchCategory> information(NewWatchCategory(kCategoryInformation));
  const sLONG heading = ctx.AddWatch(*information, false, true);
  Tree().SetItemExpansion(heading, 1);
  ASSERT_TRUE(ctx.IsExpanded(heading));
  EXPECT_EQ(Value(variable), "5");
  EXPECT_EQ(Value(probed), "read");
  EXPECT_EQ(probe.seen, fRecord) << "a pane on the running process switches nothing";

  fPane->ShowProcessWatches(78);
  EXPECT_EQ(fPane->GetProcessNumber(), 78);
  EXPECT_EQ(fPane->GetLanguageContext(), other->GetLanguageContext());
  EXPECT_EQ(fPane->GetCallLevel(), nullptr);
  EXPECT_FALSE(ctx.IsExpanded(heading)) << "the rows of the process shown before are closed";
  EXPECT_EQ(Value(variable), "42");
  EXPECT_EQ(Value(probed), "read");
  EXPECT_EQ(probe.seen, other) << "the inspected process was current during the request";
  EXPECT_EQ(GetCurrentTaskUser(), fRecord) << "and the running one is again after it";

  // The switch itself: a process being ended is not switched to; 0 is no process.
  {
    other->SetAbortRequested(true);
    VTaskSwitcher refused(78);
    EXPECT_FALSE(refused.IsSwitched());
    EXPECT_EQ(GetCurrentTaskUser(), fRecord);
    other->SetAbortRequested(false);
  }
  {
    VTaskSwitcher none(0);
    EXPECT_TRUE(none.IsSwitched());
    EXPECT_EQ(GetCurrentTaskUser(), nullptr);
    {
      VTaskSwitcher nested(78);
      EXPECT_EQ(GetCurrentTaskUser(), other);
    }
    EXPECT_EQ(GetCurrentTaskUser(), nullptr);
  }
  EXPECT_EQ(GetCurrentTaskUser(), fRecord);
  fPane->ShowProcessWatches(0);
  EXPECT_EQ(fPane->GetProcessNumber(), 0) << "the running process: the main task's";
}

TEST_F(WatchPane, ToolboxObjectsOpenOntoTheirRowsAndOneDeletedShowsAsDeleted) {
  auto leaf = std::make_unique<WatchedThing>("Leaf");
  WatchedThing top("Top", leaf.get());
  EXPECT_EQ(nexa::IWatchable_Reg_Base::Count(VString("thing")), 2);
  AWatchVObjectGroupe_Root root;
  root.AddNode(new AVObjectWatch_Base(&top, 0, false));
  root.AddNode(new AVObjectWatch_Base(leaf.get(), 0, false));
  AWatchContext ctx(fPane.get());
  const sLONG heading = ctx.AddWatchRow(-1, -1, root);
  ASSERT_GE(heading, 0);
  EXPECT_EQ(Label(heading), "NEXA::VObjects");
  EXPECT_EQ(Value(heading), std::to_string(nexa::IWatchable_Reg_Base::Count(VString()))) << "every toolbox object";
  EXPECT_EQ(KindOfRow(heading), kWatchCategory);
  Tree().SetItemExpansion(heading, 1);
  std::vector<sLONG> objects = Children(heading);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(Label(objects[0]), "Top");
  EXPECT_EQ(KindOfRow(objects[0]), kWatchVObject);
  // Its properties: the count, and the child object's own row in place of "Child".
  Tree().SetItemExpansion(objects[0], 1);
  std::vector<sLONG> rows = Children(objects[0]);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(Label(rows[0]) + "=" + Value(rows[0]), "Count=3");
  EXPECT_EQ(Label(rows[1]), "Leaf");
  // The count is edited in place: typed, then Return.
  ATreeView_Mac& tree = Tree();
  tree.SelectItem(rows[0], false, true);
  tree.BeginItemEdit(rows[0]);
  ASSERT_TRUE(tree.IsEditing());
  tree.HandleKey(0, '8', false, 0);
  tree.HandleKey(13, 0, false, 0);
  EXPECT_FALSE(tree.IsEditing());
  EXPECT_EQ(top.count, 8);
  EXPECT_EQ(Value(rows[0]), "8");
  // An object's own row takes no edit.
  tree.SelectItem(rows[1], false, true);
  tree.BeginItemEdit(rows[1]);
  EXPECT_FALSE(tree.IsEditing());
  // Once deleted, its rows say so and ask it nothing.
  leaf.reset();
  EXPECT_EQ(Label(rows[1]) + "=" + Value(rows[1]), "deleted=?");
  WatchRowDescription info;
  tree.GetItemInfo(rows[1], info);
  AWatchRef node;
  WatchFromRowToken(info.token, node);
  ASSERT_TRUE(node);
  EXPECT_EQ(node->GetIconID(), 923);
  EXPECT_FALSE(node->SetValue(VString("1"), ctx));
  // The open heading makes its rows again at each refresh: the same two, the second deleted.
  fPane->RefreshRows(0);
  objects = Children(heading);
  ASSERT_EQ(objects.size(), 2u);
  EXPECT_EQ(Label(objects[0]), "Top");
  EXPECT_EQ(Label(objects[1]), "deleted");
  EXPECT_TRUE(Children(objects[0]).empty()) << "made again, closed";
}

// --- paint durations of the form a process shows ------------------------------------------------

namespace {

const char* kPaintStructure = R"(<base name="Paint" uuid="5A1E0C0DE0000000000000000000F2F8">
  <table name="Person"><field name="name" type="10"/></table>
</base>)";

// Three objects in list order: a box, a text over it, a second box.
const char* kPaintForm = R"j({"name": "Painted", "width": 300, "height": 200,
  "pages": [{"objects": [
    {"class": "rectangle", "name": "Box", "rect": [10, 10, 60, 90], "fillColor": "#DC2828"},
    {"class": "text", "name": "Caption", "rect": [40, 50, 60, 190], "text": "Hello"},
    {"class": "rectangle", "name": "Other", "rect": [100, 10, 150, 90], "fillColor": "#2828DC"}]}]})j";

// A box beside a subform showing a form of one box.
const char* kNestingForm = R"j({"name": "Nesting", "width": 300, "height": 200,
  "pages": [{"objects": [
    {"class": "rectangle", "name": "Box", "rect": [10, 10, 40, 90], "fillColor": "#DC2828"},
    {"class": "subform", "name": "Inner", "rect": [60, 10, 160, 290], "detailForm": "Part", "variable": "vPart"}]}]})j";
const char* kPartForm = R"j({"name": "Part", "width": 280, "height": 100,
  "pages": [{"objects": [
    {"class": "rectangle", "name": "Deep", "rect": [10, 10, 50, 90], "fillColor": "#28DC28"}]}]})j";

// A clock each microsecond reading of which moves it 1 ms further than the reading before: every
// paint timed with it takes longer than the one before.
class SlowingClock final : public nexa::IClock {
 public:
  nexa::uLONG8 GetMilliseconds() const override { return fNow / 1000; }
  nexa::uLONG8 GetMicroseconds() const override {
    fStep += 1000;
    fNow += fStep;
    return fNow;
  }

 private:
  mutable nexa::uLONG8 fNow = 1000000, fStep = 0;
};

class PaintDurations : public FormSessionTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadWatchTexts());
    OpenSession(kPaintStructure, std::map<std::string, std::string>{{"forms/Painted.json", kPaintForm},
                                                                    {"forms/Nesting.json", kNestingForm},
                                                                    {"forms/Part.json", kPartForm}});
  }
  void TearDown() override { CloseSession(); }

  // The window of the form shown, painted whole.
  static void Repaint() {
    nexa::VWindow window = nexa::VWindowMgr::Get()->GetFrontWindow();
    window.Invalidate();
    window.Update();
  }
  static VFormContext* ShownForm() {
    saisierec* controller = GetWindowFormController(Front());
    return controller ? controller->GetFormContext() : nullptr;
  }
  static std::string Text(ATreeView_Mac& tree, sLONG row, bool value) { return WatchRowText(tree, row, value); }
  static std::vector<sLONG> Children(ATreeView_Mac& tree, sLONG row) {
    std::vector<sLONG> out;
    for (sLONG child = tree.GetRelatedItem(row, 1); child != -1; child = tree.GetRelatedItem(child, 4))
      out.push_back(child);
    return out;
  }
  static long Milliseconds(const std::string& text) {
    return text.size() > 3 && text.compare(text.size() - 3, 3, " ms") == 0 ? std::stol(text) : -1;
  }
};

}  // namespace

TEST_F(PaintDurations, ObjectRowsShowTheLastPaintSlowestFirstAndFollowANewPaint) {
  bool ran = false;
  actions.push_back([&] {
    ran = true;
    VFormContext* form = ShownForm();
    ASSERT_NE(form, nullptr);
    // Nothing watches: a paint records nothing.
    Repaint();
    EXPECT_EQ(form->GetPaintRecord(), nullptr);

    // The pane inspects the level of the method that shows the form.
    InterpreterState state;
    state.block = GetCurrentCalcBlock();
    ASSERT_NE(state.block, nullptr);
    AStackFrame level;
    level.state = &state;
    VWatchViewDelegate pane(kWatchShowIcons | kWatchShowTypes, 1, nexa::VRect(0, 0, 400, 2000));
    ATreeView_Mac& tree = *pane.GetTreeView();
    {
      AWatchContext ctx(&pane);
      std::unique_ptr<AWatchCategory> heading(NewWatchCategory(kCategoryPaintDurations));
      ASSERT_NE(heading, nullptr);
      const sLONG row = ctx.AddWatch(*heading, false, true);
      ASSERT_GE(row, 0);
      // Without a level there is no form to tell of.
      EXPECT_EQ(Text(tree, row, false), "Form paint durations");
      EXPECT_EQ(Text(tree, row, true), "");
      tree.SetItemExpansion(row, 1);
      EXPECT_TRUE(Children(tree, row).empty());
      tree.SetItemExpansion(row, 0);
    }
    pane.SetCallLevel(&level, db->LanguageContext());
    const sLONG row = tree.GetRelatedItem(-1, 1);
    WatchRowDescription heading;
    ASSERT_TRUE(tree.GetItemInfo(row, heading));
    EXPECT_FALSE(heading.flags & 0x08) << "not drawn as a heading";
    EXPECT_TRUE(heading.flags & 0x20) << "but opens";
    EXPECT_EQ(heading.collapsedIcon, 877);

    // On the frozen clock every object took 0 ms: of equal figures only the first object shows.
    Repaint();
    ASSERT_NE(form->GetPaintRecord(), nullptr);
    EXPECT_EQ(Text(tree, row, true), "\"Painted\", Paint = 0 ms, Resize = 0 ms");
    tree.SetItemExpansion(row, 1);
    std::vector<sLONG> objects = Children(tree, row);
    ASSERT_EQ(objects.size(), 1u);
    EXPECT_EQ(Text(tree, objects[0], false), "Box : rectangle");
    EXPECT_EQ(Text(tree, objects[0], true), "0 ms");

    // Each object drawn takes longer than the one before: the last one drawn comes first.
    {
      SlowingClock slowing;
      nexa::StClockInstaller slow(&slowing);
      Repaint();
    }
    EXPECT_EQ(Children(tree, row).size(), 1u) << "the rows keep the paint they were made for";
    EXPECT_GT(Milliseconds(Text(tree, objects[0], true)), 0) << "a value is read afresh, for the new paint";
    pane.RefreshRows(0);
    objects = Children(tree, row);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(Text(tree, objects[0], false), "Other : rectangle");
    EXPECT_EQ(Text(tree, objects[1], false), "Caption : text");
    EXPECT_EQ(Text(tree, objects[2], false), "Box : rectangle");
    const long other = Milliseconds(Text(tree, objects[0], true));
    const long caption = Milliseconds(Text(tree, objects[1], true));
    const long box = Milliseconds(Text(tree, objects[2], true));
    EXPECT_GT(other, caption);
    EXPECT_GT(caption, box);
    EXPECT_GT(box, 0);
    const std::string whole = Text(tree, row, true);
    const size_t paint = whole.find("Paint = ");
    ASSERT_NE(paint, std::string::npos) << whole;
    EXPECT_GT(std::stol(whole.substr(paint + 8)), other + caption + box) << whole;
    // Closing and reopening the branch lists the same paint.
    tree.SetItemExpansion(row, 0);
    tree.SetItemExpansion(row, 1);
    objects = Children(tree, row);
    ASSERT_EQ(objects.size(), 3u);
    EXPECT_EQ(Milliseconds(Text(tree, objects[0], true)), other);

    // A new layout's time goes to the paint that follows it.
    {
      SlowingClock slowing;
      nexa::StClockInstaller slow(&slowing);
      auto* view = dynamic_cast<VSaisierecContentView*>(nexa::VWindowMgr::Get()->GetFrontWindow().GetContentView());
      ASSERT_NE(view, nullptr);
      view->LayOutForm(300, 200);
    }
    EXPECT_NE(Text(tree, row, true).find("Resize = 0 ms"), std::string::npos) << "the shown paint had none";
    {
      // Another form's window painting first takes the next stamp, not this form's resize.
      VFormContext other(reinterpret_cast<VQzDatabase*>(db->Database()), db->LanguageContext(), nullptr, 0);
      StFormPaintTimer paint(other);
    }
    Repaint();
    EXPECT_EQ(Text(tree, row, true).find("Resize = 0 ms"), std::string::npos) << Text(tree, row, true);
    pane.SetCallLevel(nullptr, nullptr);
  });
  actions.push_back([&] { server.InjectKey(nexa::kKeyEscape, 0); });
  ASSERT_EQ(db->Run("Form dialog(\"Painted\")"), 0);
  EXPECT_TRUE(ran);
}

// A subform's row holds the rows of the form it shows, for the same paint.
TEST_F(PaintDurations, ASubformsRowHoldsTheObjectsOfItsFormForTheSamePaint) {
  bool ran = false;
  actions.push_back([&] {
    ran = true;
    InterpreterState state;
    state.block = GetCurrentCalcBlock();
    AStackFrame level;
    level.state = &state;
    VWatchViewDelegate pane(kWatchShowTypes, 1, nexa::VRect(0, 0, 400, 2000));
    pane.SetCallLevel(&level, db->LanguageContext());
    ATreeView_Mac& tree = *pane.GetTreeView();
    AWatchContext ctx(&pane);
    std::unique_ptr<AWatchCategory> heading(NewWatchCategory(kCategoryPaintDurations));
    const sLONG row = ctx.AddWatch(*heading, false, true);
    ASSERT_GE(row, 0);
    {
      SlowingClock slowing;
      nexa::StClockInstaller slow(&slowing);
      Repaint();
    }
    tree.SetItemExpansion(row, 1);
    sLONG inner = -1;
    std::string names;
    for (sLONG child : Children(tree, row)) {
      names += Text(tree, child, false) + "; ";
      if (Text(tree, child, false) == "Inner : subform") inner = child;
    }
    ASSERT_GE(inner, 0) << names;
    const std::vector<sLONG> deep = Children(tree, inner);
    ASSERT_EQ(deep.size(), 1u) << names;
    EXPECT_EQ(Text(tree, deep[0], false), "Deep : rectangle");
    EXPECT_GT(Milliseconds(Text(tree, deep[0], true)), 0);
    pane.SetCallLevel(nullptr, nullptr);
  });
  actions.push_back([&] { server.InjectKey(nexa::kKeyEscape, 0); });
  ASSERT_EQ(db->Run("Form dialog(\"Nesting\")"), 0);
  EXPECT_TRUE(ran);
}

TEST(PaintDurationNames, ObjectTypesByKindAndActiveType) {
  const struct {
    uint8_t kind, type;
    const char* name;
  } cases[] = {{1, 0, "field"},   {2, 0, "rectangle"}, {11, 0, "subform"},    {24, 0, "cplugin"},  {25, 0, ""},
               {0, 0, ""},        {9, 0, "textedit"},  {9, 1, "textedit"},   {9, 2, "push button"},
               {9, 32, "ScrollBar"}, {9, 33, ""},      {9, 36, "listview"},   {9, 37, ""},         {10, 5, "image"}};
  for (const auto& c : cases) EXPECT_EQ(FormObjectTypeName(c.kind, c.type).ToUTF8(), c.name) << int(c.kind) << "/" << int(c.type);
}

// --- the current object ---------------------------------------------------------------------

namespace {

// A text variable that traces its load event.
const char* kSelfForm = R"j({"name": "Selfish", "width": 300, "height": 100,
  "pages": [{"objects": [
    {"class": "variable", "name": "vName", "rect": [10, 10, 30, 200], "variable": "vName", "type": "text",
     "events": ["load"]}]}]})j";

// Reads the Self row of a pane on each stopped level, and what the row opens onto; runs on.
class SelfReadingWindow : public IDebugWindow {
 public:
  void RunModalLoop(VDebugStop& stop) override {
    VWatchViewDelegate pane(kWatchShowIcons, 1, nexa::VRect(0, 0, 400, 2000));
    pane.SetCallLevel(stop.GetContext().GetCallChain()->GetTop(), &stop.GetContext());
    {
      AWatchContext ctx(&pane);
      AWatchSelf self;
      ATreeView_Mac& tree = *pane.GetTreeView();
      const sLONG row = ctx.AddWatch(self, false, true);
      std::string seen = Text(tree, row, false) + " = " + Text(tree, row, true);
      tree.SetItemExpansion(row, 1);
      for (sLONG child = tree.GetRelatedItem(row, 1); child != -1; child = tree.GetRelatedItem(child, 4))
        seen += " / " + Text(tree, child, false) + " = " + Text(tree, child, true);
      stops.push_back(seen);
    }
    pane.SetCallLevel(nullptr, nullptr);
    stop.Run(false);
  }
  static std::string Text(ATreeView_Mac& tree, sLONG row, bool value) { return WatchRowText(tree, row, value); }
  std::vector<std::string> stops;
};

class DatabaseWatchPane : public FormSessionTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(LoadWatchTexts());
    InstallDebugger();
    OpenSession(kPaintStructure, {{"forms/Selfish.json", kSelfForm},
                                  {"forms/Selfish.vName.txt", "Trace on\rvName:=\"Ann\"\r"}});
    SetDebugWindow(&window);
    dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
    ASSERT_TRUE(dialogs);
    SetDialogDatabase(dialogs.Get());
  }
  void TearDown() override {
    SetDialogDatabase(nullptr);
    dialogs = nullptr;
    SetDebugWindow(nullptr);
    CloseSession();
  }
  SelfReadingWindow window;
  nexa::VRefPtr<VQzDatabase> dialogs;
};

}  // namespace

// Stopped in an object's method, Self points at the object's variable, as Object pointer does;
// stopped outside any object's event, it is undefined.
TEST_F(DatabaseWatchPane, PointsAtTheObjectWhoseEventTheLevelRuns) {
  actions.push_back([&] { server.InjectKey(nexa::kKeyEscape, 0); });
  ASSERT_EQ(db->Run("Form dialog(\"Selfish\")"), 0);
  ASSERT_EQ(db->Run("Trace on\rvOutside:=1"), 0);
  ASSERT_EQ(window.stops.size(), 2u);
  // The object's variable is still empty: the stop is before the line that sets it.
  EXPECT_EQ(window.stops[0], "Object pointer = ->vName / vName = ");
  EXPECT_EQ(window.stops[1], "Object pointer = ") << "undefined, opening onto nothing";
}

// With a database open, a new watch asks the formula editor: the formula validated is the new
// row, ready, and a cancel adds nothing. The pane's double-click still starts a row to type into.
TEST_F(DatabaseWatchPane, ANewWatchAsksTheFormulaEditorForItsExpression) {
  present = false;
  VQzScriptedDialogResponder responder;
  StDialogResponderInstaller installed(&responder);
  QzDialogAnswer validated, cancelled;
  validated.hit = "bOK";
  validated.values = {{"vFormula", VString("vCount+1")}};
  cancelled.hit = "bCancel";
  responder.Push(validated);
  responder.Push(cancelled);
  VWatchViewDelegate pane(kWatchShowIcons | kWatchWritable, 1, nexa::VRect(0, 0, 400, 2000));
  pane.SetCallLevel(nullptr, db->LanguageContext());
  ATreeView_Mac& tree = *pane.GetTreeView();
  {
    AWatchContext ctx(&pane);
    EXPECT_TRUE(DoWatchMenuItem(ctx, "watchNew"));
    EXPECT_EQ(responder.GetRequests().size(), 1u) << "the editor was asked";
    const sLONG row = tree.GetRelatedItem(-1, 4);
    ASSERT_GE(row, 0);
    EXPECT_EQ(SelfReadingWindow::Text(tree, row, false), "vCount+1");
    EXPECT_EQ(tree.GetRelatedItem(row, 4), -1) << "one row";
    EXPECT_TRUE(DoWatchCommand(ctx, kWatchCommandNew));
    EXPECT_EQ(responder.GetRequests().size(), 2u);
    EXPECT_EQ(tree.GetRelatedItem(row, 4), -1) << "cancelled: no row more";
    EXPECT_EQ(tree.GetRelatedItem(-1, 4), row);
  }
  pane.SetCallLevel(nullptr, nullptr);
}

// The menu's commands, by theme: one chosen starts a row of its name in the user's own list, for
// the user to complete; the standard pane shows no such item and takes no row.
TEST_F(DatabaseWatchPane, TheMenusCommandsStartARowOfTheCommandChosen) {
  VWatchViewDelegate mine(kWatchShowIcons | kWatchWritable, 1, nexa::VRect(0, 0, 400, 2000));
  mine.SetCallLevel(nullptr, db->LanguageContext());
  VWatchViewDelegate fixed(kWatchShowIcons, 1, nexa::VRect(0, 0, 400, 2000));
  fixed.SetCallLevel(nullptr, db->LanguageContext());
  auto labels = [](VWatchViewDelegate& pane) {
    std::string out;
    ATreeView_Mac& tree = *pane.GetTreeView();
    for (sLONG row = tree.GetRelatedItem(-1, 4); row != -1; row = tree.GetRelatedItem(row, 4))
      out += SelfReadingWindow::Text(tree, row, false) + " ";
    return out;
  };
  AWatchContext ctx(&mine);
  auto menu = nexa::VRefPtr<nexa::VContextualMenu>::Adopt(NewWatchContextMenu(ctx));
  nexa::VMenuItem* insert = menu->GetMenu()->FindItemByCommandID(VString("qzcommands"));
  ASSERT_NE(insert, nullptr);
  ASSERT_NE(insert->GetSubMenu(), nullptr);
  const sLONG number = VLegacyLanguage::Get().FindCommand(VString("Current date"));
  ASSERT_GT(number, 0);
  const nexa::VMenuItem* found = nullptr;
  VString theme;
  nexa::VMenu* themes = insert->GetSubMenu();
  for (sLONG i = 0; i < themes->CountItems() && !found; ++i) {
    nexa::VMenu* commands = themes->GetItem(i)->GetSubMenu();
    ASSERT_NE(commands, nullptr) << "a theme's menu";
    for (sLONG j = 0; j < commands->CountItems() && !found; ++j)
      if (commands->GetItem(j)->GetTitle().ToUTF8() == "Current date") {
        found = commands->GetItem(j);
        theme = themes->GetItem(i)->GetTitle();
      }
  }
  ASSERT_NE(found, nullptr);
  VString expectedTheme;
  VLegacyLanguage::Get().GetThemeName(VLegacyLanguage::Get().GetCommandTheme(number), expectedTheme);
  EXPECT_EQ(theme.ToUTF8(), expectedTheme.ToUTF8());
  EXPECT_EQ(found->GetCommandID().ToUTF8(), "watchInsertCommand");
  const auto* value = dynamic_cast<const nexa::VLong*>(found->GetValue());
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->Get(), number);
  ASSERT_TRUE(DoWatchMenuItem(ctx, "watchInsertCommand", number));
  EXPECT_EQ(labels(mine), "Current date ");

  AWatchContext standard(&fixed);
  auto shown = nexa::VRefPtr<nexa::VContextualMenu>::Adopt(NewWatchContextMenu(standard));
  EXPECT_EQ(shown->GetMenu()->FindItemByCommandID(VString("qzcommands"))->GetTag().ToUTF8(), "writable");
  
  ASSERT_TRUE(DoWatchMenuItem(standard, "watchInsertCommand", number));
  EXPECT_EQ(labels(fixed), "");
}

// A date or a time watched shows as an element of an array of them does, where it showed nothing.
TEST_F(DatabaseWatchPane, DatesAndTimesShowAsTheirArraysElementsDo) {
  ASSERT_EQ(db->Run("vDay:=Add to date(Current date;0;0;3)\rvWhen:=Time from value(\"01:02:03\")\r"
                    "Date array(aDays;1)\raDays{1}:=vDay\rTime array(aWhens;1)\raWhens{1}:=vWhen"),
            0);
  VWatchViewDelegate pane(kWatchShowIcons | kWatchWritable, 1, nexa::VRect(0, 0, 400, 2000));
  pane.SetCallLevel(nullptr, db->LanguageContext());
  {
    AWatchContext ctx(&pane);
    ATreeView_Mac& tree = *pane.GetTreeView();
    auto shown = [&](const char* name, sLONG index) {
      AWatchVariable watch(kWatchProcessVariable, VString(name));
      watch.SetIndex(index);
      return SelfReadingWindow::Text(tree, ctx.AddWatch(watch, false, true), true);
    };
    const std::string day = shown("vDay", -1), when = shown("vWhen", -1);
    EXPECT_FALSE(day.empty());
    EXPECT_EQ(day, shown("aDays", 1));
    EXPECT_EQ(when, "01:02:03");
    EXPECT_EQ(when, shown("aWhens", 1));
  }
  pane.SetCallLevel(nullptr, nullptr);
}

namespace {

// Runs a step of the test on each stop, then runs on.
class StopWindow : public IDebugWindow {
 public:
  explicit StopWindow(std::function<void(VDebugStop&)> step) : fStep(std::move(step)) {}
  void RunModalLoop(VDebugStop& stop) override {
    fStep(stop);
    stop.Run(false);
  }

 private:
  std::function<void(VDebugStop&)> fStep;
};

}  // namespace

// In the debug window's code, a part of a line the user selected tips its value where the pointer
// rests on it, and is what the window copies and watches; a caret tips the word under it.
TEST_F(DatabaseWatchPane, TheCodeSelectedTipsItsValueAndIsTheWatchAdded) {
  std::string selected, tipOnPart, tipOnCaret, rows;
  bool shown = false;
  StopWindow stops([&](VDebugStop& stop) {
    VDebugWindowDelegate* window = VDebugWindowDelegate::NewDebugWindow(stop.GetContext(), false);
    ASSERT_NE(window, nullptr);
    window->ShowLevel(&stop.GetLevel());
    auto* object = dynamic_cast<VFormObject_CPlugin*>(window->GetDialog()->FindObject(VString("CodeView")));
    auto* area = object ? dynamic_cast<nexa::ICodeEditorArea*>(object->GetAreaInstance()) : nullptr;
    shown = area != nullptr;
    if (area) {
      const sLONG line = stop.GetLine();
      const std::string text = area->GetDocument().GetLine(line - 1).text.ToUTF8();
      const sLONG from = sLONG(text.find("$a+"));
      if (from >= 0) {
        const sLONG to = sLONG(text.size());
        area->GetDocument().SelectRange(from, to, line - 1, line - 1, false);
        area->GetSignals().caretChanged.Trigger();
        selected = window->GetCodeSelection().ToUTF8();
        VString tip;
        tipOnPart = window->CodeTipAt(line, from + 1, tip) ? tip.ToUTF8() : "(none)";
        window->WatchSelection();
        if (ATreeView_Mac* tree = window->GetWatchPane().GetTreeView())
          for (sLONG row = tree->GetRelatedItem(-1, 4); row != -1; row = tree->GetRelatedItem(row, 4))
            rows += SelfReadingWindow::Text(*tree, row, false) + " ";
        area->GetDocument().SelectRange(0, 0, line - 1, line - 1, false);
        area->GetSignals().caretChanged.Trigger();
        tipOnCaret = window->CodeTipAt(line, from + 1, tip) ? tip.ToUTF8() : "(none)";
      }
    }
    window->DetachAndClose();
    window->Release();
  });
  // The form's code view is the code editor component's area and its panes list views, as the
  // program installs them.
  nexa::RegisterCodeEditorComponent();
  InstallTreeViewServices();
  SetDebugWindow(&stops);
  ASSERT_EQ(db->Run("$a:=1\rTrace on\rvB:=$a+41\rvC:=0"), 0);
  nexa::RegisterCodeEditorComponent(false);
  ASSERT_TRUE(shown) << "the window's code view";
  EXPECT_EQ(selected, "$a+41");
  EXPECT_EQ(tipOnPart, "$a+41 = 42");
  EXPECT_EQ(rows, "$a+41 ") << "the part watched";
  EXPECT_EQ(tipOnCaret, "$a = 1") << "the word under the pointer";
  EXPECT_EQ(db->Number("vB"), 42);
}

// --- saved watch lists and the pane's commands ------------------------------------------------

namespace {

class WatchList : public WatchPane {
 protected:
  // A pane of the user's own list, as the debug window's watch pane is.
  std::unique_ptr<VWatchViewDelegate> NewWritablePane() {
    auto pane = std::make_unique<VWatchViewDelegate>(kWatchShowIcons | kWatchWritable, 1, nexa::VRect(0, 0, 400, 4000));
    pane->SetCallLevel(nullptr, fRecord->GetLanguageContext());
    return pane;
  }
  static std::vector<uint8_t> Save(VWatchViewDelegate& pane, bool selectedOnly, VString* text = nullptr) {
    AWatchContext ctx(&pane);
    nexa::VPtrStream stream;
    SaveWatchList(ctx, selectedOnly, &stream, text);
    const auto* bytes = static_cast<const uint8_t*>(stream.GetDataPtr());
    return std::vector<uint8_t>(bytes, bytes + stream.GetDataSize());
  }
  // The top-level rows of a pane: label, and "+" when expanded.
  static std::string Rows(VWatchViewDelegate& pane) {
    ATreeView_Mac& tree = *pane.GetTreeView();
    std::string out;
    for (sLONG row = tree.GetRelatedItem(-1, 4); row != -1; row = tree.GetRelatedItem(row, 4)) {
      VString label;
      WatchRowDescription info;
      info.label = &label;
      tree.GetItemInfo(row, info);
      out += label.ToUTF8() + ((info.flags & 0x02) ? "+" : "") + " ";
    }
    return out;
  }
};

}  // namespace

TEST_F(WatchList, SavingAndLoadingKeepsTheRowsTheirOrderAndExpansionOnce) {
  auto mine = NewWritablePane();
  AWatchContext ctx(mine.get());
  SetLong("vFirst", 1);
  SetLong("vSecond", 2);
  AWatchVariable first(kWatchProcessVariable, VString("vFirst"));
  AWatchVariable second(kWatchProcessVariable, VString("vSecond"));
  AWatchVariables variables;
  // Each added first: the list reads variables, vSecond, vFirst.
  ASSERT_GE(ctx.AddWatch(first, false, true), 0);
  ASSERT_GE(ctx.AddWatch(second, false, true), 0);
  const sLONG heading = ctx.AddWatch(variables, false, true);
  ASSERT_GE(heading, 0);
  mine->GetTreeView()->SetItemExpansion(heading, 1);
  const std::string shown = Rows(*mine);
  VString labels;
  const std::vector<uint8_t> saved = Save(*mine, false, &labels);
  const std::string lines = labels.ToUTF8();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), '\n'), 2) << lines;
  // The frame of the list: a marker byte before each row, the first row's kind (a category: 1)
  // and its id in the stream's order, the end byte last.
  ASSERT_GT(saved.size(), 10u);
  EXPECT_EQ(saved[0], 1);
  nexa::VConstPtrStream head(saved.data(), saved.size());
  head.OpenReading();
  head.GetByte();
  EXPECT_EQ(head.GetLong(), kWatchCategory);
  EXPECT_EQ(head.GetLong(), kCategoryVariables);
  EXPECT_EQ(saved.back(), 0);

  auto other = NewWritablePane();
  AWatchContext into(other.get());
  LoadWatchList(into, saved.data(), saved.size());
  EXPECT_EQ(Rows(*other), shown);
  EXPECT_NE(shown.find("+"), std::string::npos) << "the heading was saved open: " << shown;
  LoadWatchList(into, saved.data(), saved.size());
  EXPECT_EQ(Rows(*other), shown) << "a second load adds no row twice";
  LoadWatchList(into, saved.data(), 0);
  EXPECT_EQ(Rows(*other), shown);
}

TEST_F(WatchList, AKindNoNodeHasEndsTheLoadAndKeepsTheRowsBefore) {
  auto mine = NewWritablePane();
  AWatchContext ctx(mine.get());
  SetLong("vKept", 1);
  AWatchVariable kept(kWatchProcessVariable, VString("vKept"));
  ASSERT_GE(ctx.AddWatch(kept, false, true), 0);
  std::vector<uint8_t> bytes = Save(*mine, false);
  ASSERT_EQ(bytes.back(), 0);
  bytes.pop_back();
  // Then a row of kind 30, which no node has, and a good row after it.
  nexa::VPtrStream tail;
  tail.OpenWriting();
  tail.PutByte(1);
  tail.PutLong(30);
  tail.PutLong(0);
  tail.CloseWriting();
  const auto* extra = static_cast<const uint8_t*>(tail.GetDataPtr());
  bytes.insert(bytes.end(), extra, extra + tail.GetDataSize());
  const std::vector<uint8_t> good = Save(*mine, false);
  bytes.insert(bytes.end(), good.begin(), good.end());

  auto other = NewWritablePane();
  AWatchContext into(other.get());
  LoadWatchList(into, bytes.data(), bytes.size());
  EXPECT_EQ(Rows(*other), "vKept ");
  // Cut short inside a row: the rows read stay, nothing breaks.
  auto third = NewWritablePane();
  AWatchContext cut(third.get());
  LoadWatchList(cut, good.data(), good.size() - 3);
  EXPECT_EQ(Rows(*third), "vKept ");
  EXPECT_EQ(NewWatchOfKind(30, 0), nullptr);
  EXPECT_EQ(NewWatchOfKind(kWatchJSONObjectProperty, 0), nullptr) << "JSON values are never read back";
}

TEST_F(WatchList, CopyingNothingPutsAnEmptyListAndCopyingARowItsValueAndItself) {
  nexa::VScrap* scrap = nexa::VScrap::GetPublicScrap();
  scrap->PutText(VString("left over"));
  auto mine = NewWritablePane();
  AWatchContext ctx(mine.get());
  SetLong("vCopied", 42);
  AWatchVariable copied(kWatchProcessVariable, VString("vCopied"));
  const sLONG row = ctx.AddWatch(copied, false, true);
  ASSERT_GE(row, 0);
  mine->GetTreeView()->DeselectAll();
  for (sLONG command : {19, 18}) {
    ASSERT_TRUE(DoWatchCommand(ctx, command));
    std::vector<uint8_t> data;
    ASSERT_TRUE(scrap->GetData(GetWatchListScrapCode(), data)) << command;
    EXPECT_EQ(data, std::vector<uint8_t>{0}) << command;
    EXPECT_FALSE(scrap->HasText()) << command;
  }
  EXPECT_EQ(Rows(*mine), "vCopied ") << "cut with nothing selected removes nothing";
  mine->GetTreeView()->SelectItem(row, false, false);
  ASSERT_TRUE(DoWatchCommand(ctx, 19));
  VString text;
  ASSERT_TRUE(scrap->GetText(text));
  EXPECT_EQ(text.ToUTF8(), "42");
  // Pasted into another pane the list gives the same row.
  auto other = NewWritablePane();
  AWatchContext into(other.get());
  ASSERT_TRUE(DoWatchCommand(into, 20));
  EXPECT_EQ(Rows(*other), "vCopied ");
  // A pane the user cannot change takes nothing from a paste.
  AWatchContext readOnly(fPane.get());
  const std::string before = Rows(*fPane);
  ASSERT_TRUE(DoWatchCommand(readOnly, 20));
  EXPECT_EQ(Rows(*fPane), before);
  scrap->Clear();
}

TEST_F(WatchList, TheDisplayCommandsToggleTheirOptions) {
  AWatchContext ctx(fPane.get());
  const struct {
    sLONG command;
    uint8_t option;
  } cases[] = {{kWatchCommandShowTypes, 0x04},
               {kWatchCommandShowNumbers, 0x02},
               {kWatchCommandShowIcons, 0x01},
               {kWatchCommandSortFields, 0x10},
               {kWatchCommandShowHexa, 0x20}};
  for (const auto& c : cases) {
    const uint8_t before = fPane->GetOptions();
    ASSERT_TRUE(DoWatchCommand(ctx, c.command));
    EXPECT_EQ(fPane->GetOptions(), before ^ c.option) << c.command;
    ASSERT_TRUE(DoWatchCommand(ctx, c.command));
    EXPECT_EQ(fPane->GetOptions(), before) << c.command;
  }
  EXPECT_FALSE(DoWatchCommand(ctx, 1005)) << "not a pane command";
}

TEST_F(WatchList, DeletingAllAndNewWatchesNeedTheUsersOwnList) {
  SetLong("vOne", 1);
  AWatchVariable one(kWatchProcessVariable, VString("vOne"));
  AWatchContext standard(fPane.get());
  ASSERT_GE(standard.AddWatch(one, false, true), 0);
  EXPECT_TRUE(DoWatchCommand(standard, kWatchCommandDeleteAll));
  EXPECT_TRUE(DoWatchCommand(standard, kWatchCommandNew));
  EXPECT_EQ(Rows(*fPane), "vOne ") << "a pane that is not the user's list keeps its rows";
  auto mine = NewWritablePane();
  AWatchContext ctx(mine.get());
  ASSERT_GE(ctx.AddWatch(one, false, true), 0);
  EXPECT_TRUE(DoWatchCommand(ctx, kWatchCommandNew));
  EXPECT_EQ(Rows(*mine).find("vOne "), Rows(*mine).size() - 5) << "a new row before the others: " << Rows(*mine);
  EXPECT_TRUE(DoWatchCommand(ctx, kWatchCommandDeleteAll));
  EXPECT_EQ(Rows(*mine), "");
}

TEST_F(WatchList, ADroppedTextAddsOneWatchToAPaneThatTakesExpressionsOnly) {
  SetLong("vDropped", 5);
  auto scrap = nexa::VRefPtr<nexa::VScrap>::Adopt(new nexa::VPrivateScrap);
  scrap->PutText(VString("vDropped+1"));
  auto mine = NewWritablePane();
  ASSERT_TRUE(mine->CanAcceptDrop(nullptr, scrap.Get()));
  mine->ReceiveDrop(nullptr, scrap.Get());
  EXPECT_EQ(Rows(*mine), "vDropped+1 ");
  mine->ReceiveDrop(nullptr, scrap.Get());
  EXPECT_EQ(Rows(*mine), "vDropped+1 ") << "the same expression once";
  // The global pane (flags 1) takes none.
  EXPECT_FALSE(fPane->CanAcceptDrop(nullptr, scrap.Get()));
  fPane->ReceiveDrop(nullptr, scrap.Get());
  EXPECT_EQ(Rows(*fPane), "");
  auto empty = nexa::VRefPtr<nexa::VScrap>::Adopt(new nexa::VPrivateScrap);
  EXPECT_FALSE(mine->CanAcceptDrop(nullptr, empty.Get()));
}

TEST_F(WatchList, TheMenuHidesWhatThePaneCannotDoAndChecksItsOptions) {
  auto joined = [](const std::vector<std::string>& ids) {
    std::string out;
    for (const std::string& id : ids) out += id + " ";
    return out;
  };
  AWatchContext standard(fPane.get());
  SetWatchMonitoring(false);
  EXPECT_EQ(joined(HiddenWatchMenuItems(standard)), "cut copy ") << "no row selected";
  EXPECT_EQ(joined(CheckedWatchMenuItems(standard)), "watchShowIcons ");
  auto mine = NewWritablePane();
  AWatchContext ctx(mine.get());
  SetLong("vMenu", 3);
  AWatchVariable watch(kWatchProcessVariable, VString("vMenu"));
  ASSERT_GE(ctx.AddWatch(watch, false, true), 0);  // selected as it is added
  EXPECT_EQ(joined(HiddenWatchMenuItems(ctx)), "watchMonitoring ") << "monitoring is the standard pane's";
  // The chosen items run the pane's commands.
  ASSERT_TRUE(DoWatchMenuItem(ctx, "watchShowHexa"));
  EXPECT_EQ(joined(CheckedWatchMenuItems(ctx)), "watchShowIcons watchShowHexa ");
  ASSERT_TRUE(DoWatchMenuItem(ctx, "watchDeleteAll"));
  EXPECT_EQ(Rows(*mine), "");
  EXPECT_FALSE(DoWatchMenuItem(ctx, "gotoDefinition")) << "not an item of this menu";
  ASSERT_TRUE(DoWatchMenuItem(standard, "watchMonitoring"));
  EXPECT_TRUE(IsWatchMonitoring());
  EXPECT_NE(Rows(*fPane).find("Scheduler"), std::string::npos) << "the standard rows again, with the timings: " << Rows(*fPane);
  SetWatchMonitoring(false);
}
