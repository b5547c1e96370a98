// Seeds of the targets that read a peer (client/server frames, the greeting, discovery, SOAP)
// and of the journal, data file, resource file and plug-in manifest targets, made by the
// program's own writers where it has them.
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>

#include "fuzz/FuzzDataFiles.h"
#include "fuzz/FuzzSeedFolder.h"
#include "language/values/ValueCell.h"
#include "network/protocol/QzRequestIDs.h"
#include "network/protocol/VQzRequest.h"
#include "network/protocol/VRemoteFileInfo.h"
#include "network/protocol/VServerMessageBox.h"
#include "network/transport/QzClientGreeting.h"
#include "network/transport/VQzServerDiscoveryService.h"
#include "platform/fundus/VSystem.h"
#include "platform/fundus/VTime.h"
#include "platform/fundus/VValueBag.h"
#include "platform/storex/CDBQzBaseContext.h"
#include "platform/storex/CDBQzManager.h"
#include "platform/storex/CDBQzRecord.h"
#include "platform/storex/DBQzJournal.h"
#include "resources/CPseudoResFile.h"
#include "runtime/LegacyHandles.h"
#include "server/monitor/data/VMonitorLists.h"
#include "server/monitor/data/VQzServerDataController.h"
#include "web/VSOAPClient.h"

