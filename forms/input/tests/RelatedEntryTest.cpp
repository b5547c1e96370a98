// Related records at entry: an invoice's customer number typed into its form finds the customer,
// and a number no customer has offers to create that customer in its own input form (the
// program's "CreateLinkedRecord" question), as a user meets it in a headless window server.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "database/VQzDatabase_dialQz.h"
#include "forms/input/InputForms.h"
#include "forms/input/tests/FormSessionFixture.h"
#include "platform/fenestra/VWindow.h"
#include "platform/winsys/WindowServerKeys.h"
#include "ui/dialogs/RecordChooser.h"

using namespace nexa;

namespace {

// Invoices point at their customer through an automatic relation that lets entry create the
// customer; notes point at a customer through one that does not.
const char* kRelatedEntryStructure = R"(<base name="Related" uuid="5A1E0C0DE0000000000000000000B7E1">
  <table name="Customer"><field name="id" type="4" unique="true"/><field name="name" type="10" limiting_length="40"/></table>
  <table name="Invoice"><field name="number" type="4"/><field name="customer" type="4"/></table>
  <table name="Note"><field name="customer" type="4"/></table>
  <table name="Visit"><field name="who" type="10" limiting_length="40"/></table>
  <table name="Order"><field name="customer" type="4"><field_extra mandatory="true"/></field></table>
  <relation name_Nto1="customer" name_1toN="invoices" auto_load_Nto1="true">
    <related_field kind="source"><field_ref name="customer"><table_ref name="Invoice"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="id"><table_ref name="Customer"/></field_ref></related_field>
    <relation_extra entry_create="true"/>
  </relation>
  <relation name_Nto1="noteCustomer" name_1toN="notes" auto_load_Nto1="true">
    <related_field kind="source"><field_ref name="customer"><table_ref name="Note"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="id"><table_ref name="Customer"/></field_ref></related_field>
  </relation>
  <relation name_Nto1="visitor" name_1toN="visits" auto_load_Nto1="true">
    <related_field kind="source"><field_ref name="who"><table_ref name="Visit"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="name"><table_ref name="Customer"/></field_ref></related_field>
    <relation_extra entry_wildchar="true"/>
  </relation>
  <relation name_Nto1="orderCustomer" name_1toN="orders">
    <related_field kind="source"><field_ref name="customer"><table_ref name="Order"/></field_ref></related_field>
    <related_field kind="destination"><field_ref name="id"><table_ref name="Customer"/></field_ref></related_field>
    <relation_extra entry_create="true"/>
  </relation>
  <index name="customer_id" unique_keys="true"><field_ref name="id"><table_ref name="Customer"/></field_ref></index>
</base>)";

const char* kInvoiceEntry = R"({"name": "Entry",
  "pages": [{"objects": [{"class": "field", "name": "fNumber", "rect": [10, 10, 30, 200], "field": "number"},
                         {"class": "field", "name": "fCustomer", "rect": [40, 10, 60, 200], "field": "customer"}]}]})";
const char* kNoteEntry = R"({"name": "Entry",
  "pages": [{"objects": [{"class": "field", "name": "fCustomer", "rect": [10, 10, 30, 200], "field": "customer"}]}]})";
const char* kVisitEntry = R"({"name": "Entry",
  "pages": [{"objects": [{"class": "field", "name": "fWho", "rect": [10, 10, 30, 200], "field": "who"}]}]})";
const char* kCustomerEntry = R"({"name": "Entry",
  "pages": [{"objects": [{"class": "field", "name": "fId", "rect": [10, 10, 30, 200], "field": "id"},
                         {"class": "field", "name": "fName", "rect": [40, 10, 60, 200], "field": "name"}]}]})";

