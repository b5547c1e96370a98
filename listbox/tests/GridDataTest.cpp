// Where a list box column's values live and how a form stores that: variable names and their
// scopes, the type tables, the column data read back from a definition, and the window of
// cached rows of one column.
#include <gtest/gtest.h>

#include <memory>

#include "language/values/ValueCell.h"
#include "listbox/GridValueTypes.h"
#include "listbox/VGridDataArray.h"
#include "listbox/VGridDataKinds.h"
#include "platform/fundus/VLong.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

namespace {

TEST(GridValueTypes, NamesGiveTheirScopes) {
  const VString lozenge = VString(u"\u25CAv");
  struct Case {
    VString text;
    uint8_t scope;
    const char* name;
  } cases[] = {
      {VString("<>v"), kGridScopeInterprocess, "v"}, {lozenge, kGridScopeInterprocess, "v"},
      {VString("$v"), kGridScopeLocal, "v"},         {VString("v"), kGridScopeProcess, "v"},
      {VString("<"), kGridScopeProcess, "<"},        {VString("<>"), kGridScopeInterprocess, ""},
      {VString("$"), kGridScopeLocal, ""},           {VString("v$"), kGridScopeProcess, "v$"},
  };
  for (const Case& c : cases) {
    VString name;
    EXPECT_EQ(ParseVariableName(c.text, name), c.scope) << c.text.ToUTF8();
    EXPECT_EQ(name.ToUTF8(), c.name) << c.text.ToUTF8();
  }
}

TEST(GridValueTypes, SettingsTypesAndKinds) {
  const uint8_t fromSetting[] = {VT_UNDEFINED, VT_FIXED_STRING, VT_TEXT, VT_REAL, VT_DATE,
                                 VT_TIME,      VT_PICTURE,      VT_BOOLEAN, VT_UNDEFINED};
  for (sLONG s = 0; s <= 8; ++s) EXPECT_EQ(GridValueTypeFromSetting(s), fromSetting[s]) << s;
  struct Case {
    uint8_t type;
    uint8_t setting;
    sWORD kind;
  } cases[] = {
      {VT_STRING, 1, VK_STRING},         {VT_REAL, 3, VK_REAL},          {VT_TEXT, 2, VK_STRING},
      {VT_PICTURE, 6, VK_IMAGE},         {VT_DATE, 4, VK_TIME},          {VT_BOOLEAN, 7, VK_BOOLEAN},
      {VT_INTEGER, 3, VK_WORD},          {VT_LONGINT, 3, VK_LONG},       {VT_TIME, 5, VK_DURATION},
      {VT_LONG8, 3, VK_LONG8},           {VT_BLOB, 0, VK_BLOB},          {VT_ARRAY_TIME, 5, VK_DURATION},
      {VT_UNDEFINED, 0, VK_EMPTY},       {VT_OBJECT, 0, VK_EMPTY},       {VT_UNITEXT, 2, VK_STRING},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GridSettingFromValueType(c.type), c.setting) << int(c.type);
    EXPECT_EQ(GridValueKindOfType(c.type), c.kind) << int(c.type);
  }
}

TEST(VGridVariable, SavedNamesReadBackWithTheirScope) {
  // A local variable keeps its "$": read back, it is still local, not a process variable.
  for (const char* written : {"$total", "<>total", "total"}) {
    VRefPtr<VGridVariable> binding = VRefPtr<VGridVariable>::Adopt(new VGridVariable(VString(written), kGridScopeFromName));
    VValueBag bag;
    VString kind;
    binding->SaveToBag(bag, kind);
    EXPECT_EQ(kind, VString("variable"));
    VRefPtr<VGridVariable> back = VRefPtr<VGridVariable>::Adopt(new VGridVariable());
    back->ReadFromBag(bag);
    EXPECT_EQ(back->GetScope(), binding->GetScope()) << written;
    EXPECT_EQ(back->GetName(), VString("total")) << written;
  }
  VRefPtr<VGridVariable> unbound = VRefPtr<VGridVariable>::Adopt(new VGridVariable());
  EXPECT_EQ(unbound->GetValueKind(), VK_EMPTY);
  EXPECT_FALSE(unbound->BindByName(nullptr));
}

TEST(VGridDataFactories, KindsWithoutTheirElementGiveNothing) {
  struct Case {
    sLONG kind;
    const char* element;
    bool made;
  } cases[] = {
      {3, nullptr, false}, {3, "variable", true}, {0, "array", true}, {7, "array", false}, {2, "field", false},
      {1, "field", true},
  };
  for (const Case& c : cases) {
    VValueBag bag;
    VValueBag* source = bag.AddElement("datasource");
    source->SetLong("kind", c.kind);
    if (c.element) source->AddElement(c.element);
    VRefPtr<VGridData> data = VRefPtr<VGridData>::Adopt(NewGridDataFromBag("datasource", bag, nullptr));
    EXPECT_EQ(data.Get() != nullptr, c.made) << c.kind << " " << (c.element ? c.element : "-");
    if (data) {
      EXPECT_EQ(data->GetDataKind(), c.kind);
    }
  }
  VValueBag none;
  EXPECT_EQ(NewGridDataFromBag("datasource", none, nullptr), nullptr);
  EXPECT_EQ(NewGridDataFromText(VString(), false, nullptr), nullptr);
}

