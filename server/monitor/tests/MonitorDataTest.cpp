#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VSystem.h"
#include "server/monitor/data/IQzMonitorSources.h"
#include "server/monitor/data/VMonitorLists.h"
#include "server/monitor/data/VMonitorValues.h"
#include "server/monitor/data/VQzServerDataController.h"

using namespace nexa;

namespace {

// A figure of no family: what the base of every figure does, with a value to set.
class TestValue : public VValueController {
 public:
  explicit TestValue(const char* name = "Moni_Test") : VValueController(VString(name)) {}
  sLONG GetKind() const override { return 0; }
  sLONG GetValueType() const override { return 2; }
  sLONG GetLong() const override { return fValue; }
  VError ReadValues(VStream* stream) override {
    fValue = stream->GetLong();
    return stream->GetLastError();
  }
  VError WriteValues(VStream* stream) const override { return stream->PutLong(fValue); }
  bool Compute(uLONG) override {
    ++fComputed;
    bool changed = fNext != fValue;
    fValue = fNext;
    return changed;
  }
  sLONG fValue = 0;
  sLONG fNext = 0;
  int fComputed = 0;
};

class TestRow : public VObjectController {
 public:
  explicit TestRow(const char* name = "Row") : VObjectController(VString(name)) {}
  sLONG GetObjectKind() const override { return 2; }
  sLONG GetValueCount() const override { return 1; }
};

template <class T>
VRefPtr<T> Adopt(T* p) {
  return VRefPtr<T>::Adopt(p);
}

std::vector<uBYTE> Bytes(VPtrStream& stream) {
  const uBYTE* data = static_cast<const uBYTE*>(stream.GetDataPtr());
  return std::vector<uBYTE>(data, data + stream.GetDataSize());
}

}  // namespace

TEST(MonitorValues, UpdateFlagNames) {
  struct Case {
    const char* name;
    const char* flag;
  } cases[] = {
      {"Moni_C_Machine", "Moni_X_Machine_U"},
      {"_Moni_C_HardDriveTable", "Moni_X_HardDriveTable_U"},
      {"Moni_W_SQzInfo_Uptime", "Moni_X_SQzInfo_Uptime_U"},
      {"Moni_LocalTime", "Moni_X_LocalTime_U"},
      {"Moni_W_Administrator", "Moni_X_Administrator_U"},
      {"Plain", "Plain_U"},
      {"Moni_X_Done", "Moni_X_Done_U"},
  };
  for (const Case& c : cases) {
    auto value = Adopt(new TestValue(c.name));
    value->SetHasUpdateFlag(true);
    EXPECT_EQ(value->GetUpdateFlagName().ToUTF8(), c.flag) << c.name;
  }
  // 32 characters: a flag name the window never writes, built all the same.
  auto value = Adopt(new TestValue("_Moni_C_HardDriveTable_0123456789"));
  value->SetHasUpdateFlag(true);
  EXPECT_EQ(value->GetUpdateFlagName().ToUTF8(), "Moni_X_HardDriveTable_0123456789_U");
}

TEST(MonitorValues, FirstUpdateAndIntervals) {
  auto value = Adopt(new TestValue());
  // Interval -1: gathered once, then only after an invalidation.
  EXPECT_TRUE(value->Update(10, 1));  // the first gathering always counts
  EXPECT_EQ(value->fComputed, 1);
  EXPECT_FALSE(value->Update(5000, 2));
  EXPECT_EQ(value->fComputed, 1);
  value->Invalidate(false);
  EXPECT_TRUE(value->Update(6000, 3));
  EXPECT_EQ(value->GetVersion(), 3);
  EXPECT_EQ(value->fComputed, 2);
  // A pending change reports without a gathering.
  value->SetChangePending();
  EXPECT_TRUE(value->Update(7000, 4));
  EXPECT_EQ(value->fComputed, 2);

  value->SetUpdateInterval(1000);
  EXPECT_FALSE(value->Update(7500, 5));  // due (next time 0 < 7500) but unchanged
  EXPECT_EQ(value->fComputed, 3);
  EXPECT_FALSE(value->Update(8000, 6));  // next update at 8500
  EXPECT_EQ(value->fComputed, 3);
  value->fNext = 9;
  EXPECT_TRUE(value->Update(8600, 7));
  EXPECT_EQ(value->GetLong(), 9);
}

