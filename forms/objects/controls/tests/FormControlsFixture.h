#pragma once
// What the tests of the controls share: a database built from form sources, a form of it loaded
// for entry with its input controller, its objects by name, and the events they raise recorded
// instead of running their methods.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VQzDatabase.h"
#include "forms/EntryValidation.h"
#include "forms/VFormContext.h"
#include "forms/VFormListContext.h"
#include "forms/VFormList.h"
#include "forms/objects/FormObjectPasses.h"
#include "forms/objects/controls/ControlFactory.h"
#include "forms/objects/controls/VFormObject_Control.h"
#include "forms/records/VFormList.h"
#include "forms/records/VFormRecords.h"
#include "forms/saisierec.h"
#include "tools/MethodSourceTokens.h"

namespace formtests {

using nexa::sLONG;
using nexa::sWORD;
using nexa::VRect;
using nexa::VString;

// The events the recording handler saw, as "name:code"; every method answers gAnswer (as its $0
// and as its status).
inline std::vector<std::string>* gEvents = nullptr;
inline sLONG gAnswer = 0;

inline sWORD RecordEvent(VFormContext&, VObjectRecord& record, sLONG event, sLONG* outResult) {
  if (gEvents) gEvents->push_back(record.name.ToUTF8() + ":" + std::to_string(event));
  if (outResult) *outResult = gAnswer;
  return sWORD(gAnswer);
}

class FormObjectsFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Dates and numbers as the system writes them, the same on every machine.
    UseFixedInternationalSettings();
    InstallFormListServices();
  }

  // Opens the structure with the sources (path in the source folder -> text).
  void Open(const char* structure, const std::map<std::string, std::string>& sources) {
    InstallFormObjectFactory();
    db = std::make_unique<DatabaseCommandRunner>(structure, sources);
    ASSERT_TRUE(db->IsOpen()) << db->Problems();
    gEvents = &events;
    gAnswer = 0;
  }

  void TearDown() override {
    gEvents = nullptr;
    form.reset();
    controller.reset();
    db.reset();
  }

  // Loads a form of the table (or a project form) for entry and prepares its objects.
  VFormContext* Load(const char* name, bool ofTable, bool listForm = false) {
    VQzDatabase* database = reinterpret_cast<VQzDatabase*>(db->Database());
    VDBQzTableProxy* table = ofTable ? database->GetTableProxy(db->TableNumber("Person")) : nullptr;
    VFormList* list = ofTable ? database->GetTableFormList(table) : database->GetProjectFormList();
    EXPECT_NE(list, nullptr);
    if (!list) return nullptr;
    VFormInfo* info = list->NewFormInfoByName(VString(name));
    EXPECT_NE(info, nullptr);
    if (!info) return nullptr;
    if (listForm)
      form = std::make_unique<VFormListContext>(database, db->LanguageContext(), table, 1);
    else
      form = std::make_unique<VFormContext>(database, db->LanguageContext(), table, 0);
    controller = std::make_unique<saisierec>(database, db->LanguageContext(), table, 0);
    controller->SetFormContext(form.get());
    form->SetInputController(controller.get());
    bool loaded = form->LoadForm(info, nullptr, true, true, false);
    info->Release();
    EXPECT_TRUE(loaded) << form->GetLoadErrorText().ToUTF8();
    PrepareFormObjects(*form);
    return form.get();
  }

  template <class T = VFormObject_Control>
  T* Object(const char* name) {
    VObjectRecord* record = form ? form->FindObjectRecordByName(VString(name)) : nullptr;
    return record ? dynamic_cast<T*>(GetRecordFormObject(record)) : nullptr;
  }

  // Records the events the objects raise instead of running their methods.
  void RecordEvents() { VFormContext::SetObjectEventHandler(&RecordEvent); }

  static VFormMouseEvent At(const VFormObject* object, sLONG clicks = 1, bool inside = true) {
    VRect bounds;
    object->GetWindowBounds(bounds);
    VFormMouseEvent event;
    event.where.h = sWORD(inside ? bounds.GetCenter().GetX() : bounds.GetRight() + 50);
    event.where.v = sWORD(inside ? bounds.GetCenter().GetY() : bounds.GetBottom() + 50);
    event.clickCount = clicks;
    return event;
  }

  static void Click(VFormObject_Control* object, bool inside = true, sLONG clicks = 1) {
    object->MouseDownWithDrag(At(object, clicks), false);
    object->MouseUp(At(object, clicks, inside));
  }

  // The selected element of an array.
  double Selected(const char* array) {
    EXPECT_EQ(db->Run(std::string("vSelected:=") + array), 0);
    return db->Number("vSelected");
  }

  std::unique_ptr<DatabaseCommandRunner> db;
  std::unique_ptr<VFormContext> form;
  std::unique_ptr<saisierec> controller;
  std::vector<std::string> events;
};


}  // namespace formtests
