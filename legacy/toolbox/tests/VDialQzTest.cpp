// Legacy dialogs against a recording host: the modal loop, the pseudo object, the accept check,
// open modes, area ids and a form the host does not know.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "legacy/toolbox/engine/VDialQz.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/engine/VEngineCallback.h"
#include "legacy/toolbox/core/VScalarValues.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngineObject.h"
#include "legacy/toolbox/engine/VEngineObjectDialog.h"
#include "legacy/toolbox/engine/VRecordStream.h"
#include "legacy/toolbox/events/VKeySwitch.h"
#include "legacy/toolbox/events/VNativeEvent.h"
#include "legacy/toolbox/events/VQzEvent.h"
#include "fuzz/HeapPeak.h"
#include "legacy/toolbox/resources/VToolboxResources.h"
#include "legacy/toolbox/streams/VStream.h"
#include "legacy/toolbox/tests/ToolboxTestSupport.h"
#include "legacy/toolbox/views/VView.h"

using namespace oldbox;

namespace {

struct StepAnswer {
  std::string hit;
  bool finished = false;
  bool cancel = false;
};

// The host's dialog services as a test records them.
struct RecordingDialogHost {
  std::vector<int> selectors;
  std::deque<StepAnswer> steps;
  std::string knownForm = "xp_Confirm";
  std::string openedForm;
  int openMode = -100;
  int kind = -100;
  bool open = false;
  int closed = 0;
  int evaluations = 0;
  int fieldType = 0;
  std::string fieldBytes;
  QzBlock lent{};
  std::string lastName;  // of the last variable asked
  std::function<void(QzHostCallBlock&)> answer;  // of an evaluation, instead of the long 42
  std::map<std::string, sLONG> longs;            // variables answered instead of 5
  std::vector<std::string> forms;                // every form asked to open
  std::string edited;                            // the formula editor's result (248), if any
  std::string dragSource;                        // the object dragged (237); none: an error
  bool dragFromHere = false;
  bool dying = false;  // the process is being ended (414)
  std::u16string expression;  // the text of the last evaluation (31, Unicode entry)
  std::map<std::string, std::string> texts;  // the texts written (212), by variable
  std::deque<StepAnswer> events;   // what 385 answers for each modeless event, in order
  void* modelessCallback = nullptr;  // installed by 358
  bool failWhenDone = false;         // 203 fails once its steps are used up
  std::vector<std::string> methodCalls;  // the method look-ups (117) and calls (118)
  int modelessClosed = 0;            // 359
  bool refuseModeless = false;       // 358 answers an error
  std::vector<std::string> sorted;   // the record, then each entry of the last sort (553)
  std::vector<sLONG> resized;        // the size of the last resize (397)
  std::function<void()> onOpen;      // what the host does while it opens a known form (201)
  VDialQz::AreaEventFunction areaFunction = nullptr;  // the last area declared (221)...
  std::string areaName;
  std::vector<sLONG> areaOwnerAndFlag;
  std::vector<std::vector<sLONG>> aroundRun;  // each 408: 272, 276, byte 8, and whether a handle came
};

RecordingDialogHost* gHost = nullptr;

int32_t RecordingEntry(int16_t selector, QzHostCallBlock* block) {
  const int s = -selector;
  gHost->selectors.push_back(s);
  block->error = 0;
  switch (s) {
    case 200: block->long1 = 41; break;
    case 408: gHost->aroundRun.push_back({block->long1, block->long2, block->flag, block->handle != nullptr}); break;
    case 201:
      gHost->openedForm.assign(reinterpret_cast<const char*>(block->name + 1), block->name[0]);
      gHost->forms.push_back(gHost->openedForm);
      gHost->openMode = block->shortValue;
      gHost->kind = block->param1;
      gHost->open = gHost->openedForm == gHost->knownForm;
      block->long1 = gHost->open ? block->long1 : 0;
      if (gHost->open && gHost->onOpen) gHost->onOpen();
      break;
    case 221:
      gHost->areaFunction = reinterpret_cast<VDialQz::AreaEventFunction>(block->textHandle);
      gHost->areaName.assign(reinterpret_cast<const char*>(block->string + 1), block->string[0]);
      gHost->areaOwnerAndFlag = {block->long4, block->long3};
      // A plug-in's area procedure goes in the handle and its name in the name field: none here.
      if (block->handle || block->name[0]) gHost->areaName += " (as a plug-in's)";
      break;
    case 202:
      gHost->open = false;
      ++gHost->closed;
      break;
    case 203: {
      StepAnswer a;
      if (!gHost->steps.empty()) {
        a = gHost->steps.front();
        gHost->steps.pop_front();
      } else if (gHost->failWhenDone) {
        block->error = -1;
        break;
      } else {
        a = {"", true, true};
      }
      block->name[0] = uBYTE(a.hit.size());
      std::memcpy(block->name + 1, a.hit.data(), a.hit.size());
      // The answer's layout: accepted at offset 8, finished at 9; both while the process dies.
      reinterpret_cast<uBYTE*>(block)[9] = a.finished || gHost->dying;
      reinterpret_cast<uBYTE*>(block)[8] = (a.finished && !a.cancel) || gHost->dying;
      break;
    }
    case 234: block->longValue = 1; break;
    case 207: {
      gHost->lastName.assign(reinterpret_cast<const char*>(block->name + 1), block->name[0]);
      const auto known = gHost->longs.find(gHost->lastName);
      block->longValue = known != gHost->longs.end() ? known->second : 5;
      break;
    }
    case 237:
      if (gHost->dragSource.empty()) {
        block->error = -1;
        break;
      }
      block->flag = gHost->dragFromHere;
      block->variableArea[0] = uBYTE(gHost->dragSource.size());
      std::memcpy(block->variableArea + 1, gHost->dragSource.data(), gHost->dragSource.size());
      break;
    case 248:
      block->flag = !gHost->edited.empty();
      block->variableArea[0] = uBYTE(gHost->edited.size());
      std::memcpy(block->variableArea + 1, gHost->edited.data(), gHost->edited.size());
      break;
    case 211:
      block->variableArea[0] = 3;
      std::memcpy(block->variableArea + 1, "##0", 3);
      break;
    case 12: block->long1 = gHost->fieldType; break;
    case 17:
      block->long1 = gHost->fieldType;
      gHost->lent = QzBlock{gHost->fieldBytes.data(), int64_t(gHost->fieldBytes.size())};
      block->textHandle = &gHost->lent;
      break;
    case 18: {
      const auto* bytes = static_cast<const QzBlock*>(block->textHandle);
      gHost->fieldBytes.assign(static_cast<const char*>(bytes->data), static_cast<const char*>(bytes->data) + bytes->size);
      break;
    }
    case 31:
      ++gHost->evaluations;
      block->long1 = 9;
      block->longValue = 42;
      if (gHost->answer) gHost->answer(*block);
      break;
    case 414: block->flag = gHost->dying; break;
    case 118:
      gHost->methodCalls.push_back("call " + std::to_string(block->long1) + " with " + std::to_string(block->long2));
      break;
    case 358:
      if (gHost->refuseModeless) block->error = -1;
      else gHost->modelessCallback = block->handle;
      break;
    case 359: ++gHost->modelessClosed; break;
    case 385: {
      if (gHost->events.empty()) {
        block->longValue = 0;  // not handled
        break;
      }
      const StepAnswer a = gHost->events.front();
      gHost->events.pop_front();
      block->longValue = 1;
      // The object at 310 with its flag at 308; the name field is the modal step's.
      block->shortValue = a.hit.empty() ? 0 : 1;
      block->string[0] = uBYTE(a.hit.size());
      std::memcpy(block->string + 1, a.hit.data(), a.hit.size());
      std::memcpy(block->name, "\x05stale", 6);
      // The modeless step's layout: finished at offset 8, cancelled at 9.
      reinterpret_cast<uBYTE*>(block)[8] = a.finished;
      reinterpret_cast<uBYTE*>(block)[9] = a.finished && a.cancel;
      break;
    }
    case 553:
      // Each entry as "name:code", the record first.
      gHost->sorted.assign(1, std::to_string(block->long1));
      for (int i = 0; i < block->itemCount; ++i) {
        const uBYTE* entry = block->variableArea + i * 50;
        gHost->sorted.push_back(std::string(reinterpret_cast<const char*>(entry + 9), entry[8]) + ":" +
                                std::to_string(entry[6]));
      }
      break;
    case 397: gHost->resized = {block->long2, block->long3}; break;
    case 262: block->handle = gHost->open ? reinterpret_cast<void*>(uintptr_t(42)) : nullptr; break;
    case 212:
      gHost->texts[std::string(reinterpret_cast<const char*>(block->name + 1), block->name[0])] =
          std::string(reinterpret_cast<const char*>(block->variableArea + 1), block->variableArea[0]);
      break;
    case 208:
    case 226:
    case 227: break;
    default: block->error = -1; break;
  }
  return block->error;
}

// The Unicode entry: an evaluation's text is kept whole, then answered as on the classic one;
// a method is looked up by its UTF-16 name.
int32_t RecordingUnicodeEntry(int16_t selector, QzHostCallBlockUni* block) {
  if (-selector == 117) {
    std::string name;
    for (const uint16_t* c = block->name; *c; ++c) name.push_back(*c < 0x80 ? char(*c) : '?');
    gHost->selectors.push_back(117);
    gHost->methodCalls.push_back("look up " + name);
    block->legacy.error = 0;
    block->legacy.long1 = name == "Known" ? 7 : 0;
    return 0;
  }
  if (-selector != 31) {
    block->legacy.error = -1;
    return -1;
  }
  gHost->expression.clear();
  if (block->text.units)
    gHost->expression.assign(reinterpret_cast<const char16_t*>(block->text.units), size_t(block->text.length));
  return RecordingEntry(selector, &block->legacy);
}

class StRecordingHost {
 public:
  explicit StRecordingHost(RecordingDialogHost& host)
      : fBefore(VEngine::GetCallbackEntry()), fBeforeUnicode(VEngine::GetEntryPoint()) {
    gHost = &host;
    VEngine::SetCallbackEntry(&RecordingEntry);
    VEngine::SetEntryPoint(&RecordingUnicodeEntry);
  }
  ~StRecordingHost() {
    VEngine::SetCallbackEntry(fBefore);
    VEngine::SetEntryPoint(fBeforeUnicode);
    gHost = nullptr;
  }