TEST(MonitorValues, HistoryWindowAndSchedule) {
  auto value = Adopt(new TestValue());
  value->SetHistoryWindow(1000);
  EXPECT_EQ(value->GetHistoryWindow(), 60000u);
  value->ResetHistory(true);
  EXPECT_EQ(value->GetUpdateInterval(), 1000);
  EXPECT_EQ(value->GetHistoryWindow(), 60000u);

  // Points older than the window go; the stage advances as the history grows older.
  value->EnableHistory(60000);
  value->ResetHistory(true);
  for (uLONG t = 1000; t <= 61000; t += 1000) value->AddHistoryPoint(t, double(t), false, true);
  EXPECT_EQ(value->GetCurrentStage(), 0);
  value->AddHistoryPoint(62000, 1, false, true);
  EXPECT_EQ(value->GetCurrentStage(), 1);
  EXPECT_EQ(value->GetUpdateInterval(), 10000);
  EXPECT_EQ(value->GetHistoryWindow(), 900000u);
  // The window of the stage before dropped the oldest point; the wider one keeps the rest.
  EXPECT_EQ(value->GetPrimarySeries().front().time, 2000u);
  value->AddHistoryPoint(72000, 1, false, true);
  EXPECT_EQ(value->GetPrimarySeries().front().time, 2000u);
}

TEST(MonitorValues, SeriesCompactAndFull) {
  auto write = [](const VHistorySeries& series, uLONG since) {
    VPtrStream stream;
    stream.OpenWriting();
    WriteHistorySeries(&stream, series, since);
    stream.CloseWriting();
    return Bytes(stream);
  };
  VHistorySeries series = {{1000, 1.0f}, {30000, 2.0f}, {66535, 3.0f}};
  std::vector<uBYTE> compact = write(series, 0);
  // n 3, total 3, base 1000, compact 1, then 3 * (16-bit delta + float).
  ASSERT_EQ(compact.size(), 2u + 2 + 4 + 1 + 3 * 6);
  EXPECT_EQ(compact[8], 1);
  series.push_back({66536, 4.0f});  // 65536 ms past the base: 16 bits cannot say it
  std::vector<uBYTE> full = write(series, 0);
  ASSERT_EQ(full.size(), 2u + 2 + 4 + 1 + 4 * 8);
  EXPECT_EQ(full[8], 0);
  // A since time past every point writes the two counts alone.
  EXPECT_EQ(write(series, 70000).size(), 4u);
  // Only the points newer than since: n 2 of total 4.
  std::vector<uBYTE> tail = write(series, 30000);
  EXPECT_EQ(tail.size(), 2u + 2 + 4 + 1 + 2 * 6);
}

TEST(MonitorValues, SeriesReadKeepsNewest) {
  VHistorySeries source;
  for (uLONG i = 0; i < 10; ++i) source.push_back({1000 * (i + 1), float(i)});
  VPtrStream stream;
  stream.OpenWriting();
  WriteHistorySeries(&stream, source, 7000);  // the newest 3 of 10
  stream.CloseWriting();
  VHistorySeries copy;
  for (uLONG i = 0; i < 12; ++i) copy.push_back({100 + i, float(100 + i)});
  stream.OpenReading();
  ASSERT_TRUE(ReadHistorySeries(&stream, copy));
  ASSERT_EQ(copy.size(), 10u);
  for (size_t i = 0; i < 7; ++i) EXPECT_EQ(copy[i].time, 105u + i) << i;  // the newest 7 old points
  EXPECT_EQ(copy[7].time, 8000u);
  EXPECT_EQ(copy[9].value, 9.0f);

  // Counts that promise more than the bytes hold leave the copy as it was.
  VPtrStream cut;
  cut.OpenWriting();
  cut.PutWord(3);
  cut.PutWord(3);
  cut.PutLong(0);
  cut.PutByte(1);
  cut.PutWord(1);
  cut.CloseWriting();
  cut.OpenReading();
  VHistorySeries kept = copy;
  EXPECT_FALSE(ReadHistorySeries(&cut, kept));
  EXPECT_EQ(kept, copy);
}

