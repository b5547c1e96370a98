// The query editor on the program's form "Query": the query typed comes back as a formula that
// the search runs, the destination chosen maps to the search mode and back one to one, a query
// that does not read runs nothing, and the form's check routine tells why a query does not read.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>
#include <string>

#include "app/base/VQzDialogResponder.h"
#include "commands/tests/RecordFixtures.h"
#include "database/NativeMethodRegistry.h"
#include "database/VDBTableContext.h"
#include "database/VQueryLines.h"
#include "database/VQuerySettings.h"
#include "forms/VFormContext.h"
#include "forms/input/VQzEventDispatcher.h"
#include "forms/records/VFormRecords.h"
#include "database/VDBQzTableProxy.h"
#include "lists/VEnumManager.h"
#include "platform/storex/CDBQzField.h"
#include "lists/VTree.h"
#include "lists/view/VTreeView.h"
#include "forms/saisierec.h"
#include "platform/winsys/WindowServerKeys.h"
#include "ui/dialogs/FormulaEditorDialog.h"
#include "ui/dialogs/LegacyQueryEditor.h"
#include "ui/dialogs/QueryEditorDialog.h"
#include "ui/dialogs/tests/DialogSessionTest.h"

using namespace nexa;

namespace {

const char* kQueryEditorStructure = R"(<base name="Queries" uuid="5A1E0C0DE0000000000000000000D1C7">
  <table name="Person"><field name="name" type="10" limiting_length="40"/><field name="age" type="4"/></table>
  <table name="City"><field name="title" type="10" limiting_length="40"/><field name="size" type="4"/><field name="big" type="1"/>
    <field name="photo" type="12"/><field name="kind" type="10" limiting_length="20"/></table>
</base>)";

class QueryEditorDialog : public DialogSessionTest {
 protected:
  void SetUp() override {
    OpenDialogSession(kQueryEditorStructure);
    present = false;
    ASSERT_EQ(db->Run(SavePeopleMethod({{"Ada", 36}, {"Bruno", 52}})), 0) << db->ParseErrors();
  }
  void TearDown() override { CloseDialogSession(); }
  void Answer(const char* query, const char* destination, const char* hit = "bOK") {
    QzDialogAnswer answer;
    answer.hit = hit;
    answer.values = {{"C_QueryString", VString(query)}, {"C_QueryDestination", VString(destination)}};
    db->Responder().Push(answer);
  }
  VDBQzTableProxy* Person() { return db->Table(1)->GetTableProxy(); }
  VDBQzTableProxy* City() { return db->Table(2)->GetTableProxy(); }
};

TEST_F(QueryEditorDialog, TheQueryTypedComesBackAsAFormulaThatTheSearchRuns) {
  Answer("[Person]age>40", "1");
  VQueryLines lines;
  VQuerySettings settings;
  ASSERT_TRUE(RunQueryEditor(Person(), lines, settings, 0, 0));
  ASSERT_EQ(db->Responder().GetRequests().size(), 1u);
  EXPECT_EQ(db->Responder().GetRequests()[0].form, "Query");
  ASSERT_NE(lines.GetFormula(), nullptr);
  EXPECT_EQ(lines.CountLines(), 0);
  ASSERT_TRUE(db->Table(1)->QueryByFormula(db->LanguageContext(), &lines, &settings));
  EXPECT_EQ(db->Table(1)->GetSelectionCount(), 1) << "Bruno alone is over 40";

  // The query command without criteria asks the same form.
  Answer("[Person]age<40", "1");
  ASSERT_EQ(db->Run("QUERY([Person])\rvOK:=OK\rvName:=[Person]name"), 0) << db->ParseErrors();
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Table(1)->GetSelectionCount(), 1);
  EXPECT_EQ(db->Text("vName"), "Ada");

  // So does the query by formula without a formula.
  Answer("[Person]name=\"Bruno\"", "1");
  ASSERT_EQ(db->Run("ALL RECORDS([Person])\rQUERY BY FORMULA([Person])\rvOK:=OK\rvName:=[Person]name"), 0)
      << db->ParseErrors();
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Table(1)->GetSelectionCount(), 1);
  EXPECT_EQ(db->Text("vName"), "Bruno");
  EXPECT_EQ(db->Responder().GetRequests().back().form, "Query");
}

