// The form editor's sample edited without a window, as search and replace in forms does: its
// Input form locked against another user's editor, a property changed with undo and redo, its
// objects duplicated, moved, grouped, deleted and the deletion undone, then saved
// into the structure and read back, and written as sources. With QZ_EDITED_STRUCTURE set the
// edits are made in that structure file and kept (examples/formdesign/tests/formdesign_edit.sh
// then shows the form at run time).
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "database/VDBQzTableProxy.h"
#include "database/VDatabaseStartupParameters.h"
#include "database/tests/OpenTestSupport.h"
#include "design/FormEditorUtilities.h"
#include "design/GroupObject.h"
#include "design/LayoutObject.h"
#include "design/VCurrentForm.h"
#include "design/VInMemoryDatabase.h"
#include "design/VLayoutDocument.h"
#include "design/VUndoCommands.h"
#include "design/formeditor/EditorMenuBars.h"
#include "design/formeditor/LayoutEditor.h"
#include "forms/VFormList.h"
#include "forms/records/VFormList.h"
#include "language/interpreter/QzProcessLanguage.h"
#include "platform/fenestra/VScrap.h"
#include "platform/storex/CDBQzBase.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzContext.h"
#include "platform/storex/CDBQzManager.h"
#include "resources/CPseudoResDBQz.h"
#include "resources/CPseudoResManager.h"
#include "resources/VQzUserLockManager.h"
#include "resources/QzResourceTypes.h"
#include "tools/FormSources.h"
#include "tools/MethodSourceTokens.h"
#include "tools/QzStructureBuilder.h"
#include "platform/pictor/tests/PictorTestEnvironment.h"

using namespace nexa;

namespace {

namespace fs = std::filesystem;

class FormEditing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    UseFixedInternationalSettings();
    ASSERT_TRUE(LoadProgramLanguage(QZ_SOURCE_DIR "/app/Resources"));
  }
  void SetUp() override {
    folder = PictorTempFolder();
    if (const char* kept = std::getenv("QZ_EDITED_STRUCTURE")) {
      structureFile = kept;
      return;
    }
    structureFile = folder + "/FormDesign.QZB";
    std::vector<std::string> problems;
    ASSERT_TRUE(BuildStructure(QZ_SOURCE_DIR "/examples/formdesign", structureFile, problems))
        << (problems.empty() ? "" : problems[0]);
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(folder, ec);
  }

  // The structure, its resources and its tables' names.
  struct OpenedForEditing {
    VRefPtr<CDBQzBase> base;
    VRefPtr<CPseudoResContainer> container;
    VInMemoryDatabase structure;
    OpenedForEditing(const std::string& file, bool writable) {
      VError err = VE_OK;
      base = CDBQzManager::RetainManager()->OpenBase(file, writable, err);
      if (!base) return;
      container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), !writable));
      DescribeTables(*base, structure);
    }
    ~OpenedForEditing() {
      if (container) container->Close(true);
      if (base) base->Close();
    }
    // The document of the Customers table's form of that name, loaded by an editor.
    VLayoutDocument* NewDocument(const char* name) {
      sLONG key = 0;
      for (sLONG id : container->GetResourceIDs(kResType_FormList)) {
        std::vector<uBYTE> block;
        if (container->GetResource(kResType_FormList, id, block) != 0) continue;
        std::unique_ptr<VFormList> list(VFormList::FromBlock(block));
        const sLONG index = list ? list->FindFormByName(VString(name)) : 0;
        if (index > 0 && list->GetFormAt(index, &key, nullptr)) break;
      }
      if (key == 0) return nullptr;
      auto* document = new VLayoutDocument(nullptr, key, key, container.Get(), false);
      document->structure = &structure;
      document->structureTable = 1;
      return document;
    }
  };

  // The host database opened on the structure, with the Customers table's Input form.
  struct OpenedHost {
    VRefPtr<VDatabaseStartupParameters> parameters;
    std::unique_ptr<open_test::StHostDatabase> database;
    VDBQzTableProxy* table = nullptr;
    VFormList* forms = nullptr;
    sLONG key = 0;  // 0: the form was not found
  };
  void OpenHost(OpenedHost& host) {
    InstallFormListServices();
    host.parameters = open_test::Parameters(structureFile, folder + "/FormDesign.QZD", true);
    host.database = std::make_unique<open_test::StHostDatabase>(host.parameters.Get());
    ASSERT_TRUE(host.database->database);
    host.table = (*host.database)->GetTableProxy(1);
    host.forms = (*host.database)->GetTableFormList(host.table);
    ASSERT_TRUE(host.forms);
    ASSERT_TRUE(host.forms->GetFormAt(host.forms->FindFormByName(VString("Input")), &host.key, nullptr));
  }

  std::string folder;
  std::string structureFile;
};