// A copy that has fewer older points than the server keeps gets the new ones after what it has,
// with no made-up points at time 0 before them.
TEST(MonitorValues, SeriesReadIntoAShortCopyAddsNoEmptyPoints) {
  VHistorySeries source;
  for (uLONG i = 0; i < 10; ++i) source.push_back({1000 * (i + 1), float(i + 1)});
  for (size_t had : {size_t(0), size_t(2)}) {
    VPtrStream stream;
    stream.OpenWriting();
    WriteHistorySeries(&stream, source, 7000);  // the newest 3 of 10
    stream.CloseWriting();
    stream.OpenReading();
    VHistorySeries copy(source.begin() + 7 - had, source.begin() + 7);
    ASSERT_TRUE(ReadHistorySeries(&stream, copy));
    ASSERT_EQ(copy.size(), had + 3) << had;
    for (const VHistoryPoint& point : copy) EXPECT_NE(point.time, 0u) << had;
    EXPECT_EQ(copy.back().time, 10000u);
    EXPECT_EQ(copy[had].time, 8000u);
  }
}

TEST(MonitorValues, SeriesWritesAtMostTheNewest65535) {
  VHistorySeries series;
  for (uLONG i = 0; i < 70000; ++i) series.push_back({i + 1, 0.5f});
  VPtrStream stream;
  stream.OpenWriting();
  WriteHistorySeries(&stream, series, 0);
  stream.CloseWriting();
  stream.OpenReading();
  VHistorySeries copy;
  ASSERT_TRUE(ReadHistorySeries(&stream, copy));
  ASSERT_EQ(copy.size(), 65535u);
  EXPECT_EQ(copy.front().time, 70000u - 65535u + 1);
  EXPECT_EQ(copy.back().time, 70000u);
}

TEST(MonitorIDs, LocalRemoteAndSwitch) {
  static sLONG mode = -1;
  SetMonitorDatabaseModeQuery([]() { return mode; });
  ResetMonitorActionIDs();
  mode = 1;
  EXPECT_EQ(NextMonitorActionID(), 1);
  EXPECT_EQ(NextMonitorActionID(), 2);
  EXPECT_EQ(NextMonitorActionID(), 3);
  ResetMonitorActionIDs();
  mode = 0;
  EXPECT_EQ(NextMonitorActionID(), -1);
  EXPECT_EQ(NextMonitorActionID(), -2);
  ResetMonitorActionIDs();
  mode = 1;
  for (int i = 0; i < 5; ++i) NextMonitorActionID();
  mode = 0;
  EXPECT_EQ(NextMonitorActionID(), -6);
  EXPECT_EQ(NextMonitorActionID(), -7);
  SetMonitorDatabaseModeQuery(nullptr);
  ResetMonitorActionIDs();
}

TEST(MonitorLists, AddedAndRemovedVersions) {
  auto list = Adopt(new VObjectsArrayController());
  list->SetName(VString("_Moni_CO"));
  auto row = Adopt(new TestRow());
  auto value = Adopt(new TestValue("Message"));
  row->AddValue(value.Get());
  list->AddObject(row.Get(), 5);
  list->RemoveObject(row->GetId(), 7);
  std::map<sLONG, sLONG8> added, removed;
  list->GetChangesSince(4, added, removed);
  EXPECT_TRUE(added.empty());
  EXPECT_TRUE(removed.empty());
  list->GetChangesSince(5, added, removed);
  EXPECT_TRUE(added.empty());
  ASSERT_EQ(removed.size(), 1u);
  EXPECT_EQ(removed.begin()->second, 7);
  std::vector<VString> names;
  list->GetRemovedNames(names, row->GetId());
  ASSERT_EQ(names.size(), 2u);
  EXPECT_EQ(names[1].ToUTF8(), "_Moni_CO_Row_Message");

  list->Purge(6);
  EXPECT_EQ(list->GetRemovedIndex().GetCount(), 1);
  list->AddObject(Adopt(new TestRow("Other")).Get(), 8);  // changes the indexes again
  list->Purge(7);
  EXPECT_EQ(list->GetRemovedIndex().GetCount(), 0);
  list->GetRemovedNames(names, row->GetId());
  EXPECT_TRUE(names.empty());

  // Version 0 adds nothing; a negative version adds without recording.
  auto quiet = Adopt(new TestRow("Quiet"));
  list->AddObject(quiet.Get(), 0);
  EXPECT_EQ(list->FindObject(quiet->GetId()), nullptr);
  sLONG before = list->GetAddedIndex().GetCount();
  list->AddObject(quiet.Get(), -1);
  EXPECT_NE(list->FindObject(quiet->GetId()), nullptr);
  EXPECT_EQ(list->GetAddedIndex().GetCount(), before);
}

