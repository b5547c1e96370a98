// The tables and fields objects take in the property list: a field's table and field, a subform's
// source, a list box's table. Each is read as the pop-up's text, taken back from it, refused when
// it cannot be shown, stored with the form and read back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/VQzDatabase_Library.h"
#include "database/tests/OpenTestSupport.h"
#include "design/FieldDrag.h"
#include "design/FieldObject.h"
#include "design/FormTableChoices.h"
#include "design/SubFormObject.h"
#include "design/VLayoutDocument.h"
#include "design/VLayoutFrame.h"
#include "design/formeditor/LayoutEditor.h"
#include "design/formeditor/LayoutEditorObjects.h"
#include "design/tests/PropertyTestSupport.h"
#include "platform/fenestra/VScrap.h"

using namespace nexa;

namespace {

// Customers (name, since, active, visits: a BLOB), Orders (item, quantity), Blobs (only a BLOB),
// Mixed (a BLOB, then label). Forms are of Customers.
struct TablesDatabase {
  TablesDatabase() {
    const std::string path = dir.File("Tables.QIL");
    {
      VRefPtr<CDBQzBase> base = storex_test::CreateBase(path);
      EXPECT_TRUE(base);
      if (!base) return;
      using storex_test::Field;
      using storex_test::Table;
      EXPECT_EQ(base->CreateTable(Table("Customers", {Field("name", DB_STRING, 20), Field("since", DB_TIME),
                                                      Field("active", DB_BOOLEAN), Field("visits", DB_BLOB)}),
                                  nullptr),
                VE_OK);
      EXPECT_EQ(base->CreateTable(Table("Orders", {Field("item", DB_STRING, 20), Field("quantity", DB_LONG)}), nullptr),
                VE_OK);
      EXPECT_EQ(base->CreateTable(Table("Blobs", {Field("data", DB_BLOB)}), nullptr), VE_OK);
      EXPECT_EQ(base->CreateTable(Table("Mixed", {Field("data", DB_BLOB), Field("label", DB_STRING, 20)}), nullptr),
                VE_OK);
      auto container = VRefPtr<CPseudoResContainer>::Adopt(new CPseudoResDBQz(base.Get(), false));
      WriteDefaultStructureResources(*container);
      base->Close();
    }
    database = OpenLibrary(VString(path.c_str()), false);
  }
  // A form of Customers with one page.
  VLayoutDocument* NewForm() const {
    auto* d = new VLayoutDocument(database->GetTableProxy(1), 0, database.Get());
    d->AddPage();
    d->GoToPage(0);
    return d;
  }
  // The form written and read again into a new form of the same table.
  VLayoutDocument* StoredAndRead(VLayoutDocument* d) const {
    std::vector<uBYTE> bytes;
    EXPECT_TRUE(d->Save(bytes, false, false));
    auto* read = new VLayoutDocument(database->GetTableProxy(1), 0, database.Get());
    EXPECT_EQ(read->LoadFromBytes(bytes, -1), 0);
    return read;
  }
  open_test::TempDir dir;
  VRefPtr<VQzDatabase_Library> database;
};

std::string Shown(const LayoutObject& o, sLONG id) {
  PropertyDisplayer v;
  o.GetPropertyValue(id, v);
  return v.GetText().ToUTF8();
}

template <class T>
T* Added(VLayoutDocument* d, T* object, const char* name) {
  object->name = VString(name);
  object->bounds = {10, 10, 30, 110};
  d->AppendObject(object);
  return object;
}

// A field of the form showing that field of that table.
FieldObject* AddedField(VLayoutDocument* d, const char* name, uWORD table, uWORD field) {
  auto* o = Added(d, new FieldObject(d), name);
  o->SetTableNumber(table);
  o->SetFieldNumber(field);
  return o;
}

// A form of Customers, released after the test.
class FormTableProperties : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.database);
    d = db.NewForm();
  }
  void TearDown() override {
    if (d) d->Release();
  }
  TablesDatabase db;
  VLayoutDocument* d = nullptr;
};

}  // namespace