namespace {

namespace fs = std::filesystem;
using namespace nexa;

// One frame as it travels: the header the program writes, then the body.
QzSeedBytes PeerSeedFrame(sWORD status, const QzSeedBytes& body, bool swap) {
  char header[6];
  WriteFrameHeader(header, status, uLONG(body.size()), swap);
  // Sized at once, then copied into: GCC 12 optimising takes an insert after a sized head for a
  // copy past its end (-Warray-bounds), which cannot happen.
  QzSeedBytes out(6 + body.size());
  std::copy(header, header + 6, out.begin());
  std::copy(body.begin(), body.end(), out.begin() + 6);
  return out;
}

void AppendPeerSeedBytes(QzSeedBytes& to, const QzSeedBytes& bytes) { to.insert(to.end(), bytes.begin(), bytes.end()); }

// A box of one message with a text, and one empty message; the box moves to its next number.
QzSeedBytes PeerSeedBox(VServerMessageBox& box, bool swap) {
  VValueBag* bag = new VValueBag;
  bag->SetString(VString("text"), VString("hello"));
  box.AddMessage(VServerMessage(bag));
  bag->Release();
  box.AddMessage(VServerMessage());
  VPtrStream stream;
  stream.OpenWriting();
  stream.SetNeedSwap(swap);
  box.WriteToStream(&stream);
  stream.CloseWriting();
  return QzStreamContents(stream);
}

template <typename Write>
QzSeedBytes PeerSeedStream(bool swap, Write write) {
  VPtrStream stream;
  stream.OpenWriting();
  stream.SetNeedSwap(swap);
  write(stream);
  stream.CloseWriting();
  return QzStreamContents(stream);
}

void WriteReplySeeds(const fs::path& root) {
  QzSeedFolder replies(root, "cs_reply"), messages(root, "cs_messages");
  for (bool swap : {false, true}) {
    const QzSeedBytes okFrame = PeerSeedFrame(0, {0, 0, 0, 7}, swap);
    QzSeedBytes ok{uint8_t(swap)};
    AppendPeerSeedBytes(ok, okFrame);
    replies.Add(ok);
    // A message box ahead of the reply.
    VServerMessageBox box(3);
    QzSeedBytes withBox{uint8_t(swap)};
    AppendPeerSeedBytes(withBox, PeerSeedFrame(kQzReply_ServerMessage, PeerSeedBox(box, swap), swap));
    AppendPeerSeedBytes(withBox, okFrame);
    replies.Add(withBox);
    // On the message connection: boxes 1, 3 (which waits for 2), another frame, 2, 4.
    VServerMessageBox one(1), three(3), two(2), four(4);
    QzSeedBytes pushed{uint8_t(swap)};
    AppendPeerSeedBytes(pushed, PeerSeedFrame(kQzReply_ServerMessage, PeerSeedBox(one, swap), swap));
    AppendPeerSeedBytes(pushed, PeerSeedFrame(kQzReply_ServerMessage, PeerSeedBox(three, swap), swap));
    AppendPeerSeedBytes(pushed, okFrame);
    AppendPeerSeedBytes(pushed, PeerSeedFrame(kQzReply_ServerMessage, PeerSeedBox(two, swap), swap));
    AppendPeerSeedBytes(pushed, PeerSeedFrame(kQzReply_ServerMessage, PeerSeedBox(four, swap), swap));
    messages.Add(pushed);
  }
}

void WriteFileTransferSeeds(const fs::path& root) {
  QzSeedFolder seeds(root, "cs_file_transfer");
  // A list of two files, then the empty name that ends it.
  QzSeedBytes list{0};
  AppendPeerSeedBytes(list, PeerSeedFrame(0, PeerSeedStream(false, [](VPtrStream& s) {
                                            VRemoteFileInfo file;
                                            file.fName = VString("a.txt");
                                            file.fDataForkSize = 12;
                                            VTime::Now(file.fModificationTime);
                                            file.WriteToStream(&s);
                                            file.fName = VString("b");
                                            file.fAliasName = VString("a.txt");
                                            file.WriteToStream(&s);
                                            VRemoteFileInfo().WriteToStream(&s);
                                          }),
                                          false));
  seeds.Add(list);
  // A download of ten bytes in two frames and the end frame.
  QzSeedBytes download{1};
  AppendPeerSeedBytes(download, PeerSeedFrame(0, PeerSeedStream(false, [](VPtrStream& s) { s.PutLong8(10); }), false));
  AppendPeerSeedBytes(download, PeerSeedFrame(0, {'0', '1', '2', '3', '4', '5'}, false));
  AppendPeerSeedBytes(download, PeerSeedFrame(0, {'6', '7', '8', '9'}, false));
  AppendPeerSeedBytes(download, PeerSeedFrame(0, {}, false));
  seeds.Add(download);
  // An upload: ready, each chunk answered, then a refusal with the error and its stack.
  QzSeedBytes upload{2};
  for (int answer = 0; answer < 5; ++answer) AppendPeerSeedBytes(upload, PeerSeedFrame(0, {}, false));
  AppendPeerSeedBytes(upload, PeerSeedFrame(kQzReply_ErrorStack, PeerSeedStream(false, [](VPtrStream& s) {
                                              s.PutLong8(-43);
                                              VValueBag bag;
                                              bag.SetString(VString("message"), VString("disk full"));
                                              bag.WriteToStream(&s);
                                            }),
                                            false));
  seeds.Add(upload);
}

void WriteGreetingAndDiscoverySeeds(const fs::path& root) {
  QzSeedFolder greetings(root, "cs_greeting");
  greetings.Add(MakeClientGreeting(VUUID(true)));
  greetings.Add(MakeClientGreeting(VUUID()));
  greetings.Add(std::string("CUID\0\0\0\x40", 8) + std::string(64, 'F'));
  QzSeedFolder datagrams(root, "discovery");
  QzDiscoveryRecord query{}, answer{};
  VQzServerDiscoveryService::SetField(query, 1, kQzDiscoveryServiceName);
  VQzServerDiscoveryService::SetField(answer, 0, "host.example");
  VQzServerDiscoveryService::SetField(answer, 1, kQzDiscoveryServiceName);
  VQzServerDiscoveryService::SetField(answer, 2, "^Shop \xc3\xa9t\xc3\xa9");
  for (uint8_t side : {0x00, 0x80}) {
    const QzDiscoveryRecord& record = side ? answer : query;
    // Sized at once, then copied into: GCC 12 optimising takes inserts after a braced head for
    // copies past its end (-Warray-bounds), which cannot happen.
    QzSeedBytes seed(2 + record.size() + 1 + 10);
    seed[0] = side;
    seed[1] = 255;
    std::copy(record.begin(), record.end(), seed.begin() + 2);
    seed[2 + record.size()] = 10;
    std::copy(record.begin(), record.begin() + 10, seed.end() - 10);
    datagrams.Add(seed);
  }
}

void WriteSOAPSeeds(const fs::path& root) {
  QzSeedFolder seeds(root, "soap_envelope");
  // Requests as the program's SOAP client writes them, in both versions.
  for (sLONG version : {0, 1}) {
    VRefPtr<VSOAPClient> client = VRefPtr<VSOAPClient>::Adopt(new VSOAPClient());
    client->SetOption(3, version);
    VSOAPArgument number;
    number.fName = "a";
    number.fValueType = VT_REAL;
    number.fText = "2.5";
    client->DeclareArgument(number);
    VSOAPArgument list;
    list.fName = "list";
    list.fValueType = VT_UNITEXT;
    list.fIsArray = true;
    list.fItems = {"x", "y & z"};
    client->DeclareArgument(list);
    seeds.Add(std::string(1, '\0') + client->WriteEnvelope("Add", "urn:calc"));
  }
  const std::string open11 =
      "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:enc=\"http://schemas.xmlsoap.org/soap/encoding/\">"
      "<e:Body>";
  const std::string close = "</e:Body></e:Envelope>";
  seeds.Add("\x01" + open11 +
            "<m:r xmlns:m=\"urn:x\"><count xsi:type=\"xsd:int\">7</count>"
            "<at xsi:type=\"xsd:dateTime\">2024-05-06T07:08:09</at><list href=\"#ref-1\"/></m:r>"
            "<enc:Array id=\"ref-1\" enc:arrayType=\"xsd:string[3]\"><i>a</i><i>b</i><i>c</i></enc:Array>" + close);
  seeds.Add("\x01" + open11 + "<e:Fault><faultcode>e:Client</faultcode><faultstring>bad</faultstring></e:Fault>" + close);
  seeds.Add(std::string("\x01<e:Envelope xmlns:e=\"http://www.w3.org/2003/05/soap-envelope\"><e:Body><e:Fault>"
                        "<e:Code><e:Value>e:Sender</e:Value></e:Code><e:Reason><e:Text>no</e:Text></e:Reason>"
                        "</e:Fault></e:Body></e:Envelope>"));
}

// A journal of the engine's own: records added, one changed, one deleted, in transactions.
void WriteJournalSeeds(const fs::path& root) {
  QzSeedFolder seeds(root, "journal");
  const fs::path work = fs::temp_directory_path() / ("qz-fuzz-journal-seeds-" + std::to_string(::getpid()));
  fs::create_directories(work);
  {
    VError err = VE_OK;
    VRefPtr<CDBQzBase> base = CDBQzManager::RetainManager()->CreateBase((work / "j.QZB").string(), DBQzBaseOptions(), err);
    if (base && base->CreateTable(QzFuzzJournalTable(), nullptr) == VE_OK && base->CreateDataFile((work / "j.QZD").string()) == VE_OK &&
        DBQzCreateJournal(*base, (work / "j.journal").string()) == VE_OK) {
      VRefPtr<CDBQzContext> context = CDBQzManager::RetainManager()->NewContext();
      VRefPtr<CDBQzBaseContext> bc = context->RetainBaseContext(base.Get());
      VRefPtr<CDBQzTable> doc = base->RetainTable(1);
      for (sLONG8 n = 1; n <= 3; ++n) {
        VRefPtr<CDBQzRecord> record = doc->NewRecord(bc.Get(), err);
        record->SetFieldValue(1, DBQzValue::Integer(n));
        record->SetFieldValue(2, DBQzValue::String(VString(("doc " + std::to_string(n)).c_str())));
        record->SetFieldValue(3, DBQzValue::Bytes({1, 2, uBYTE(n)}));
        record->Save();
      }
      if (VRefPtr<CDBQzRecord> changed = doc->LoadRecord(2, true, bc.Get(), err)) {
        changed->SetFieldValue(2, DBQzValue::String(VString("changed")));
        changed->Save();
      }
      doc->DeleteRecord(1, bc.Get());
      bc = nullptr;
      base->Close();
      // As it is, and with the target's checksum mending on.
      std::ifstream in(work / "j.journal", std::ios::binary);
      const QzSeedBytes journal(std::istreambuf_iterator<char>(in), {});
      for (uint8_t mend : {0, 1}) {
        QzSeedBytes seed{mend};
        AppendPeerSeedBytes(seed, journal);
        seeds.Add(seed);
      }
    }
  }
  fs::remove_all(work);
}

// Resource files in both byte orders: resources of two types, one named, one removed.
void WriteResourceFileSeeds(const fs::path& root) {
  QzSeedFolder seeds(root, "resource_file");
  const fs::path file = fs::temp_directory_path() / ("qz-fuzz-resource-seed-" + std::to_string(::getpid()) + ".res");
  for (bool native : {true, false}) {
    if (CPseudoResFile::CreateFile(file.string(), native) != 0) continue;
    {
      auto resources = VRefPtr<CPseudoResFile>::Adopt(new CPseudoResFile(file.string(), false));
      if (resources->Open(false, false) != 0) continue;
      const OsType text = MakeOsType('T', 'E', 'X', 'T'), list = MakeOsType('S', 'T', 'R', '#');
      const std::string big(300, 'b');
      resources->WriteResourceData("hello", 5, text, 128, nullptr, nullptr, false);
      resources->WriteResourceData(big.data(), sLONG(big.size()), text, 129, nullptr, nullptr, false);
      resources->WriteResourceData("\0\2\3one\3two", 10, list, 1000, nullptr, nullptr, false);
      resources->WriteResourceData("gone", 4, list, 1001, nullptr, nullptr, false);
      resources->SetResourceName(text, 128, VString("Greeting"));
      resources->RemoveResource(list, 1001);
      resources->Close(true);
    }
    std::ifstream in(file, std::ios::binary);
    seeds.Add(QzSeedBytes(std::istreambuf_iterator<char>(in), {}));
  }
  std::error_code ec;
  fs::remove(file, ec);
}

void WriteManifestSeeds(const fs::path& root) {
  QzSeedFolder seeds(root, "plugin_manifest");
  seeds.Add(std::string(R"json({"id": 14950, "name": "Ole Tools", "area events": "block", "commands": [
    {"syntax": "%Ole Area", "theme": "Ole Tools"}, {"syntax": "OleCreateFromFile(&L;&S):L", "theme": "Ole Tools"},
    {"syntax": "OleDoVerb(&L;&I)", "theme": "Other"}]})json"));
  seeds.Add(std::string(R"json({"name": "Pack", "id": 15000, "commands": [{"syntax": "_PK Draw(&P;&R;&T*):L"},
    {"syntax": "PK Count:R", "theme": "Pack"}], "compiler variables": ["<>vShared", "\u25CAvOld", "vLocal", 3]})json"));
}