TEST(MonitorLists, RowMarkedDuringUpdateGoesAtOnce) {
  class Leaving : public TestRow {
   public:
    bool Update(uLONG, VValueList&, sLONG8) override {
      SetMarkedForRemoval(true);
      return false;
    }
  };
  auto list = Adopt(new VObjectsArrayController());
  auto row = Adopt(new Leaving());
  list->AddObject(row.Get(), 1);
  VValueList changed;
  EXPECT_TRUE(list->Update(0, changed, 3));
  EXPECT_EQ(list->FindObject(row->GetId()), nullptr);
  EXPECT_EQ(list->GetRemovedIndex().GetEntries().begin()->first, 3);
}

TEST(MonitorLists, SiblingOfLoneMasterRemovesIt) {
  auto list = Adopt(new VObjectsArrayController());
  auto master = Adopt(new TestRow("M"));
  auto member = Adopt(new TestRow("S"));
  list->AddObject(master.Get(), 1);
  list->AddObject(member.Get(), 1);
  master->SetMaster(master.Get(), false);
  member->SetMaster(master.Get(), false);
  std::map<VObjectController*, std::vector<VObjectController*>> masters;
  list->GetMasters(masters);
  ASSERT_EQ(masters.size(), 1u);
  list->RemoveSibling(master.Get(), member.Get());
  list->GetMasters(masters);
  EXPECT_TRUE(masters.empty());
  EXPECT_TRUE(master->IsOwnMaster());
}

TEST(MonitorLists, VersionIndexReadReplaces) {
  VVersionToIDMultimap index;
  index.Insert(1, 10);
  index.Insert(2, 20);
  VVersionToIDMultimap other;
  other.Insert(9, 90);
  VPtrStream stream;
  stream.OpenWriting();
  other.WriteToStream(&stream);
  stream.CloseWriting();
  stream.OpenReading();
  ASSERT_EQ(index.ReadFromStream(&stream), VE_OK);
  ASSERT_EQ(index.GetCount(), 1);
  EXPECT_EQ(index.GetEntries().begin()->second, 90);
  // A count no bytes back is refused before anything is allocated.
  VPtrStream huge;
  huge.OpenWriting();
  huge.PutLong(0x7FFFFFFF);
  huge.CloseWriting();
  huge.OpenReading();
  EXPECT_NE(index.ReadFromStream(&huge), VE_OK);
  EXPECT_EQ(index.GetCount(), 1);
}

TEST(MonitorValues, ProgressIndicatorSignals) {
  std::vector<std::string> heard;
  auto listen = [&](VValueController_ProgressIndicator* progress) {
    progress->GetStartedSignal().Connect(&heard, nullptr, [&](sLONG, VString) { heard.push_back("started"); });
    progress->GetProgressSignal().Connect(&heard, nullptr, [&](sLONG, Real value, VString) {
      heard.push_back("progress " + std::to_string(value).substr(0, 3));
    });
    progress->GetEndedSignal().Connect(&heard, nullptr, [&](sLONG) { heard.push_back("ended"); });
  };
  for (Real idle : {-2.0, -1.5}) {
    auto quiet = Adopt(new VValueController_ProgressIndicator());
    listen(quiet.Get());
    quiet->SetProgress(idle);
  }
  EXPECT_TRUE(heard.empty());
  auto progress = Adopt(new VValueController_ProgressIndicator());
  listen(progress.Get());
  progress->SetProgress(0.0);
  progress->SetProgress(0.5);
  progress->SetProgress(-2.0);
  EXPECT_EQ(heard, (std::vector<std::string>{"started", "progress 0.5", "ended"}));
  progress->SetProgress(-1.0);
  EXPECT_EQ(heard.back(), "started");
}

namespace {

// A server's figures and a client's copy of them, with the reply of request 84 between them.
struct MonitorPair {
  VRefPtr<VQzServerDataController> server = Adopt(new VQzServerDataController(false));
  VRefPtr<VQzServerDataController> client = Adopt(new VQzServerDataController(true));
  bool swap = false;

