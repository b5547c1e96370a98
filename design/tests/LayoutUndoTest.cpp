// The layout's undo history and its commands, and the editing operations that record them: the
// order commands play in, the saved state, the objects kept alive between the two lists, method
// code deleted once the history lets go of it, duplication, stacking and the clipboard.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

#include "design/DrawingObjects.h"
#include "design/FieldObject.h"
#include "design/VarObject.h"
#include "design/GroupObject.h"
#include "design/ImageObject.h"
#include "design/SubFormObject.h"
#include "design/VLayoutFrame.h"
#include "design/TextObject.h"
#include "design/VLayoutDocument.h"
#include "design/VUndoCommands.h"
#include "design/tests/PropertyTestSupport.h"
#include "app/base/VQzLocalizationManager.h"
#include "platform/fenestra/VScrap.h"
#include "resources/CPseudoResFile.h"
#include "resources/QzResourceTypes.h"
#include "runtime/VQzLegacyGlobals.h"

using namespace nexa;

namespace {

// A command that logs its undo and returns an inverse that logs as "inv(name)".
struct UndoLoggedCmd : VUndoCmd {
  UndoLoggedCmd(std::vector<std::string>* log, std::string name) : log(log), name(std::move(name)) {}
  VUndoCmd* Undo(VLayoutDocument&, bool wantInverse) override {
    log->push_back(name);
    return wantInverse ? new UndoLoggedCmd(log, "inv(" + name + ")") : nullptr;
  }
  void Discard(bool inUndoList) override { log->push_back("discard " + name + (inUndoList ? " undo" : " redo")); }
  std::vector<std::string>* log;
  std::string name;
};

// A value the history restores: undo puts the recorded value back, capturing the present one.
struct UndoValueCmd : VUndoCmd {
  UndoValueCmd(int* target) : target(target), value(*target) {}
  VUndoCmd* Undo(VLayoutDocument&, bool wantInverse) override {
    VUndoCmd* inverse = wantInverse ? new UndoValueCmd(target) : nullptr;
    *target = value;
    return inverse;
  }
  int* target;
  int value;
};

// A layout store in a file of its own, for the method code objects refer to.
struct UndoStore {
  std::string path;
  VRefPtr<CPseudoResFile> file;
  UndoStore() {
    char name[] = "/tmp/layout-undo-XXXXXX";
    int fd = mkstemp(name);
    if (fd >= 0) close(fd);
    path = name;
    std::remove(path.c_str());
    CPseudoResFile::CreateFile(path, true);
    file = VRefPtr<CPseudoResFile>::Adopt(new CPseudoResFile(path, false));
    file->Open(false, false);
  }
  ~UndoStore() {
    file->Close(false);
    std::remove(path.c_str());
  }
  sLONG AddMethod(const char* code) {
    sLONG id = file->UniqueID(kResType_MethodCode);
    file->WriteResource(kResType_MethodCode, id, code, std::strlen(code));
    return id;
  }
};

struct UndoDocument {
  VLayoutDocument* d;
  explicit UndoDocument(CPseudoResContainer* store = nullptr) : d(new VLayoutDocument(nullptr, 1, 1, store, false)) {
    d->AddPage();
    d->AddPage();
  }
  ~UndoDocument() { d->Release(); }
  template <class T = RectObject>
  T* Add(const char* name, LegacyRect r = {10, 10, 20, 20}, bool selected = false) {
    auto* o = new T(d);
    o->name = VString(name);
    o->bounds = r;
    o->selected = selected ? 1 : 0;
    d->AppendObject(o);
    return o;
  }
  std::string Chain() const {
    std::string out;
    for (LayoutObject* o = d->GetPageFirstObject(-1); o; o = o->next) {
      if (!out.empty()) out += " ";
      out += o->name.ToUTF8();
    }
    return out;
  }
};

// A command of the history, made before the change it records, and the state that tells whether
// Undo and Redo bring back what was before and after.
struct UndoCase {
  const char* what;
  std::function<VUndoCmd*()> record;
  std::function<void()> change;
  std::function<std::string()> state;
};

}  // namespace

// --- the stack -------------------------------------------------------------------------------------

TEST(UndoStack, ActionsPlayBackNewestFirstAndRedoInTheirOrder) {
  std::vector<std::string> log;  // outlives the document, whose history logs its discards
  UndoDocument doc;
  VUndoLayout& undo = doc.d->GetUndo();
  undo.BeginAction(8);
  for (const char* n : {"A", "B", "C"}) undo.AddCommand(new UndoLoggedCmd(&log, n));
  undo.Undo(*doc.d, true);
  EXPECT_EQ(log, std::vector<std::string>({"C", "B", "A"}));
  EXPECT_EQ(undo.GetRedoActionId(), 8);  // the redo step names the same action
  log.clear();
  undo.Redo(*doc.d);
  EXPECT_EQ(log, std::vector<std::string>({"inv(A)", "inv(B)", "inv(C)"}));
  EXPECT_TRUE(undo.CanUndo());
  EXPECT_FALSE(undo.CanRedo());
}

TEST(UndoStack, BeginningAnActionDiscardsAndEmptiesTheRedoList) {
  std::vector<std::string> log;  // outlives the document, whose history logs its discards
  UndoDocument doc;
  VUndoLayout& undo = doc.d->GetUndo();
  undo.BeginAction(8);
  undo.AddCommand(new UndoLoggedCmd(&log, "A"));
  undo.Undo(*doc.d, true);
  log.clear();
  undo.BeginAction(7);
  EXPECT_EQ(log, std::vector<std::string>({"discard inv(A) redo"}));
  EXPECT_FALSE(undo.CanRedo());
  // Undo without keeping a redo step leaves nothing to redo.
  undo.AddCommand(new UndoLoggedCmd(&log, "B"));
  undo.Undo(*doc.d, false);
  EXPECT_FALSE(undo.CanRedo());
  EXPECT_FALSE(undo.CanUndo());
}

TEST(UndoStack, NamesAndIds) {
  UndoDocument doc;
  VUndoLayout& undo = doc.d->GetUndo();
  VString name("x");
  EXPECT_EQ(undo.GetUndoActionId(), 0);
  undo.GetUndoActionName(name);
  EXPECT_TRUE(name.IsEmpty());
  int value = 0;
  undo.BeginNamedAction(VString("Font size"));
  undo.AddCommand(new UndoValueCmd(&value));
  EXPECT_EQ(undo.GetUndoActionId(), -1);
  undo.GetUndoActionName(name);
  EXPECT_EQ(name.ToUTF8(), "Font size");
  // A null command (a failed allocation) is ignored; without an action nothing is recorded.
  EXPECT_NE(undo.AddCommand(nullptr), nullptr);
  undo.Clear();
  EXPECT_EQ(undo.AddCommand(new UndoValueCmd(&value)), nullptr);
  EXPECT_FALSE(undo.CanUndo());
}