TEST_F(QueryEditorDialog, TheDestinationMapsToTheSearchModeAndBackOneToOne) {
  for (uBYTE mode = kSearchIn_Table; mode <= kSearchIn_TableAddedToSelection; ++mode) {
    const sLONG choice = QueryDestinationChoice(mode);
    EXPECT_EQ(choice, mode + 1);
    uBYTE back = 99;
    ASSERT_TRUE(SearchInOfQueryDestination(choice, back));
    EXPECT_EQ(back, mode) << "a choice the user keeps gives the mode it was shown for";
    // Through the form: the choice kept is read back as the same mode.
    Answer("[Person]age>0", std::to_string(choice).c_str());
    VQueryLines lines;
    VQuerySettings settings;
    settings.SetSearchIn(mode);
    ASSERT_TRUE(RunQueryEditor(Person(), lines, settings, 0, 0));
    EXPECT_EQ(settings.GetSearchIn(), mode);
    EXPECT_EQ(settings.GetChangeCount(), 1);
  }
  uBYTE untouched = 7;
  for (sLONG none : {0, 5, -1}) EXPECT_FALSE(SearchInOfQueryDestination(none, untouched)) << none;
  EXPECT_EQ(untouched, 7);
}

TEST_F(QueryEditorDialog, AQueryThatDoesNotReadOrACancelLeavesTheLinesAndTheSettings) {
  const struct {
    const char* query;
    const char* hit;
  } cases[] = {{"[Person]age>", "bOK"}, {"", "bOK"}, {"[Person]age>40", "bCancel"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.query) + " " + c.hit);
    Answer(c.query, "2", c.hit);
    VQueryLines lines;
    lines.AddLine(Person(), 2, 1, 0, DBQzValue::Integer(36));
    VQuerySettings settings;
    EXPECT_FALSE(RunQueryEditor(Person(), lines, settings, 0, 0));
    EXPECT_EQ(lines.CountLines(), 1);
    EXPECT_EQ(lines.GetFormula(), nullptr);
    EXPECT_EQ(settings.GetSearchIn(), kSearchIn_Table);
    EXPECT_EQ(settings.GetChangeCount(), 0);
  }
}

TEST_F(QueryEditorDialog, TheCheckRoutineIsEmptyForAQueryThatReadsAndTellsWhyOtherwise) {
  InstallNativeMethodFinder();
  StNativeMethodRegistration offered(db->Database(), {{"C_CHECK_SYNTAX", &CheckQuerySyntaxNativeMethod}});
  ASSERT_EQ(db->Run("vGood:=C_CHECK_SYNTAX(\"[Person]age>40\")\rvBad:=C_CHECK_SYNTAX(\"[Person]age>\")\r"
                    "vEmpty:=C_CHECK_SYNTAX(\"\")"),
            0)
      << db->ParseErrors();
  EXPECT_EQ(db->Text("vGood"), "");
  EXPECT_NE(db->Text("vBad"), "");
  EXPECT_NE(db->Text("vEmpty"), "");
}