// A data file of thirty records with its two indexes, as the engine wrote it.
void WriteDataToolsSeeds(const fs::path& root) {
  QzSeedFolder seeds(root, "data_tools");
  const fs::path work = fs::temp_directory_path() / ("qz-fuzz-datatools-seeds-" + std::to_string(::getpid()));
  fs::create_directories(work);
  QzFuzzMakeDataToolsFiles(work, 30);
  std::ifstream in(work / "Shop.QZD", std::ios::binary);
  seeds.Add(QzSeedBytes(std::istreambuf_iterator<char>(in), {}));
  fs::remove_all(work);
}

// The data file of the data tools' seed, and the same with data tables the structure does not
// have: one of a number no table has, one whose number is too long for a table's, one with a
// column the structure's table lacks, and names that are no data table's.
void WriteDataTableSeeds(const fs::path& root) {
  QzSeedFolder seeds(root, "data_table_analysis");
  const fs::path work = fs::temp_directory_path() / ("qz-fuzz-datatables-seeds-" + std::to_string(::getpid()));
  fs::create_directories(work);
  QzFuzzMakeDataToolsFiles(work, 30);
  const auto contents = [&work] {
    std::ifstream in(work / "Shop.QZD", std::ios::binary);
    return QzSeedBytes(std::istreambuf_iterator<char>(in), {});
  };
  seeds.Add(contents());
  sqlite3* db = nullptr;
  if (sqlite3_open((work / "Shop.QZD").string().c_str(), &db) == SQLITE_OK &&
      sqlite3_exec(db,
                   "CREATE TABLE t9(rn INTEGER PRIMARY KEY, st INTEGER NOT NULL DEFAULT 1, f1, f2);"
                   "INSERT INTO t9(rn, f1, f2) VALUES(4, 1, 'a'), (8, 2, 'b'), (1000000, 3, x'0102');"
                   "CREATE TABLE t99999999999(rn INTEGER PRIMARY KEY, f1); INSERT INTO t99999999999 VALUES(1, 1);"
                   "CREATE TABLE t2(rn INTEGER PRIMARY KEY, f1, f7); INSERT INTO t2 VALUES(2, 'x', 3);"
                   "CREATE TABLE t1x(a); CREATE TABLE t0(rn)",
                   nullptr, nullptr, nullptr) == SQLITE_OK) {
    sqlite3_close(db);
    db = nullptr;
    seeds.Add(contents());
  }
  if (db) sqlite3_close(db);
  fs::remove_all(work);
}

