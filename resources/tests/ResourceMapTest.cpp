#include <gtest/gtest.h>

#include <sqlite3.h>

#include "platform/storex/DBQzBag.h"
#include "platform/storex/tests/StorexTestSupport.h"
#include "resources/CPseudoResClientServer.h"
#include "resources/CPseudoResDBQz.h"

namespace {

using namespace nexa;
using storex_test::TempDir;

constexpr OsType kMapText = MakeOsType('T', 'E', 'X', 'T');
constexpr OsType kData = MakeOsType('D', 'A', 'T', 'A');

// The structure and one session of its store after another, as openings of the database.
struct Sessions {
  TempDir dir;
  VRefPtr<CDBQzBase> base = storex_test::CreateBase(dir.File("s.QZB"));
  VRefPtr<CPseudoResDBQz> store = Open();
  ~Sessions() {
    store->Close(false);
    base->Close();
  }
  VRefPtr<CPseudoResDBQz> Open() { return VRefPtr<CPseudoResDBQz>::Adopt(new CPseudoResDBQz(base.Get(), false)); }
  void Reopen(bool cleanly) {
    if (cleanly) store->Close(true);
    store = Open();
  }
  bool HasStampProperty(sLONG8* out = nullptr) {
    sLONG8 v = 0;
    VRefPtr<DBQzBag> extra = base->RetainExtraProperties();
    const bool has = extra && extra->GetLong8("resman_stamp", v);
    if (out) *out = v;
    return has;
  }
  // The highest stamp the engine gave, removals included.
  sLONG8 Highest() {
    sLONG8 top = 0;
    for (OsType type : base->GetResourceTypes())
      for (sLONG id : base->GetResourceIDs(type)) top = std::max(top, base->GetResourceStamp(type, id));
    return top;
  }
  std::vector<uBYTE> Record(OsType type, sLONG id) {
    std::vector<uBYTE> bytes;
    base->GetResource(type, id, bytes);
    return bytes;
  }
};

void Append32LE(std::vector<uBYTE>& out, uLONG v) {
  for (int i = 0; i < 4; ++i) out.push_back(uBYTE(v >> (8 * i)));
}
void Append32BE(std::vector<uBYTE>& out, uLONG v) {
  for (int i = 3; i >= 0; --i) out.push_back(uBYTE(v >> (8 * i)));
}

TEST(ResourceTracking, ACleanCloseKeepsTheLogAndTheCounter) {
  Sessions s;
  s.store->WriteResource(kMapText, 1, "a", 1);
  s.store->WriteResource(kMapText, 2, "b", 1);
  s.store->WriteResource(kData, 7, "c", 1);
  ASSERT_EQ(s.store->RemoveResource(kMapText, 2), 0);
  ASSERT_EQ(s.store->RemoveType(kData), 0);
  const std::deque<VResRemoval> removals = s.store->GetRemovals();
  ASSERT_EQ(removals.size(), 2u);
  const sLONG8 lowWater = s.store->GetLowWaterStamp();
  EXPECT_FALSE(s.HasStampProperty());  // taken out while the database is in use
  s.Reopen(true);
  // The stored log: the header (order flag, low-water stamp) and 12 bytes per removal.
  std::vector<uBYTE> expected = {1, 0, 0, 0};
  Append32LE(expected, uLONG(lowWater));
  for (const VResRemoval& r : removals) {
    Append32LE(expected, r.first);
    Append32LE(expected, uLONG(r.second));
    Append32LE(expected, uLONG(r.stamp));
  }
  EXPECT_EQ(s.Record(0, 0), expected);
  EXPECT_EQ(expected[8 + 12 + 0], 0);  // a removed type is logged as (0, type, stamp)
  sLONG8 kept = 0;
  ASSERT_TRUE(s.HasStampProperty(&kept));
  EXPECT_EQ(kept, s.Highest());
  // The next opening reads them back; the reserved records are no resources.
  EXPECT_EQ(s.store->GetRemovals().size(), 2u);
  EXPECT_EQ(s.store->GetRemovals().back().first, 0u);
  EXPECT_EQ(s.store->GetRemovals().back().second, sLONG(kData));
  EXPECT_EQ(s.store->GetLowWaterStamp(), lowWater);
  EXPECT_EQ(s.store->GetStamp(), kept);
  EXPECT_EQ(s.store->GetResourceTypes(), std::vector<OsType>{kMapText});
  EXPECT_EQ(s.store->CountResources(), 1);
  EXPECT_FALSE(s.store->HasResource(0, 0));
  // Opening wrote nothing; the first change takes the log and the counter out of the file.
  EXPECT_FALSE(s.Record(0, 0).empty());
  s.store->WriteResource(kMapText, 3, "c", 1);
  EXPECT_TRUE(s.Record(0, 0).empty());
  EXPECT_FALSE(s.HasStampProperty());
  // A session without a clean close: the log is not trusted, clients below the counter get it all.
  s.store->RemoveResource(kMapText, 3);
  s.Reopen(false);
  EXPECT_TRUE(s.store->GetRemovals().empty());
  EXPECT_EQ(s.store->GetLowWaterStamp(), s.Highest());
  EXPECT_EQ(s.store->GetStamp(), s.Highest());
}

TEST(ResourceTracking, StoredLogsOfTheOtherOrderAndBadSizes) {
  struct Case {
    std::vector<uBYTE> bytes;
    size_t removals;
    sLONG8 lowWater;  // -1: the counter
  };
  std::vector<uBYTE> swapped = {0, 0, 0, 0};
  Append32BE(swapped, 3);
  for (uLONG v : {uLONG(kMapText), 9u, 4u}) Append32BE(swapped, v);
  std::vector<uBYTE> cut = swapped;
  cut.pop_back();
  const Case cases[] = {{swapped, 1, 3}, {cut, 0, -1}, {{1, 0, 0}, 0, -1}};
  for (const Case& c : cases) {
    Sessions s;
    s.store->WriteResource(kMapText, 1, "a", 1);
    s.Reopen(true);
    ASSERT_EQ(s.base->SetResource(0, 0, c.bytes.data(), c.bytes.size()), VE_OK);
    s.store = s.Open();
    const sLONG8 counter = s.store->GetStamp();
    ASSERT_EQ(s.store->GetRemovals().size(), c.removals);
    if (c.removals) {
      EXPECT_EQ(s.store->GetRemovals()[0].first, kMapText);
      EXPECT_EQ(s.store->GetRemovals()[0].second, 9);
      EXPECT_EQ(s.store->GetRemovals()[0].stamp, 4);
    }
    EXPECT_EQ(s.store->GetLowWaterStamp(), c.lowWater < 0 ? counter : c.lowWater);
  }
}

TEST(ResourceTracking, TheHistoryKeepsTheNewest20Markers) {
  Sessions s;
  std::deque<sLONG8> seen;
  for (int session = 0; session < 25; ++session) {
    s.store->WriteResource(kMapText, 1, session % 2 ? "a" : "b", 1);
    seen = s.store->GetMarkers();
    ASSERT_LE(seen.size(), 20u);
    s.Reopen(true);
  }
  EXPECT_EQ(s.store->GetMarkers(), seen);
  EXPECT_EQ(seen.size(), 20u);
  for (size_t i = 1; i < seen.size(); ++i) EXPECT_LT(seen[i - 1], seen[i]);
  // Stored: the header, then 8 bytes a marker.
  const std::vector<uBYTE> history = s.Record(1, 1);
  ASSERT_EQ(history.size(), 8u + 8 * 20);
  EXPECT_EQ(history[0], 1);
  // A session that changes nothing adds no marker.
  s.Reopen(true);
  EXPECT_EQ(s.store->GetMarkers(), seen);
}

// A map as the client reads it.
struct Map {
  uLONG counter = 0;
  uLONG8 marker = 0;
  uBYTE incremental = 0;
  std::vector<std::pair<uLONG, uLONG>> removals;
  std::vector<std::tuple<uLONG, uLONG, uLONG, std::string>> rows;
};

Map ReadMap(CPseudoResDBQz& store, sLONG8 clientStamp, bool withMarker = false, sLONG8 clientMarker = 0) {
  VResWire wire;
  EXPECT_TRUE(store.WriteResourceMap(clientStamp, withMarker, clientMarker, wire));
  VResWire in(wire.Bytes());
  Map m;
  uLONG count = 0;
  EXPECT_TRUE(in.GetLong(m.counter));
  if (withMarker) {
    EXPECT_TRUE(in.GetLong8(m.marker));
  }
  EXPECT_TRUE(in.GetByte(m.incremental));
  EXPECT_TRUE(in.GetLong(count));
  for (uLONG i = 0; i < count; ++i) {
    uLONG type = 0, id = 0;
    EXPECT_TRUE(in.GetLong(type) && in.GetLong(id));
    m.removals.emplace_back(type, id);
  }
  EXPECT_TRUE(in.GetLong(count));
  for (uLONG i = 0; i < count; ++i) {
    uLONG type = 0, id = 0, stamp = 0;
    VString name;
    uLONG8 time = 0;
    EXPECT_TRUE(in.GetLong(type) && in.GetLong(id) && in.GetLong(stamp) && in.GetString(name) && in.GetLong8(time));
    m.rows.emplace_back(type, id, stamp, name.ToUTF8());
  }
  EXPECT_EQ(in.Remaining(), 0u);
  return m;
}

TEST(ResourceMap, IncrementalAndFullMaps) {
  Sessions s;
  s.store->WriteResource(kMapText, 1, "a", 1);
  s.store->WriteResource(kMapText, 2, "b", 1);
  const sLONG8 client = s.store->GetStamp();
  s.store->RemoveResource(kMapText, 2);
  const VString named("three");
  s.store->WriteResource(kMapText, 3, "c", 1, &named);
  const sLONG8 three = s.store->GetResourceStamp(kMapText, 3);

  Map m = ReadMap(*s.store, client);
  EXPECT_EQ(m.counter, uLONG(s.store->GetStamp()));
  EXPECT_EQ(m.incremental, 1);
  EXPECT_EQ(m.removals, (std::vector<std::pair<uLONG, uLONG>>{{kMapText, 2}}));
  ASSERT_EQ(m.rows.size(), 1u);
  EXPECT_EQ(m.rows[0], std::make_tuple(uLONG(kMapText), 3u, uLONG(three), std::string("three")));
  // The first bytes as laid out: counter, flag, one removal (type, id), one row.
  VResWire wire;
  s.store->WriteResourceMap(client, false, 0, wire);
  const std::vector<uBYTE> head(wire.Bytes().begin(), wire.Bytes().begin() + 25);
  std::vector<uBYTE> expected;
  Append32BE(expected, m.counter);
  expected.push_back(1);
  Append32BE(expected, 1);
  Append32BE(expected, kMapText);
  Append32BE(expected, 2);
  Append32BE(expected, 1);
  Append32BE(expected, kMapText);
  EXPECT_EQ(head, expected);

  // A client ahead of the counter (an older copy of the database): everything, no removals;
  // the reserved records never among the rows.
  m = ReadMap(*s.store, s.store->GetStamp() + 5);
  EXPECT_EQ(m.incremental, 0);
  EXPECT_TRUE(m.removals.empty());
  EXPECT_EQ(m.rows.size(), 2u);
  for (const auto& row : m.rows) EXPECT_GT(std::get<0>(row), 1u);
  // A marker of another lineage gets a full map, a known one an incremental map.
  m = ReadMap(*s.store, client, true, 12345);
  EXPECT_EQ(m.incremental, 0);
  ASSERT_FALSE(s.store->GetMarkers().empty());
  EXPECT_EQ(m.marker, uLONG8(s.store->GetMarkers().back()));
  m = ReadMap(*s.store, client, true, s.store->GetMarkers().back());
  EXPECT_EQ(m.incremental, 1);
  // A closed store carries no changes.
  s.store->Close(true);
  VResWire closed;
  s.store->WriteResourceMap(0, false, 0, closed);
  EXPECT_EQ(closed.Bytes().size(), 4u + 1 + 4 + 4);
  EXPECT_EQ(closed.Bytes()[4], 1);
  s.store = s.Open();
}

TEST(ResourceMap, TheLowWaterStampFollowsTheLogsFront) {
  Sessions s;
  // A structure whose counter is far on, and a full log of removals below it.
  ASSERT_EQ(s.base->SetResource(kMapText, 1, "x", 1), VE_OK);
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(s.dir.File("s.QZB").c_str(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "UPDATE resources SET stamp = 5000", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  s.base->CheckForOutsideChanges();
  s.store = s.Open();
  ASSERT_EQ(s.store->GetStamp(), 5000);
  for (sLONG i = 0; i < 2001; ++i) s.store->AppendRemoval({kData, i, 1000 + i});
  // The 2001st dropped the first: its stamp is the low-water mark.
  ASSERT_EQ(s.store->GetRemovals().size(), 2000u);
  EXPECT_EQ(s.store->GetLowWaterStamp(), 1000);
  EXPECT_EQ(s.store->GetRemovals().front().second, 1);
  Map m = ReadMap(*s.store, 1000);
  EXPECT_EQ(m.incremental, 1);
  EXPECT_EQ(m.removals.size(), 2000u);  // entries from the client's stamp on
  EXPECT_EQ(m.rows.size(), 1u);        // the resource written since (stamp 5000)
  m = ReadMap(*s.store, 2500);
  EXPECT_EQ(m.removals.size(), 501u);  // stamps 2500 to 3000
  EXPECT_EQ(m.removals.front(), std::make_pair(uLONG(kData), 1500u));
  m = ReadMap(*s.store, 999);
  EXPECT_EQ(m.incremental, 0);
  EXPECT_EQ(m.rows.size(), 1u);
  // The same after a change, a clean close and a new opening.
  s.store->WriteResource(kMapText, 1, "y", 1);
  s.Reopen(true);
  EXPECT_EQ(s.store->GetLowWaterStamp(), 1000);
  EXPECT_EQ(ReadMap(*s.store, 1000).removals.size(), 2000u);
}

TEST(ResourceStamps, AskedFromMemoryAndAChangeIsSeen) {
  Sessions s;
  s.store->WriteResource(kMapText, 1, "a", 1);
  s.store->WriteResource(kMapText, 2, "b", 1);
  const sLONG8 first = s.store->GetResourceStamp(kMapText, 1);
  const sLONG8 reads = s.base->CountResourceReads();
  for (int i = 0; i < 500; ++i) {
    ASSERT_EQ(s.store->GetResourceStamp(kMapText, 1), first);
    ASSERT_TRUE(s.store->HasResource(kMapText, 2));
  }
  EXPECT_EQ(s.base->CountResourceReads(), reads);
  // A change by another store on the same database is seen at the next question.
  VRefPtr<CPseudoResDBQz> other = s.Open();
  ASSERT_EQ(other->WriteResource(kMapText, 1, "z", 1), 0);
  EXPECT_GT(s.store->GetResourceStamp(kMapText, 1), first);
  ASSERT_EQ(other->RemoveResource(kMapText, 2), 0);
  EXPECT_FALSE(s.store->HasResource(kMapText, 2));
  other->Close(false);
}

}  // namespace
