// Table proxies: the types they report, subtable views, structure changes and deleted tables.
#include "database/tests/DatabaseTestSupport.h"
#include "platform/fundus/VSystem.h"

using namespace nexa;
using namespace database_test;

TEST(FieldKindToValueType, EveryEngineKind) {
  struct Case {
    DBQzFieldKind kind;
    sLONG length;
    bool uuidAlpha;
    QzValueType first;
    sWORD firstLength;
    QzValueType second;
  } cases[] = {
      {DB_BOOLEAN, 0, false, kQzType_Boolean, 0, kQzType_Boolean},
      {DB_BYTE, 0, false, kQzType_Longint, 0, kQzType_Longint},
      {DB_LONG, 0, false, kQzType_Longint, 0, kQzType_Longint},
      {DB_SUBTABLE_KEY, 0, false, kQzType_Longint, 0, kQzType_Longint},
      {DB_WORD, 0, false, kQzType_Integer, 0, kQzType_Integer},
      {DB_LONG8, 0, false, kQzType_Integer64, 0, kQzType_Integer64},
      {DB_REAL, 0, false, kQzType_Real, 0, kQzType_Real},
      {DB_FLOAT, 0, false, kQzType_Float, 0, kQzType_Real},
      {DB_TIME, 0, false, kQzType_Date, 0, kQzType_Date},
      {DB_DURATION, 0, false, kQzType_Time, 0, kQzType_Time},
      {DB_STRING, 20, false, kQzType_Alpha, 20, kQzType_UnicodeText},
      {DB_STRING, 255, false, kQzType_Alpha, 255, kQzType_UnicodeText},
      {DB_STRING, 0, false, kQzType_Text, 0, kQzType_UnicodeText},
      {DB_STRING, 256, false, kQzType_Text, 0, kQzType_UnicodeText},
      {DB_STRING, 36, true, kQzType_Alpha, 0, kQzType_UnicodeText},
      {DB_TEXT, 80, false, kQzType_Alpha, 80, kQzType_UnicodeText},
      {DB_TEXT, 0, false, kQzType_Text, 0, kQzType_UnicodeText},
      {DB_PICTURE, 0, false, kQzType_Picture, 0, kQzType_PictureCell},
      {DB_BLOB, 0, false, kQzType_Blob, 0, kQzType_Blob},
      {DB_UUID, 0, false, kQzType_Undefined, 0, kQzType_Undefined},
  };
  std::string folder = (std::filesystem::temp_directory_path() / "qzkindsXXXXXX").string();
  folder = ::mkdtemp(folder.data());
  VError err;
  VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->CreateBase(folder + "/k.QZB", DBQzBaseOptions(), err);
  DBQzTableDefinition table;
  table.name = VString("Kinds");
  int n = 0;
  for (const Case& c : cases) {
    DBQzFieldDefinition f = Field(("f" + std::to_string(++n)).c_str(), c.kind, c.length);
    f.storeAsUUID = c.uuidAlpha;
    table.fields.push_back(f);
  }
  VRefPtr<CDBQzTable> kinds;
  ASSERT_EQ(base->CreateTable(table, nullptr, &kinds), VE_OK);
  n = 0;
  for (const Case& c : cases) {
    VRefPtr<CDBQzField> field = kinds->RetainField(++n);
    sWORD length = -1;
    EXPECT_EQ(FieldKindToValueType(field.Get(), &length, 0), c.first) << n;
    EXPECT_EQ(length, c.firstLength) << n;
    EXPECT_EQ(FieldKindToValueType(field.Get(), &length, 1), c.second) << n;
    EXPECT_EQ(length, 0) << n;
  }
  sWORD length = -1;
  EXPECT_EQ(FieldKindToValueType(nullptr, &length, 0), kQzType_Undefined);
  EXPECT_EQ(length, 0);
  base->Close();
  std::filesystem::remove_all(folder);
}