// The replies of request 84 a client reads: a server's first snapshot, then the changes of
// three later samples with console lines added, in both byte orders.
void WriteMonitorSeeds(const fs::path& root) {
  QzSeedFolder seeds(root, "monitor_data");
  for (bool swap : {false, true}) {
    VVirtualClock clock(5000);
    StClockInstaller installed(&clock);
    auto server = VRefPtr<VQzServerDataController>::Adopt(new VQzServerDataController(false));
    server->Start();
    QzSeedBytes replies{uint8_t(swap ? 1 : 0)};
    sLONG8 version = 0;
    uLONG since = 0;
    for (int round = 0; round < 4; ++round) {
      server->Sample();
      VTime now;
      VTime::Now(now);
      auto entry = VRefPtr<VObjectController_Console>::Adopt(
          new VObjectController_Console(now, 1, VString(round == 0 ? "started" : "more")));
      static_cast<VObjectsArrayController*>(server->GetConsoleList())->AddObject(entry.Get(), server->GetDataVersion());
      VPtrStream reply;
      reply.SetNeedSwap(swap);
      reply.OpenWriting();
      server->WriteChanges(&reply, version, since);
      reply.CloseWriting();
      AppendPeerSeedBytes(replies, QzStreamContents(reply));
      // The snapshot alone, then with each delta after it.
      seeds.Add(replies);
      version = server->GetDataVersion();
      since = server->GetLastChangeTime();
      clock.AdvanceMilliseconds(1100);
    }
  }
}

}  // namespace