TEST(UndoStack, AnActionThatRecordedNothingLeavesNoUndo) {
  UndoDocument doc;
  VUndoLayout& undo = doc.d->GetUndo();
  int value = 1;
  undo.BeginAction(8);
  undo.AddCommand(new UndoValueCmd(&value));
  undo.BeginAction(9);  // nothing recorded: closed by the next action or by CloseAction
  undo.CloseAction();
  EXPECT_EQ(undo.GetUndoActionId(), 8);
  undo.BeginAction(9);
  undo.BeginAction(10);
  undo.CloseAction();
  EXPECT_EQ(undo.GetUndoActionId(), 8);
}

TEST(UndoStack, RevertToTheSavedState) {
  UndoDocument doc;
  VUndoLayout& undo = doc.d->GetUndo();
  int value = 0;
  auto change = [&](int to) {
    undo.BeginAction(8);
    undo.AddCommand(new UndoValueCmd(&value));
    value = to;
  };
  // Saved, then two undone: revert redoes both.
  change(1);
  change(2);
  undo.SetSavedMark();
  undo.Undo(*doc.d, true);
  undo.Undo(*doc.d, true);
  EXPECT_EQ(value, 0);
  undo.RevertToSavedMark(*doc.d);
  EXPECT_EQ(value, 2);
  EXPECT_FALSE(undo.CanRedo());
  // Saved, then two more actions: revert undoes both into the redo list.
  change(3);
  change(4);
  undo.RevertToSavedMark(*doc.d);
  EXPECT_EQ(value, 2);
  ASSERT_TRUE(undo.CanRedo());
  undo.Redo(*doc.d);
  undo.Redo(*doc.d);
  EXPECT_EQ(value, 4);
  // Never saved: revert undoes everything.
  undo.Clear();
  change(5);
  undo.RevertToSavedMark(*doc.d);
  EXPECT_EQ(value, 4);
}

TEST(UndoStack, UndoWithoutRedoForgetsTheSavedMark) {
  UndoDocument doc;
  VUndoLayout& undo = doc.d->GetUndo();
  int value = 0;
  undo.BeginAction(8);
  undo.AddCommand(new UndoValueCmd(&value));
  undo.SetSavedMark();
  ASSERT_NE(undo.GetSavedMark(), nullptr);
  undo.Undo(*doc.d, false);
  EXPECT_EQ(undo.GetSavedMark(), nullptr);
}

// --- the commands ----------------------------------------------------------------------------------

TEST(UndoCommands, DeletedObjectsComeBackToTheirPlaces) {
  UndoDocument doc;
  doc.Add("A");
  doc.Add("B", {}, true);
  doc.Add("C");
  doc.Add("D", {}, true);
  doc.d->DeleteSelection(2);
  EXPECT_EQ(doc.Chain(), "A C");
  doc.d->Undo();
  EXPECT_EQ(doc.Chain(), "A B C D");
  doc.d->Redo();
  EXPECT_EQ(doc.Chain(), "A C");
  // The redo-side commands own the objects again: undone once more, they are back.
  doc.d->Undo();
  EXPECT_EQ(doc.Chain(), "A B C D");
}

TEST(UndoCommands, AnUndoneCreationIsDeletedWithItsMethodCode) {
  UndoStore store;
  UndoDocument doc(store.file.Get());
  const sLONG kept = store.AddMethod("kept");
  const sLONG created = store.AddMethod("created");
  store.file->WriteResource(kResType_MethodHelp, created, "note", 4);
  doc.Add("A")->selected = 0;
  auto* text = doc.d->CreateObject(kObjectText, 30, 30, true, true);
  ASSERT_NE(text, nullptr);
  auto* subform = doc.d->CreateObject(kObjectSubform, 50, 50, true, true);
  ASSERT_NE(subform, nullptr);
  subform->SetObjectMethodID(created);
  doc.d->Undo();
  EXPECT_EQ(doc.Chain().find(subform->name.ToUTF8()), std::string::npos);
  // Undoing a deletion instead disposes of nothing.
  auto* other = doc.Add<SubFormObject>("other", {}, true);
  other->SetObjectMethodID(kept);
  doc.d->DeleteSelection(2);
  doc.d->Undo();
  doc.d->OpenUndoGroup(8);  // a new action drops the creation's redo step
  doc.d->changeCount = 0;   // saved: the stored layout no longer has the object
  doc.d->ForgetUndo();
  EXPECT_FALSE(store.file->HasResource(kResType_MethodCode, created));
  EXPECT_FALSE(store.file->HasResource(kResType_MethodHelp, created));
  EXPECT_TRUE(store.file->HasResource(kResType_MethodCode, kept));
}

TEST(UndoCommands, AResetDisposesOfDeletedObjectsMethods) {
  UndoStore store;
  const sLONG deleted = store.AddMethod("deleted");
  const sLONG created = store.AddMethod("created");
  {
    UndoDocument doc(store.file.Get());
    doc.Add<SubFormObject>("gone", {}, true)->SetObjectMethodID(deleted);
    doc.d->DeleteSelection(2);
    auto* made = doc.d->CreateObject(kObjectSubform, 5, 5, true, true);
    made->SetObjectMethodID(created);
    doc.d->changeCount = 0;  // saved
  }
  EXPECT_FALSE(store.file->HasResource(kResType_MethodCode, deleted));
  EXPECT_TRUE(store.file->HasResource(kResType_MethodCode, created));
}

TEST(UndoCommands, MethodsOfAnUnsavedDeletionStay) {
  UndoStore store;
  const sLONG id = store.AddMethod("code");
  {
    UndoDocument doc(store.file.Get());
    doc.Add<SubFormObject>("gone", {}, true)->SetObjectMethodID(id);
    doc.d->DeleteSelection(2);
    // Closed without saving: the stored form still has the object and needs its code.
  }
  EXPECT_TRUE(store.file->HasResource(kResType_MethodCode, id));
}