  MonitorPair() {
    server->Start();
    client->Start();
  }
  // Writes the server's reply to the client's version and lets the client read it.
  VError Exchange() {
    VPtrStream reply;
    reply.SetNeedSwap(swap);
    reply.OpenWriting();
    server->WriteChanges(&reply, client->GetDataVersion(), client->GetLastChangeTime());
    reply.CloseWriting();
    reply.OpenReading();
    return client->ReadChanges(&reply);
  }
};

std::vector<uBYTE> SnapshotBytes(VQzServerDataController* data) {
  VPtrStream stream;
  stream.OpenWriting();
  data->WriteChanges(&stream, 0, 0);
  stream.CloseWriting();
  return Bytes(stream);
}

// What a copy holds, without the data version at its head.
std::vector<uBYTE> FigureBytes(VQzServerDataController* data) {
  std::vector<uBYTE> bytes = SnapshotBytes(data);
  return std::vector<uBYTE>(bytes.begin() + 8, bytes.end());
}

void AddConsoleEntry(VQzServerDataController* data, const char* message, sLONG8 version) {
  VTime now;
  VTime::Now(now);
  auto entry = Adopt(new VObjectController_Console(now, 1, VString(message)));
  static_cast<VObjectsArrayController*>(data->GetConsoleList())->AddObject(entry.Get(), version);
}

}  // namespace

TEST(MonitorData, StartRegistersTheFigures) {
  auto data = Adopt(new VQzServerDataController(false));
  ASSERT_TRUE(data->Start());
  EXPECT_EQ(data->GetValues().size(), 62u);
  EXPECT_EQ(data->GetLists().size(), 3u);
  EXPECT_EQ(data->GetVersionIndex().size(), 62u);
  for (const auto& [version, id] : data->GetVersionIndex()) EXPECT_EQ(version, 0);
  EXPECT_EQ(data->GetValues()[6]->GetUpdateFlagName().ToUTF8(), "Moni_X_Administrator_U");
  // A client's copy has lists but no figures until the first reply.
  auto remote = Adopt(new VQzServerDataController(true));
  remote->Start();
  EXPECT_TRUE(remote->GetValues().empty());
  EXPECT_TRUE(remote->GetLists().empty());
}

TEST(MonitorData, SampleWithoutChangeKeepsTheVersion) {
  auto data = Adopt(new VQzServerDataController(false));
  data->Start();
  data->Sample();
  sLONG8 version = data->GetDataVersion();
  EXPECT_EQ(version, 1);
  VValueList changed;
  EXPECT_EQ(data->GetValueChangesSince(version, changed), version);
  EXPECT_TRUE(changed.empty());
  // Nothing is due within the same tick: the local time waits 499 ms.
  data->Sample();
  EXPECT_EQ(data->GetDataVersion(), version);
}

namespace {

// A figure that never changes but keeps a history, as memory does on a quiet machine.
class SteadyFigure final : public VValueController {
 public:
  SteadyFigure() {
    EnableHistory(60000);
    SetUpdateInterval(500);
  }
  bool Compute(uLONG elapsed) override {
    AddHistoryPoint(elapsed, 42.0, false, false);
    return false;
  }
  sLONG GetKind() const override { return 15; }
  sLONG GetValueType() const override { return 0; }
  VError ReadValues(VStream*) override { return VE_OK; }
  VError WriteValues(VStream*) const override { return VE_OK; }
};

}  // namespace

TEST(MonitorData, AHistoryPointOfASteadyFigureIsAChangeToSend) {
  auto figure = Adopt(new SteadyFigure);
  EXPECT_TRUE(figure->Update(0, 1));
  EXPECT_TRUE(figure->Update(1000, 2)) << "the point added at 1000 must reach the copies";
  EXPECT_EQ(figure->GetVersion(), 2);
}

TEST(MonitorData, SnapshotThenDeltasGiveTheSameFiguresInBothByteOrders) {
  VVirtualClock clock(5000);
  StClockInstaller installed(&clock);
  for (bool swap : {false, true}) {
    MonitorPair pair;
    pair.swap = swap;
    pair.server->Sample();
    AddConsoleEntry(pair.server.Get(), "first", pair.server->GetDataVersion());
    ASSERT_EQ(pair.Exchange(), VE_OK) << swap;
    EXPECT_EQ(pair.client->GetValues().size(), 62u);
    EXPECT_EQ(pair.client->GetDataVersion(), pair.server->GetDataVersion());
    for (int round = 0; round < 3; ++round) {
      clock.AdvanceMilliseconds(1100);
      pair.server->Sample();
      AddConsoleEntry(pair.server.Get(), "more", pair.server->GetDataVersion());
      ASSERT_EQ(pair.Exchange(), VE_OK) << swap << " round " << round;
    }
    EXPECT_EQ(pair.client->GetConsoleList()->CountObjects(), 4u);
    EXPECT_EQ(SnapshotBytes(pair.client.Get()), SnapshotBytes(pair.server.Get())) << swap;
  }
}