 private:
  EngineCallbackEntryProc fBefore;
  EngineEntryPointProc fBeforeUnicode;
};

class CountingDialog : public VConfirmDialog {
 public:
  CountingDialog() : VConfirmDialog(0) {}
  bool CanAccept(const VString&, sLONG) override { return ++accepts > refusals; }
  void ObjectHit(const VString& name, sLONG) override {
    hits.push_back(std::u16string(static_cast<const char16_t*>(name.LockData()), size_t(name.GetLength())));
    name.UnlockData();
  }
  bool ApplyResult() override {
    ++applied;
    return true;
  }
  int accepts = 0;
  int refusals = 0;
  int applied = 0;
  std::vector<std::u16string> hits;
};

class DialQzTest : public ToolboxTest {};

// The engine-object editor on its form, over the recording host, editing field 2 of table 3.
class EditorTest : public DialQzTest {
 protected:
  void SetUp() override {
    DialQzTest::SetUp();
    host.knownForm = "EditEngineObject";
    OpenToolboxResources();
  }
  void TearDown() override {
    object.SetFormula(nullptr);  // before the blocks are counted
    CloseToolboxResources();
    DialQzTest::TearDown();
  }
  RecordingDialogHost host;
  StRecordingHost installed{host};
  VEngineObject object{3, 2};
};

}  // namespace

TEST_F(DialQzTest, APseudoObjectEndsTheRunWithoutReachingObjectHit) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  host.steps = {{"vMessage", false, false}, {"+", true, false}};
  CountingDialog dialog;
  EXPECT_TRUE(dialog.RunModal(nullptr, 1, false));
  EXPECT_EQ(dialog.hits, std::vector<std::u16string>{u"vMessage"});
  EXPECT_EQ(dialog.applied, 1);
  EXPECT_EQ(host.openedForm, "xp_Confirm");
  EXPECT_EQ(host.kind, 5);
}

TEST_F(DialQzTest, ARefusedAcceptKeepsTheLoopUntilTheNextAcceptingHit) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  host.steps = {{"bOK", true, false}, {"bOK", true, false}};
  CountingDialog dialog;
  dialog.refusals = 1;
  EXPECT_TRUE(dialog.RunModal());
  EXPECT_EQ(dialog.accepts, 2);
  EXPECT_EQ(dialog.hits.size(), 2u);
  EXPECT_TRUE(host.steps.empty());
  // A run the host stops after a refused accept ends unaccepted: nothing is applied.
  host.steps = {{"bOK", true, false}};
  host.failWhenDone = true;
  CountingDialog stopped;
  stopped.refusals = 1;
  EXPECT_FALSE(stopped.RunModal());
  EXPECT_EQ(stopped.applied, 0);
}

TEST_F(DialQzTest, CancellingEndsUnacceptedAndAcceptDialogPostsThePseudoObject) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  host.steps = {{"bCancel", true, true}};
  CountingDialog cancelled;
  EXPECT_FALSE(cancelled.RunModal());
  EXPECT_EQ(cancelled.applied, 0);

  struct AcceptingAtOnce : CountingDialog {
    bool Opened() override {
      AcceptDialog();
      return true;
    }
  } accepting;
  EXPECT_TRUE(accepting.RunModal());
  EXPECT_TRUE(accepting.hits.empty());
}

TEST_F(DialQzTest, TheLastStepOfADyingProcessAppliesNothing) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  host.dying = true;
  host.steps = {{"bOK", true, false}};
  CountingDialog dialog;
  dialog.RunModal();
  EXPECT_EQ(dialog.applied, 0);
  EXPECT_FALSE(dialog.IsDialogOpen());

  host.dying = false;
  host.steps = {{"bOK", true, false}};
  CountingDialog living;
  EXPECT_TRUE(living.RunModal());
  EXPECT_EQ(living.applied, 1);
}