// Query dialogs of two processes open during each other's modal loops: each one's check reads
// its own table, whichever closes first.
TEST_F(QueryEditorDialog, EachOpenQueryDialogChecksAgainstItsOwnTable) {
  InstallNativeMethodFinder();
  StNativeMethodRegistration offered(db->Database(), {{"C_CHECK_SYNTAX", &CheckQuerySyntaxNativeMethod}});
  // The other process's context is only a key here: its dialog's state is never run in.
  int otherProcess = 0;
  auto* other = reinterpret_cast<VDBLanguageContext*>(&otherProcess);
  auto check = [&](const char* query) {
    EXPECT_EQ(db->Run(std::string("vMessage:=C_CHECK_SYNTAX(\"") + query + "\")"), 0) << db->ParseErrors();
    return db->Text("vMessage");
  };
  auto a = std::make_unique<StQueryFormState>(db->LanguageContext(), 1, false);
  {
    const StQueryFormState b(other, 2, false);
    EXPECT_EQ(StQueryFormState::Find(other), &b);
    EXPECT_EQ(StQueryFormState::Find(db->LanguageContext()), a.get());
    EXPECT_EQ(StQueryFormState::Find(db->LanguageContext())->Table(), 1) << "A checks with its own table";
    EXPECT_EQ(check("[Person]age>40"), "");
    EXPECT_NE(check("[Person]age>"), "");
    a.reset();
    EXPECT_EQ(StQueryFormState::Find(other), &b) << "closing A leaves B's state";
    EXPECT_EQ(StQueryFormState::Find(other)->Table(), 2);
    EXPECT_EQ(StQueryFormState::Find(db->LanguageContext()), nullptr);
  }
  EXPECT_EQ(StQueryFormState::Find(other), nullptr);
}

// --- the line editor of "Search Form" ------------------------------------------------------

std::string Columns(const QueryLinesEditor& editor) {
  std::string out;
  for (sLONG n = 1; n <= editor.CountLines(); ++n) {
    if (n > 1) out += " | ";
    out += editor.ConjunctionText(n).ToUTF8() + ":" + editor.FieldText(n).ToUTF8() + ":" +
           editor.ComparisonText(n).ToUTF8() + ":" + editor.ValueText(n).ToUTF8();
  }
  return out;
}

TEST_F(QueryEditorDialog, TheLineEditorStartsOnOneEmptyLineAndAcceptsOnceItHasAFieldAndAComparison) {
  VQueryLines none;
  QueryLinesEditor editor(Person(), none);
  ASSERT_EQ(editor.CountLines(), 1);
  EXPECT_EQ(editor.GetCurrentLine(), 1);
  EXPECT_FALSE(editor.CanAccept());
  EXPECT_FALSE(editor.SetField(0));
  EXPECT_FALSE(editor.SetField(9)) << "no such field";
  ASSERT_TRUE(editor.SetField(2));
  EXPECT_FALSE(editor.CanAccept()) << "no comparison yet";
  editor.SetComparison(3);
  editor.SetValueText(VString("40"));
  EXPECT_TRUE(editor.CanAccept());
  EXPECT_EQ(Columns(editor), ":[Person]age:is greater than:40");
  // Handed over, the value is the field's kind: the search finds Bruno.
  VQueryLines lines;
  lines.AddLine(Person(), 1, 1, 0, DBQzValue::String(VString("kept until now")));
  editor.HandOver(lines);
  ASSERT_EQ(lines.CountLines(), 1);
  VDBQzTableProxy* table = nullptr;
  sWORD field = 0;
  sLONG comparison = 0, conjunction = 9;
  DBQzValue value;
  ASSERT_TRUE(lines.GetLine(1, &table, &field, &comparison, &conjunction, &value));
  EXPECT_EQ(field, 2);
  EXPECT_EQ(comparison, 3);
  EXPECT_EQ(conjunction, 0);
  EXPECT_NE(value.GetKind(), DBQzValue::kString);
  VQuerySettings settings;
  ASSERT_TRUE(db->Table(1)->QueryByFormula(db->LanguageContext(), &lines, &settings));
  EXPECT_EQ(db->Table(1)->GetSelectionCount(), 1);
}