TEST(MonitorData, QuittingReplyIsTheVersionAlone) {
  auto data = Adopt(new VQzServerDataController(false));
  data->Start();
  SetMonitorQuitQuery([]() { return true; });
  VPtrStream reply;
  reply.OpenWriting();
  data->WriteChanges(&reply, 0, 0);
  reply.CloseWriting();
  SetMonitorQuitQuery(nullptr);
  std::vector<uBYTE> bytes = Bytes(reply);
  ASSERT_EQ(bytes.size(), 8u);
  sLONG8 version = 0;
  memcpy(&version, bytes.data(), 8);
  EXPECT_EQ(version, kMonitorQuittingVersion);
}

TEST(MonitorData, ARefusedReplyLeavesTheCopyAndAsksForASnapshot) {
  MonitorPair pair;
  pair.server->Sample();
  ASSERT_EQ(pair.Exchange(), VE_OK);
  std::vector<uBYTE> before = FigureBytes(pair.client.Get());
  sLONG8 version = pair.client->GetDataVersion();
  ASSERT_GT(version, 0);

  // A delta cut short.
  VPtrStream reply;
  reply.OpenWriting();
  AddConsoleEntry(pair.server.Get(), "late", version + 1);
  pair.server->Sample();
  pair.server->WriteChanges(&reply, version, pair.client->GetLastChangeTime());
  reply.CloseWriting();
  VConstPtrStream cut(reply.GetDataPtr(), reply.GetDataSize() / 2);
  cut.OpenReading();
  EXPECT_NE(pair.client->ReadChanges(&cut), VE_OK);
  EXPECT_EQ(FigureBytes(pair.client.Get()), before);
  EXPECT_EQ(pair.client->GetDataVersion(), 0);

  // A delta that counts 2^31 - 1 added rows.
  pair.client->ReadChanges(nullptr);
  ASSERT_EQ(pair.Exchange(), VE_OK);
  before = FigureBytes(pair.client.Get());
  VPtrStream lying;
  lying.OpenWriting();
  lying.PutLong8(pair.server->GetDataVersion() + 1);
  lying.PutLong(0);
  lying.PutByte(1);
  lying.PutByte(5);
  lying.PutLong(0x7FFFFFFF);
  lying.PutByte(1);
  lying.CloseWriting();
  lying.OpenReading();
  EXPECT_NE(pair.client->ReadChanges(&lying), VE_OK);
  EXPECT_EQ(FigureBytes(pair.client.Get()), before);
  EXPECT_EQ(pair.client->GetDataVersion(), 0);
  // The next exchange is a snapshot again, and it is taken.
  EXPECT_EQ(pair.Exchange(), VE_OK);
  EXPECT_EQ(pair.client->GetDataVersion(), pair.server->GetDataVersion());
}

// The service figures read what the program's sources say: the web services hits counted by the
// SOAP server, the database's start (its opening, whenever the monitor first looks) and the
// uptime since then.
TEST(MonitorValues, ServiceFiguresFollowTheirSources) {
  class Sources : public IQzMonitorSources {
   public:
    VTime opened;
    sLONG soapCalls = 0;
    bool GetDatabaseInfo(DatabaseInfo& out) const override {
      out.structureName = VString("Shop.QZB");
      out.startTime = opened;
      return true;
    }
    void GetWebServer(ServiceInfo& out) const override {
      out.exists = true;
      out.running = true;
      out.webServicesHits = soapCalls;
    }
  } sources;
  VTime::Now(sources.opened);
  sources.opened.AddMilliseconds(-90000);
  IQzMonitorSources::Install(&sources);
  auto hits = Adopt(new VValueController_WebServerProxy(68));
  EXPECT_EQ(hits->GetValueType(), 2);
  hits->Compute(0);
  EXPECT_EQ(hits->GetLong(), 0);
  sources.soapCalls = 25;
  EXPECT_TRUE(hits->Compute(0));
  EXPECT_EQ(hits->GetLong(), 25);
  EXPECT_FALSE(hits->Compute(0));
  auto start = Adopt(new VValueController_DatabaseInfoProxy(41));
  ASSERT_TRUE(start->Compute(0));
  VTime shown;
  start->GetTime(shown);
  EXPECT_EQ(shown.GetStamp(), sources.opened.GetStamp());
  auto uptime = Adopt(new VValueController_DatabaseInfoProxy(42));
  ASSERT_TRUE(uptime->Compute(0));
  EXPECT_GE(uptime->GetLong(), 90);
  EXPECT_LT(uptime->GetLong(), 120);
  IQzMonitorSources::Install(nullptr);
}