class RelatedEntry : public FormSessionTest {
 protected:
  void SetUp() override {
    OpenSession(kRelatedEntryStructure, {{"tables/Invoice/forms/Entry.json", kInvoiceEntry},
                             {"tables/Note/forms/Entry.json", kNoteEntry},
                             {"tables/Visit/forms/Entry.json", kVisitEntry},
                             {"tables/Order/forms/Entry.json", kNoteEntry},
                             {"tables/Customer/forms/Entry.json", kCustomerEntry}});
    dialogs = CreateDialogDatabase(QZ_BINARY_DIR "/bin/dialQz.QZB");
    ASSERT_TRUE(dialogs);
    SetDialogDatabase(dialogs.Get());
    SetRelatedRecordChooser(&ChooseRecord);
    ASSERT_EQ(db->Run("Create record([Customer])\r[Customer]id:=5\r[Customer]name:=\"Ada\"\rSave record([Customer])"),
              0);
  }
  void TearDown() override {
    SetRelatedRecordChooser(nullptr);
    SetDialogDatabase(nullptr);
    dialogs = nullptr;
    CloseSession();
  }
  // Types into the front window, noting its title first.
  void Type(const std::string& text) {
    actions.push_back([this, text] {
      titles.push_back(VWindowMgr::Get()->GetFrontWindow().GetTitle().ToUTF8());
      server.InjectText(text.c_str());
    });
  }
  void Key(uLONG key) {
    actions.push_back([this, key] {
      titles.push_back(VWindowMgr::Get()->GetFrontWindow().GetTitle().ToUTF8());
      server.InjectKey(key, 0);
    });
  }
  std::string Customers() {
    EXPECT_EQ(db->Run("All records([Customer])\rOrder by([Customer];[Customer]id;>)\rvList:=\"\"\r"
                      "First record([Customer])\rWhile (Not(End of selection([Customer])))\r"
                      "vList:=vList+String([Customer]id)+\" \"+[Customer]name+\";\"\rNext record([Customer])\rEnd while"),
              0);
    return db->Text("vList");
  }

  VRefPtr<VQzDatabase_dialQz> dialogs;
  std::vector<std::string> titles;
};

}  // namespace