TEST_F(QueryEditorDialog, TheLineEditorAddsInsertsAndDeletesLinesKeepingTheFirstUnjoined) {
  VQueryLines lines;
  lines.AddLine(Person(), 1, 1, 0, DBQzValue::String(VString("Ada")));
  lines.AddLine(Person(), 2, 5, 2, DBQzValue::Integer(40));
  QueryLinesEditor editor(Person(), lines);
  EXPECT_EQ(Columns(editor), ":[Person]name:is equal to:Ada | Or:[Person]age:is less than:40");
  editor.AddLine();
  EXPECT_EQ(editor.GetCurrentLine(), 3);
  EXPECT_EQ(editor.ConjunctionText(3).ToUTF8(), "And");
  editor.InsertLine(1);
  EXPECT_EQ(editor.GetCurrentLine(), 1);
  EXPECT_EQ(editor.ConjunctionText(1).ToUTF8(), "");
  EXPECT_EQ(editor.ConjunctionText(2).ToUTF8(), "And") << "the old first line is joined now";
  editor.InsertLine(9);
  EXPECT_EQ(editor.CountLines(), 5) << "past the lines: added at the end";
  editor.DeleteLine(1);
  EXPECT_EQ(editor.ConjunctionText(1).ToUTF8(), "") << "the new first line is unjoined";
  editor.DeleteLine(4);
  EXPECT_EQ(editor.CountLines(), 3);
  EXPECT_EQ(editor.GetCurrentLine(), 3);
  editor.DeleteLine(7);
  EXPECT_EQ(editor.CountLines(), 3);
  editor.ClearAll();
  EXPECT_EQ(Columns(editor), ":::");
}

TEST_F(QueryEditorDialog, TheLineEditorSavesAndLoadsQueryFiles) {
  const std::string dir = testing::TempDir() + "/qz-legacy-query-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  VQueryLines lines;
  lines.AddLine(Person(), 1, 7, 0, DBQzValue::String(VString("Br")));
  lines.AddLine(Person(), 2, 4, 3, DBQzValue::Integer(50));
  QueryLinesEditor saved(Person(), lines);
  ASSERT_TRUE(saved.Save(dir + "/q.qdf"));
  std::ifstream in(dir + "/q.qdf", std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 4u + 2 * 270 + 2 * 12);
  EXPECT_EQ(uint8_t(bytes[0]), 0x27);
  EXPECT_EQ(uint8_t(bytes[1]), 0x0F);
  VQueryLines none;
  QueryLinesEditor loaded(Person(), none);
  ASSERT_TRUE(loaded.Load(dir + "/q.qdf"));
  EXPECT_EQ(Columns(loaded), Columns(saved));
  // A truncated file changes nothing.
  std::ofstream(dir + "/cut.qdf", std::ios::binary) << bytes.substr(0, 100);
  EXPECT_FALSE(loaded.Load(dir + "/cut.qdf"));
  EXPECT_EQ(Columns(loaded), Columns(saved));
  EXPECT_FALSE(loaded.Load(dir + "/missing.qdf"));
  std::filesystem::remove_all(dir);
}