TEST(UndoCommands, ASwapRestoresTheSameValueEachTime) {
  UndoDocument doc;
  auto* s = doc.Add<SubFormObject>("s", {}, true);
  s->SetObjectMethodID(42);
  doc.d->ClearSelectedMethods();
  EXPECT_EQ(s->GetObjectMethodID(), 0);
  doc.d->Undo();
  EXPECT_EQ(s->GetObjectMethodID(), 42);
  doc.d->Redo();
  EXPECT_EQ(s->GetObjectMethodID(), 0);
  doc.d->Undo();
  EXPECT_EQ(s->GetObjectMethodID(), 42);
  // Nothing with a method selected: no action.
  s->selected = 0;
  doc.d->ForgetUndo();
  doc.d->ClearSelectedMethods();
  EXPECT_FALSE(doc.d->CanUndo());
}

TEST(UndoCommands, GroupingUndoneAndRedone) {
  UndoDocument doc;
  doc.Add("A");
  doc.Add("B", {10, 10, 20, 20}, true);
  doc.Add("C");
  doc.Add("D", {30, 40, 50, 60}, true);
  GroupObject* group = doc.d->GroupSelection();
  ASSERT_NE(group, nullptr);
  const std::string g = group->name.ToUTF8();
  EXPECT_EQ(doc.Chain(), "A " + g + " C");
  EXPECT_EQ(group->bounds, (LegacyRect{10, 10, 50, 60}));
  doc.d->Undo();
  EXPECT_EQ(doc.Chain(), "A B C D");
  EXPECT_EQ(doc.d->FindObjectByName(VString("B"))->owner, nullptr);
  EXPECT_TRUE(doc.d->FindObjectByName(VString("B"))->selected);
  doc.d->Redo();
  EXPECT_EQ(doc.Chain(), "A " + g + " C");
  EXPECT_EQ(doc.d->FindObjectByName(VString("D"))->owner, group);
  // Ungrouping and its undo.
  group->selected = 1;
  doc.d->UngroupSelection();
  EXPECT_EQ(doc.Chain(), "A B D C");
  doc.d->Undo();
  EXPECT_EQ(doc.Chain(), "A " + g + " C");
  EXPECT_EQ(group->GetFirstChild()->name.ToUTF8(), "B");
}

TEST(UndoCommands, HiddenLayerMembersStayUnselectedWhenGroupingIsUndone) {
  UndoDocument doc;
  auto* a = doc.Add("A", {}, true);
  auto* b = doc.Add("B", {}, true);
  b->level = 3;
  doc.d->GetProperties().layerVisible[3] = 0;
  doc.d->GroupSelection();
  doc.d->Undo();
  EXPECT_TRUE(a->selected);
  EXPECT_FALSE(b->selected);
}

TEST(UndoCommands, PagesDeletedAndInsertedWithUndo) {
  UndoDocument doc;  // pages 0 and 1
  doc.d->InsertPage(2, true);
  EXPECT_EQ(doc.d->CountPages(), 2);
  doc.Add("P2");
  doc.d->Undo();  // the inserted page goes, its objects with it
  EXPECT_EQ(doc.d->CountPages(), 1);
  doc.d->GoToPage(1);
  doc.Add("Q");
  doc.d->AddPage();
  doc.Add("R");
  doc.d->DeletePage(1, true);
  EXPECT_EQ(doc.d->CountPages(), 1);
  doc.d->Undo();
  ASSERT_EQ(doc.d->CountPages(), 2);
  EXPECT_EQ(doc.d->GetCurrentPage(), 1);
  EXPECT_EQ(doc.Chain(), "Q");
  doc.d->Redo();
  EXPECT_EQ(doc.d->CountPages(), 1);
  doc.d->GoToPage(1);
  EXPECT_EQ(doc.Chain(), "R");
}

TEST(UndoCommands, BoundsAndTheGroupIterator) {
  UndoDocument doc;
  auto* a = doc.Add("A", {0, 0, 10, 10});
  auto* b = doc.Add("B", {5, 5, 15, 15});
  doc.d->OpenUndoGroup(8);
  doc.d->AddUndo(new VUndoChangeBounds(VUndoChangeBounds::Capture({a, b})));
  a->SetBounds({1, 1, 2, 2});
  b->SetBounds({3, 3, 4, 4});
  doc.d->Undo();
  EXPECT_EQ(a->bounds, (LegacyRect{0, 0, 10, 10}));
  EXPECT_EQ(b->bounds, (LegacyRect{5, 5, 15, 15}));
  doc.d->Redo();
  EXPECT_EQ(b->bounds, (LegacyRect{3, 3, 4, 4}));
  // The walk of a group's members stops at the group's end.
  a->selected = b->selected = 1;
  auto* after = doc.Add("after");
  GroupObject* group = doc.d->GroupSelection();
  std::vector<std::string> names;
  for (LayoutGroupIterator it(group, true, true); LayoutObject* o = it.GetCurrent(); it.Advance())
    names.push_back(o->name.ToUTF8());
  EXPECT_EQ(names, std::vector<std::string>({"A", "B"}));
  (void)after;
}

// --- editing ---------------------------------------------------------------------------------------

TEST(LayoutEditing, DuplicationRepeatsItsStep) {
  UndoDocument doc;
  doc.Add("A", {10, 10, 30, 40}, true);
  doc.d->DuplicateSelection(20);
  LayoutObject* clone = doc.d->GetPageLastObject(-1);
  EXPECT_EQ(clone->bounds, (LegacyRect{30, 30, 50, 60}));
  EXPECT_TRUE(clone->selected);
  EXPECT_FALSE(doc.d->GetPageFirstObject(-1)->selected);
  EXPECT_NE(clone->name, VString("A"));
  doc.d->DuplicateSelection(20);
  EXPECT_EQ(doc.d->GetPageLastObject(-1)->bounds, (LegacyRect{50, 50, 70, 80}));
  // Undone, the clone goes.
  doc.d->Undo();
  EXPECT_EQ(doc.d->CountObjects(-1), 2);
}

TEST(LayoutEditing, AClonePushedOffTheFormStartsAtItsEdge) {
  UndoDocument doc;
  doc.Add("A", {30, -30, 40, 15}, true);
  doc.d->DuplicateSelection(-20);
  LegacyRect b = doc.d->GetPageLastObject(-1)->bounds;
  EXPECT_EQ(b.left, 0);  // the right edge would have been -5
  EXPECT_EQ(b.right, 45);
  EXPECT_EQ(b.top, 10);
  // A bottom at 0 moves the top to 0.
  doc.d->DeselectAll();
  doc.Add("B", {10, 10, 20, 20}, true);
  doc.d->DuplicateSelection(-20);
  b = doc.d->GetPageLastObject(-1)->bounds;
  EXPECT_EQ(b, (LegacyRect{0, 0, 10, 10}));
}