TEST_F(StructureFixture, TablesFieldsAndNames) {
  EXPECT_EQ(CountTables(), 3);
  VDBQzTableProxy* customer = GetTableProxy(1);
  ASSERT_TRUE(customer);
  EXPECT_EQ(GetTableNumber(customer), 1);
  EXPECT_EQ(CountFields(customer), 6);
  EXPECT_EQ(GetFieldValueType(customer, 1, nullptr, 0), kQzType_Alpha);
  EXPECT_EQ(GetFieldValueType(customer, 9, nullptr, 0), kQzType_Undefined);
  EXPECT_TRUE(IsFieldUnique(customer, 5));
  EXPECT_FALSE(IsFieldIndexed(customer, 5));
  EXPECT_TRUE(IsFieldTextFlagged(customer, 2) == false);
  EXPECT_EQ(FindTableNumber(VString("LIN@")), 2);
  EXPECT_EQ(FindTableNumber(VString("nothing")), 0);
  // Two fields match: the higher number wins.
  ASSERT_EQ(customer->RetainEngineTable()->AddField(Field("nickname", DB_STRING, 10), nullptr), VE_OK);
  database->SyncTableProxies(false);
  EXPECT_EQ(FindFieldNumber(customer, VString("n@")), 7);
  EXPECT_EQ(FindFieldNumber(customer, VString("NOTES")), 2);
  for (sLONG bad : {0, -1, 8, 40000}) {
    EXPECT_FALSE(FieldExists(customer, bad)) << bad;
    EXPECT_TRUE(IsFieldMissing(customer, bad)) << bad;
  }
  EXPECT_TRUE(IsFieldMissing(nullptr, 1));
  EXPECT_EQ(CountFields(nullptr), 0);

  VDBQzTableProxy* lineProxy = GetTableProxy(2);
  VDBQzTableProxy* oneProxy = nullptr;
  sLONG oneField = 0;
  ASSERT_TRUE(GetRelatedOneField(lineProxy, 3, &oneProxy, &oneField));
  EXPECT_EQ(oneProxy, customer);
  EXPECT_EQ(oneField, 5);
  EXPECT_FALSE(GetRelatedOneField(lineProxy, 1, &oneProxy, &oneField));
  EXPECT_EQ(oneProxy, nullptr);
  EXPECT_EQ(PackFieldReference(2, 3), 0x00020003);
}

TEST_F(StructureFixture, SubtableViewsAndReferences) {
  VDBQzTableProxy* customer = GetTableProxy(1);
  VDBQzTableProxy* line = GetTableProxy(2);
  VDBQzTableProxy* view = GetSubtableProxyOfField(customer, 6);
  ASSERT_TRUE(view);
  EXPECT_EQ(GetSubtableProxy(customer, 0), customer);
  EXPECT_EQ(GetSubtableProxy(customer, 6), view);
  EXPECT_EQ(line->GetTwin(), view);
  EXPECT_EQ(view->GetTwin(), line);
  EXPECT_EQ(GetTableNumber(view), 0);
  EXPECT_EQ(GetRootTableNumber(view), 1);
  sLONG holder = 0;
  EXPECT_EQ(GetSubtableParent(view, &holder), customer);
  EXPECT_EQ(holder, 6);
  EXPECT_EQ(GetSubtableParent(customer, &holder), nullptr);
  EXPECT_EQ(holder, 0);
  EXPECT_EQ(line->MakeSubtableView(GetTableProxy(3)), nullptr);  // one twin only

  VString text;
  GetTableReferenceText(customer, text);
  EXPECT_EQ(text.ToUTF8(), "[Customer]");
  GetFieldReferenceText(customer, 1, text);
  EXPECT_EQ(text.ToUTF8(), "[Customer]name");
  GetFieldReferenceText(view, 2, text);
  EXPECT_EQ(text.ToUTF8(), "[Customer]lines'price");
  GetFieldReferenceText(view, 0, text);
  EXPECT_EQ(text.ToUTF8(), "[Customer]lines");

  struct Case {
    VFieldToken token;
    bool result;
    VDBQzTableProxy* proxy;
    sLONG field;
  } cases[] = {
      {{2, 1, 0, 0}, true, customer, 2},   {{2, 0, 0, 0}, true, GetTableProxy(3), 2},  // default table
      {{6, 1, 1, 2}, true, view, 2},       {{6, 1, 1, 9}, false, view, 9},
      {{1, 1, 1, 1}, false, customer, 1},  {{6, 1, 2, 1}, false, nullptr, 0},
      {{1, 7, 0, 0}, false, nullptr, 0},
  };
  for (const Case& c : cases) {
    VDBQzTableProxy* proxy = nullptr;
    sLONG field = -5;
    EXPECT_EQ(ResolveFieldReference(c.token, GetTableProxy(3), &proxy, &field), c.result)
        << c.token.field << "/" << c.token.table << "/" << c.token.depth;
    EXPECT_EQ(proxy, c.proxy);
    EXPECT_EQ(field, c.field);
  }
  const uBYTE bytes[10] = {3, 0, 6, 0, 1, 0, 1, 0, 2, 0};
  VFieldToken read = VFieldToken::Read(bytes);
  EXPECT_EQ(read.field, 6);
  EXPECT_EQ(read.subfield, 2);
}