TEST(FormTableChoices, TheFormsTableComesFirstThenEveryTableAndSubformsOfferTheOthers) {
  TablesDatabase db;
  ASSERT_TRUE(db.database);
  VLayoutDocument* d = db.NewForm();
  std::vector<std::string> tables, sources;
  std::vector<sLONG> numbers, sourceNumbers;
  for (const FormTableChoice& c : FormTableChoices(*d)) tables.push_back(c.text.ToUTF8()), numbers.push_back(c.table);
  for (const FormTableChoice& c : SubformSourceChoices(*d)) sources.push_back(c.text.ToUTF8()), sourceNumbers.push_back(c.table);
  EXPECT_EQ(tables, (std::vector<std::string>{"[Customers]", "Customers", "Orders", "Blobs", "Mixed"}));
  EXPECT_EQ(numbers, (std::vector<sLONG>{0, 1, 2, 3, 4}));
  EXPECT_EQ(sources, (std::vector<std::string>{"Untitled", "Blobs", "Mixed", "Orders"}));
  EXPECT_EQ(sourceNumbers, (std::vector<sLONG>{0, -3, -4, -2}));
  EXPECT_EQ(FormTableOfText(*d, VString("Orders")), 2);
  EXPECT_EQ(FormTableOfText(*d, VString("[Customers]")), 0);
  EXPECT_EQ(FormTableOfText(*d, VString("Nowhere")), -1);
  d->Release();
}

TEST_F(FormTableProperties, AFieldTakesATableAndAFieldByTheirTextsAndKeepsThemStored) {
  auto* field = AddedField(d, "fName", 1, 3);
  EXPECT_EQ(Shown(*field, 240), "[Customers]") << "the form's own table is the first entry";
  EXPECT_EQ(Shown(*field, 251), "active");
  // Refused, and nothing changes: a table with nothing to show (beeps), a text of no entry, a
  // field the table does not have, a number where a text is expected.
  struct Refused {
    sLONG id;
    const char* text;
  } refused[] = {{240, "Blobs"}, {240, "Nowhere"}, {251, "nobody"}, {251, ""}};
  for (const Refused& r : refused) {
    EXPECT_FALSE(SetText(*field, r.id, r.text)) << r.id << " " << r.text;
    EXPECT_EQ(field->tableNumber, 1);
    EXPECT_EQ(field->fieldNumber, 3);
  }
  EXPECT_FALSE(Set(*field, 251, 2));
  // Orders has two fields: the field number past them becomes 1.
  ASSERT_TRUE(SetText(*field, 240, "Orders"));
  EXPECT_EQ(field->tableNumber, 2);
  EXPECT_EQ(field->fieldNumber, 1);
  EXPECT_EQ(Shown(*field, 240), "Orders");
  EXPECT_EQ(Shown(*field, 251), "item");
  ASSERT_TRUE(SetText(*field, 251, "quantity"));
  EXPECT_EQ(field->fieldNumber, 2);
  // Mixed's first field is a BLOB, which a field cannot show: its label is taken.
  field->SetFieldNumber(1);
  ASSERT_TRUE(SetText(*field, 240, "Mixed"));
  EXPECT_EQ(field->tableNumber, 4);
  EXPECT_EQ(Shown(*field, 251), "label");
  // Stored with the form and read back as chosen.
  ASSERT_TRUE(SetText(*field, 240, "[Customers]"));
  EXPECT_EQ(Shown(*field, 251), "since") << "field 2 is kept: Customers has it";
  EXPECT_FALSE(SetText(*field, 251, "since")) << "the field it has already";
  EXPECT_EQ(field->GetFieldType(), 4) << "a date";
  VLayoutDocument* read = db.StoredAndRead(d);
  auto* back = read->FindObjectByName(VString("fName"));
  ASSERT_TRUE(back && back->IsField());
  EXPECT_EQ(Shown(*back, 240), "[Customers]");
  EXPECT_EQ(Shown(*back, 251), "since");
  read->Release();
}