TEST(LayoutEditing, ADuplicateGetsItsOwnMethodCode) {
  UndoStore store;
  UndoDocument doc(store.file.Get());
  const sLONG id = store.AddMethod("method");
  auto* s = doc.Add<SubFormObject>("s", {}, true);
  s->SetObjectMethodID(id);
  doc.d->DuplicateSelection(10);
  const sLONG copied = doc.d->GetPageLastObject(-1)->GetObjectMethodID();
  ASSERT_NE(copied, 0);
  EXPECT_NE(copied, id);
  // Deleting the clone for good leaves the source's code alone.
  doc.d->DeleteSelection(2);
  doc.d->changeCount = 0;
  doc.d->ForgetUndo();
  EXPECT_TRUE(store.file->HasResource(kResType_MethodCode, id));
  EXPECT_FALSE(store.file->HasResource(kResType_MethodCode, copied));
}

TEST(LayoutEditing, StackingOrders) {
  struct Case {
    void (VLayoutDocument::*op)();
    const char* expected;
  };
  const Case cases[] = {
      {&VLayoutDocument::SendToBack, "B D A C"},
      {&VLayoutDocument::BringToFront, "A C B D"},
      {&VLayoutDocument::SendBackward, "B A D C"},
      {&VLayoutDocument::BringForward, "A C B D"},
  };
  for (const Case& c : cases) {
    UndoDocument doc;
    doc.Add("A");
    doc.Add("B", {}, true);
    doc.Add("C");
    doc.Add("D", {}, true);
    (doc.d->*c.op)();
    EXPECT_EQ(doc.Chain(), c.expected);
    doc.d->Undo();
    EXPECT_EQ(doc.Chain(), "A B C D");
  }
  // Nothing selected: no action.
  UndoDocument doc;
  doc.Add("A");
  doc.d->SendToBack();
  EXPECT_FALSE(doc.d->CanUndo());
}

TEST(LayoutEditing, CreatingObjectsOfThePalette) {
  UndoDocument doc;
  // A field needs a table.
  EXPECT_EQ(doc.d->CreateObject(kObjectField, 0, 0, true, false), nullptr);
  EXPECT_EQ(doc.d->CreateObject(35, 0, 0, true, false), nullptr);
  LayoutObject* rect = doc.d->CreateObject(kObjectRect, 40, 16, true, true);
  ASSERT_NE(rect, nullptr);
  EXPECT_EQ(rect->bounds, (LegacyRect{16, 40, 66, 140}));
  EXPECT_EQ(doc.d->GetUndo().GetUndoActionId(), 3);
  LayoutObject* empty = doc.d->CreateObject(kObjectOval, 7, 9, false, false);
  EXPECT_EQ(empty->bounds, (LegacyRect{9, 7, 9, 7}));
  delete empty;
  doc.d->Undo();
  EXPECT_EQ(doc.d->CountObjects(-1), 0);
}

TEST(LayoutEditing, CopyAndPasteIntoAnotherDocumentKeepMethodCode) {
  UndoStore source, target;
  UndoDocument from(source.file.Get()), to(target.file.Get());
  const sLONG id = source.AddMethod("ALERT(\"hi\")");
  auto* s = from.Add<SubFormObject>("sub", {5, 5, 50, 80}, true);
  s->SetObjectMethodID(id);
  from.Add("frame", {0, 0, 100, 100}, true);
  from.Add("left out");
  VRefPtr<VScrap> scrap = VRefPtr<VScrap>::Adopt(new VScrap);
  ASSERT_TRUE(from.d->CopyToScrap(scrap.Get(), true));
  EXPECT_TRUE(scrap->HasPicture());
  ASSERT_TRUE(to.d->PasteFromScrap(scrap.Get()));
  EXPECT_EQ(to.Chain(), "sub frame");
  LayoutObject* pasted = to.d->FindObjectByName(VString("sub"));
  ASSERT_NE(pasted->GetObjectMethodID(), 0);
  std::vector<uBYTE> code;
  ASSERT_EQ(target.file->GetResource(kResType_MethodCode, pasted->GetObjectMethodID(), code), 0);
  EXPECT_EQ(std::string(code.begin(), code.end()), "ALERT(\"hi\")");
  EXPECT_EQ(pasted->bounds, (LegacyRect{5, 5, 50, 80}));
  EXPECT_TRUE(pasted->selected);
  // Pasted again into the same document, the names stay unique.
  ASSERT_TRUE(to.d->PasteFromScrap(scrap.Get()));
  EXPECT_EQ(to.d->CountObjects(-1), 4);
  EXPECT_NE(to.d->GetPageLastObject(-1)->name, VString("frame"));
  to.d->Undo();
  EXPECT_EQ(to.Chain(), "sub frame");
}

namespace {

// A clipboard that takes no data of the kinds it is told to refuse.
struct RefusingScrap : VScrap {
  std::vector<ScrapKind> refused;
  bool PutData(ScrapKind kind, const void* bytes, VSize size) override {
    if (std::find(refused.begin(), refused.end(), kind) != refused.end()) return false;
    return VScrap::PutData(kind, bytes, size);
  }
};

}  // namespace

// A write the clipboard refuses fails and leaves the write error; a write that succeeds clears
// it; what the clipboard took stays.
TEST(LayoutEditing, AFailedClipboardWriteLeavesTheWriteError) {
  UndoDocument from;
  from.Add("frame", {0, 0, 100, 100}, true);
  const ScrapKind objects = VScrapKindManager::Get()->GetCode(VString(kLayoutObjectScrapKind));
  const ScrapKind editor = VScrapKindManager::Get()->GetCode(VString(kLayoutEditorScrapKind));
  struct Case {
    std::vector<ScrapKind> refused;
    bool copied;
    sWORD error;
  };
  const Case cases[] = {
      {{}, true, 0},
      {{objects}, false, kResErr_IO},
      {{editor}, true, kResErr_IO},
      {{kScrapCodePicture}, true, kResErr_IO},
  };
  for (const Case& c : cases) {
    VQzLegacyGlobals::SetMemError(-108);  // an earlier error does not stay
    VRefPtr<RefusingScrap> scrap = VRefPtr<RefusingScrap>::Adopt(new RefusingScrap);
    scrap->refused = c.refused;
    EXPECT_EQ(from.d->CopyToScrap(scrap.Get(), true), c.copied);
    EXPECT_EQ(VQzLegacyGlobals::GetMemError(), c.error);
    std::vector<uint8_t> bytes;
    EXPECT_EQ(scrap->GetData(objects, bytes), c.copied);
  }
  VRefPtr<RefusingScrap> scrap = VRefPtr<RefusingScrap>::Adopt(new RefusingScrap);
  scrap->refused = {objects};
  VQzLegacyGlobals::SetMemError(0);
  EXPECT_FALSE(from.d->WriteObjectsToScrap(scrap.Get(), true));
  EXPECT_EQ(VQzLegacyGlobals::GetMemError(), kResErr_IO);
  VQzLegacyGlobals::SetMemError(0);
}