TEST_F(StructureFixture, ProxiesFollowStructureChanges) {
  VDBQzTableProxy* customer = GetTableProxy(1);
  VDBQzTableProxy* line = GetTableProxy(2);
  VDBQzTableProxy* view = GetSubtableProxyOfField(customer, 6);
  VRefPtr<CDBQzTable> lines = line->RetainEngineTable();
  bool changed = true;
  sLONG count = 0;
  customer->SyncWithEngine(false, &changed, &count);
  EXPECT_FALSE(changed);

  // A new field reaches the top-level proxy of the subtable table and its view.
  ASSERT_EQ(lines->AddField(Field("note", DB_TEXT), nullptr), VE_OK);
  line->SyncWithEngine(false, &changed, &count);
  EXPECT_TRUE(changed);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(CountFields(line), 4);
  EXPECT_EQ(CountFields(view), 4);
  EXPECT_EQ(GetFieldValueType(view, 4, nullptr, 0), kQzType_Text);

  // A renamed field keeps its slot; a deleted one leaves an empty slot and counts once.
  sLONG stampBefore = line->GetSlot(1)->stamp;
  ASSERT_EQ(lines->RetainField(1)->SetName(VString("quantity"), nullptr), VE_OK);
  ASSERT_EQ(lines->DeleteField(2, nullptr), VE_OK);
  count = 0;
  line->SyncWithEngine(false, &changed, &count);
  EXPECT_NE(line->GetSlot(1)->stamp, stampBefore);
  VString name;
  GetFieldName(line, 1, name);
  EXPECT_EQ(name.ToUTF8(), "quantity");
  EXPECT_EQ(count, 1);
  EXPECT_FALSE(FieldExists(line, 2));
  EXPECT_EQ(line->GetSlot(2)->type, kQzType_Undefined);
  EXPECT_EQ(CountFields(line), 4);

  // Deleting the subtable field detaches the view: it empties itself and stays alive.
  ASSERT_EQ(customer->RetainEngineTable()->DeleteField(6, nullptr), VE_OK);
  customer->SyncWithEngine(false, &changed, &count);
  EXPECT_EQ(GetSubtableProxyOfField(customer, 6), nullptr);
  EXPECT_EQ(customer->CountDetachedSubtables(), 1u);
  EXPECT_FALSE(view->RetainEngineTable());
  EXPECT_TRUE(view->IsTrashed());
  EXPECT_FALSE(view->IsVisible());
  EXPECT_EQ(line->GetTwin(), nullptr);

  std::vector<sLONG> stamps;
  CollectFieldStamps(line, stamps);
  EXPECT_EQ(stamps.size(), 4u);
  EXPECT_EQ(stamps[1], 0);
}

TEST_F(StructureFixture, ADeletedTableKeepsItsNumber) {
  VDBQzTableProxy* line = GetTableProxy(2);
  DBQzUUID uuid = line->RetainEngineTable()->GetUUID();
  ASSERT_EQ(engine->DeleteTable(2, nullptr), VE_OK);
  database->HandleTableDeleted(uuid);
  EXPECT_EQ(CountTables(), 3);
  EXPECT_EQ(GetTableProxy(2), nullptr);
  EXPECT_EQ(GetNextTableNumberInCurrent(1), 3);
  EXPECT_EQ(GetFirstTableNumber(), 1);
  std::vector<sLONG> visited;
  for (VTableIterator it; it.GetTableNumber() != 0; it.Next()) visited.push_back(it.GetTableNumber());
  EXPECT_EQ(visited, (std::vector<sLONG>{1, 3}));
  // The proxy a holder kept is still a valid object: invisible, trashed, without engine table.
  EXPECT_FALSE(line->RetainEngineTable());
  EXPECT_FALSE(IsTableVisibleAndNotTrashed(line));
  EXPECT_FALSE(IsTableListable(line));
  EXPECT_FALSE(FieldExists(line, 1));
  EXPECT_EQ(database->CountRemovedProxies(), 1u);
  std::vector<sLONG> stamps;
  CollectTableStamps(database.Get(), stamps);
  ASSERT_EQ(stamps.size(), 3u);
  EXPECT_EQ(stamps[1], 0);
  EXPECT_NE(stamps[0], 0);
}

TEST(GetTickDistance, EitherDirection) {
  VVirtualClock clock(100000);
  StClockInstaller install(&clock);
  uLONG now = VSystem::GetCurrentTicks();
  EXPECT_EQ(GetTickDistance(now - 30), 30u);
  EXPECT_EQ(GetTickDistance(now + 12), 12u);
  EXPECT_EQ(GetTickDistance(now), 0u);
}