TEST_F(FormTableProperties, AFieldChangedToABooleanTakesItsNameAsItsLabels) {
  auto* field = AddedField(d, "fName", 1, 1);
  field->SetFormatString(VString("###"));
  ASSERT_TRUE(SetText(*field, 251, "active"));
  VString format;
  field->GetFormatText(format);
  EXPECT_EQ(format.ToUTF8(), "active");
}

TEST_F(FormTableProperties, ASubformTakesItsSourceByTextAndLosesItsFormNames) {
  auto* subform = Added(d, new SubFormObject(d), "contacts");
  subform->detailFormName = VString("Detail");
  subform->listFormName = VString("List");
  EXPECT_EQ(Shown(*subform, 340), "Untitled");
  EXPECT_FALSE(SetText(*subform, 340, "Customers")) << "the form's own table is no subform source";
  EXPECT_FALSE(SetText(*subform, 340, "Untitled")) << "the source it has already";
  EXPECT_EQ(subform->detailFormName.ToUTF8(), "Detail");
  ASSERT_TRUE(SetText(*subform, 340, "Orders"));
  EXPECT_EQ(subform->tableReference, -2);
  EXPECT_TRUE(subform->detailFormName.IsEmpty());
  EXPECT_TRUE(subform->listFormName.IsEmpty());
  EXPECT_EQ(Shown(*subform, 340), "Orders");
  VLayoutDocument* read = db.StoredAndRead(d);
  auto* back = read->FindObjectByName(VString("contacts"));
  ASSERT_TRUE(back && back->IsSubForm());
  EXPECT_EQ(Shown(*back, 340), "Orders");
  read->Release();
  ASSERT_TRUE(SetText(*subform, 340, "Untitled"));
  EXPECT_EQ(subform->tableReference, 0);
}

TEST_F(FormTableProperties, AListBoxOfRecordsTakesATableAndClearsItsInputForm) {
  const std::vector<sLONG>* old = GetPropertyApplicability(kObjectListBox);
  const std::vector<sLONG> kept = old ? *old : std::vector<sLONG>();
  SetPropertyApplicability(kObjectListBox, {526});
  auto* list = Added(d, new VLayoutGrid(d), "lbOrders");
  list->SetDataSource(VString("aNames"), 10);
  EXPECT_EQ(list->IsPropertyApplicable(526), -1) << "a list box of arrays has no table";
  list->dataKind = 1;
  list->inputFormName = VString("Input");
  EXPECT_EQ(list->IsPropertyApplicable(526), 1);
  EXPECT_EQ(Shown(*list, 526), "[Customers]");
  EXPECT_FALSE(SetText(*list, 526, "Blobs"));
  EXPECT_EQ(list->inputFormName.ToUTF8(), "Input");
  ASSERT_TRUE(SetText(*list, 526, "Orders"));
  EXPECT_EQ(list->tableNumber, 2);
  EXPECT_TRUE(list->inputFormName.IsEmpty());
  VLayoutDocument* read = db.StoredAndRead(d);
  auto* back = read->FindObjectByName(VString("lbOrders"));
  ASSERT_TRUE(back && back->IsListBox());
  EXPECT_EQ(Shown(*back, 526), "Orders");
  read->Release();
  SetPropertyApplicability(kObjectListBox, kept);
}

TEST_F(FormTableProperties, TheFieldListOffersTheSharedTablesShowableFieldsSortedAndAChangeUndoes) {
  d->editable = true;
  LayoutEditor editor(d);
  auto* first = AddedField(d, "fName", 1, 1);
  auto* second = AddedField(d, "fSince", 1, 2);
  auto texts = [](const std::vector<VString>& names) {
    std::vector<std::string> out;
    for (const VString& n : names) out.push_back(n.ToUTF8());
    return out;
  };
  EXPECT_EQ(texts(editor.FillFieldList(first)), (std::vector<std::string>{"active", "name", "since"}))
      << "no BLOB, sorted";
  first->selected = second->selected = 1;
  EXPECT_EQ(texts(editor.FillFieldList(nullptr)).size(), 3u) << "both fields are of Customers";
  second->SetTableNumber(2);
  EXPECT_TRUE(editor.FillFieldList(nullptr).empty()) << "the selected fields' tables differ";
  // A change of the field through the list is one undo step giving the number back.
  second->selected = 0;
  PropertyDisplayer value;
  value.SetText(VString("since"));
  ASSERT_TRUE(editor.SetSelectionProperty(251, value, VString("Field")));
  EXPECT_EQ(first->fieldNumber, 2);
  editor.UndoRedo(true);
  EXPECT_EQ(first->fieldNumber, 1);
}

