// The code and forms of a deleted table are kept at open as project methods and project forms.
#include <gtest/gtest.h>

#include "app/QzApplicationProcess.h"
#include "database/VDBQzTableProxy.h"
#include "database/tests/OpenTestSupport.h"
#include "design/VMethodList.h"
#include "forms/VFormList.h"

namespace {

using namespace open_test;

void PutBE(std::vector<uBYTE>& d, size_t at, uLONG v) {
  for (int i = 0; i < 4; ++i) d[at + size_t(i)] = uBYTE(v >> (24 - 8 * i));
}

// A stored form list, from its layout: count, two default form indexes, then 282-byte entries
// (the name as a length-prefixed string, the form key at 32), big-endian.
std::vector<uBYTE> FormListBytes(const std::vector<std::pair<std::string, uLONG>>& forms) {
  std::vector<uBYTE> d(12 + 282 * std::max<size_t>(forms.size(), 1), 0);
  PutBE(d, 0, uLONG(forms.size()));
  for (size_t i = 0; i < forms.size(); ++i) {
    size_t entry = 12 + 282 * i;
    d[entry] = uBYTE(forms[i].first.size());
    std::copy(forms[i].first.begin(), forms[i].first.end(), d.begin() + long(entry + 1));
    PutBE(d, entry + 32, forms[i].second);
  }
  return d;
}

// A method list, from its layout: marker -1, count, then 76-byte records (name, code id at 32).
std::vector<uBYTE> MethodListBytes(const std::vector<std::pair<std::string, uLONG>>& methods) {
  std::vector<uBYTE> d(8 + 76 * std::max<size_t>(methods.size(), 1), 0);
  d[0] = d[1] = 0xFF;
  Put32(d, 4, uLONG(methods.size()));
  for (size_t i = 0; i < methods.size(); ++i) {
    size_t record = 8 + 76 * i;
    d[record] = uBYTE(methods[i].first.size());
    std::copy(methods[i].first.begin(), methods[i].first.end(), d.begin() + long(record + 1));
    Put32(d, record + 32, methods[i].second);
  }
  return d;
}

TEST(OrphanAdoption, TriggerAndFormsOfADeletedTableBecomeProjectItems) {
  InstallDatabaseServices();
  TempDir dir;
  const std::string structure = dir.File("Shop.QZB");
  MakeStructure(structure, 3, {2});
  // Table 2's entry names trigger 40 and form list 41; the project form list is list 30.
  std::vector<uBYTE> parameters = MakeDefaultParameterResource();
  parameters[87] = 2;
  parameters.resize(94 + 24 * 3, 0);
  Put16(parameters, 2, 3);
  Put32(parameters, 16, 30);
  Put32(parameters, 94 + 24 + 16, 40);
  Put32(parameters, 94 + 24 + 20, 41);
  WriteResource(structure, kResType_Parameters, 0, parameters);
  WriteResource(structure, kResType_FormList, 30, FormListBytes({{"___Orphan___Input", 499}}));
  WriteResource(structure, kResType_FormList, 41, FormListBytes({{"Input", 500}, {"Output", 501}}));
  WriteResource(structure, kResType_MethodList, 0, MethodListBytes({{"___Orphan___Trigger", 39}}));

  StHostDatabase host(Parameters(structure, dir.File("Shop.QZD"), true).Get());
  ASSERT_TRUE(host.database);
  EXPECT_TRUE(host->GetOrphanedTriggers().empty());
  EXPECT_TRUE(host->GetOrphanedFormLists().empty());

  VMethodList* methods = host->GetMethodList();
  ASSERT_NE(methods, nullptr);
  EXPECT_EQ(methods->FindIdByName(VString("___Orphan___Trigger_1")), 40);
  EXPECT_EQ(host->FindProjectMethod(VString("___Orphan___Trigger_1")), 40);

  VFormList* project = host->GetProjectFormList();
  ASSERT_NE(project, nullptr);
  EXPECT_EQ(project->FindFormByName(VString("___Orphan___Input_1")), project->FindFormByKey(500));
  EXPECT_NE(project->FindFormByKey(501), 0);
  EXPECT_NE(project->FindFormByName(VString("___Orphan___Output")), 0);
  EXPECT_TRUE(ReadResource(structure, kResType_FormList, 41).empty());  // the orphaned list is gone

  // Tables 1 and 3 got new form lists whose ids their entries hold.
  for (sLONG table : {1, 3}) {
    sLONG id = GetParameterEntryLong(host->GetParameterResource(), table, kEntryFormList);
    EXPECT_NE(id, 0) << table;
    ASSERT_NE(host->GetTableProxy(table)->GetFormList(), nullptr);
    EXPECT_EQ(host->GetTableProxy(table)->GetFormList()->GetID(), id);
  }
  EXPECT_EQ(GetParameterEntryLong(host->GetParameterResource(), 2, kEntryTriggerMethod), 0);
  EXPECT_EQ(GetParameterEntryLong(host->GetParameterResource(), 2, kEntryFormList), 0);
}

}  // namespace