TEST_F(RelatedEntry, AMissingCustomerIsCreatedInItsOwnFormCarryingTheNumberTyped) {
  Type("7");
  Key(kKeyTab);
  Type("99");
  Key(kKeyTab);    // the customer field is left: no customer 99
  Key(kKeyReturn); // "Create"
  Key(kKeyTab);    // the customer's form: its number is there already
  Type("Zed");
  Key(kKeyEnter);  // the customer is saved
  Key(kKeyEnter);  // then the invoice
  ASSERT_EQ(db->Run("Add record([Invoice])\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  // The customer's form shows over the invoice's, each window titled with its table's name.
  EXPECT_EQ(titles, (std::vector<std::string>{"Invoice", "Invoice", "Invoice", "Invoice", "CreateLinkedRecord",
                                              "Customer", "Customer", "Customer", "Invoice"}));
  EXPECT_EQ(Customers(), "5 Ada;99 Zed;");
  ASSERT_EQ(db->Run("All records([Invoice])\rFirst record([Invoice])\r"
                    "vInvoice:=String([Invoice]number)+\" for \"+String([Invoice]customer)"),
            0);
  EXPECT_EQ(db->Text("vInvoice"), "7 for 99");
}

TEST_F(RelatedEntry, RefusingTheCreationRefusesTheValueAndAKnownCustomerAsksNothing) {
  Type("99");
  Key(kKeyTab);     // from the number to the customer field
  Type("99");
  Key(kKeyTab);
  Key(kKeyEscape);  // "Cancel": the value is refused, the focus stays
  Key(kKeyBackspace);
  Key(kKeyBackspace);
  Type("5");        // Ada
  Key(kKeyTab);
  Key(kKeyEnter);
  ASSERT_EQ(db->Run("Add record([Invoice])\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(titles, (std::vector<std::string>{"Invoice", "Invoice", "Invoice", "Invoice", "CreateLinkedRecord",
                                              "Invoice", "Invoice", "Invoice", "Invoice", "Invoice"}));
  EXPECT_EQ(Customers(), "5 Ada;");
  ASSERT_EQ(db->Run("All records([Invoice])\rFirst record([Invoice])\rvCustomer:=[Invoice]customer"), 0);
  EXPECT_EQ(db->Number("vCustomer"), 5);
}

TEST_F(RelatedEntry, ARelationThatDoesNotCreateLeavesTheValueAlone) {
  Type("42");
  Key(kKeyTab);
  Key(kKeyEnter);
  ASSERT_EQ(db->Run("Add record([Note])\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(titles, (std::vector<std::string>{"Note", "Note", "Note"}));
  EXPECT_EQ(Customers(), "5 Ada;");
}

// A relation that searches what starts with the value typed: "Ad" finds Ada (the field then holds
// her name); "Zo" finds nobody and the field keeps "Zo", without the wildcard added for the search.
TEST_F(RelatedEntry, AStartsWithSearchFindsTheRelatedRecordOrLeavesWhatWasTyped) {
  for (const auto& [typed, kept] : std::vector<std::pair<std::string, std::string>>{{"Ad", "Ada"}, {"Zo", "Zo"}}) {
    Type(typed);
    Key(kKeyEnter);
    ASSERT_EQ(db->Run("Add record([Visit])\rvOK:=OK\rvWho:=[Visit]who"), 0);
    EXPECT_EQ(db->Number("vOK"), 1);
    EXPECT_EQ(db->Text("vWho"), kept) << typed;
  }
}

// "Ad" starts both Ada's and Adam's names: the user picks Adam among them, and the visit is his; a
// cancelled choice leaves what was typed.
TEST_F(RelatedEntry, SeveralRelatedRecordsAreOfferedToChooseFrom) {
  ASSERT_EQ(db->Run("Create record([Customer])\r[Customer]id:=8\r[Customer]name:=\"Adam\"\rSave record([Customer])"),
            0);
  Type("Ad");
  Key(kKeyEnter);
  std::string lines;
  actions.push_back([&] {
    titles.push_back(VWindowMgr::Get()->GetFrontWindow().GetTitle().ToUTF8());
    db->Run("vLines:=aRecords{1}+\";\"+aRecords{2}\raRecords:=2");
    lines = db->Text("vLines");
  });
  Key(kKeyEnter);  // the chooser accepts, and the form with it: Enter was its accept
  ASSERT_EQ(db->Run("Add record([Visit])\rvOK:=OK\rvWho:=[Visit]who"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(lines, "Ada;Adam");
  EXPECT_EQ(db->Text("vWho"), "Adam");
  EXPECT_EQ(titles, (std::vector<std::string>{"Visit", "Visit", "Select Record", "Select Record"}));
  titles.clear();
  Type("Ad");
  Key(kKeyEnter);
  Key(kKeyEscape);  // no choice: the field keeps what was typed
  ASSERT_EQ(db->Run("Add record([Visit])\rvOK:=OK\rvWho:=[Visit]who"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(db->Text("vWho"), "Ad");
}

// A customer that exists but is not in the customers' selection is found: no creation is offered
// (an order's customer is mandatory, and its relation, not automatic, looks nothing up).
TEST_F(RelatedEntry, ACustomerOutsideTheSelectionIsNotOfferedAgain) {
  ASSERT_EQ(db->Run("Create record([Customer])\r[Customer]id:=6\r[Customer]name:=\"Eve\"\rSave record([Customer])\r"
                    "Query([Customer];[Customer]id;=;5)"),
            0);
  Type("6");
  Key(kKeyEnter);
  actions.push_back([this] { present = false; });  // a question asked after all would end unanswered
  ASSERT_EQ(db->Run("Add record([Order])\rvOK:=OK"), 0);
  EXPECT_EQ(db->Number("vOK"), 1);
  EXPECT_EQ(titles, (std::vector<std::string>{"Order", "Order"}));
  EXPECT_EQ(Customers(), "5 Ada;6 Eve;");
}
