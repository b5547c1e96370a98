#include "language/interpreter/VDataSource_variable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "LanguageTestSupport.h"
#include "language/interpreter/CommandCall.h"
#include "language/interpreter/VQzPointer.h"
#include "language/interpreter/VariableSlots.h"
#include "language/values/ArrayCells.h"
#include "language/values/VQzVariables.h"
#include "language/values/VJSONObject_pointer.h"
#include "language/values/ValueCellJSON.h"
#include "language/values/ValueConversions.h"
#include "platform/fundus/VCollator.h"
#include "platform/fundus/VIntlMgr.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VString.h"

using language_test::LanguageFixture;
using language_test::PName;
using nexa::sLONG;
using nexa::sWORD;
using nexa::VJSONValue;
using nexa::VString;

namespace {

using RoutingTest = LanguageFixture;

// A data source released at the end of the scope.
class Source {
 public:
  explicit Source(VDataSource* source) : fSource(source) {}
  ~Source() { fSource->Release(); }
  VDataSource* operator->() const { return fSource; }
  VDataSource* Get() const { return fSource; }

 private:
  VDataSource* fSource;
};

sWORD SetLong(VDBLanguageContext* context, uint8_t scope, const std::string& name, sLONG value) {
  Source source(new VDataSource_variable(context, scope, PName(name), kDataSourceConvert));
  return source->SetLong(value);
}

sLONG GetLong(VDBLanguageContext* context, uint8_t scope, const std::string& name, sWORD* error = nullptr) {
  Source source(new VDataSource_variable(context, scope, PName(name), 0));
  sLONG value = -1;
  sWORD err = source->GetLong(&value);
  if (error) *error = err;
  return value;
}

std::string JSONText(const VJSONValue& value) {
  VString text;
  value.Stringify(text);
  return text.ToUTF8();
}

}  // namespace

TEST_F(RoutingTest, APointerMadeInProcess5ReadsProcess5sVariableInProcess7) {
  taskuser* process5 = NewProcess(5);
  VDBLanguageContext* context5 = process5->GetLanguageContext();
  ASSERT_EQ(SetLong(context5, kScopeProcess, "vCount", 55), 0);
  VariableReference fromSource;
  {
    Source source(new VDataSource_variable(context5, kScopeProcess, PName("vCount"), 0));
    ASSERT_TRUE(source->GetReference(&fromSource));
  }
  VQzPointer pointer(PName("vCount"), false, context5);
  sLONG owner = pointer.GetReference().u.variable.owner;
  EXPECT_NE(owner, 0);
  EXPECT_EQ(std::memcmp(&fromSource, &pointer.GetReference(), sizeof fromSource), 0);

  taskuser* process7 = NewProcess(7);
  VDBLanguageContext* context7 = process7->GetLanguageContext();
  ASSERT_EQ(SetLong(context7, kScopeProcess, "vCount", 77), 0);

  Source dereferenced(new VDataSource_variable(context7, pointer.GetReference(), kDataSourceConvert));
  sLONG value = 0;
  EXPECT_EQ(dereferenced->GetLong(&value), 0);
  EXPECT_EQ(value, 55);
  EXPECT_EQ(GetLong(context7, kScopeProcess, "vCount"), 77);
  // A write through the pointer lands in process 5 too, and so does its stamp.
  EXPECT_EQ(dereferenced->SetLong(56), 0);
  EXPECT_EQ(GetLong(context5, kScopeProcess, "vCount"), 56);
  EXPECT_EQ(GetLong(context7, kScopeProcess, "vCount"), 77);
  EXPECT_EQ(dereferenced->GetStamp(), 2u);

  // The pointer still reaches the variable after it was cleared and made again.
  context5->ClearFormVariables(0);  // clears nothing of its own
  ASSERT_EQ(SetLong(context5, kScopeProcess, "vCount", 58), 0);
  EXPECT_EQ(dereferenced->GetLong(&value), 0);
  EXPECT_EQ(value, 58);

  // Once process 5 has ended nothing answers for it.
  ReleaseContexts(process5);
  EXPECT_EQ(dereferenced->GetLong(&value), kErrNoTarget);
}