TEST(LayoutEditing, ATruncatedScrapPastesNothing) {
  UndoStore source, target;
  UndoDocument from(source.file.Get()), to(target.file.Get());
  from.Add<SubFormObject>("sub", {}, true)->SetObjectMethodID(source.AddMethod("code"));
  from.Add("frame", {}, true);
  VRefPtr<VScrap> scrap = VRefPtr<VScrap>::Adopt(new VScrap);
  ASSERT_TRUE(from.d->WriteObjectsToScrap(scrap.Get(), true));
  const ScrapKind kind = VScrapKindManager::Get()->GetCode(VString(kLayoutObjectScrapKind));
  std::vector<uint8_t> bytes;
  ASSERT_TRUE(scrap->GetData(kind, bytes));
  to.Add("kept");
  for (size_t cut : {bytes.size() - 3, bytes.size() / 2, size_t(10)}) {
    VRefPtr<VScrap> damaged = VRefPtr<VScrap>::Adopt(new VScrap);
    damaged->PutData(kind, bytes.data(), cut);
    EXPECT_FALSE(to.d->PasteFromScrap(damaged.Get())) << cut;
    EXPECT_EQ(to.Chain(), "kept");
    EXPECT_FALSE(to.d->CanUndo());
  }
  // Nor is the method code of what was read before the damage left behind.
  EXPECT_TRUE(target.file->GetResourceIDs(kResType_MethodCode).empty());
}

TEST(LayoutEditing, PastedObjectsOfAHiddenLayerAskToShowIt) {
  UndoDocument from, to;
  from.Add("A", {}, true)->level = 4;
  to.d->GetProperties().layerVisible[4] = 0;
  VRefPtr<VScrap> scrap = VRefPtr<VScrap>::Adopt(new VScrap);
  ASSERT_TRUE(from.d->WriteObjectsToScrap(scrap.Get(), true));
  // Headless the confirmation takes its default answer: the layer is shown and the object
  // selected.
  ASSERT_TRUE(to.d->PasteFromScrap(scrap.Get()));
  EXPECT_EQ(to.d->GetProperties().layerVisible[4], 1);
  EXPECT_TRUE(to.d->GetPageFirstObject(-1)->selected);
}

TEST(UndoCommands, ValueCommandsRestoreAndRedo) {
  UndoDocument doc;
  auto* variable = doc.Add<VarObject>("v");
  auto* matrix = doc.Add<MatrixObject>("m");
  auto* text = doc.Add<TextObject>("t");
  auto* field = doc.Add<FieldObject>("f");
  const UndoCase cases[] = {
      {"event mask", [&] { return new VUndoScriptFlagsCmd(variable); }, [&] { variable->eventMask = 0x55; },
       [&] { return std::to_string(variable->eventMask); }},
      {"entry filter", [&] { return new VUndoEntryFilterCmd(variable); },
       [&] { variable->entryFilter = VString("&9"); }, [&] { return variable->entryFilter.ToUTF8(); }},
      {"variable name", [&] { return new VUndoVarNameCmd(variable); },
       [&] { variable->variableName = VString("vTotal"); }, [&] { return variable->variableName.ToUTF8(); }},
      {"scroll bars", [&] { return new VUndoSetScrollBarModeCmd(variable); },
       [&] { variable->verticalScrollBar = 2, variable->horizontalScrollBar = 1; },
       [&] { return std::to_string(variable->verticalScrollBar * 10 + variable->horizontalScrollBar); }},
      {"format", [&] { return new VUndoDisplayFormatCmd(variable); },
       [&] { variable->SetFormatString(VString("###")), variable->dataKind = 2; },
       [&] { return variable->GetFormatString().ToUTF8() + "/" + std::to_string(variable->dataKind); }},
      {"matrix", [&] { return new VUndoMatrixCmd(matrix); }, [&] { matrix->rowCount = 5, matrix->columnCount = 7; },
       [&] { return std::to_string(matrix->rowCount) + "x" + std::to_string(matrix->columnCount); }},
      {"text", [&] { return new VUndoTextChangeCmd(text); }, [&] { text->SetText(VString("Total")); },
       [&] { return text->GetText().ToUTF8(); }},
      {"field", [&] { return new VUndoTableFieldCmd(field); },
       [&] { field->SetTableNumber(2), field->SetFieldNumber(3); },
       [&] { return std::to_string(field->tableNumber) + "." + std::to_string(field->fieldNumber); }},
      {"sizing", [&] { return new VUndoObjSizingOptionsCmd(matrix); }, [&] { matrix->resizeFlags = 5; },
       [&] { return std::to_string(matrix->resizeFlags); }},
      {"name", [&] { return new VUndoObjectNameCmd(matrix); }, [&] { matrix->SetName(VString("grid")); },
       [&] { return matrix->GetName().ToUTF8(); }},
      {"graphics", [&] { return new VUndoChangeGraphics(VUndoChangeGraphics::Capture({matrix, text})); },
       [&] { matrix->drawingSpec.lineWidth = 4, text->drawingSpec.fillMode = 0; },
       [&] { return std::to_string(matrix->drawingSpec.lineWidth) + "/" + std::to_string(text->drawingSpec.fillMode); }},
      {"font",
       [&] {
         auto* font = new VUndoFontCmd;
         font->AddObject(matrix);  // no font: skipped
         font->AddObject(variable);
         return font;
       },
       [&] { variable->fontSpec.size = 18; }, [&] { return std::to_string(variable->fontSpec.size); }},
  };
  for (const UndoCase& c : cases) {
    const std::string before = c.state();
    doc.d->OpenUndoGroup(-1);
    doc.d->AddUndo(c.record());
    c.change();
    const std::string after = c.state();
    ASSERT_NE(before, after) << c.what;
    doc.d->Undo();
    EXPECT_EQ(c.state(), before) << c.what;
    doc.d->Redo();
    EXPECT_EQ(c.state(), after) << c.what;
    doc.d->Undo();
    EXPECT_EQ(c.state(), before) << c.what;
  }
}

