// The watch trees headless: nodes made from formula code, rows of a pane's tree view, what they
// show of a stopped method's values, and the edits and figures they carry.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "app/base/VQzLocalizationManager.h"
#include "design/debugger/AStack.h"
#include "design/debugger/watch/AWatchConstant.h"
#include "design/debugger/watch/AWatchContext.h"
#include "design/debugger/watch/AWatchDatabase.h"
#include "design/debugger/watch/AWatchExpression.h"
#include "design/debugger/watch/AWatchInformation.h"
#include "design/debugger/watch/AWatchVObject.h"
#include "design/debugger/watch/AWatchVariable.h"
#include "design/debugger/watch/WatchTexts.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/VQzConstantsManager.h"
#include "language/interpreter/tests/LanguageTestSupport.h"
#include "language/interpreter/tests/MethodFixture.h"
#include "language/values/ArrayCells.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/IWatchable.h"
#include "app/base/LanguageProcessTable.h"
#include "app/base/taskuser.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/processinfo.h"

using language_test::PName;
using nexa::sLONG;
using nexa::VString;

namespace {

class WatchPane : public ::testing::Test {
 protected:
  void SetUp() override {
    // The words the nodes put around values are the program's localized texts.
    if (!VQzLocalizationManager::GetApplicationManager()) {
      auto* texts = new VQzLocalizationManager;
      VQzLocalizationManager::SetApplicationManager(texts);
      texts->Release();
    }
    ASSERT_EQ(VQzLocalizationManager::GetApplicationManager()->LoadFile(QZ_SOURCE_DIR "/app/Resources/en.lproj/QzDatabase.xlf"), nexa::VE_OK);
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
  std::string Label(sLONG row) {
    VString label, value;
    WatchRowDescription info;
    info.label = &label;
    info.value = &value;
    Tree().GetItemInfo(row, info);
    return label.ToUTF8();
  }
  std::string Value(sLONG row) {
    VString label, value;
    WatchRowDescription info;
    info.label = &label;
    info.value = &value;
    Tree().GetItemInfo(row, info);
    return value.ToUTF8();
  }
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