TEST_F(RoutingTest, AFortyCharacterNameBindsTheVariableOfItsFirst31) {
  VDBLanguageContext* context = NewProcess(1)->GetLanguageContext();
  const std::string longName(40, 'n');
  ASSERT_EQ(SetLong(context, kScopeProcess, longName, 4), 0);
  EXPECT_EQ(GetLong(context, kScopeProcess, std::string(31, 'n')), 4);
  Source source(new VDataSource_variable(context, kScopeProcess, VString(longName.c_str()), 0));
  VariableReference reference;
  ASSERT_TRUE(source->GetReference(&reference));
  EXPECT_EQ(reference.u.variable.name[0], 31);
  VQzPointer pointer(PName(longName), false);
  EXPECT_EQ(pointer.GetReference().u.variable.name[0], 31);
}

TEST_F(RoutingTest, TheSelectedElementFollowsTheArray) {
  VDBLanguageContext* context = NewProcess(1)->GetLanguageContext();
  ValueCell array;
  array.type = VT_UNDEFINED;
  array.marker = 0;
  ASSERT_EQ(NewArrayCell(&array, VT_ARRAY_LONGINT, 0, 0), 0);
  for (sLONG v : {10, 20, 30, 40, 50}) ASSERT_EQ(AppendLongElement(&array, v), 0);
  SetArraySelectedElement(&array, 3);
  ASSERT_EQ(context->SetVariableInfo(kScopeProcess, PName("a"), 0, &array, kDataSourceTake, nullptr, nullptr), 0);

  Source selected(new VDataSource_variable(context, kScopeProcess, PName("a"), -2, -1, 0));
  sLONG value = 0;
  EXPECT_EQ(selected->GetLong(&value), 0);
  EXPECT_EQ(value, 30);
  EXPECT_FALSE(selected->CanChangeType());
  EXPECT_EQ(selected->GetValueType(nullptr), VT_LONGINT);
  VariableReference reference;
  ASSERT_TRUE(selected->GetReference(&reference));
  sLONG element = reference.u.variable.elementIndex;
  EXPECT_EQ(element, 3);

  VariableRecord* record = context->PeekVariable(kScopeProcess, PName("a"), 0);
  ASSERT_NE(record, nullptr);
  SetArraySelectedElement(&record->value, 5);  // in place, in the variable's own record
  EXPECT_EQ(selected->GetLong(&value), 0);
  EXPECT_EQ(value, 50);

  Source fourth(new VDataSource_variable(context, kScopeProcess, PName("a"), 4, -1, 0));
  nexa::uLONG before = fourth->GetStamp();
  EXPECT_EQ(fourth->SetLong(44), 0);
  EXPECT_EQ(fourth->GetLong(&value), 0);
  EXPECT_EQ(value, 44);
  EXPECT_EQ(fourth->GetStamp(), before + 1);
  Source beyond(new VDataSource_variable(context, kScopeProcess, PName("a"), 6, -1, 0));
  EXPECT_EQ(beyond->SetLong(1), kErrOutOfRange);
  EXPECT_EQ(beyond->GetLong(&value), kErrOutOfRange);
  Source missing(new VDataSource_variable(context, kScopeProcess, PName("none"), 1, -1, 0));
  EXPECT_EQ(missing->SetLong(1), kErrNoTarget);
  EXPECT_EQ(missing->GetValueType(nullptr), VT_UNDEFINED);
}

TEST_F(RoutingTest, TheKindOfAVariableChangesUntilItIsDeclared) {
  VDBLanguageContext* context = NewProcess(1)->GetLanguageContext();
  Source source(new VDataSource_variable(context, kScopeProcess, PName("later"), 0));
  EXPECT_TRUE(source->CanChangeType());  // missing
  ASSERT_EQ(source->SetReal(1.5), 0);
  EXPECT_TRUE(source->CanChangeType());
  ASSERT_EQ(context->DeclareVariable(kScopeProcess, PName("later"), VT_LONGINT, 0), 0);
  EXPECT_FALSE(source->CanChangeType());
  EXPECT_EQ(source->GetValueType(nullptr), VT_LONGINT);

  // Texts take the Unicode kinds of the database; a string array's elements keep their width.
  ValueCell strings;
  strings.type = VT_UNDEFINED;
  strings.marker = 0;
  ASSERT_EQ(NewArrayCell(&strings, VT_ARRAY_STRING, 20, 2), 0);
  sLONG width = 0, stored = 0;
  GetValueCellType(&strings, &stored);
  EXPECT_EQ(ElementTypeOfBinding(&strings, 1, -1, &width), VT_FIXED_STRING);
  EXPECT_EQ(width, stored);  // the width the array keeps: its stride less the length byte
  ASSERT_EQ(context->SetVariableInfo(kScopeProcess, PName("s"), 0, &strings, kDataSourceTake, nullptr, nullptr), 0);
  Source element(new VDataSource_variable(context, kScopeProcess, PName("s"), 1, -1, 0));
  EXPECT_EQ(element->GetValueType(&width), VT_UNITEXT);
}