// A modeless dialog hears the host's events through the call-back it installed: hits reach
// ObjectHit (the pseudo object does not), a refused accept keeps it open, and an accepting
// object it lets end closes and deletes it, after which its events are no longer its.
TEST_F(DialQzTest, AModelessDialogClosesOnAnAcceptingObjectAsAModalOneDoes) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  // Tells what it hears to a log of the test's, as it deletes itself when it closes.
  struct Modeless : VConfirmDialog {
    Modeless(std::vector<std::string>& log, int refusals, bool staysOpen)
        : VConfirmDialog(0), fLog(log), fRefusals(refusals), fStaysOpen(staysOpen) {}
    void ObjectHit(const VString& name, sLONG) override {
      char text[82];
      name.ToCString(text, sizeof text, kCharSetAnsi);
      fLog.push_back(text);
    }
    bool CanAccept(const VString&, sLONG) override { return fRefusals-- <= 0; }
    bool StaysOpen() override { return fStaysOpen; }
    void Closed() override { fLog.push_back("closed"); }
    std::vector<std::string>& fLog;
    int fRefusals;
    bool fStaysOpen;
  };
  struct Case {
    const char* what;
    std::deque<StepAnswer> events;
    int refusals;
    std::vector<std::string> log;
    bool staysOpen = false;
  };
  const Case cases[] = {
      {"a hit, then OK", {{"vList", false, false}, {"bOK", true, false}}, 0, {"vList", "bOK", "closed"}},
      {"Cancel", {{"bCancel", true, true}}, 0, {"bCancel", "closed"}},
      {"an accept refused once", {{"bOK", true, false}, {"bOK", true, false}}, 1, {"bOK", "bOK", "closed"}},
      {"the pseudo object", {{"+", true, false}}, 0, {"closed"}},
      {"hits only", {{"vList", false, false}}, 0, {"vList"}},
      {"no object hit", {{"", false, false}}, 0, {}},
      {"staying open after OK", {{"bOK", true, false}, {"vList", false, false}, {"bOK", true, false}}, 0,
       {"bOK", "vList", "bOK"}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    host.modelessClosed = 0;
    host.modelessCallback = nullptr;
    std::vector<std::string> log;
    auto* dialog = new Modeless(log, c.refusals, c.staysOpen);
    ASSERT_TRUE(dialog->RunModeless(0, false));
    ASSERT_EQ(host.modelessCallback, reinterpret_cast<void*>(&VDialQz::ModelessEvent));
    const sLONG record = dialog->GetRecord();
    host.events = c.events;
    for (size_t i = 0; i < c.events.size(); ++i) EXPECT_EQ(VDialQz::ModelessEvent(record, nullptr), 1) << i;
    EXPECT_EQ(log, c.log);
    const bool closed = !c.log.empty() && c.log.back() == "closed";
    EXPECT_EQ(VDialQz::FindDialog(record) == nullptr, closed);
    EXPECT_EQ(host.modelessClosed, closed ? 1 : 0);
    if (!closed) {
      EXPECT_EQ(VDialQz::ModelessEvent(record, nullptr), 0) << "an event the host did not handle";
      delete dialog;
    }
    EXPECT_EQ(VDialQz::ModelessEvent(record, nullptr), 0) << "no dialog, no event";
  }
  EXPECT_TRUE(VDialQz::GetRegistry().empty());
}

// A host that will not pass the window's events on: the dialog does not stay open with nobody to
// close it; it ends its use of the window and stays its caller's.
TEST_F(DialQzTest, AModelessDialogWhoseEventsTheHostRefusesDoesNotStayOpen) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  host.refuseModeless = true;
  CountingDialog dialog;
  EXPECT_FALSE(dialog.RunModeless(0, false));
  EXPECT_EQ(host.modelessClosed, 1);
  EXPECT_EQ(VDialQz::FindDialog(dialog.GetRecord()), &dialog);
}

// The form's arrays sorted by the first named: its order code, the others moved along, at most
// 20 names, each cut to the 41 characters an entry holds; nothing asked without a name. The
// window's size goes to the host as asked, -1 keeping a side, and only once the window exists.
TEST_F(DialQzTest, FormArraysAreSortedByTheFirstNameAndTheWindowResizedAsAsked) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  VConfirmDialog dialog(0);
  const std::string record = std::to_string(dialog.GetRecord());
  dialog.SortFormArrays(false, "aKey", "aOther", nullptr);
  EXPECT_EQ(host.sorted, (std::vector<std::string>{record, "aKey:5", "aOther:0"}));
  dialog.SortFormArrays(true, "aKey", nullptr);
  EXPECT_EQ(host.sorted, (std::vector<std::string>{record, "aKey:3"}));
  const std::string longName(60, 'n');
  dialog.SortFormArrays(false, longName.c_str(), "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a", "a",
                        "a", "a", "a", "a", "a", "beyond", nullptr);
  ASSERT_EQ(host.sorted.size(), 21u);
  EXPECT_EQ(host.sorted[1], std::string(41, 'n') + ":5");
  EXPECT_EQ(host.sorted.back(), "a:0");
  host.sorted.clear();
  dialog.SortFormArrays(false, nullptr);
  EXPECT_TRUE(host.sorted.empty());
  dialog.ResizeWindow(300, 200);
  EXPECT_TRUE(host.resized.empty()) << "no window yet";
  host.steps = {{"bOK", true, false}};
  struct Resizing : VConfirmDialog {
    Resizing() : VConfirmDialog(0) {}
    bool Opened() override {
      ResizeWindow(-1, -1);
      return true;
    }
  } open;
  open.RunModal();
  EXPECT_EQ(host.resized, (std::vector<sLONG>{-1, -1}));
}

TEST_F(DialQzTest, OpenModesOutsideZeroToTwoGoAsOne) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  for (const auto& [mode, sent] : std::vector<std::pair<sLONG, int>>{{5, 1}, {-1, 1}, {0, 0}, {2, 2}}) {
    host.steps = {{"bOK", true, false}};
    CountingDialog dialog;
    dialog.RunModal(nullptr, mode, false);
    EXPECT_EQ(host.openMode, sent) << mode;
  }
}

TEST_F(DialQzTest, AreaIdsWrapFrom4095ToOne) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  CountingDialog dialog;
  VDialQz::SetAreaCounter(4094);
  EXPECT_EQ(dialog.NewAreaID(), 0x60000FFF);
  EXPECT_EQ(dialog.NewAreaID(), 0x60000001);
}

namespace {

// A view that tells when it goes.
class NotedView : public VView {
 public:
  explicit NotedView(std::vector<std::string>& log) : VView(nullptr), fLog(log) {}
  ~NotedView() override { fLog.push_back("view deleted"); }
  std::vector<std::string>& fLog;
};

class AreaDialog : public CountingDialog {
 public:
  VView* CreateAreaView(const VString& area, void*) override {
    char name[82];
    area.ToCString(name, sizeof name, kCharSetAnsi);
    log.push_back(std::string("create ") + name);
    return IsName(area, "vArea") ? new NotedView(log) : nullptr;
  }
  std::vector<std::string> log;
};

}  // namespace