LayoutObject* Named(VLayoutDocument& d, const char* name) { return d.FindObjectByName(VString(name)); }

void SelectOnly(VLayoutDocument& d, std::initializer_list<LayoutObject*> objects) {
  d.DeselectAll();
  for (LayoutObject* o : objects) o->selected = 1;
}

}  // namespace

TEST_F(FormEditing, AWindowlessEditorEditsAndSavesTheInputForm) {
  std::string clone1, clone2, group;
  {
    OpenedForEditing opened(structureFile, true);
    ASSERT_TRUE(opened.container);
    VLayoutDocument* document = opened.NewDocument("Input");
    ASSERT_NE(document, nullptr);
    LayoutEditor editor(document);
    document->Release();
    ASSERT_TRUE(editor.LoadForm(-1));
    ASSERT_EQ(document->GetLoadError(), 0);
    ASSERT_EQ(editor.GetPageCount(), 1);
    const sLONG objects = document->CountObjects(-1);

    // A store read alone has no one else to lock against.
    ASSERT_TRUE(editor.RequestEditing(false));

    // Two clones of the rectangle, the second repeating the first's step.
    LayoutObject* rect = Named(*document, "shapeRect");
    ASSERT_NE(rect, nullptr);
    SelectOnly(*document, {rect});
    document->DuplicateSelection(20);
    LayoutObject* first = document->GetPageLastObject(-1);
    document->DuplicateSelection(20);
    LayoutObject* second = document->GetPageLastObject(-1);
    EXPECT_EQ(first->bounds, (LegacyRect{30, 30, 60, 120}));
    EXPECT_EQ(second->bounds, (LegacyRect{50, 50, 80, 140}));
    clone1 = first->name.ToUTF8();
    clone2 = second->name.ToUTF8();
    EXPECT_NE(clone1, "shapeRect");
    EXPECT_NE(clone1, clone2);

    // The rectangle's fill changed through the property list, undone and redone: the clones
    // keep the fill they were made with.
    SelectOnly(*document, {rect});
    const VQzColor fill = rect->drawingSpec.fillColor;
    PropertyDisplayer blue;
    blue.SetNumber(0xFFC0A0);  // #A0C0FF, red in the low byte
    ASSERT_TRUE(editor.SetSelectionProperty(222, blue, VString("Fill Color")));
    const VQzColor changed = rect->drawingSpec.fillColor;
    EXPECT_EQ(changed.GetRed() * 65536 + changed.GetGreen() * 256 + changed.GetBlue(), 0xA0C0FF);
    EXPECT_TRUE(changed.Differs(fill));
    editor.UndoRedo(true);
    EXPECT_TRUE(rect->drawingSpec.fillColor.Equals(fill));
    editor.UndoRedo(false);
    EXPECT_TRUE(rect->drawingSpec.fillColor.Equals(changed));


    // Both moved over the group box, then grouped.
    SelectOnly(*document, {first, second});
    document->OpenUndoGroup(8);
    document->AddUndo(new VUndoChangeBounds(VUndoChangeBounds::Capture({first, second})));
    for (LayoutObject* o : {first, second}) o->Offset(30, 150);
    GroupObject* made = document->GroupSelection();
    ASSERT_NE(made, nullptr);
    group = made->name.ToUTF8();
    EXPECT_EQ(made->bounds, (LegacyRect{180, 60, 230, 170}));

    // The oval deleted, and the deletion undone.
    SelectOnly(*document, {Named(*document, "shapeOval")});
    document->DeleteSelection(2);
    EXPECT_EQ(Named(*document, "shapeOval"), nullptr);
    editor.UndoRedo(true);
    ASSERT_NE(Named(*document, "shapeOval"), nullptr);
    EXPECT_EQ(document->CountObjects(-1), objects + 3);  // the clones and their group

    // A damaged clipboard pastes nothing.
    VRefPtr<VScrap> scrap = VRefPtr<VScrap>::Adopt(new VScrap);
    SelectOnly(*document, {rect});
    ASSERT_TRUE(document->WriteObjectsToScrap(scrap.Get(), true));
    const ScrapKind kind = VScrapKindManager::Get()->GetCode(VString(kLayoutObjectScrapKind));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(scrap->GetData(kind, bytes));
    scrap->Clear();
    scrap->PutData(kind, bytes.data(), bytes.size() - 6);
    EXPECT_FALSE(document->PasteFromScrap(scrap.Get()));
    EXPECT_EQ(document->CountObjects(-1), objects + 3);

    ASSERT_TRUE(document->SaveToStore());
    document->SetSavedMark();
  }
  // Read back from the structure.
  {
    OpenedForEditing opened(structureFile, false);
    ASSERT_TRUE(opened.container);
    VLayoutDocument* document = opened.NewDocument("Input");
    ASSERT_NE(document, nullptr);
    LayoutEditor editor(document);
    document->Release();
    ASSERT_TRUE(editor.LoadForm(-1));
    LayoutObject* g = Named(*document, group.c_str());
    ASSERT_NE(g, nullptr);
    ASSERT_TRUE(g->IsGroup());
    ASSERT_NE(g->GetFirstChild(), nullptr);
    EXPECT_EQ(g->GetFirstChild()->name.ToUTF8(), clone1);
    EXPECT_EQ(g->GetFirstChild()->bounds, (LegacyRect{180, 60, 210, 150}));
    EXPECT_EQ(g->GetLastChild()->name.ToUTF8(), clone2);
    EXPECT_NE(Named(*document, "shapeOval"), nullptr);

    // A save into a structure that cannot be written answers false and keeps the edits.
    SelectOnly(*document, {Named(*document, "shapeOval")});
    document->DeleteSelection(2);
    EXPECT_FALSE(document->SaveToStore());
    EXPECT_EQ(Named(*document, "shapeOval"), nullptr);
    EXPECT_TRUE(document->CanUndo());

    // The sources written from the structure list the clones in their group.
    std::vector<std::string> problems;
    ASSERT_TRUE(WriteFormSources(*opened.container, opened.structure, folder + "/sources", problems))
        << (problems.empty() ? "" : problems[0]);
  }
  std::ifstream in(folder + "/sources/tables/Customers/forms/Input.json");
  std::string json((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const size_t at = json.find("\"" + group + "\"");
  ASSERT_NE(at, std::string::npos) << json.substr(0, 400);
  EXPECT_NE(json.find("\"" + clone1 + "\"", at), std::string::npos);
  EXPECT_NE(json.find("\"" + clone2 + "\"", at), std::string::npos);
  EXPECT_NE(json.find("\"shapeOval\""), std::string::npos);
}


TEST_F(FormEditing, LoadingAFormRepairsLostMarkersThroughItsEditor) {
  if (std::getenv("QZ_EDITED_STRUCTURE")) GTEST_SKIP() << "only the editing is asked";
  OpenedHost host;
  ASSERT_NO_FATAL_FAILURE(OpenHost(host));
  open_test::StHostDatabase& database = *host.database;
  VDBQzTableProxy* table = host.table;
  VFormList* forms = host.forms;
  const sLONG key = host.key;
  auto setBreakCount = [&](uBYTE count) {
    VFormInfo* info = forms->NewFormInfoByKey(key);
    uBYTE descriptor[280];
    std::memcpy(descriptor, info->GetDescriptor(), sizeof descriptor);
    descriptor[228] = descriptor[229] = descriptor[230] = 0;
    descriptor[231] = count;
    descriptor[236] = descriptor[237] = 0;
    forms->UpdateDescriptor(key, descriptor, info->GetTrailingWord());
    info->Release();
  };
  auto descriptorWord = [&](size_t at) {
    VFormInfo* info = forms->NewFormInfoByKey(key);
    const sLONG value = sLONG(info->GetDescriptor()[at]) << 8 | info->GetDescriptor()[at + 1];
    info->Release();
    return value;
  };
  // A break count past 23 means the markers were lost: they are reset and stored back.
  setBreakCount(24);
  {
    // Made as search and replace does: the form of the table, in the open host database.
    LayoutEditor editor(table, key);
    ASSERT_EQ(editor.GetDocument()->database, database.database.Get());
    ASSERT_TRUE(editor.LoadForm(-1));
    EXPECT_GT(editor.GetDocument()->CountObjects(-1), 10);
  }
  EXPECT_EQ(descriptorWord(230), 1);  // the break count's low half
  EXPECT_EQ(descriptorWord(236), 240);
  EXPECT_EQ(descriptorWord(238), 15);
  EXPECT_EQ(descriptorWord(240), 200);
  EXPECT_EQ(descriptorWord(242), 220);
  setBreakCount(23);
  {
    LayoutEditor editor(table, key);
    ASSERT_TRUE(editor.LoadForm(-1));
  }
  EXPECT_EQ(descriptorWord(230), 23);
  EXPECT_EQ(descriptorWord(236), 0);
  // The current form reference finds the form's entry through its database.
  auto* current = new VCurrentForm(table);
  EXPECT_EQ(current->GetDatabase(), database.database.Get());
  current->SetForm(key, VString("Input"));
  VFormInfo* info = current->GetFormInfo();
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->GetName().ToUTF8(), "Input");
  info->Release();
  current->Release();
  // The sample has no menu bars: the pop-up offers none, the list is empty.
  std::vector<VString> names;
  std::vector<sLONG> ids, positions;
  BuildMenuBarPopup(*database.database, names, ids);
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(ids, std::vector<sLONG>({0}));
  names.clear();
  sLONG chosen = 0;
  EXPECT_EQ(ListMenuBars(*database.database, names, positions, 1, chosen), 0);
  EXPECT_TRUE(names.empty());
  EXPECT_EQ(chosen, -1);
}

namespace {

std::vector<std::string> gLockRefusals;

// Stands for "alreadyedit": notes the texts and the object, shows nothing.
IQzLockedDialog* NoteLockRefusal(VValueBag& request, const VValueBag*, const VString& message,
                                 const VString& explanation, void*, bool) {
  VString name;
  request.GetString(VString("object_name"), name);
  gLockRefusals.push_back(message.ToUTF8() + " " + explanation.ToUTF8() + " " + name.ToUTF8());
  return nullptr;
}

}  // namespace

// Two editors of one form: the second is refused while the first edits it and stays read-only
// (the lock table knows no owners: the same program's second editor is refused too); once the
// first editor closes, the second one takes the form.
TEST_F(FormEditing, ASecondEditorOfALockedFormIsRefused) {
  if (std::getenv("QZ_EDITED_STRUCTURE")) GTEST_SKIP() << "only the editing is asked";
  OpenedHost host;
  ASSERT_NO_FATAL_FAILURE(OpenHost(host));
  VDBQzTableProxy* table = host.table;
  const sLONG key = host.key;
  SetLockedDialogFactory(NoteLockRefusal);
  gLockRefusals.clear();

  auto first = std::make_unique<LayoutEditor>(table, key);
  ASSERT_TRUE(first->LoadForm(-1));
  ASSERT_TRUE(first->RequestEditing(false));
  EXPECT_TRUE(first->GetDocument()->HoldsEditLock());
  {
    LayoutEditor again(table, key);
    ASSERT_TRUE(again.LoadForm(-1));
    EXPECT_FALSE(again.RequestEditing(false));
  }
  EXPECT_TRUE(first->CheckModifiable());
  gLockRefusals.clear();

  LayoutEditor second(table, key);
  ASSERT_TRUE(second.LoadForm(-1));
  EXPECT_TRUE(second.GetDocument()->AcquireEditLock(false, false));  // refused
  EXPECT_FALSE(second.CheckModifiable());
  EXPECT_FALSE(second.GetDocument()->lockOk);
  // "alreadyedit" names the form and who edits it.
  ASSERT_EQ(gLockRefusals.size(), 1u);
  EXPECT_EQ(gLockRefusals[0].rfind("The form \"Input\" is being edited by ", 0), 0u) << gLockRefusals[0];
  EXPECT_NE(gLockRefusals[0].find("read-only"), std::string::npos) << gLockRefusals[0];
  // Read-only: a change through the property list is refused and records nothing.
  LayoutObject* rect = Named(*second.GetDocument(), "shapeRect");
  ASSERT_NE(rect, nullptr);
  rect->selected = 1;
  PropertyDisplayer left;
  left.SetNumber(300);
  EXPECT_FALSE(second.SetSelectionProperty(210, left, VString("Left")));
  EXPECT_NE(rect->bounds.left, 300);
  EXPECT_FALSE(second.GetDocument()->CanUndo());

  // The first user's hold of its own keeps the form locked after its editing lock went.
  ASSERT_TRUE(first->GetDocument()->AcquireUserLock());
  first->GetDocument()->ReleaseEditLock();
  EXPECT_FALSE(second.RequestEditing(false));
  first->GetDocument()->ReleaseUserLock();
  first->GetDocument()->AcquireEditLock(false, false);
  first.reset();  // the first editor closes
  EXPECT_TRUE(second.RequestEditing(false));
  EXPECT_TRUE(second.SetSelectionProperty(210, left, VString("Left")));
  EXPECT_EQ(second.GetDocument()->FindObjectByName(VString("shapeRect"))->bounds.left, 300);

  // Forms not stored yet have no key to lock by: two users' new forms do not refuse each other.
  LayoutEditor fresh(table, 0), otherFresh(table, 0);
  EXPECT_FALSE(fresh.GetDocument()->AcquireEditLock(false, false));
  EXPECT_FALSE(otherFresh.GetDocument()->AcquireEditLock(false, false));
  EXPECT_FALSE(fresh.GetDocument()->HoldsEditLock());
  SetLockedDialogFactory(nullptr);
}