// Lines on another table than the main one keep it: shown, typed, saved and handed over as
// that table's fields, never as the main table's fields of the same numbers.
TEST_F(QueryEditorDialog, TheLineEditorKeepsTheTableOfALineOnAnotherTable) {
  VQueryLines lines;
  lines.AddLine(City(), 1, 1, 0, DBQzValue::String(VString("Paris")));
  lines.AddLine(City(), 3, 1, 1, DBQzValue::Boolean(true));
  lines.AddLine(Person(), 2, 3, 1, DBQzValue::Integer(40));
  QueryLinesEditor editor(Person(), lines);
  EXPECT_EQ(Columns(editor), ":[City]title:is equal to:Paris | And:[City]big:is equal to:True | "
                             "And:[Person]age:is greater than:40");
  EXPECT_TRUE(editor.IsBooleanLine(2)) << "[City]big, where [Person] has no field 3";
  editor.SelectLine(2);
  editor.SetValueText(VString("x"));
  EXPECT_EQ(editor.ValueText(2).ToUTF8(), "True") << "a boolean line takes no text";
  VQueryLines out;
  editor.HandOver(out);
  ASSERT_EQ(out.CountLines(), 3);
  const struct {
    VDBQzTableProxy* table;
    sWORD field;
    DBQzValue::Kind kind;
  } expected[] = {{City(), 1, DBQzValue::kString}, {City(), 3, DBQzValue::kBoolean}, {Person(), 2, DBQzValue::kInteger}};
  for (sLONG n = 1; n <= 3; ++n) {
    VDBQzTableProxy* table = nullptr;
    sWORD field = 0;
    DBQzValue value;
    ASSERT_TRUE(out.GetLine(n, &table, &field, nullptr, nullptr, &value));
    EXPECT_EQ(table, expected[n - 1].table) << n;
    EXPECT_EQ(field, expected[n - 1].field) << n;
    EXPECT_EQ(value.GetKind(), expected[n - 1].kind) << n;
  }

  // Saved: the second line names table 2 and its boolean is stored big-endian, as a known field's.
  const std::string dir = testing::TempDir() + "/qz-legacy-query-tables-" + std::to_string(::getpid());
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(editor.Save(dir + "/q.qdf"));
  std::ifstream in(dir + "/q.qdf", std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), 4u + 3 * 270 + 3 * 12);
  const size_t second = 4 + 270;
  EXPECT_EQ(bytes.substr(second, 4), std::string("\0\3\0\2", 4)) << "field 3 of table 2";
  EXPECT_EQ(bytes.substr(second + 8, 2), std::string("\0\1", 2));
  VQueryLines none;
  QueryLinesEditor loaded(Person(), none);
  ASSERT_TRUE(loaded.Load(dir + "/q.qdf"));
  EXPECT_EQ(Columns(loaded), Columns(editor));
  EXPECT_TRUE(loaded.IsBooleanLine(2));
  EXPECT_EQ(loaded.GetLine(1).table, 2);

  // A line on a table the database lacks refuses the file, the lines kept.
  bytes[4 + 3] = 9;
  std::ofstream(dir + "/other.qdf", std::ios::binary) << bytes;
  VString error;
  EXPECT_FALSE(loaded.Load(dir + "/other.qdf", &error));
  EXPECT_EQ(error.ToUTF8(), "A line of the query file is on a table this database does not have.");
  EXPECT_EQ(Columns(loaded), Columns(editor));
  std::filesystem::remove_all(dir);
}