// An external area declared before the form opens starts while the host opens it: the dialog's
// view is kept under a new area id the host keeps; its end deletes the view, and an id no dialog
// holds is ignored.
TEST_F(DialQzTest, AnExternalAreaGetsItsViewWhileTheFormOpensAndLosesItAtItsEnd) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  AreaDialog dialog;
  dialog.DeclareExternalArea("vArea");
  EXPECT_EQ(host.areaName, "vArea");
  EXPECT_EQ(host.areaFunction, &VDialQz::AreaEvent);
  EXPECT_EQ(host.areaOwnerAndFlag, (std::vector<sLONG>{0, 0}));
  dialog.DeclareExternalArea("vOwned", nullptr, 77);
  EXPECT_EQ(host.areaOwnerAndFlag, (std::vector<sLONG>{77, 6642}));
  VDialQz::SetAreaCounter(0);
  sLONG area = 0, other = 0;
  const uBYTE name[] = "\x05vArea", otherName[] = "\x06vOther";
  host.onOpen = [&] {
    host.areaFunction(&area, name, nullptr, 16);
    host.areaFunction(&other, otherName, nullptr, 16);
  };
  host.steps = {{"bOK", true, false}};
  EXPECT_TRUE(dialog.RunModal(nullptr, 1, true));
  EXPECT_EQ(area, 0x60000001);
  EXPECT_EQ(other, 0) << "no view: no id";
  ASSERT_EQ(dialog.GetAreaMap().size(), 1u);
  EXPECT_EQ(dialog.log, (std::vector<std::string>{"create vArea", "create vOther"}));
  sLONG stranger = 0x60000FFF;
  host.areaFunction(&stranger, name, nullptr, 17);
  EXPECT_EQ(dialog.GetAreaMap().size(), 1u);
  host.areaFunction(&area, name, nullptr, 6);
  EXPECT_EQ(dialog.GetAreaMap().size(), 1u);
  host.areaFunction(&area, name, nullptr, 17);
  EXPECT_TRUE(dialog.GetAreaMap().empty());
  EXPECT_EQ(area, 0);
  EXPECT_EQ(dialog.log.back(), "view deleted");
}

TEST_F(DialQzTest, AFormTheHostDoesNotKnowRunsNothingAndLeavesNoDialog) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  host.knownForm = "Other";
  {
    CountingDialog dialog;
    EXPECT_EQ(VDialQz::GetRegistry().size(), 1u);
    EXPECT_FALSE(dialog.RunModal());
    EXPECT_FALSE(dialog.IsDialogOpen());
    EXPECT_EQ(dialog.GetNativeWindow(), nullptr);
    EXPECT_EQ(std::count(host.selectors.begin(), host.selectors.end(), 203), 0);
  }
  EXPECT_TRUE(VDialQz::GetRegistry().empty());
  EXPECT_EQ(host.closed, 1) << "the record is given back";
}

TEST_F(DialQzTest, NamesBeyondEightyCharactersAreRefused) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  CountingDialog dialog;
  EXPECT_EQ(dialog.GetLong("vCount"), 5);
  const std::string longName(81, 'v');
  host.selectors.clear();
  EXPECT_EQ(dialog.GetLong(longName.c_str()), 0);
  dialog.SetLong(longName.c_str(), 3);
  EXPECT_TRUE(host.selectors.empty());
  // The limit itself still reaches the host, with every character.
  const std::string limit(80, 'v');
  host.lastName.clear();
  EXPECT_EQ(dialog.GetLong(limit.c_str()), 5);
  EXPECT_EQ(host.selectors, (std::vector<int>{207}));
  EXPECT_EQ(host.lastName, limit);
}

namespace {

// Writes through a handle stream with the platforms, then reads the object back with a stream
// of the machine's order.
void StoreAndRead(sWORD to, const std::function<void(VStream&)>& write, VEngineObject& out) {
  VHandle handle = VMemoryMgr::Get()->NewEmptyHandle();
  {
    VHandleStream s(handle);
    s.SetPlatforms(kPlatformIntel, to);
    s.OpenWriting();
    write(s);
    s.CloseWriting(true);
  }
  {
    VHandleStream s(handle);
    s.OpenReading();
    EXPECT_EQ(out.ReadFromStream(&s, 0), 0);
    s.CloseReading();
  }
  VMemoryMgr::Get()->DisposeHandle(handle);
}

}  // namespace

TEST_F(DialQzTest, EngineObjectsReadForm4CodesAndTheOtherByteOrder) {
  VEngineObject form4;
  StoreAndRead(kPlatformIntel, [](VStream& s) {
    s.PutLong(sLONG(VEngineObject::kTagForm4));
    s.PutWord(3);
    s.PutWord(2);
    s.PutWord(150);
    VStr<255> format;
    format.SetCString("###", kCharSetAnsi);
    format.WriteToStream(&s, 0);
    s.PutLong(0);
  }, form4);
  EXPECT_EQ(form4.GetTable(), 3);
  EXPECT_EQ(form4.GetField(), 2);
  EXPECT_EQ(form4.GetDateFormatIndex(), 50);
  EXPECT_EQ(form4.GetTimeFormatIndex(), 0);
  EXPECT_EQ(UnitsOfText(form4.GetFormatText()), u"###");

  // Big-endian: the tag reads as 'JBO5' here, and the rest is swapped.
  VEngineObject source(7, 4);
  source.SetFormatIndexes(0, 9);
  const uBYTE formula[] = {1, 2, 3};
  source.SetFormula(VMemoryMgr::Get()->NewHandleFromData(formula, 3));
  VEngineObject swapped;
  StoreAndRead(kPlatformMacPPC, [&](VStream& s) { source.WriteToStream(&s, 0); }, swapped);
  EXPECT_EQ(swapped.GetTable(), 7);
  EXPECT_EQ(swapped.GetField(), 4);
  EXPECT_EQ(swapped.GetTimeFormatIndex(), 9);
  ASSERT_TRUE(swapped.IsFormula());
  EXPECT_EQ(VMemoryMgr::Get()->GetHandleSize(swapped.GetFormula()), 3);
}

TEST_F(DialQzTest, AnEngineObjectWhoseFormulaIsLongerThanItsStreamReservesNothingForIt) {
  VHandle handle = VMemoryMgr::Get()->NewEmptyHandle();
  {
    VHandleStream s(handle);
    s.OpenWriting();
    s.PutLong(sLONG(VEngineObject::kTagForm5));
    s.PutWord(1);
    s.PutWord(1);
    s.PutByte(0);
    s.PutByte(0);
    s.PutLong(0);  // no format
    s.PutLong(1500 * 1024 * 1024);
    s.PutData("1+1", 3);
    s.CloseWriting(true);
  }
  VEngineObject column;
  sLONG error = 0;
  const size_t grown = QzPeakHeapGrowth([&] {
    VHandleStream s(handle);
    s.OpenReading();
    error = column.ReadFromStream(&s, 0);
    s.CloseReading();
  });
  EXPECT_NE(error, 0);
  EXPECT_FALSE(column.IsFormula());
  EXPECT_LT(grown, size_t(1) << 20);
  VMemoryMgr::Get()->DisposeHandle(handle);
}