TEST_F(RoutingTest, JSONIntoAMissingVariableTakesTheJSONsKind) {
  VDBLanguageContext* context = NewProcess(1)->GetLanguageContext();
  Source number(new VDataSource_variable(context, kScopeProcess, PName("n"), 0));
  ASSERT_EQ(number->SetJSONValue(VJSONValue(nexa::Real(2.5)), VT_UNTYPED), 0);
  EXPECT_EQ(number->GetValueType(nullptr), VT_REAL);
  Source text(new VDataSource_variable(context, kScopeProcess, PName("t"), 0));
  ASSERT_EQ(text->SetJSONValue(VJSONValue("words"), VT_UNTYPED), 0);
  EXPECT_EQ(text->GetValueType(nullptr), VT_UNITEXT);
  VString read;
  EXPECT_EQ(text->GetString(read), 0);
  EXPECT_EQ(read.ToUTF8(), "words");
  // An existing variable keeps its kind.
  ASSERT_EQ(number->SetJSONValue(VJSONValue("3"), VT_UNTYPED), 0);
  EXPECT_EQ(number->GetValueType(nullptr), VT_REAL);
}

TEST_F(RoutingTest, TheLanguagesWriterAndClonerResolvePointers) {
  VDBLanguageContext* context = NewProcess(1)->GetLanguageContext();
  ASSERT_EQ(SetLong(context, kScopeProcess, "five", 5), 0);
  VariableReference reference;
  ASSERT_TRUE(context->MakeVariableReference(kScopeProcess, PName("five"), -1, &reference));
  VariableReference missing;
  ASSERT_TRUE(context->MakeVariableReference(kScopeProcess, PName("nothing"), -1, &missing));

  auto pointerValue = [](const VariableReference& r) {
    auto* object = new VJSONObject_pointer(r);
    VJSONValue value(static_cast<nexa::VJSONObject*>(object));
    object->Release();
    return value;
  };
  auto* object = new nexa::VJSONObject;
  object->SetProperty(VString("p"), pointerValue(reference));
  object->SetProperty(VString("gone"), pointerValue(missing));
  VJSONValue holder(object);
  object->Release();

  VJSONWriterQz writer(context, nexa::kJSONWrite_QuoteStrings);
  VString text;
  ASSERT_EQ(writer.StringifyValue(holder, text), nexa::VE_OK);
  EXPECT_EQ(text.ToUTF8(), "{\"p\":5,\"gone\":null}");
  ASSERT_EQ(writer.StringifyValue(pointerValue(reference), text), nexa::VE_OK);
  EXPECT_EQ(text.ToUTF8(), "5");
  ASSERT_EQ(writer.StringifyValue(pointerValue(missing), text), nexa::VE_OK);
  EXPECT_EQ(text.ToUTF8(), "");  // alone, as a value never set
  EXPECT_EQ(JSONText(holder), "{\"p\":\"->five\",\"gone\":\"->nothing\"}");

  // A pointer cell written directly by the language's writer.
  ValueCell pointerCell;
  pointerCell.type = VT_POINTER;
  pointerCell.marker = 0;
  pointerCell.u.pointer = NewHandleChecked(sizeof reference);
  std::memcpy(*pointerCell.u.pointer, &reference, sizeof reference);
  ASSERT_EQ(StringifyValueCell(writer, &pointerCell, text), nexa::VE_OK);
  EXPECT_EQ(text.ToUTF8(), "5");
  ClearValueCell(&pointerCell);

  VJSONClonerQz resolving(context, true);
  VJSONValue clone;
  ASSERT_EQ(resolving.CloneValue(holder, clone), nexa::VE_OK);
  EXPECT_EQ(JSONText(clone.GetObject()->GetProperty(VString("p"))), "5");
  EXPECT_TRUE(clone.GetObject()->GetProperty(VString("gone")).IsUndefined());

  VJSONClonerQz keeping(context, false);
  ASSERT_EQ(keeping.CloneValue(holder, clone), nexa::VE_OK);
  VariableReference kept;
  EXPECT_TRUE(GetJSONPointerReference(clone.GetObject()->GetProperty(VString("p")), &kept));
}