// Through the dialog: the editor's value entry read at the accept, the button within the
// selection giving the destination; a cancel leaves the caller's lines.
// Played as a user: Return in the value entry takes the value typed and goes on to a new line
// (the default button is not pressed), the focus in the fields list; a field and a comparison
// clicked in their lists go to that new line, each sending the focus on to the next entry.
TEST_F(QueryEditorDialog, ReturnInTheSearchFormsValueGoesOnToANewLineAndTheFocusFollows) {
  ASSERT_TRUE(HasLegacyQueryEditorForm());
  InstallTreeViewServices();  // the lists show in their views
  present = true;
  std::vector<std::string> focused;
  const auto noteFocus = [&] {
    saisierec* controller = GetWindowFormController(Front());
    VObjectRecord* current = controller ? controller->GetCurrentObject() : nullptr;
    focused.push_back(current ? current->name.ToUTF8() : std::string());
  };

  // The entries' places in the form (left + 20, top + 8).
  // The line's value shows in its entry (40): typed over.
  actions.push_back([&] { server.InjectClick(Front(), 450, 70, kWSButtonLeft, 1); });
  actions.push_back([&] { server.InjectKey(kKeyHome, 0); });
  actions.push_back([&] { server.InjectKey(kKeyEnd, kWSModShift); });
  actions.push_back([&] { server.InjectText("45"); });
  actions.push_back([&] { server.InjectKey(kKeyReturn, 0); });
  actions.push_back(noteFocus);
  actions.push_back([&] { server.InjectClick(Front(), 30, 42, kWSButtonLeft, 1); });   // the first field
  actions.push_back(noteFocus);
  actions.push_back([&] { server.InjectClick(Front(), 280, 60, kWSButtonLeft, 1); });  // a comparison
  actions.push_back(noteFocus);
  actions.push_back([&] { server.InjectClick(Front(), 400, 375, kWSButtonLeft, 1); });  // "In selection"
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });  // only if the dialog stayed
  VQueryLines lines;
  lines.AddLine(Person(), 2, 3, 0, DBQzValue::Integer(40));
  VQuerySettings settings;
  ASSERT_TRUE(RunLegacyQueryEditor(Person(), lines, settings, 0, 0));
  actions.clear();
  EXPECT_EQ(focused, (std::vector<std::string>{"lfields", "lcomp", "rechval"}));
  ASSERT_EQ(lines.CountLines(), 2);
  sWORD field = 0;
  sLONG comparison = 0, conjunction = 0;
  DBQzValue value;
  ASSERT_TRUE(lines.GetLine(1, nullptr, &field, &comparison, nullptr, &value));
  EXPECT_EQ(field, 2);
  EXPECT_EQ(comparison, 3);
  EXPECT_EQ(value.GetInteger(), 45);
  ASSERT_TRUE(lines.GetLine(2, nullptr, &field, &comparison, &conjunction, nullptr));
  EXPECT_EQ(field, 1);
  EXPECT_EQ(comparison, 2);
  EXPECT_EQ(conjunction, 1);
  EXPECT_EQ(settings.GetSearchIn(), kSearchIn_Selection);
}

// The fields list of each kind the form offers, as "name=reference" with a table's fields in
// brackets after it: the main table's; those a value compares with; every table's.
TEST_F(QueryEditorDialog, TheSearchFormsFieldListsOfEachKind) {
  const auto describe = [](const VTree& list) {
    std::string out;
    const std::function<void(const VTree&)> walk = [&](const VTree& tree) {
      for (sLONG i = 1; i <= tree.GetItemCount(); ++i) {
        const VTreeItem* item = tree.GetItemAt(i);
        out += item->GetTextRef().ToUTF8() + "=" + std::to_string(item->GetRef());
        if (item->HasSubList()) {
          out += "[";
          walk(*item->GetSubList());
          out += "]";
        }
        out += " ";
      }
    };
    walk(list);
    return out;
  };
  auto list = VRefPtr<VTree>::Adopt(new VTree);
  FillSearchFieldList(list.Get(), City(), 1);
  EXPECT_EQ(describe(*list), "title=1 size=2 big=3 photo=4 kind=5 ");
  FillSearchFieldList(list.Get(), City(), 2);
  EXPECT_EQ(describe(*list), "title=1 size=2 big=3 kind=5 ") << "no picture";
  FillSearchFieldList(list.Get(), Person(), 3);
  EXPECT_EQ(describe(*list), "Person=0[name=1 age=2 ] City=0[title=131073 size=131074 big=131075 photo=131076 kind=131077 ] ");
}