TEST_F(EditorTest, ACancelledEngineObjectEditorLeavesItsObjectAndOnlyAcceptingWrites) {
  VStr<255> format;
  format.SetCString("0.00", kCharSetAnsi);
  object.SetFormatText(format);
  object.SetFormatIndexes(4, 0);
  host.longs["vTab"] = 1;  // the field tab
  host.steps = {{"vFormat", false, false}, {"bCancel", true, true}};
  {
    VEngineObjectDialog dialog(0, &object);
    EXPECT_FALSE(dialog.RunModal());
    EXPECT_EQ(UnitsOfText(dialog.GetFormatText()), u"##0") << "the dialog's own copy changed";
  }
  EXPECT_EQ(object.GetTable(), 3);
  EXPECT_EQ(object.GetField(), 2);
  EXPECT_EQ(UnitsOfText(object.GetFormatText()), u"0.00");
  EXPECT_EQ(object.GetDateFormatIndex(), 4);

  host.steps = {{"vFormat", false, false}, {"bOK", true, false}};
  {
    VEngineObjectDialog dialog(0, &object);
    EXPECT_TRUE(dialog.RunModal());
  }
  EXPECT_EQ(UnitsOfText(object.GetFormatText()), u"##0");
  EXPECT_EQ(object.GetDateFormatIndex(), 0);
}

namespace {

class FormulaCheck : public IEngineDelegate {
 public:
  explicit FormulaCheck(bool allow) : fAllow(allow) {}
  VResourceFile* GetResourceFile() override { return GetHostResourceFile(); }
  bool GetConverterTables(sLONG, VConverterDescriptor*) override { return false; }
  bool IsFormulaTextAllowed(const VString&) override { return fAllow; }

 private:
  bool fAllow;
};

}  // namespace

// What the editor does not take is told: a formula users may not run, an accept on the formula
// tab without a formula. The object keeps what it had.
TEST_F(EditorTest, TheEngineObjectEditorTellsWhatItRefuses) {
  host.longs["vTab"] = 2;  // the formula tab
  host.steps = {{"bOK", true, false}, {"bCancel", true, true}};
  {
    VEngineObjectDialog dialog(0, &object);
    EXPECT_FALSE(dialog.RunModal()) << "no accept without a formula";
  }
  EXPECT_EQ(std::count(host.forms.begin(), host.forms.end(), "xp_Alert"), 1);
  EXPECT_EQ(object.GetTable(), 3);
  EXPECT_EQ(object.GetField(), 2);
  EXPECT_FALSE(object.IsFormula());

  FormulaCheck refusing(false), allowing(true);
  host.edited = "Delete record([T])";
  host.forms.clear();
  VEngine::SetEngineDelegate(&refusing);
  host.steps = {{"bEdit", false, false}, {"bOK", true, false}, {"bCancel", true, true}};
  {
    VEngineObjectDialog dialog(0, &object);
    EXPECT_FALSE(dialog.RunModal()) << "the refused formula was not kept";
  }
  EXPECT_EQ(std::count(host.forms.begin(), host.forms.end(), "xp_Alert"), 2) << "the refusal, then the accept";
  EXPECT_FALSE(object.IsFormula());

  host.forms.clear();
  VEngine::SetEngineDelegate(&allowing);
  host.steps = {{"bEdit", false, false}, {"bOK", true, false}};
  {
    VEngineObjectDialog dialog(0, &object);
    EXPECT_TRUE(dialog.RunModal());
  }
  VEngine::SetEngineDelegate(nullptr);
  EXPECT_EQ(std::count(host.forms.begin(), host.forms.end(), "xp_Alert"), 0);
  EXPECT_TRUE(object.IsFormula());
}

namespace {

// The program's texts in another language: list 11004 is the editor's messages.
class LocalizedTexts : public FormulaCheck {
 public:
  LocalizedTexts() : FormulaCheck(false) {}
  bool GetIndexedString(sLONG list, sLONG index, VString& out) override {
    if (list != kEditorMessagesList) return false;
    out.SetCString(index == kMessageNoFormula ? "Saisissez une formule." : "Formule refus\xE9" "e.", kCharSetAnsi);
    return true;
  }
};

}  // namespace

// The editor's alerts say what they say in the program's language: its localized texts, else
// the toolbox's own.
TEST_F(EditorTest, TheEditorsAlertsShowTheProgramsOwnTexts) {
  host.longs["vTab"] = 2;
  const auto accept = [&] {
    host.texts.clear();
    host.steps = {{"bOK", true, false}, {"bCancel", true, true}};
    VEngineObjectDialog dialog(0, &object);
    EXPECT_FALSE(dialog.RunModal());
    return host.texts["vMessage"];
  };
  EXPECT_EQ(accept(), "Enter a formula with Edit, or choose a field on the first tab.");
  LocalizedTexts french;
  VEngine::SetEngineDelegate(&french);
  EXPECT_EQ(accept(), "Saisissez une formule.");
  host.edited = "Delete record([T])";
  host.texts.clear();
  host.steps = {{"bEdit", false, false}, {"bCancel", true, true}};
  {
    VEngineObjectDialog dialog(0, &object);
    EXPECT_FALSE(dialog.RunModal());
  }
  EXPECT_EQ(host.texts["vMessage"], "Formule refus\x8E" "e.") << "in the Mac set the host reads";
  VEngine::SetEngineDelegate(nullptr);
}

// A method called by name: looked up once and called by number, or looked up at every call by
// name; the values listed up to the first null, none at all giving only the result's cell.
TEST_F(DialQzTest, MethodCallsLookTheirNameUpAsTheirModeSays) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  const auto named = [](const char* text) {
    VStr<31> name;
    name.SetCString(text, kCharSetAnsi);
    return VEngineCallback(name);
  };
  VLong one(1), two(2);
  VEngineCallback known = named("Known");
  EXPECT_TRUE(known.CallProcedureWith(nullptr));
  EXPECT_TRUE(known.CallProcedureWith(&one, &two, nullptr));
  EXPECT_EQ(known.GetMethodNumber(), 7);
  VEngineCallback byName = named("Known");
  byName.SetCallByName(true);
  EXPECT_EQ(byName.CallFunctionWith(&one, nullptr), nullptr) << "the method gave nothing back";
  VEngineCallback copy;
  copy.CopyFrom(byName);
  EXPECT_TRUE(copy.CallProcedure({}));
  known.SetMethodName(VStr<31>());
  EXPECT_FALSE(known.CallProcedure({})) << "no method has an empty name";
  EXPECT_EQ(host.methodCalls, (std::vector<std::string>{"look up Known", "call 7 with 0", "call 7 with 2",
                                                        "look up Known", "call 7 with 1", "look up Known",
                                                        "call 7 with 0", "look up "}));
}