TEST(TokenToReference, ReadsVariableAndFieldTokens) {
  auto variableToken = [](uint8_t scope, const std::string& name, sLONG owner) {
    VariableToken token;
    std::memset(&token, 0, sizeof token);
    token.kind = kTokenKindVariable;
    token.u.variable.name[0] = uint8_t(name.size() > 31 ? 31 : name.size());
    std::memcpy(token.u.variable.name + 1, name.data(), token.u.variable.name[0]);
    token.u.variable.scope = scope;
    token.u.variable.elementIndex = 4;
    token.u.variable.owner = owner;
    return token;
  };
  VariableReference out;
  VariableToken process = variableToken(1, "vTotal", 2049);
  TokenToReference(&process, &out);
  EXPECT_EQ(out.isVariable, 1);
  EXPECT_EQ(out.scope, 1);
  sLONG element = out.u.variable.elementIndex, owner = out.u.variable.owner;
  EXPECT_EQ(element, -1);
  EXPECT_EQ(owner, 2049);

  VariableToken badScope = variableToken(4, "v", 0);
  TokenToReference(&badScope, &out);
  EXPECT_TRUE(IsNilVariableReference(&out));
  EXPECT_EQ(out.isVariable, 0);

  VariableToken field;
  std::memset(&field, 0, sizeof field);
  field.kind = kTokenKindField;
  field.u.field.field = 3;
  field.u.field.table = 2;
  field.u.field.pathLength = 1;
  field.u.field.path[0] = 7;
  VQzPointer fieldPointer(&field);
  sWORD table = fieldPointer.GetReference().u.field.table, number = fieldPointer.GetReference().u.field.field,
        step = fieldPointer.GetReference().u.field.path[0];
  EXPECT_EQ(fieldPointer.GetReference().isVariable, 0);
  EXPECT_EQ(table, 2);
  EXPECT_EQ(number, 3);
  EXPECT_EQ(step, 7);

  TokenToReference(nullptr, &out);
  EXPECT_TRUE(IsNilVariableReference(&out));
  VariableToken other;
  std::memset(&other, 0, sizeof other);
  other.kind = 11;
  TokenToReference(&other, &out);
  EXPECT_TRUE(IsNilVariableReference(&out));
}

namespace {

// A command's reference block carries the record its call found only while the table holds it.
TEST(BoundCommandVariableTest, TheRecordIsGivenUntilTheTableRemovesTheVariable) {
  nexa::VCollator* collator = nexa::VCollator::Create(nexa::DC_ENGLISH_US);
  auto* table = new VQzVariables(true);
  ValueCell five{VT_LONGINT, 0, {}};
  five.u.longint = 5;
  ASSERT_EQ(table->SetVariable(collator, PName("aKept"), &five, 0, nullptr, nullptr), 0);
  Handle record = table->FindVariableHandle(collator, PName("aKept"));
  ASSERT_NE(record, nullptr);
  uint8_t block[kReferenceBlockSize] = {};
  BoundCommandVariable found;
  EXPECT_FALSE(FindBoundCommandVariable(block, &found));  // never bound: by name
  BindCommandVariable(block, BoundCommandVariable{table, record, table->GetGeneration(), table->GenerationCounter()});
  ASSERT_TRUE(FindBoundCommandVariable(block, &found));
  // A new value keeps the record: the bound record shows it.
  ValueCell seven = five;
  seven.u.longint = 7;
  ASSERT_EQ(table->SetVariable(collator, PName("aKept"), &seven, 0, nullptr, nullptr), 0);
  ASSERT_TRUE(FindBoundCommandVariable(block, &found));
  EXPECT_EQ(SlotRecord(found.record)->value.u.longint, 7);
  // Removing the variable (as closing a form removes its variables) lets the record go.
  table->ClearVariablesByPrefix(collator, VString("aK"));
  EXPECT_FALSE(FindBoundCommandVariable(block, &found));
  table->Release();
  collator->Release();
}

}  // namespace