// A line on a field with a choice list takes its value from the list's items.
TEST_F(QueryEditorDialog, TheLineEditorOffersTheChoiceListOfALinesField) {
  ASSERT_EQ(db->Run(R"(vKinds:=New list
Append list item(vKinds;"small";1)
Append list item(vKinds;"big";2)
Save choice list(vKinds;"Kinds"))"),
            0)
      << db->ParseErrors();
  sLONG id = 0;
  ASSERT_TRUE(GetDatabaseEnumManager(db->Database())->FindIdByName(VString("Kinds"), &id));
  VRefPtr<DBQzBag> extra = DBQzBag::New();
  extra->SetLong("enumeration_id", id);
  ASSERT_EQ(City()->RetainField(5)->SetExtraProperties(extra.Get(), nullptr), VE_OK);
  VQueryLines lines;
  lines.AddLine(City(), 5, 1, 0, DBQzValue::String(VString("big")));
  lines.AddLine(City(), 1, 1, 1, DBQzValue::String(VString("Paris")));
  QueryLinesEditor editor(City(), lines);
  const std::vector<VString> texts = editor.ChoiceTexts(1);
  ASSERT_EQ(texts.size(), 2u);
  EXPECT_EQ(texts[0].ToUTF8(), "small");
  EXPECT_EQ(texts[1].ToUTF8(), "big");
  EXPECT_TRUE(editor.ChoiceTexts(2).empty()) << "a field without a list";
  EXPECT_TRUE(editor.ChoiceTexts(3).empty()) << "no such line";

  // In the form: the list's pop-up stands for the value entry, the line's value shown first; the
  // second item chosen becomes the line's value.
  present = true;
  std::string shown;
  actions.push_back([&] {
    saisierec* controller = GetWindowFormController(Front());
    VFormContext* form = controller ? controller->GetFormContext() : nullptr;
    for (const char* name : {"rechval", "enumrechval"}) {
      VObjectRecord* record = form ? form->FindObjectRecordByName(VString(name)) : nullptr;
      VFormObject* object = record ? GetRecordFormObject(record) : nullptr;
      shown += std::string(name) + (object && !object->IsHidden() ? "+ " : "- ");
    }
    ASSERT_EQ(db->Run("vFirst:=enumrechval{0}\renumrechval:=1"), 0);
  });
  actions.push_back([&] { server.InjectClick(Front(), 400, 375, kWSButtonLeft, 1); });  // "In selection"
  actions.push_back([&] { server.InjectKey(kKeyEscape, 0); });
  VQuerySettings settings;
  ASSERT_TRUE(RunLegacyQueryEditor(City(), lines, settings, 0, 0));
  actions.clear();
  EXPECT_EQ(shown, "rechval- enumrechval+ ");
  EXPECT_EQ(db->Text("vFirst"), "big");
  DBQzValue value;
  ASSERT_TRUE(lines.GetLine(1, nullptr, nullptr, nullptr, nullptr, &value));
  EXPECT_EQ(value.GetText().ToUTF8(), "small");
}

TEST_F(QueryEditorDialog, TheSearchFormRunsWithinTheSelectionOrLeavesTheLinesOnACancel) {
  ASSERT_TRUE(HasLegacyQueryEditorForm());
  for (const char* hit : {"bOK2", "bCancel"}) {
    SCOPED_TRACE(hit);
    QzDialogAnswer answer;
    answer.hit = hit;
    answer.values = {{"rechval", VString("45")}};
    db->Responder().Push(answer);
    VQueryLines lines;
    lines.AddLine(Person(), 2, 3, 0, DBQzValue::Integer(40));
    VQuerySettings settings;
    const bool accepted = RunLegacyQueryEditor(Person(), lines, settings, 0, 0);
    EXPECT_EQ(db->Responder().GetRequests().back().form, "Search Form");
    ASSERT_EQ(lines.CountLines(), 1);
    DBQzValue value;
    ASSERT_TRUE(lines.GetLine(1, nullptr, nullptr, nullptr, nullptr, &value));
    if (std::string(hit) == "bOK2") {
      EXPECT_TRUE(accepted);
      EXPECT_EQ(value.GetInteger(), 45);
      EXPECT_EQ(settings.GetSearchIn(), kSearchIn_Selection);
      EXPECT_EQ(settings.GetChangeCount(), 1);
    } else {
      EXPECT_FALSE(accepted);
      EXPECT_EQ(value.GetInteger(), 40);
      EXPECT_EQ(settings.GetChangeCount(), 0);
    }
  }
}

}  // namespace