namespace {

// A list box of two columns, its parts made from its view.
VLayoutGrid* AddListBox(UndoDocument& doc) {
  auto* box = doc.Add<VLayoutGrid>("box", {100, 10, 200, 210});
  box->view = VRefPtr<VValueBag>::Adopt(new VValueBag);
  for (const char* name : {"c1", "c2"}) {
    VValueBag* column = box->view->AddElement(VString("column"));
    column->SetString(VString("name"), VString(name));
    column->SetString(VString("variable"), VString(std::string("a") + name));
    column->SetLong(VString("width"), 80);
    column->AddElement(VString("header"))->SetString(VString("name"), VString(std::string("h") + name));
  }
  box->view->SetLong(VString("rowHeight"), 18);
  box->RebuildParts();
  return box;
}

std::string Dump(const VValueBag* bag) {
  VString xml;
  if (bag) bag->DumpXML(xml, VString("view"), false);
  return xml.ToUTF8();
}

}  // namespace

// Each command is recorded, the value changed, then undone, redone and undone again: the object
// comes back exactly, which the form's stored bytes and the value itself both show.
TEST(UndoCommands, AttributePictureSubformAndListBoxCommandsRestoreExactly) {
  UndoDocument doc;
  auto* variable = doc.Add<VarObject>("v");
  variable->displayType = 0, variable->dataKind = 1, variable->actionCode = 0x00030007;
  auto* other = doc.Add<VarObject>("w");
  auto* field = doc.Add<FieldObject>("f");
  auto* picture = doc.Add<LibraryImageObject>("p");
  picture->pictureNumber = 12;
  auto* still = doc.Add<ImageObject>("s");
  still->SetPicture({1, 2, 3});
  auto* subform = doc.Add<SubFormObject>("sf");
  subform->tableReference = -2, subform->listFormName = VString("List");
  VLayoutGrid* box = AddListBox(doc);
  VGridSubObject* column = box->GetPart(1, 2);
  VGridSubObject* header = box->GetPart(2, 1);
  ASSERT_TRUE(column && header);
  auto bytes = [&] {
    std::vector<uBYTE> out;
    EXPECT_TRUE(doc.d->Save(out, false));
    return out;
  };
  auto bounds = [](const VEntryAttributes* a, bool max) {
    if (!a) return std::string("none");
    const VEntryBound& b = max ? a->secondBound : a->firstBound;
    return std::to_string(b.kind) + ":" + std::to_string(b.number);
  };
  const UndoCase cases[] = {
      {"kind (with its data kind)",
       [&] { return new VUndoSomethingOnEditableCmd(VUndoSomethingOnEditableCmd::Capture({variable, other}, 0), 0); },
       [&] { variable->SetDisplayType(29, false), other->SetDisplayType(2, false); },
       [&] {
         return std::to_string(variable->displayType) + "/" + std::to_string(variable->dataKind) + " " +
                std::to_string(other->displayType);
       }},
      {"standard action",
       [&] { return new VUndoSomethingOnEditableCmd(VUndoSomethingOnEditableCmd::Capture({variable}, 1), 1); },
       [&] { variable->actionCode = 44; }, [&] { return std::to_string(variable->actionCode); }},
      {"one-byte attribute", [&] { return new VUndoSomethingOnEditableCmd(VUndoSomethingOnEditableCmd::Capture({field}, 249), 249); },
       [&] { field->draggable = 1; }, [&] { return std::to_string(field->draggable); }},
      {"appearance", [&] { return new VUndoChangeAppearance(VUndoChangeAppearance::Capture({variable, field})); },
       [&] { variable->SetRendererKind(6), field->styleVariant = 3; },
       [&] { return std::to_string(variable->rendererKind) + "/" + std::to_string(field->styleVariant); }},
      {"dialect", [&] { return new VUndoDialectCodeCmd(field); }, [&] { field->value283 = 2; },
       [&] { return std::to_string(field->value283); }},
      {"sub-sub-type", [&] { return new VUndoSubSubTypeCmd(variable); },
       [&] { variable->actionCode = 0x00030009; }, [&] { return std::to_string(variable->actionCode); }},
      {"choice lists", [&] { return new VUndoChoiceListsCmd(field); },
       [&] {
         VEntryAttributes& a = field->MakeEntryAttributes();
         a.choiceListID = 3, a.hasChoiceList = 1, a.excludedListID = 9;
       },
       [&] {
         const VEntryAttributes* a = field->GetEntryAttributes();
         return a ? std::to_string(a->choiceListID) + "/" + std::to_string(a->excludedListID) : std::string("none");
       }},
      {"default value", [&] { return new VUndoDefaultValueCmd(field); }, [&] { field->text274 = VString("#D"); },
       [&] { return field->text274.ToUTF8(); }},
      {"minimum", [&] { return new VUndoMinValueCmd(field); },
       [&] { field->MakeEntryAttributes().firstBound = {1, 5, {}}; },
       [&] { return bounds(field->GetEntryAttributes(), false); }},
      {"maximum", [&] { return new VUndoMaxValueCmd(variable); },
       [&] { variable->MakeEntryAttributes().secondBound = {1, 99, {}}; },
       [&] { return bounds(variable->GetEntryAttributes(), true); }},
      {"picture reference", [&] { return new VUndoImageCmd(picture); },
       [&] {
         picture->pictureNumber = -1, picture->referenceText = VString("Logo"), picture->displayFormat = 2;
         picture->SetTransparent(true);
       },
       [&] {
         return std::to_string(picture->pictureNumber) + picture->referenceText.ToUTF8() +
                std::to_string(picture->displayFormat) + std::to_string(picture->transparent);
       }},
      {"static picture", [&] { return new VUndoStaticPictChangeCmd(still); }, [&] { still->SetPicture({9, 9}); },
       [&] { return std::to_string(still->picture ? still->picture->size() : 0); }},
      {"subform", [&] { return new VUndoSubFormCmd(subform); },
       [&] {
         subform->tableReference = 4, subform->detailFormName = VString("Detail"), subform->selectionMode = 2;
         subform->doubleClickAction = 12;
       },
       [&] {
         return std::to_string(subform->tableReference) + subform->detailFormName.ToUTF8() +
                std::to_string(subform->selectionMode) + std::to_string(subform->doubleClickAction);
       }},
      {"list box column display", [&] { return new VUndoListBoxSubObjectDisplayCmd(column); },
       [&] { column->SetFormatString(VString("###")), column->variableName = VString("aTotal"); },
       [&] { return column->GetFormatString().ToUTF8() + column->variableName.ToUTF8(); }},
      {"list box header picture", [&] { return new VUndoListBoxHeaderImageCmd(header); },
       [&] {
         VRefPtr<VValueBag> element = VRefPtr<VValueBag>::Adopt(box->view->RetainElement(VString("column"), 1));
         element->GetOrCreateElement(VString("header"))->AddElement(VString("icon"))->SetString(VString("name_id"), VString("Arrow"));
       },
       [&] { return Dump(box->view.Get()); }},
      {"list box column sizing", [&] { return new VUndoListBoxColumnSizingCmd(column); },
       [&] {
         VRefPtr<VValueBag> element = VRefPtr<VValueBag>::Adopt(box->view->RetainElement(VString("column"), 2));
         element->SetLong(VString("width"), 120), element->SetBool(VString("resizable"), false);
       },
       [&] { return Dump(box->view.Get()); }},
      {"list box settings", [&] { return new VUndoListBoxMainCmd(box); },
       [&] {
         box->hidden = true, box->selectionName = VString("Sel"), box->sourceName = VString("lbData");
         box->view->SetLong(VString("rowHeight"), 30), box->view->SetLong(VString("extra"), 1);
       },
       [&] {
         return std::to_string(box->hidden) + box->selectionName.ToUTF8() + box->sourceName.ToUTF8() +
                Dump(box->view.Get());
       }},
      {"list box data kind", [&] { return new VUndoListboxDataKindCmd(box); },
       [&] {
         box->dataKind = 1, box->tableNumber = 3;
         box->GetPart(1, 1)->variableName = VString("[T]F");
         box->GetPart(2, 2)->variableName = VString("hv");
       },
       [&] {
         return std::to_string(box->dataKind) + std::to_string(box->tableNumber) +
                box->GetPart(1, 1)->variableName.ToUTF8() + box->GetPart(2, 2)->variableName.ToUTF8();
       }},
  };
  for (const UndoCase& c : cases) {
    const std::string before = c.state();
    const std::vector<uBYTE> stored = bytes();
    doc.d->OpenUndoGroup(-1);
    doc.d->AddUndo(c.record());
    c.change();
    const std::string after = c.state();
    const std::vector<uBYTE> changed = bytes();
    ASSERT_NE(before, after) << c.what;
    doc.d->Undo();
    EXPECT_EQ(c.state(), before) << c.what;
    EXPECT_EQ(bytes(), stored) << c.what;
    doc.d->Redo();
    EXPECT_EQ(c.state(), after) << c.what;
    EXPECT_EQ(bytes(), changed) << c.what;
    doc.d->Undo();
    EXPECT_EQ(c.state(), before) << c.what;
    EXPECT_EQ(bytes(), stored) << c.what;
  }
}