TEST_F(DialQzTest, FormulaTextsGoToTheHostOnlyWhenUsersMayRunThem) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  VStr<255> text;
  text.SetCString("Delete record([T])", kCharSetAnsi);
  EXPECT_EQ(VEngine::EvaluateExpressionText(text), nullptr) << "no check, nothing runs";
  FormulaCheck refusing(false), allowing(true);
  VEngine::SetEngineDelegate(&refusing);
  EXPECT_EQ(VEngine::EvaluateExpressionText(text), nullptr);
  EXPECT_EQ(VEngineObject::NewFormulaFromText(text), nullptr);
  EXPECT_EQ(host.evaluations, 0);
  VEngine::SetEngineDelegate(&allowing);
  VValue* value = VEngine::EvaluateExpressionText(text);
  VEngine::SetEngineDelegate(nullptr);
  ASSERT_NE(value, nullptr);
  EXPECT_EQ(value->GetLong(), 42);
  EXPECT_EQ(host.evaluations, 1);
  delete value;
}

namespace {

// Allows only the texts that end in 'X'; the host must run exactly what it allowed.
class SuffixCheck : public IEngineDelegate {
 public:
  VResourceFile* GetResourceFile() override { return GetHostResourceFile(); }
  bool GetConverterTables(sLONG, VConverterDescriptor*) override { return false; }
  bool IsFormulaTextAllowed(const VString& text) override {
    return text.GetLength() > 0 && text.GetCharAt(text.GetLength()) == u'X';
  }
};

}  // namespace

// An expression goes to the host whole, in UTF-16; a formula kept as Mac bytes only when those
// bytes are the text that was checked.
TEST_F(DialQzTest, AFormulaTextRunsOnlyWhenTheHostGetsExactlyWhatWasChecked) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  SuffixCheck check;
  VEngine::SetEngineDelegate(&check);
  struct Case {
    const char* what;
    std::u16string text;
    bool evaluated;
    bool kept;
  };
  const Case cases[] = {
      {"255 characters", std::u16string(254, u'a') + u'X', true, true},
      {"256 characters: the Mac bytes would end in a", std::u16string(255, u'a') + u'X', true, false},
      {"300 characters", std::u16string(299, u'a') + u'X', true, false},
      {"the longest the host reads", std::u16string(VEngine::kLongestExpressionText - 1, u'a') + u'X', true, false},
      {"longer than the host reads", std::u16string(VEngine::kLongestExpressionText, u'a') + u'X', false, false},
      {"a character outside the Mac set", std::u16string(u"My\u4E00X"), true, false},
      {"Mac-set accents", std::u16string(u"Caf\u00E9X"), true, true},
      {"refused by the check", std::u16string(300, u'a'), false, false},
  };
  for (const Case& c : cases) {
    VText text;
    text.FromUniBlock(reinterpret_cast<const UniChar*>(c.text.data()), 0, sLONG(c.text.size()));
    host.evaluations = 0;
    host.expression.clear();
    delete VEngine::EvaluateExpressionText(text);
    EXPECT_EQ(host.evaluations, c.evaluated ? 1 : 0) << c.what;
    EXPECT_TRUE(host.expression == (c.evaluated ? c.text : std::u16string())) << c.what;
    VHandle formula = VEngineObject::NewFormulaFromText(text);
    EXPECT_EQ(formula != nullptr, c.kept) << c.what;
    if (formula) {
      EXPECT_EQ(VMemoryMgr::Get()->GetHandleSize(formula), sLONG(c.text.size())) << c.what;
      VMemoryMgr::Get()->DisposeHandle(formula);
    }
  }
  VEngine::SetEngineDelegate(nullptr);
}

// The value of an expression comes back in the kind and the place the host answers it.
TEST_F(DialQzTest, AnExpressionsValueKeepsItsKind) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  FormulaCheck allowing(true);
  VEngine::SetEngineDelegate(&allowing);
  static std::string lentText = "Caf\x8E au lait";  // Mac Roman e acute
  static QzBlock lent{};
  struct Case {
    const char* what;
    std::function<void(QzHostCallBlock&)> answer;
    sLONG kind;
    std::string text;  // the value as text
  };
  const Case cases[] = {
      {"string", [](QzHostCallBlock& b) { b.long1 = 0; std::memcpy(b.string, "\x03" "abc", 4); }, kValueString, "abc"},
      {"real", [](QzHostCallBlock& b) { b.long1 = 1; b.nativeReal = 1; const double r = 3.75; std::memcpy(b.real, &r, 8); },
       kValueReal, "3.75"},
      {"text, lent", [](QzHostCallBlock& b) {
         b.long1 = 2;
         lent = QzBlock{lentText.data(), int64_t(lentText.size())};
         b.textHandle = &lent;
       }, kValueString, "Caf\u00E9 au lait"},
      {"date", [](QzHostCallBlock& b) { b.long1 = 4; const sWORD d[3] = {29, 2, 2024}; std::memcpy(b.date, d, 6); },
       kValueDate, ""},
      {"boolean", [](QzHostCallBlock& b) { b.long1 = 6; b.shortValue = 1; }, kValueBoolean, ""},
      {"integer in the short", [](QzHostCallBlock& b) { b.long1 = 8; b.shortValue = -7; b.longValue = 0; }, kValueLong, "-7"},
      {"time", [](QzHostCallBlock& b) { b.long1 = 11; b.longValue = 3600; }, kValueTime, ""},
  };
  VStr<31> text;
  text.SetCString("vX", kCharSetAnsi);
  for (const Case& c : cases) {
    host.answer = c.answer;
    VValue* value = VEngine::EvaluateExpressionText(text);
    ASSERT_NE(value, nullptr) << c.what;
    EXPECT_EQ(value->GetValueKind(), c.kind) << c.what;
    if (c.kind == kValueString) {
      VText got;
      value->GetString(got);
      std::string utf8;
      for (sLONG i = 1; i <= got.GetLength(); ++i) {
        const UniChar u = got.GetCharAt(i);
        if (u < 0x80) utf8 += char(u);
        else utf8 += char(0xC0 | (u >> 6)), utf8 += char(0x80 | (u & 0x3F));
      }
      EXPECT_EQ(utf8, c.text) << c.what;
    } else if (c.kind == kValueReal) {
      EXPECT_EQ(value->GetReal(), 3.75);
    } else if (c.kind == kValueLong) {
      EXPECT_EQ(value->GetLong(), -7);
    } else if (c.kind == kValueBoolean) {
      EXPECT_TRUE(value->GetBoolean());
    } else if (c.kind == kValueDate) {
      VDateRecord date;
      value->GetDate(date);
      EXPECT_EQ(date.fDay, 29);
      EXPECT_EQ(date.fMonth, 2);
      EXPECT_EQ(date.fYear, 2024);
    } else if (c.kind == kValueTime) {
      EXPECT_EQ(value->GetTime(), 3600);
    }
    delete value;
  }
  host.answer = [](QzHostCallBlock& b) { b.long1 = 3; };  // a picture
  EXPECT_EQ(VEngine::EvaluateExpressionText(text), nullptr) << "no picture pretends to be a text";
  VEngine::SetEngineDelegate(nullptr);
}