// Fields dropped on the form: one field object each, bound to its field, stacked 10 points apart
// from the drop point, selected; one undo action takes them all away. A read-only form takes none.
TEST_F(FormTableProperties, DroppedFieldsAreStackedTenPointsApartFromTheDropPoint) {
  d->editable = true;
  LayoutEditor editor(d);
  Added(d, new FieldObject(d), "fOld")->selected = 1;
  ASSERT_TRUE(DropFields(editor, {{1, 1}, {1, 2}, {2, 1}}, LegacyPoint{40, 30}));
  std::vector<FieldObject*> made;
  for (LayoutObject* o = d->GetPageFirstObject(-1); o; o = o->GetNext())
    if (o->selected) made.push_back(static_cast<FieldObject*>(o));
  ASSERT_EQ(made.size(), 3u) << "the dropped fields alone are selected";
  EXPECT_EQ(made[0]->bounds.top, 40);
  EXPECT_EQ(made[0]->bounds.left, 30);
  for (size_t i = 1; i < made.size(); ++i) {
    EXPECT_EQ(made[i]->bounds.top, made[i - 1]->bounds.bottom + 10) << i;
    EXPECT_EQ(made[i]->bounds.left, 30) << i;
    EXPECT_GT(made[i]->bounds.bottom, made[i]->bounds.top) << i;
  }
  EXPECT_EQ(made[1]->fieldNumber, 2);
  EXPECT_EQ(made[2]->tableNumber, 2);
  EXPECT_EQ(made[2]->GetFieldReference().ToUTF8(), "[Orders]item");
  editor.UndoRedo(true);
  sLONG left = 0;
  for (LayoutObject* o = d->GetPageFirstObject(-1); o; o = o->GetNext()) ++left;
  EXPECT_EQ(left, 1) << "one undo takes the three away";
  d->editable = false;
  EXPECT_FALSE(DropFields(editor, {{1, 1}}, LegacyPoint{0, 0}));
}

// What a drag of fields holds: taken whole or not at all.
TEST(FieldDrag, AFieldListIsTakenWholeOrNotAtAll) {
  struct Case {
    std::vector<uBYTE> bytes;
    std::vector<DraggedField> fields;
  };
  const Case cases[] = {
      {{0, 3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 1, 0, 5}, {{0, 1}, {0, 2}, {1, 5}}},
      {{0, 1, 1, 2, 3, 4}, {{0x102, 0x304}}},
      {{0, 2, 0, 0, 0, 1}, {}},           // fewer fields than counted
      {{0, 1, 0, 0, 0, 1, 0}, {}},        // a byte past them
      {{0, 1, 0, 2, 0, 0}, {}},           // a field without a number
      {{0, 0}, {}},                       // none
      {{0}, {}},
      {{}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    std::vector<DraggedField> read{{9, 9}};
    EXPECT_EQ(DecodeDraggedFields(c.bytes.data(), c.bytes.size(), read), !c.fields.empty());
    EXPECT_EQ(read, c.fields);
  }
  auto scrap = VRefPtr<VScrap>::Adopt(new VScrap());
  std::vector<DraggedField> read;
  EXPECT_FALSE(ReadFieldsFromScrap(*scrap, read)) << "an empty scrap";
  EXPECT_FALSE(PutFieldsOnScrap(*scrap, {})) << "no field";
  EXPECT_FALSE(PutFieldsOnScrap(*scrap, {{1, 0}})) << "a field without a number";
  ASSERT_TRUE(PutFieldsOnScrap(*scrap, {{0, 3}, {2, 1}}));
  ASSERT_TRUE(ReadFieldsFromScrap(*scrap, read));
  EXPECT_EQ(read, (std::vector<DraggedField>{{0, 3}, {2, 1}}));
}