// A change of the column count rebuilds the parts from the view the command kept.
TEST(UndoCommands, ListBoxColumnCountComesBackWithItsParts) {
  UndoDocument doc;
  VLayoutGrid* box = AddListBox(doc);
  box->GetPart(1, 1)->name = VString("renamed");  // a part's name reaches the view when kept
  doc.d->OpenUndoGroup(-1);
  doc.d->AddUndo(new VUndoListBoxColumnsCountCmd(box));
  box->view->RemoveElement(VString("column"), 2);
  box->RebuildParts();
  ASSERT_EQ(box->CountColumns(), 1);
  doc.d->Undo();
  EXPECT_EQ(box->CountColumns(), 2);
  ASSERT_NE(box->GetPart(2, 2), nullptr);
  EXPECT_EQ(box->GetPart(2, 2)->name.ToUTF8(), "hc2");
  EXPECT_EQ(box->GetPart(1, 1)->name.ToUTF8(), "renamed");
  doc.d->Redo();
  EXPECT_EQ(box->CountColumns(), 1);
  doc.d->Undo();
  EXPECT_EQ(box->CountColumns(), 2);

  // A command of a part recorded before the column went still finds its part, the one the list
  // box shows again.
  doc.d->GetUndo().Clear();
  VGridSubObject* header = box->GetPart(2, 2);
  header->SetFormatString(VString("###"));
  doc.d->OpenUndoGroup(-1);
  doc.d->AddUndo(new VUndoObjectNameCmd(header));
  header->SetName(VString("Title2"));
  doc.d->OpenUndoGroup(-1);
  doc.d->AddUndo(new VUndoListBoxColumnsCountCmd(box));
  box->view->RemoveElement(VString("column"), 2);
  box->RebuildParts();
  EXPECT_EQ(box->GetPart(2, 2), nullptr);
  doc.d->Undo();
  EXPECT_EQ(box->GetPart(2, 2), header);
  EXPECT_EQ(header->GetFormatString().ToUTF8(), "###");  // the part kept its settings
  doc.d->Undo();
  EXPECT_EQ(header->GetName().ToUTF8(), "hc2");

  // A column added where one was removed gets parts of its own, not the removed one's.
  box->view->RemoveElement(VString("column"), 2);
  box->RebuildParts();
  box->view->AddElement(VString("column"))->SetString(VString("name"), VString("c3"));
  box->RebuildParts();
  ASSERT_NE(box->GetPart(2, 2), nullptr);
  EXPECT_NE(box->GetPart(2, 2), header);
  EXPECT_EQ(box->GetPart(2, 2)->GetFormatString().ToUTF8(), "");
  EXPECT_EQ(box->GetPart(1, 2)->name.ToUTF8(), "c3");
}