// A drop on a form object hears where the drag comes from, as the host tells it.
TEST_F(DialQzTest, ADropHearsItsSourceFromTheHost) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  struct Dropping : VConfirmDialog {
    Dropping() : VConfirmDialog(0) {}
    bool DoDrop(const VString& object, sLONG page, const VDialogDragInfo& drag) override {
      target.AssignValue(object);
      source.AssignValue(drag.sourceObject);
      sourceRecord = drag.sourceRecord;
      sourcePage = drag.sourcePage;
      dropPage = page;
      return true;
    }
    VStr<81> target, source;
    sLONG sourceRecord = -7, sourcePage = -7, dropPage = -7;
  };
  struct Case {
    const char* what;
    std::string source;
    bool fromHere;
    std::string expectedSource;
    bool expectRecord;
    sLONG expectedPage;
  };
  const Case cases[] = {
      {"from an object of the same dialog", "vList", true, "vList", true, 1},
      {"from elsewhere", "vOther", false, "vOther", false, -1},
      {"the host tells nothing", "", false, "", false, -1},
  };
  for (const Case& c : cases) {
    host.dragSource = c.source;
    host.dragFromHere = c.fromHere;
    Dropping dialog;
    const uint8_t target[] = "\x07" "vTarget";
    VDialQz::DialogFilter(dialog.GetRecord(), 0, target, 21, 0);
    EXPECT_EQ(UnitsOfText(dialog.target), u"vTarget") << c.what;
    EXPECT_EQ(UnitsOfText(dialog.source), std::u16string(c.expectedSource.begin(), c.expectedSource.end())) << c.what;
    EXPECT_EQ(dialog.sourceRecord, c.expectRecord ? dialog.GetRecord() : 0) << c.what;
    EXPECT_EQ(dialog.sourcePage, c.expectedPage) << c.what;
    EXPECT_EQ(dialog.dropPage, 1) << c.what;
  }
}

namespace {

// A host handling a key press ('a' on its key) while it calls the form's filter.
class KeyPressHost : public IEngineDelegate {
 public:
  VResourceFile* GetResourceFile() override { return GetHostResourceFile(); }
  bool GetConverterTables(sLONG, VConverterDescriptor*) override { return false; }
  void GetCurrentNativeEvent(void** outEvent, VNativeMessage* outFirst, VNativeMessage* outSecond,
                             uBYTE* outFlag) override {
    *outEvent = pressing ? &fEvent : nullptr;
    if (!pressing) return;
    ++retained;
    if (clicking) {
      outFirst->fMessage = kNativeRightButtonDown, outFirst->fFirst = 0x8;  // the Ctrl key with it
    } else {
      outFirst->fMessage = kNativeKeyDown, outFirst->fFirst = 'A';
      outSecond->fMessage = kNativeChar, outSecond->fFirst = 'a';
    }
    *outFlag = 1;
  }
  void ReleaseNativeEvent(void* event) override {
    if (event == &fEvent) --retained;
  }
  bool pressing = true;
  bool clicking = false;  // a button press instead of the key
  int retained = 0;

 private:
  int fEvent = 0;
};

uWORD NoKeysHeld() { return 0; }
uWORD OptionHeld() { return kModOption; }

}  // namespace

// The form's key events hear the key the host is handling; none when it handles no event.
TEST_F(DialQzTest, TheFormsKeyEventsHearTheKeyBeingHandled) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  const VKeyboardStateProc before = SetKeyboardStateSource(&NoKeysHeld);
  KeyPressHost keys;
  VEngine::SetEngineDelegate(&keys);
  struct Keyed : VConfirmDialog {
    Keyed() : VConfirmDialog(0) {}
    void HandleKeyEvent17(const VString&, sLONG, const VKeySwitch& key) override { heard.push_back(key.GetCharacter()); }
    void HandleKeyEvent28(const VString&, sLONG, const VKeySwitch& key) override { heard.push_back(key.GetCharacter()); }
    std::vector<UniChar> heard;
  } dialog;
  const uint8_t name[] = "\x06" "vEntry";
  VDialQz::DialogFilter(dialog.GetRecord(), 0, name, 17, 0);
  VDialQz::DialogFilter(dialog.GetRecord(), 0, name, 28, 0);
  keys.pressing = false;
  VDialQz::DialogFilter(dialog.GetRecord(), 0, name, 17, 0);
  VEngine::SetEngineDelegate(nullptr);
  SetKeyboardStateSource(before);
  EXPECT_EQ(dialog.heard, (std::vector<UniChar>{u'a', u'a', 0}));
  EXPECT_EQ(keys.retained, 0) << "every event taken is given back";
}

// A click on a form object hears the keys held with it; none when the host handles no event.
TEST_F(DialQzTest, AClickHearsTheKeysHeldWithIt) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  const VKeyboardStateProc before = SetKeyboardStateSource(&OptionHeld);
  KeyPressHost clicks;
  clicks.clicking = true;
  VEngine::SetEngineDelegate(&clicks);
  struct Clicked : VConfirmDialog {
    Clicked() : VConfirmDialog(0) {}
    void DoClick(const VString&, sLONG, sLONG, sLONG, bool control, bool command, bool option) override {
      heard.push_back(std::string(control ? "control " : "") + (command ? "command " : "") + (option ? "option" : ""));
    }
    std::vector<std::string> heard;
  } dialog;
  const uint8_t name[] = "\x03" "bGo";
  VDialQz::DialogFilter(dialog.GetRecord(), 0, name, 4, 0);
  clicks.pressing = false;
  VDialQz::DialogFilter(dialog.GetRecord(), 0, name, 38, 0);
  VEngine::SetEngineDelegate(nullptr);
  SetKeyboardStateSource(before);
  // A right click is a control click; Ctrl is the command key.
  EXPECT_EQ(dialog.heard, (std::vector<std::string>{"control command option", ""}));
  EXPECT_EQ(clicks.retained, 0);
}