TEST(VGridDataFactories, ColumnsRoundTripThroughTheirBag) {
  VRefPtr<VGridVariable> local = VRefPtr<VGridVariable>::Adopt(new VGridVariable(VString("$v"), kGridScopeFromName));
  VRefPtr<VGridDataVariable> variable = VRefPtr<VGridDataVariable>::Adopt(new VGridDataVariable(local.Get()));
  VRefPtr<VGridDataArray> array = VRefPtr<VGridDataArray>::Adopt(new VGridDataArray(VString("aNames"), 1));
  array->SetValueTypeSetting(5);
  array->AddVariable(VRefPtr<VGridVariable>::Adopt(new VGridVariable(VString("<>aLevel2"), kGridScopeFromName)).Get());
  for (VGridData* data : {static_cast<VGridData*>(variable.Get()), static_cast<VGridData*>(array.Get())}) {
    VValueBag bag;
    SaveGridDataToBag(data, "datasource", bag);
    VRefPtr<VGridData> back = VRefPtr<VGridData>::Adopt(NewGridDataFromBag("datasource", bag, nullptr));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetDataKind(), data->GetDataKind());
    VString text, original;
    back->GetSourceText(text);
    data->GetSourceText(original);
    EXPECT_EQ(text, original);
    EXPECT_EQ(back->GetValueTypeSetting(), data->GetValueTypeSetting());
  }
  VValueBag bag;
  SaveGridDataToBag(array.Get(), "datasource", bag);
  VRefPtr<VGridData> back = VRefPtr<VGridData>::Adopt(NewGridDataFromBag("datasource", bag, nullptr));
  auto* readArray = static_cast<VGridDataArray*>(back.Get());
  ASSERT_EQ(readArray->CountVariables(), 2);
  EXPECT_EQ(readArray->GetVariable(0)->GetName(), VString("aNames"));
  EXPECT_EQ(readArray->GetVariable(1)->GetName(), VString("aNames")) << "one level only when not hierarchical";
  back->SetHierarchical(true, false);
  EXPECT_EQ(readArray->GetVariable(1)->GetScope(), kGridScopeInterprocess);
  EXPECT_EQ(readArray->GetVariable(-1)->GetName(), VString("aLevel2"));
  EXPECT_EQ(readArray->GetVariable(2), nullptr);
  back->SetHierarchical(false, true);
  EXPECT_EQ(readArray->CountVariables(), 1);
}

TEST(VGridDataExpression, AnInvalidExpressionSaysSoInItsFirstRow) {
  VRefPtr<VGridDataExpression> expression = VRefPtr<VGridDataExpression>::Adopt(new VGridDataExpression(VString("1+"), nullptr));
  EXPECT_FALSE(expression->IsValid());
  EXPECT_TRUE(expression->IsComputed());
  std::unique_ptr<VValueSingle> first(expression->GetCellValue(1, 0));
  VString text;
  first->GetString(text);
  EXPECT_EQ(text, VString("Invalid Expression"));
  std::unique_ptr<VValueSingle> second(expression->GetCellValue(2, 0));
  EXPECT_EQ(second->GetValueKind(), VK_EMPTY);
  // Writes are ignored; a move reports failure.
  VLong value(5);
  expression->SetCellValue(1, &value, 0);
  EXPECT_FALSE(expression->MoveRow(1, 2, nullptr));
}

TEST(VGridDataExpression, AFormulaIsWholeWhenItsBracketsAndQuotesCloseAndNoOperatorWaits) {
  struct Case {
    const char* text;
    bool whole;
  } cases[] = {
      {"1+2", true},        {"1+", false},           {"(1+2", false},          {"(1+2))", false},
      {"f(\"(\")", true},  {"\"open", false},       {"[T]a*2", true},         {"a{2}", true},
      {"a{2", false},       {"(1]", false},          {"", false},              {"x = ", false},
  };
  for (const Case& c : cases) EXPECT_EQ(CheckFormulaBalance(VString(c.text)), c.whole) << c.text;
}

TEST(IGridDataCache, ShiftsKeepTheSlotsThatStayAndEmptyTheRest) {
  VRefPtr<VGridDataVariable> data = VRefPtr<VGridDataVariable>::Adopt(new VGridDataVariable());
  IGridDataCache& cache = *data->GetCache();
  cache.ResizeSlots(5);
  cache.SetCacheFirst(10);
  for (sLONG p = 10; p < 15; ++p) {
    VLong value(p);
    cache.StoreRow(p + 1, &value);
  }
  const auto positionAt = [&](sLONG slot) -> sLONG {
    std::unique_ptr<VValueSingle> v(cache.FetchRow(cache.GetCacheFirst() + slot + 1));
    return v ? v->GetLong() : -1;
  };
  // The window moves down by 3: slots 3 and 4 now hold positions 13 and 14 at slots 0 and 1.
  cache.ShiftSlots(-3);
  cache.SetCacheFirst(13);
  EXPECT_EQ(positionAt(0), 13);
  EXPECT_EQ(positionAt(1), 14);
  EXPECT_EQ(positionAt(2), -1);
  EXPECT_EQ(cache.GetSlotCount(), 5);
  cache.ShiftSlots(2);
  cache.SetCacheFirst(11);
  EXPECT_EQ(positionAt(2), 13);
  EXPECT_EQ(positionAt(0), -1);
  // Wider than the window: every slot empties, the count stays.
  cache.ShiftSlots(9);
  for (sLONG slot = 0; slot < 5; ++slot) EXPECT_FALSE(cache.IsSlotFilled(slot));
  EXPECT_EQ(cache.GetSlotCount(), 5);
  // Outside the window nothing is stored or read.
  VLong value(1);
  cache.StoreAtSlot(5, &value);
  cache.StoreAtSlot(-1, &value);
  EXPECT_EQ(cache.FetchRow(0), nullptr);
  std::unique_ptr<VValueSingle> empty(data->GetCellValue(99, 0));
  EXPECT_EQ(empty->GetValueKind(), VK_EMPTY);
}

}  // namespace