// A header's or footer's name and variable changed on its part reach the view, so that a copy
// (and the stored form) keeps them; an untouched view stays as it was.
TEST(UndoCommands, ListBoxPartsKeepTheirHeaderAndFooterNames) {
  UndoDocument doc;
  VLayoutGrid* box = AddListBox(doc);
  const std::string untouched = Dump(box->view.Get());
  box->SyncViewFromParts();
  EXPECT_EQ(Dump(box->view.Get()), untouched);
  box->GetPart(2, 1)->variableName = VString("vHeader");
  box->GetPart(3, 2)->name = VString("Footer2");
  box->GetPart(2, 2)->name = VString();
  std::unique_ptr<LayoutObject> copy(box->Clone());
  auto* other = static_cast<VLayoutGrid*>(copy.get());
  EXPECT_EQ(other->GetPart(2, 1)->variableName.ToUTF8(), "vHeader");
  EXPECT_EQ(other->GetPart(2, 1)->name.ToUTF8(), "hc1");
  EXPECT_EQ(other->GetPart(3, 2)->name.ToUTF8(), "Footer2");
  EXPECT_EQ(other->GetPart(2, 2)->name.ToUTF8(), "");
  const VValueBag* header = box->view->GetElement(VString("column"), 2)->GetElement(VString("header"));
  ASSERT_NE(header, nullptr);
  EXPECT_FALSE(header->AttributeExists(VString("name")));
}

TEST(UndoStack, MenuItemTexts) {
  ASSERT_EQ(LoadFormEditorTexts(), VE_OK);
  UndoDocument doc;
  doc.Add("A", {}, true);
  doc.Add("B", {}, true);
  EXPECT_EQ(UndoMenuItemText(doc.d->GetUndo(), false).ToUTF8(), "Undo");
  doc.d->GroupSelection();
  EXPECT_EQ(UndoMenuItemText(doc.d->GetUndo(), false).ToUTF8(), "Undo Group");
  doc.d->Undo();
  EXPECT_EQ(UndoMenuItemText(doc.d->GetUndo(), true).ToUTF8(), "Redo Group");
  doc.d->OpenUndoGroupNamed(VString("Font Size"));
  doc.d->AddUndo(new VUndoObjSizingOptionsCmd(doc.d->GetPageFirstObject(-1)));
  EXPECT_EQ(UndoMenuItemText(doc.d->GetUndo(), false).ToUTF8(), "Undo Font Size");
}

TEST(UndoCommands, AnEmptyFontCommandUndoesToNothing) {
  UndoDocument doc;
  auto* font = new VUndoFontCmd;
  font->AddObject(doc.Add("no font"));
  EXPECT_EQ(font->CountObjects(), 0u);
  std::unique_ptr<VUndoCmd> inverse(font->Undo(*doc.d, true));
  ASSERT_NE(inverse, nullptr);
  EXPECT_EQ(static_cast<VUndoFontCmd*>(inverse.get())->CountObjects(), 0u);
  delete font;
}

TEST(UndoCommands, MovingPagesWithUndo) {
  UndoDocument doc;  // pages 0 and 1, on page 1
  doc.d->editable = true;
  doc.Add("on1");
  doc.d->MovePage(1000);  // a new page after the last
  EXPECT_EQ(doc.d->CountPages(), 2);
  EXPECT_EQ(doc.d->GetCurrentPage(), 2);
  doc.d->MovePage(-1);
  EXPECT_EQ(doc.d->GetCurrentPage(), 1);
  EXPECT_EQ(doc.Chain(), "on1");
  doc.d->Undo();  // back to page 2
  EXPECT_EQ(doc.d->GetCurrentPage(), 2);
  doc.d->Undo();  // the new page goes
  EXPECT_EQ(doc.d->CountPages(), 1);
  EXPECT_EQ(doc.d->GetCurrentPage(), 1);
  // Not editable: no page is made.
  doc.d->editable = false;
  doc.d->MovePage(1000);
  EXPECT_EQ(doc.d->CountPages(), 1);
}

TEST(UndoCommands, TheGroupWalkEndsAtTheObjectAfterTheGroup) {
  UndoDocument doc;
  doc.Add("A", {}, true);
  doc.Add("B", {}, true);
  GroupObject* group = doc.d->GroupSelection();
  LayoutObject* after = doc.Add("after");
  // A member chain that runs on past the group (as a damaged link would) still ends there.
  LayoutObject* last = group->GetLastChild();
  last->next = after;
  std::vector<std::string> names;
  for (LayoutGroupIterator it(group, true, true); LayoutObject* o = it.GetCurrent(); it.Advance())
    names.push_back(o->name.ToUTF8());
  last->next = nullptr;
  EXPECT_EQ(names, std::vector<std::string>({"A", "B"}));
}

TEST(UndoCommands, ACreationUndoneForGoodIsDeleted) {
  UndoDocument doc;
  doc.Add("A");
  doc.d->CreateObject(kObjectRect, 5, 5, true, true);
  doc.d->Undo(false);  // LeakSanitizer sees the object if it stayed
  EXPECT_EQ(doc.Chain(), "A");
  EXPECT_FALSE(doc.d->CanRedo());
}

TEST(UndoStack, ASavedStateDroppedFromTheRedoListIsForgotten) {
  UndoDocument doc;
  int value = 0;
  VUndoLayout& undo = doc.d->GetUndo();
  undo.BeginAction(8);
  undo.AddCommand(new UndoValueCmd(&value));
  undo.SetSavedMark();
  undo.Undo(*doc.d, true);
  ASSERT_NE(undo.GetSavedMark(), nullptr);
  undo.BeginAction(9);  // the saved state was on the redo side
  EXPECT_EQ(undo.GetSavedMark(), nullptr);
}

TEST(LayoutEditing, RestackingNothingThatMovesRecordsNothing) {
  UndoDocument doc;
  doc.Add("A", {}, true);
  doc.Add("B");
  doc.d->SendToBack();
  doc.d->SendBackward();
  EXPECT_FALSE(doc.d->CanUndo());
  EXPECT_EQ(doc.Chain(), "A B");
}

TEST(LayoutEditing, ReloadingDropsTheHistoryWithoutDeletingMethods) {
  UndoStore store;
  const sLONG id = store.AddMethod("code");
  UndoDocument doc(store.file.Get());
  auto* made = doc.d->CreateObject(kObjectSubform, 5, 5, true, true);
  made->SetObjectMethodID(id);
  std::vector<uBYTE> saved;
  ASSERT_TRUE(doc.d->Save(saved, false));
  doc.d->Undo();  // the creation waits on the redo side
  doc.d->changeCount = 0;
  ASSERT_EQ(doc.d->LoadFromBytes(saved, 0), 0);
  EXPECT_FALSE(doc.d->CanUndo() || doc.d->CanRedo());
  doc.d->ForgetUndo();
  EXPECT_TRUE(store.file->HasResource(kResType_MethodCode, id));
  EXPECT_EQ(doc.d->CountObjects(-1), 1);
}