// What the filter answers the host: menu selections reach the edit commands or the dialog's
// own menu handler, drops and event 46 answer whether the dialog refused them.
TEST_F(DialQzTest, TheFilterAnswersMenuSelectionsDropsAndRefusals) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  struct Menus : VConfirmDialog {
    Menus() : VConfirmDialog(0) {}
    void DoUndo() override { heard.push_back("undo"); }
    void DoCut() override { heard.push_back("cut"); }
    void DoCopy() override { heard.push_back("copy"); }
    void DoPaste() override { heard.push_back("paste"); }
    void DoClear() override { heard.push_back("clear"); }
    void DoSelectAll() override { heard.push_back("select all"); }
    bool DoMenuCommand(sLONG menu, sLONG item) override {
      heard.push_back("menu " + std::to_string(menu) + "/" + std::to_string(item));
      return menu == 300;
    }
    bool DoDrop(const VString&, sLONG, const VDialogDragInfo&) override { return takesDrops; }
    bool HandleEvent46(const VString&, sLONG, sLONG, sLONG) override { return takes46; }
    std::vector<std::string> heard;
    bool takesDrops = true, takes46 = true;
  };
  struct Case {
    const char* what;
    sLONG code;
    sLONG word;
    bool takes;
    sLONG result;
    std::vector<std::string> heard;
  };
  const auto selection = [](sLONG menu, sLONG item) { return sLONG(uLONG(menu) << 16 | uLONG(item)); };
  const Case cases[] = {
      {"undo", 18, selection(262, 1), true, 1, {"undo"}},
      {"the edit menu's separator", 18, selection(262, 2), true, 1, {}},
      {"cut", 18, selection(262, 3), true, 1, {"cut"}},
      {"copy", 18, selection(262, 4), true, 1, {"copy"}},
      {"paste", 18, selection(262, 5), true, 1, {"paste"}},
      {"clear", 18, selection(262, 6), true, 1, {"clear"}},
      {"select all", 18, selection(262, 7), true, 1, {"select all"}},
      {"past the edit commands", 18, selection(262, 8), true, 1, {}},
      {"a menu the dialog handles", 18, selection(300, 2), true, 0, {"menu 300/2"}},
      {"a menu the dialog leaves", 18, selection(301, 4), true, 1, {"menu 301/4"}},
      {"no selection", 18, 0, true, 0, {}},
      {"a drop taken", 21, 0, true, 0, {}},
      {"a drop refused", 21, 0, false, 1, {}},
      {"event 46 taken", 46, 0, true, 0, {}},
      {"event 46 refused", 46, 0, false, 1, {}},
      {"a data change", 20, 0, true, 0, {}},
  };
  const uint8_t name[] = "\x05" "vList";
  for (const Case& c : cases) {
    Menus dialog;
    dialog.takesDrops = dialog.takes46 = c.takes;
    EXPECT_EQ(VDialQz::FilterFormEvent(dialog.GetRecord(), name, c.code, c.word), c.result) << c.what;
    EXPECT_EQ(dialog.heard, c.heard) << c.what;
  }
  EXPECT_EQ(VDialQz::FilterFormEvent(0, name, 18, selection(262, 1)), 0) << "no dialog, nothing handled";
}

TEST_F(DialQzTest, RecordStreamsCopyPictureAndBlobFieldsAndRefuseText) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  host.fieldType = 2;
  VRecordStream text(1, 3, false);
  EXPECT_EQ(text.OpenReading(), kRecordStreamCannotRead);

  host.fieldType = 30;
  VRecordStream writer(1, 4, false);
  ASSERT_EQ(writer.OpenWriting(), 0);
  EXPECT_EQ(writer.PutData("", 0), 0);
  EXPECT_EQ(writer.GetSize(), 0);
  EXPECT_EQ(writer.PutData("A", 1), 0);
  EXPECT_EQ(writer.GetCapacity(), 1025);
  EXPECT_EQ(writer.PutData("BC", 2), 0);
  EXPECT_EQ(writer.CloseWriting(true), 0);
  EXPECT_EQ(host.fieldBytes, "ABC");

  VRecordStream reader(1, 4, false);
  ASSERT_EQ(reader.OpenReading(), 0);
  char buffer[8] = {};
  sLONG count = 3;
  EXPECT_EQ(reader.GetData(buffer, &count), 0);
  EXPECT_EQ(std::string(buffer, 3), "ABC");
  count = 1;
  EXPECT_EQ(reader.GetData(buffer, &count), kStreamEndOfData);
  EXPECT_EQ(count, 0);
  reader.SetPos(2);
  EXPECT_EQ(reader.FindWord(0x4443), 0) << "one byte left holds no word";
  EXPECT_EQ(reader.FindByte('C'), 3);
}

TEST_F(DialQzTest, RecordStreamsRefusePositionsOutsideTheirData) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  host.fieldType = 30;
  VRecordStream writer(1, 4, false);
  ASSERT_EQ(writer.OpenWriting(), 0);
  ASSERT_EQ(writer.PutData("ABC", 3), 0);
  EXPECT_EQ(writer.SetPos(-1), kStreamEndOfData);
  EXPECT_EQ(writer.GetPos(), 3) << "a refused position leaves the old one";
  EXPECT_EQ(writer.PutData("Z", 1), kStreamEndOfData) << "nothing is written until a sound position";
  EXPECT_EQ(writer.SetPosByOffset(-4), kStreamEndOfData);
  EXPECT_EQ(writer.SetPosByOffset(INT32_MAX), kStreamEndOfData);
  EXPECT_EQ(writer.GetPos(), 3);
  EXPECT_EQ(writer.SetPos(3), 0);
  EXPECT_EQ(writer.PutData("D", 1), 0);
  writer.PutData("E", -1);
  EXPECT_EQ(writer.GetSize(), 4) << "a negative count writes nothing";
  EXPECT_EQ(writer.SetPos(4), 0);
  EXPECT_EQ(writer.CloseWriting(true), 0);
  EXPECT_EQ(host.fieldBytes, "ABCD");

  // Near the 32-bit limit the grown size would wrap: refused without touching the buffer.
  VRecordStream huge(1, 4, false);
  ASSERT_EQ(huge.OpenWriting(), 0);
  EXPECT_EQ(huge.SetPos(INT32_MAX - 1), 0);
  EXPECT_EQ(huge.PutData("XYZW", 4), kStreamCannotGrow);
  EXPECT_EQ(huge.GetSize(), 0);

  VRecordStream reader(1, 4, false);
  ASSERT_EQ(reader.OpenReading(), 0);
  char buffer[8] = {};
  sLONG count = 2;
  EXPECT_EQ(reader.SetPos(-1), kStreamEndOfData);
  EXPECT_EQ(reader.GetData(buffer, &count), kStreamEndOfData);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(reader.SetPos(0), 0);
  count = -5;
  EXPECT_NE(reader.GetData(buffer, &count), 0);
  EXPECT_EQ(count, 0);
  // Exactly at the end: nothing left, nothing copied.
  EXPECT_EQ(reader.SetPos(4), 0);
  count = 1;
  EXPECT_EQ(reader.GetData(buffer, &count), kStreamEndOfData);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(reader.SetPos(3), 0);
  count = 4;
  EXPECT_EQ(reader.GetData(buffer, &count), kStreamEndOfData);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(buffer[0], 'D');
}

// A value handed around a modal run reaches the host where every window's state takes its first
// value (272), with the marker and the before/after byte; no value, no call.
TEST_F(DialQzTest, AValueHandedAroundAModalRunIsTheFirstOfTheWindowsValues) {
  RecordingDialogHost host;
  StRecordingHost installed(host);
  host.steps = {{"bOK", true, false}};
  CountingDialog dialog;
  VLong value(7);
  EXPECT_TRUE(dialog.RunModal(&value));
  const sLONG marker = sLONG(MakeFourCharCode('D', 'L', 'Q', 'Z'));
  EXPECT_EQ(host.aroundRun, (std::vector<std::vector<sLONG>>{{1, marker, 0, 1}, {1, marker, 1, 1}}));
  host.aroundRun.clear();
  host.steps = {{"bOK", true, false}};
  CountingDialog without;
  EXPECT_TRUE(without.RunModal());
  EXPECT_TRUE(host.aroundRun.empty());
}