// A client's login as it comes before any session: its connection bag (request 13), a process
// login under the Designer's name (14) and the message connection (15).
void WriteServerRequestSeeds(const fs::path& root) {
  QzSeedFolder seeds(root, "server_requests");
  const auto stream = [](const std::function<void(VPtrStream&)>& write) {
    VPtrStream out;
    out.OpenWriting();
    write(out);
    out.CloseWriting();
    return QzStreamContents(out);
  };
  const QzSeedBytes login = stream([](VPtrStream& out) {
    VValueBag bag;
    bag.SetString(VString("task_name"), VString("Shop client"));
    bag.SetString(VString("user_name"), VString("Designer"));
    bag.SetString(VString("machine_name"), VString("desk"));
    bag.SetLong(VString("client_version"), 1);
    bag.WriteToStream(&out);
  });
  const QzSeedBytes process = stream([](VPtrStream& out) {
    out.PutString(VString("Shop client"));
    out.PutString(VString("Designer"));
    out.PutString(VString("n=Designer,r=0,c=1,p=AAAA"));
    out.PutValue(VUUID(true));
  });
  const QzSeedBytes message = stream([](VPtrStream& out) { out.PutValue(VUUID(true)); });
  QzSeedBytes all = PeerSeedFrame(sWORD(kQzRequest_OpenClientConnection), login, false);
  seeds.Add(all);
  AppendPeerSeedBytes(all, PeerSeedFrame(sWORD(kQzRequest_OpenProcessConnection), process, false));
  seeds.Add(all);
  AppendPeerSeedBytes(all, PeerSeedFrame(sWORD(kQzRequest_OpenMessageConnection), message, false));
  seeds.Add(all);
}

void QzFuzzWritePeerSeeds(const fs::path& root) {
  WriteServerRequestSeeds(root);
  WriteMonitorSeeds(root);
  WriteDataToolsSeeds(root);
  WriteDataTableSeeds(root);
  WriteResourceFileSeeds(root);
  WriteManifestSeeds(root);
  WriteReplySeeds(root);
  WriteFileTransferSeeds(root);
  WriteGreetingAndDiscoverySeeds(root);
  WriteSOAPSeeds(root);
  WriteJournalSeeds(root);
}
