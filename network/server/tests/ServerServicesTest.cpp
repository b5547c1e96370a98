// The server's services met by clients of another process on loopback: remote files with their
// framing and their limits, client-to-client calls, shutdown notices and their cancel.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>

#include "network/protocol/QzChangeNotices.h"
#include "network/protocol/QzEngineRequests.h"
#include "network/protocol/QzServerFileTransfer.h"
#include "network/protocol/QzServiceRequestIDs.h"
#include "network/protocol/QzTransport.h"
#include "network/protocol/VQzConnection.h"
#include "network/protocol/VServerMessageBox.h"
#include "maintenance/VBackupSettings.h"
#include "maintenance/center/VRestoreInfo.h"
#include "network/server/tests/ServerProcess.h"
#include "network/transport/QzClientUpdate.h"
#include "network/transport/VClientToClientRemote.h"
#include "network/transport/VQzNetworkManager.h"
#include "network/transport/VQzRemoteClient.h"
#include "network/transport/VQzRemoteClientLink.h"
#include "network/transport/VQzServerDiscoveryService.h"
#include "network/transport/VQzUserLockManager_proxy.h"
#include "platform/fundus/VArchiveStream.h"
#include "platform/fundus/VFileStream.h"
#include "platform/fundus/VJSONImporter.h"
#include "platform/fundus/VJSONValue.h"
#include "platform/fundus/VProgressManager.h"
#include "platform/fundus/VPtrStream.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VValueBag.h"
#include "platform/components/sqls/CSQLQzConnection.h"
#include "platform/components/sqls/SQLSErrors.h"
#include "platform/components/sqls/VSQLResult.h"
#include "security/VSecurityItem.h"
#include "sql/SQLAdministrator.h"
#include "sql/VComponentBridgeSQL.h"

using namespace nexa;
namespace fs = std::filesystem;

namespace {

QzLoginSecret ServerServicesDigest(const char* password) { return QzLoginSecret(password); }

std::vector<char> RandomBytes(size_t count, unsigned seed) {
  std::mt19937 generator(seed);
  std::vector<char> out(count);
  for (char& c : out) c = char(generator());
  return out;
}

void WriteBytes(const fs::path& path, const std::vector<char>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::vector<char> ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Names(const fs::path& folder) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator(folder, ec)) out.push_back(entry.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

VRefPtr<VQzRequest> NewRequest(VQzRemoteClient& client, sWORD id) {
  return VRefPtr<VQzRequest>::Adopt(
      VQzRequest::NewConnectionRequest(&client, client.GetProcessConnection(), id, false));
}

// Server messages of a kind that reached the client ahead of its replies.
std::vector<VRefPtr<VValueBag>> MessagesOfKind(const VQzRemoteClient& client, const char* kind) {
  std::vector<VRefPtr<VValueBag>> out;
  for (const auto& box : client.GetReceivedBoxes())
    for (sLONG i = 0; i < box->GetCount(); ++i) {
      VValueBag* bag = box->GetMessage(i).GetBag();
      VString text;
      if (bag && bag->GetString(VString("kind"), text) && text.ToUTF8() == kind) out.emplace_back(bag);
    }
  return out;
}

class ServedFiles : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    sServer = new ServerProcess();
    ASSERT_TRUE(sServer->Start("services", {"--no-tls"})) << sServer->GetLog();
  }
  static void TearDownTestSuite() {
    EXPECT_EQ(sServer->Stop(), 0) << sServer->GetLog();
    delete sServer;
    sServer = nullptr;
  }
  void SetUp() override {
    std::string error;
    ASSERT_EQ(fClient.Open(sServer->GetAddress(false), "", "Ada", ServerServicesDigest("lovelace"), "files", error), 0)
        << error;
    fFolder = sServer->GetFolder() / "exchange";
    fs::remove_all(fFolder);
    fs::create_directories(fFolder);
  }
  VQzConnection* Connection() { return fClient.GetProcessConnection(); }

  static ServerProcess* sServer;
  VQzRemoteClient fClient;
  fs::path fFolder;  // inside the structure's folder, kind 3
};
ServerProcess* ServedFiles::sServer = nullptr;

constexpr sLONG kStructureFolder = 3;

// The body of an upload (55) into the structure's folder, sent by hand.
void PutUploadBody(VStream* body, const char* path, sLONG8 size, sLONG bufferSize) {
  body->PutLong(kStructureFolder);
  body->PutString(VString(path));
  body->PutLong(0);
  body->PutValue(VTime());
  body->PutValue(VTime());
  body->PutLong8(size);
  body->PutLong8(0);
  body->PutLong(bufferSize);
}

}  // namespace

TEST_F(ServedFiles, ADownloadOfExactlyOneBufferIsASizeReplyOneFrameAndTheEndFrame) {
  std::vector<char> bytes = RandomBytes(8142, 1);
  WriteBytes(fFolder / "one.bin", bytes);
  VRefPtr<VQzRequest> request = NewRequest(fClient, kQzRequest_DownloadFile);
  request->GetRequestStream()->PutLong(kStructureFolder);
  request->GetRequestStream()->PutString(VString("/exchange/one.bin"));
  request->GetRequestStream()->PutByte(0);
  ASSERT_EQ(request->SendRequestAndWait(), VE_OK);
  VStream* size = request->GetReplyStream();
  EXPECT_EQ(size->GetSize(), 8);
  EXPECT_EQ(size->GetLong8(), 8142);
  VPtrStream frame;
  ASSERT_EQ(request->ReadFurtherReply(&frame), VE_OK);
  ASSERT_EQ(frame.GetDataSize(), 8142u);
  EXPECT_EQ(std::memcmp(frame.GetDataPtr(), bytes.data(), 8142), 0);
  VPtrStream end;
  ASSERT_EQ(request->ReadFurtherReply(&end), VE_OK);
  EXPECT_EQ(request->GetReplyStatus(), 0);
  EXPECT_EQ(end.GetDataSize(), 0u);
  // The connection is in step again: the next request is answered.
  std::vector<char> again;
  EXPECT_EQ(DownloadServerFile(&fClient, Connection(), kStructureFolder, VString("exchange\\one.bin"), again), VE_OK);
  EXPECT_EQ(again, bytes);
}

TEST_F(ServedFiles, UploadsArriveByteForByteAndReplaceTheDestinationWhole) {
  struct Case {
    size_t size;
    VSize chunk;
  } cases[] = {{0, 8142}, {1, 8142}, {8142, 8142}, {8143, 8142}, {50000, 8142}, {50000, 1000}};
  for (const Case& c : cases) {
    std::vector<char> bytes = RandomBytes(c.size, unsigned(c.size + c.chunk));
    ASSERT_EQ(UploadServerFile(&fClient, Connection(), kStructureFolder, VString("exchange/sub/up.bin"), bytes.data(),
                               bytes.size(), c.chunk),
              VE_OK)
        << c.size;
    EXPECT_EQ(ReadBytes(fFolder / "sub" / "up.bin"), bytes) << c.size;
    EXPECT_EQ(Names(fFolder / "sub"), std::vector<std::string>{"up.bin"}) << "no temporary file left";
    std::vector<char> back;
    EXPECT_EQ(DownloadServerFile(&fClient, Connection(), kStructureFolder, VString("exchange/sub/up.bin"), back), VE_OK);
    EXPECT_EQ(back, bytes) << c.size;
  }
}

TEST_F(ServedFiles, AnUploadOntoAFolderIsRefusedAndLeavesNoTemporaryFile) {
  fs::create_directories(fFolder / "taken");
  std::vector<char> bytes = RandomBytes(100, 2);
  EXPECT_EQ(UploadServerFile(&fClient, Connection(), kStructureFolder, VString("exchange/taken"), bytes.data(),
                             bytes.size()),
            MakeVError(kCOMPONENT_NEXA, 653));
  EXPECT_EQ(Names(fFolder), std::vector<std::string>{"taken"});
  EXPECT_TRUE(Names(fFolder / "taken").empty());
  // The connection serves on.
  EXPECT_EQ(UploadServerFile(&fClient, Connection(), kStructureFolder, VString("exchange/ok"), bytes.data(),
                             bytes.size()),
            VE_OK);
}

TEST_F(ServedFiles, PathsNeverLeaveTheirFolder) {
  WriteBytes(sServer->GetFolder().parent_path() / "outside.txt", {'x'});
  std::vector<char> bytes{'a', 'b'};
  for (const char* path : {"../outside.txt", "exchange/../../outside.txt", "..\\outside.txt", "exchange/.."}) {
    std::vector<char> data;
    EXPECT_EQ(DownloadServerFile(&fClient, Connection(), kStructureFolder, VString(path), data), VE_FILE_BAD_NAME)
        << path;
    EXPECT_EQ(UploadServerFile(&fClient, Connection(), kStructureFolder, VString(path), bytes.data(), bytes.size()),
              VE_FILE_BAD_NAME)
        << path;
    VRefPtr<VQzRequest> remove = NewRequest(fClient, kQzRequest_DeleteFile);
    remove->GetRequestStream()->PutLong(kStructureFolder);
    remove->GetRequestStream()->PutString(VString(path));
    EXPECT_EQ(remove->SendRequestAndWait(), VE_FILE_BAD_NAME) << path;
  }
  EXPECT_TRUE(fs::exists(sServer->GetFolder().parent_path() / "outside.txt"));
  // A leading separator is only a separator: the path stays inside.
  ASSERT_EQ(UploadServerFile(&fClient, Connection(), kStructureFolder, VString("/exchange/lead.txt"), bytes.data(),
                             bytes.size()),
            VE_OK);
  EXPECT_TRUE(fs::exists(fFolder / "lead.txt"));
  fs::remove(sServer->GetFolder().parent_path() / "outside.txt");
}

TEST_F(ServedFiles, AChunkLargerThanTheBufferIsRefusedAndNothingIsWritten) {
  VRefPtr<VQzRequest> request = NewRequest(fClient, kQzRequest_UploadFile);
  PutUploadBody(request->GetRequestStream(), "exchange/big.bin", 20000, 100);
  ASSERT_EQ(request->SendRequestAndWait(), VE_OK);  // ready
  std::vector<char> chunk = RandomBytes(5000, 3);
  char header[6];
  WriteFrameHeader(header, kQzUploadChunk_DataFork, uLONG(chunk.size()), false);
  ASSERT_EQ(SendBytesPartial(Connection(), header, 6), 0);
  ASSERT_EQ(SendBytes(Connection(), chunk.data(), chunk.size()), 0);
  EXPECT_EQ(request->ReadFurtherReply(nullptr), VE_INVALID_PARAMETER);
  EXPECT_TRUE(Names(fFolder).empty());
}

TEST_F(ServedFiles, AnInterruptedUploadLeavesNoFileUnderItsNameNorATemporaryOne) {
  WriteBytes(fFolder / "kept.bin", {'o', 'l', 'd'});
  // Each uploader leaves after its first chunk was acknowledged.
  for (const char* name : {"exchange/new.bin", "exchange/kept.bin"}) {
    VQzRemoteClient uploader;
    std::string error;
    ASSERT_EQ(uploader.Open(sServer->GetAddress(false), "", "Ada", ServerServicesDigest("lovelace"), "cut", error), 0)
        << error;
    VRefPtr<VQzRequest> request = NewRequest(uploader, kQzRequest_UploadFile);
    PutUploadBody(request->GetRequestStream(), name, 30000, 8142);
    ASSERT_EQ(request->SendRequestAndWait(), VE_OK);
    std::vector<char> chunk = RandomBytes(8142, 4);
    char header[6];
    WriteFrameHeader(header, kQzUploadChunk_DataFork, uLONG(chunk.size()), false);
    SendBytesPartial(uploader.GetProcessConnection(), header, 6);
    SendBytes(uploader.GetProcessConnection(), chunk.data(), chunk.size());
    ASSERT_EQ(request->ReadFurtherReply(nullptr), VE_OK);
  }
  // The server notices the broken connection and clears up.
  for (int i = 0; i < 600 && Names(fFolder) != std::vector<std::string>{"kept.bin"}; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Names(fFolder), std::vector<std::string>{"kept.bin"});
  EXPECT_EQ(ReadBytes(fFolder / "kept.bin"), (std::vector<char>{'o', 'l', 'd'}));
}

// The client's own calls of the same requests, against the server.
TEST_F(ServedFiles, TheClientsFileCallsChangeTheServersFolder) {
  VQzConnection* connection = Connection();
  const char text[] = "hello";
  ASSERT_EQ(WriteServerFile(&fClient, connection, kStructureFolder, VString("exchange/note.txt"), text, 5), VE_OK);
  EXPECT_EQ(ReadBytes(fFolder / "note.txt"), (std::vector<char>{'h', 'e', 'l', 'l', 'o'}));
  std::vector<char> back;
  ASSERT_EQ(ReadServerFile(&fClient, connection, kStructureFolder, VString("exchange/note.txt"), back), VE_OK);
  EXPECT_EQ(back, ReadBytes(fFolder / "note.txt"));
  // A negative length sends nothing.
  EXPECT_EQ(WriteServerFile(&fClient, connection, kStructureFolder, VString("exchange/none.txt"), text, -1),
            MakeVError(kCOMPONENT_NEXA, 3));
  EXPECT_FALSE(fs::exists(fFolder / "none.txt"));
  ASSERT_EQ(CreateServerFolder(&fClient, connection, kStructureFolder, VString("exchange/a/b")), VE_OK);
  ASSERT_EQ(RenameServerFile(&fClient, connection, kStructureFolder, VString("exchange/note.txt"), VString("n.txt")), VE_OK);
  ASSERT_EQ(MoveServerFile(&fClient, connection, kStructureFolder, VString("exchange/n.txt"), VString("exchange/a"), false),
            VE_OK);
  EXPECT_TRUE(fs::exists(fFolder / "a" / "n.txt"));
  // Without the overwrite flag a file in the destination stays; with it, it is replaced.
  WriteBytes(fFolder / "n.txt", {'2'});
  EXPECT_NE(MoveServerFile(&fClient, connection, kStructureFolder, VString("exchange/n.txt"), VString("exchange/a"), false),
            VE_OK);
  EXPECT_EQ(ReadBytes(fFolder / "a" / "n.txt").size(), 5u);
  ASSERT_EQ(MoveServerFile(&fClient, connection, kStructureFolder, VString("exchange/n.txt"), VString("exchange/a"), true),
            VE_OK);
  EXPECT_EQ(ReadBytes(fFolder / "a" / "n.txt"), std::vector<char>{'2'});
  ASSERT_EQ(RenameServerFolder(&fClient, connection, kStructureFolder, VString("exchange/a/b"), VString("c")), VE_OK);
  ASSERT_EQ(MoveServerFolder(&fClient, connection, kStructureFolder, VString("exchange/a/c"), VString("exchange")), VE_OK);
  EXPECT_TRUE(fs::is_directory(fFolder / "c"));
  EXPECT_EQ(DeleteServerFile(&fClient, connection, kStructureFolder, VString("exchange/a/../x")), VE_FILE_BAD_NAME);
  EXPECT_EQ(DeleteServerFolder(&fClient, connection, kStructureFolder, VString("exchange/a"), false), VE_FOLDER_NOT_EMPTY);
  ASSERT_EQ(DeleteServerFolder(&fClient, connection, kStructureFolder, VString("exchange/a"), true), VE_OK);
  ASSERT_EQ(DeleteServerFile(&fClient, connection, kStructureFolder, VString("exchange/c/../c")), VE_FILE_BAD_NAME);
  EXPECT_FALSE(fs::exists(fFolder / "a"));
}

TEST_F(ServedFiles, FilesAndFoldersAreListedChangedAndReadInTheirFolderKind) {
  WriteBytes(fFolder / "b.txt", {'1', '2'});
  WriteBytes(fFolder / "a.txt", {'1'});
  auto simple = [&](sWORD id, const std::function<void(VStream*)>& write) {
    VRefPtr<VQzRequest> request = NewRequest(fClient, id);
    request->GetRequestStream()->PutLong(kStructureFolder);
    write(request->GetRequestStream());
    return request->SendRequestAndWait();
  };
  auto text = [](const char* s) { return [s](VStream* out) { out->PutString(VString(s)); }; };
  auto two = [](const char* a, const char* b) {
    return [a, b](VStream* out) {
      out->PutString(VString(a));
      out->PutString(VString(b));
    };
  };
  EXPECT_EQ(simple(kQzRequest_CreateFolder, text("exchange/x/y")), VE_OK);
  EXPECT_TRUE(fs::is_directory(fFolder / "x" / "y"));
  EXPECT_EQ(simple(kQzRequest_RenameFile, two("exchange/a.txt", "c.txt")), VE_OK);
  EXPECT_EQ(simple(kQzRequest_RenameFile, two("exchange/c.txt", "../c.txt")), VE_FILE_BAD_NAME);
  EXPECT_EQ(simple(kQzRequest_RenameFolder, two("exchange/x", "z")), VE_OK);
  EXPECT_EQ(simple(kQzRequest_MoveFile,
                   [](VStream* out) {
                     out->PutString(VString("exchange/c.txt"));
                     out->PutString(VString("exchange/z"));
                     out->PutLong(0);
                   }),
            VE_OK);
  EXPECT_TRUE(fs::exists(fFolder / "z" / "c.txt"));
  EXPECT_EQ(simple(kQzRequest_MoveFile,
                   [](VStream* out) {
                     out->PutString(VString("exchange/b.txt"));
                     out->PutString(VString("exchange/none"));
                     out->PutLong(0);
                   }),
            VE_NO_STANDARD_FOLDER);
  EXPECT_EQ(simple(kQzRequest_DeleteFile, text("exchange/missing.txt")), VE_FILE_NOT_FOUND);
  EXPECT_EQ(simple(kQzRequest_DeleteFolder,
                   [](VStream* out) {
                     out->PutString(VString("exchange/z"));
                     out->PutLong(0);
                   }),
            VE_FOLDER_NOT_EMPTY);
  EXPECT_EQ(simple(kQzRequest_DeleteFolder,
                   [](VStream* out) {
                     out->PutString(VString("exchange/z"));
                     out->PutLong(1);
                   }),
            VE_OK);
  // The standard folder itself is never the item of a change.
  EXPECT_EQ(simple(kQzRequest_DeleteFolder,
                   [](VStream* out) {
                     out->PutString(VString("/"));
                     out->PutLong(1);
                   }),
            VE_FILE_BAD_NAME);
  EXPECT_EQ(Names(fFolder), std::vector<std::string>{"b.txt"});

  // 42 and 43: a whole file in one request.
  VRefPtr<VQzRequest> write = NewRequest(fClient, kQzRequest_WriteFile);
  write->GetRequestStream()->PutString(VString("exchange/w.txt"));
  write->GetRequestStream()->PutLong(kStructureFolder);
  write->GetRequestStream()->PutLong(5);
  write->GetRequestStream()->PutData("hello", 5);
  ASSERT_EQ(write->SendRequestAndWait(), VE_OK);
  VRefPtr<VQzRequest> read = NewRequest(fClient, kQzRequest_ReadFile);
  read->GetRequestStream()->PutString(VString("exchange/w.txt"));
  read->GetRequestStream()->PutLong(kStructureFolder);
  ASSERT_EQ(read->SendRequestAndWait(), VE_OK);
  EXPECT_EQ(read->GetReplyStream()->GetLong(), 5);
  char back[5] = {};
  read->GetReplyStream()->GetData(back, 5);
  EXPECT_EQ(std::string(back, 5), "hello");

  // 54 lists the files of a folder kind; an empty record ends the list.
  std::vector<VRemoteFileInfo> files;
  ASSERT_EQ(RequestServerFileList(&fClient, Connection(), kStructureFolder, files), VE_OK);
  bool sawStructure = false;
  for (const VRemoteFileInfo& file : files) sawStructure |= file.fName.ToUTF8() == "Shop.QZB" && file.fDataForkSize > 0;
  EXPECT_TRUE(sawStructure);
}

TEST_F(ServedFiles, BeforeLoginOnlyTheClientUpdateFolderIsReadAndOnlyByBareNames) {
  RawClient raw(sServer->GetPort());
  ASSERT_TRUE(raw.IsConnected());
  raw.Greet(VUUID(true));
  VPtrStream body;
  body.OpenWriting();
  body.PutLong(kStructureFolder);
  body.PutString(VString("Shop.QZB"));
  body.PutByte(0);
  body.CloseWriting();
  raw.SendRequest(kQzRequest_DownloadFile, std::string(static_cast<const char*>(body.GetDataPtr()), body.GetDataSize()));
  sWORD status = 0;
  std::string reply;
  ASSERT_TRUE(raw.ReadReply(status, reply));
  EXPECT_EQ(status, kQzReply_ErrorStack);
  ASSERT_GE(reply.size(), 8u);
  sLONG8 error = 0;
  std::memcpy(&error, reply.data(), 8);
  EXPECT_EQ(VError(error), VE_FILE_BAD_NAME);
  EXPECT_TRUE(raw.WaitClosed());

  RawClient list(sServer->GetPort());
  list.Greet(VUUID(true));
  list.SendRequest(kQzRequest_ListFiles, std::string("\x03\x00\x00\x00", 4));
  ASSERT_TRUE(list.ReadReply(status, reply));
  EXPECT_EQ(status, kQzReply_ErrorStack);
  std::memcpy(&error, reply.data(), 8);
  EXPECT_EQ(VError(error), VE_FOLDER_KIND_NOT_SERVED);
}

TEST_F(ServedFiles, TheNetworkManagerTellsTheEngineWhereTheServerIsAndMakesItsRequests) {
  VQzNetworkManager manager(&fClient);
  std::string host;
  sLONG port = 0, next = 0;
  bool tls = true;
  ASSERT_TRUE(manager.GetServerAddress(&host, &port, &next, &tls));
  EXPECT_EQ(host, "127.0.0.1");
  EXPECT_EQ(port, sServer->GetPort());
  EXPECT_EQ(next, port + 1);
  EXPECT_FALSE(tls);
  EXPECT_EQ(manager.GetServerVersion(), kQzClientVersion);
  VRefPtr<VQzRequest> request = VRefPtr<VQzRequest>::Adopt(manager.NewRequest(kQzRequest_ClientCount));
  ASSERT_TRUE(request);
  ASSERT_EQ(request->SendRequestAndWait(), VE_OK);
  EXPECT_GE(request->GetReplyStream()->GetLong(), 1);
  VQzRemoteClient closed;
  EXPECT_FALSE(VQzNetworkManager(&closed).GetServerAddress(nullptr, nullptr, nullptr, nullptr));
}

// --- Client-to-client calls ---------------------------------------------------------------------

namespace {

VError Register(VQzRemoteClient& client, const char* name, std::string* outBody = nullptr) {
  VRefPtr<VQzRequest> request = NewRequest(client, kQzRequest_RegisterClient);
  request->GetRequestStream()->PutString(VString("login"));
  request->GetRequestStream()->PutString(VString(name));
  VError err = request->SendRequestAndWait();
  if (outBody) {
    VStream* in = request->GetReplyStream();
    outBody->clear();
    while (err == VE_OK && in->GetRemaining() > 0) outBody->push_back(char(in->GetByte()));
  }
  return err;
}

struct Fetched {
  bool found = false;
  std::string method;
  sLONG count = 0;
  std::string data;
};

Fetched Fetch(VQzRemoteClient& client) {
  Fetched out;
  VRefPtr<VQzRequest> request = NewRequest(client, kQzRequest_FetchClientCall);
  request->GetRequestStream()->PutString(VString("login"));
  request->GetRequestStream()->PutString(VString("desk"));
  if (request->SendRequestAndWait() != VE_OK) return out;
  VStream* in = request->GetReplyStream();
  out.found = in->GetByte() == 1;
  if (!out.found) {
    EXPECT_EQ(in->GetRemaining(), 0);
    return out;
  }
  VString method;
  in->GetString(method);
  out.method = method.ToUTF8();
  out.count = in->GetLong();
  out.data.resize(size_t(in->GetLong()));
  in->GetData(out.data.data(), out.data.size());
  return out;
}

VError Call(VQzRemoteClient& client, const char* method, const char* target, const std::string& data) {
  VRefPtr<VQzRequest> request = NewRequest(client, kQzRequest_ExecuteOnClient);
  VStream* out = request->GetRequestStream();
  out->PutString(VString(method));
  out->PutString(VString(target));
  out->PutLong(2);
  out->PutLong(sLONG(data.size()));
  out->PutData(data.data(), data.size());
  return request->SendRequestAndWait();
}

std::vector<std::pair<std::string, sLONG>> ListRegistered(VQzRemoteClient& client) {
  std::vector<std::pair<std::string, sLONG>> out;
  VRefPtr<VQzRequest> request = NewRequest(client, kQzRequest_ListRegisteredClients);
  if (request->SendRequestAndWait() != VE_OK) return out;
  VStream* in = request->GetReplyStream();
  while (in->GetByte() == 1 && in->GetLastError() == VE_OK) {
    VString name;
    in->GetString(name);
    sLONG pending = in->GetLong();
    out.emplace_back(name.ToUTF8(), pending);
  }
  return out;
}

}  // namespace

TEST_F(ServedFiles, TwoClientsUnderOneNameBothRunACallAndANameNobodyHasIsAnsweredZero) {
  VQzRemoteClient first, second;
  std::string error;
  ASSERT_EQ(first.Open(sServer->GetAddress(false), "", "Bruno", ServerServicesDigest("keller"), "first", error), 0)
      << error;
  ASSERT_EQ(second.Open(sServer->GetAddress(false), "", "Ada", ServerServicesDigest("lovelace"), "second", error), 0)
      << error;
  std::string body;
  ASSERT_EQ(Register(first, "desk", &body), VE_OK);
  EXPECT_EQ(body, std::string(1, '\x01'));
  ASSERT_EQ(Register(first, "desk", &body), VE_OK);
  EXPECT_EQ(body, "") << "registered already: no second entry";
  ASSERT_EQ(Register(second, "desk"), VE_OK);
  EXPECT_EQ(ListRegistered(fClient), (std::vector<std::pair<std::string, sLONG>>{{"desk", 0}, {"desk", 0}}));

  EXPECT_EQ(Fetch(first).found, false);
  std::string parameters("\x01\x02\x03\x00\x04", 5);
  ASSERT_EQ(Call(fClient, "Show_note", "desk", parameters), VE_OK);
  EXPECT_EQ(ListRegistered(fClient), (std::vector<std::pair<std::string, sLONG>>{{"desk", 1}, {"desk", 1}}));
  for (VQzRemoteClient* target : {&first, &second}) {
    Fetched call = Fetch(*target);
    EXPECT_TRUE(call.found);
    EXPECT_EQ(call.method, "Show_note");
    EXPECT_EQ(call.count, 2);
    EXPECT_EQ(call.data, parameters);
    // The server told the target ahead of its reply.
    EXPECT_FALSE(MessagesOfKind(*target, kQzMessage_ClientCallWaiting).empty());
    EXPECT_FALSE(Fetch(*target).found);
  }
  EXPECT_EQ(ListRegistered(fClient), (std::vector<std::pair<std::string, sLONG>>{{"desk", 0}, {"desk", 0}}));

  // Nobody under that name: answered 0, no call kept, nobody told.
  ASSERT_EQ(Call(fClient, "Show_note", "nobody", parameters), VE_OK);
  EXPECT_FALSE(Fetch(first).found);

  // Unregistered, or gone: the name leaves the list.
  VRefPtr<VQzRequest> leave = NewRequest(first, kQzRequest_UnregisterClient);
  ASSERT_EQ(leave->SendRequestAndWait(), VE_OK);
  EXPECT_EQ(ListRegistered(fClient), (std::vector<std::pair<std::string, sLONG>>{{"desk", 0}}));
  ASSERT_EQ(Call(fClient, "Show_note", "desk", parameters), VE_OK);
  second.Close();
  std::vector<std::pair<std::string, sLONG>> left = ListRegistered(fClient);
  for (int i = 0; i < 600 && !left.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    left = ListRegistered(fClient);
  }
  EXPECT_TRUE(left.empty());
}

TEST_F(ServedFiles, RegisteredClientsAreToldOfWaitingCallsAndRunThem) {
  EXPECT_EQ(VClientToClientRemote::MakeRegistrationName(VString("desk"), VString("ada"), true).ToUTF8(), "$desk");
  EXPECT_EQ(VClientToClientRemote::MakeRegistrationName(VString(""), VString("ada"), false).ToUTF8(), "ada");
  VQzRemoteClient first, second;
  std::string error;
  for (VQzRemoteClient* client : {&first, &second}) {
    ASSERT_EQ(client->Open(sServer->GetAddress(false), "", "Bruno", ServerServicesDigest("keller"), "desk", error), 0)
        << error;
    ASSERT_TRUE(client->OpenMessageConnection());
  }
  VClientToClientRemote firstDesk(first), secondDesk(second);
  ASSERT_TRUE(firstDesk.StartClientToClient(VString("desk"), false));
  ASSERT_TRUE(secondDesk.StartClientToClient(VString("desk"), false));
  ASSERT_EQ(Call(fClient, "Show_note", "desk", std::string("\x07", 1)), VE_OK);
  ASSERT_EQ(Call(fClient, "Show_total", "desk", std::string("\x08", 1)), VE_OK);
  for (VClientToClientRemote* desk : {&firstDesk, &secondDesk}) {
    std::vector<std::string> ran;
    auto run = [&](const VString& method, sLONG count, const std::vector<char>& data) {
      ran.push_back(method.ToUTF8() + "/" + std::to_string(count) + "/" + std::to_string(data.size()));
      return true;
    };
    for (int turn = 0; turn < 30 && ran.size() < 2; ++turn) ASSERT_TRUE(desk->RunClientToClientLoop(2000, run));
    // Oldest first, each once.
    EXPECT_EQ(ran, (std::vector<std::string>{"Show_note/2/1", "Show_total/2/1"}));
  }
  EXPECT_TRUE(firstDesk.StopClientToClient(false));
  EXPECT_TRUE(secondDesk.StopClientToClient(true));  // the stop flag: still registered
  EXPECT_EQ(ListRegistered(fClient), (std::vector<std::pair<std::string, sLONG>>{{"desk", 0}}));
}

// --- Shutdown ---------------------------------------------------------------------------------

TEST(ServerShutdownNotices, ClientsAreToldAndACancelMakesTheServerListenAgain) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("notices", {"--no-tls"})) << server.GetLog();
  std::string error;
  VQzRemoteClient ada, administrator;
  ASSERT_EQ(ada.Open(server.GetAddress(false), "", "Ada", ServerServicesDigest("lovelace"), "notices", error), 0)
      << error;
  ASSERT_EQ(administrator.Open(server.GetAddress(false), "", "Administrator", ServerServicesDigest("counter-admin"),
                               "notices", error),
            0)
      << error;
  // Bruno listens on a message connection: the server pushes to him without waiting for a request.
  VQzRemoteClient bruno;
  ASSERT_EQ(bruno.Open(server.GetAddress(false), "", "Bruno", ServerServicesDigest("keller"), "notices", error), 0)
      << error;
  ASSERT_TRUE(bruno.OpenMessageConnection());
  {
    // A message connection that cannot show the client's token is refused and closed.
    RawClient stranger(server.GetPort());
    stranger.Greet(VUUID(true));
    stranger.SendRequest(kQzRequest_OpenMessageConnection);
    sWORD status = 0;
    std::string body;
    ASSERT_TRUE(stranger.ReadReply(status, body));
    EXPECT_EQ(status, kQzReply_NotLoggedIn);
    EXPECT_TRUE(stranger.WaitClosed());
  }
  VRefPtr<VQzRequest> shutdown = NewRequest(administrator, kQzRequest_ShutdownServer);
  VValueBag bag;
  bag.SetLong(VString("timeout"), 600);
  bag.SetString(VString("message"), VString("Back in ten minutes"));
  bag.WriteToStream(shutdown->GetRequestStream());
  ASSERT_EQ(shutdown->SendRequestAndWait(), VE_OK);

  // The notice reaches Ada ahead of her next reply, and nobody new gets in.
  sWORD status = -1;
  ada.Request(kQzRequest_ClientCount, nullptr, nullptr, &status);
  std::vector<VRefPtr<VValueBag>> notices = MessagesOfKind(ada, kQzMessage_ServerShutdown);
  ASSERT_EQ(notices.size(), 1u);
  sLONG count = 0;
  VString message;
  VTime when;
  EXPECT_TRUE(notices[0]->GetLong(VString("user_count"), count));
  EXPECT_EQ(count, 3);
  for (int i = 0; i < 60 && MessagesOfKind(bruno, kQzMessage_ServerShutdown).empty(); ++i)
    ASSERT_TRUE(bruno.PollMessages(1000));
  EXPECT_EQ(MessagesOfKind(bruno, kQzMessage_ServerShutdown).size(), 1u);
  EXPECT_TRUE(notices[0]->GetString(VString("client_message"), message));
  EXPECT_EQ(message.ToUTF8(), "Back in ten minutes");
  EXPECT_TRUE(notices[0]->GetTime(VString("shutdown_time"), when));
  VQzRemoteClient late;
  late.SetConnectRetry(QzConnectRetry{0, 0, nullptr, nullptr});
  EXPECT_NE(late.Open(server.GetAddress(false), "", "Bruno", ServerServicesDigest("keller"), "late", error), 0);

  // Ada may not call it off; the administrator may.
  VRefPtr<VQzRequest> refused = NewRequest(ada, kQzRequest_CancelShutdown);
  refused->GetRequestStream()->PutByte(1);
  refused->SendRequestAndWait();
  EXPECT_EQ(refused->GetReplyStatus(), kQzReply_NotAllowed);
  VRefPtr<VQzRequest> cancel = NewRequest(administrator, kQzRequest_CancelShutdown);
  cancel->GetRequestStream()->PutByte(1);
  ASSERT_EQ(cancel->SendRequestAndWait(), VE_OK);
  sWORD opened = -1;
  for (int i = 0; i < 600 && opened != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    VQzRemoteClient again;
    again.SetConnectRetry(QzConnectRetry{0, 0, nullptr, nullptr});
    opened = again.Open(server.GetAddress(false), "", "Ada", ServerServicesDigest("lovelace"), "again", error);
  }
  EXPECT_EQ(opened, 0);
  ada.Request(kQzRequest_ClientCount, nullptr, nullptr, &status);
  notices = MessagesOfKind(ada, kQzMessage_ServerShutdown);
  ASSERT_GE(notices.size(), 2u);
  bool canceled = false;
  EXPECT_TRUE(notices.back()->GetBool(VString("canceled"), canceled));
  EXPECT_TRUE(canceled);
  EXPECT_EQ(server.Stop(), 0);
  EXPECT_NE(server.GetLog().find("qzserver: shutdown: cancelled"), std::string::npos) << server.GetLog();
}

// --- Discovery ----------------------------------------------------------------------------------

TEST_F(ServedFiles, DiscoveryFindsTheServerOnLoopbackByItsServiceName) {
  auto ask = [](const std::string& service, sLONG maxMs) {
    VQzServerDiscoveryServiceClient client(service, sServer->GetPort(), "127.0.0.1");
    EXPECT_TRUE(client.HasEndPoint());
    return client.CollectServers(maxMs);
  };
  std::vector<VServerInfo> found = ask("", 60000);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found[0].GetPublishedName().ToUTF8(), "Shop");  // no TLS: no '^'
  EXPECT_EQ(found[0].GetAddress().ToUTF8(), "127.0.0.1");
  EXPECT_FALSE(found[0].GetHostName().IsEmpty());
  std::string upper = kQzDiscoveryServiceName;
  for (char& c : upper) c = char(std::toupper(uBYTE(c)));
  EXPECT_FALSE(ask(upper, 60000).empty()) << "the service name compares without case";
  EXPECT_TRUE(ask("Another service", 1000).empty());
}

TEST(DiscoveryRecord, TextsAreCutAtAWholeCharacterWithinTheirField) {
  QzDiscoveryRecord record{};
  VQzServerDiscoveryService::SetField(record, 2, "^" + std::string(31, 'n'));
  EXPECT_EQ(VQzServerDiscoveryService::FieldText(record, 2), "^" + std::string(31, 'n'));  // 32 bytes, no zero
  VQzServerDiscoveryService::SetField(record, 0, std::string(31, 'h') + "\xc3\xa9");
  EXPECT_EQ(VQzServerDiscoveryService::FieldText(record, 0), std::string(31, 'h'));
  EXPECT_EQ(record[31], 0);
  EXPECT_EQ(VQzServerDiscoveryService::FieldText(record, 1), "");
}

// --- Automatic client update ------------------------------------------------------------------

namespace {

std::string ReadText(const fs::path& path) {
  std::vector<char> bytes = ReadBytes(path);
  return {bytes.begin(), bytes.end()};
}

// The servers of every shard offer updates from the one program folder: one test at a time.
class StOfferedUpdateLock {
 public:
  StOfferedUpdateLock() : fd(::open(QZ_BINARY_DIR "/bin/UpgradeQzClient.lock", O_CREAT | O_RDWR, 0644)) {
    if (fd >= 0) ::flock(fd, LOCK_EX);
  }
  ~StOfferedUpdateLock() {
    if (fd >= 0) ::close(fd);
  }

 private:
  int fd;
};

}  // namespace

namespace {

// Ada's session named "update", over TLS to the server's own certificate.
nexa::sWORD OpenUpdatingAda(VQzRemoteClient& client, ServerProcess& server, std::string& error) {
  return client.Open(server.GetAddress(true), server.GetFingerprint(), "Ada", ServerServicesDigest("lovelace"), "update",
                     error);
}

}  // namespace

TEST(ClientUpdate, OnlyFilesSignedByTheServersKeyAreTakenAndOnlyUnderBareNames) {
  StOfferedUpdateLock offering;
  ServerProcess server;
  ASSERT_TRUE(server.Start("update", {})) << server.GetLog();
  fs::path offered = fs::path(QZ_BINARY_DIR) / "bin" / "UpgradeQzClient";
  fs::remove_all(offered);
  fs::create_directories(offered);
  std::string key = ReadText(server.GetFolder() / "Shop.qzserver" / "key.pem");
  ASSERT_FALSE(key.empty());
  auto offer = [&](const std::string& name, const std::string& content, bool sign = true) {
    WriteBytes(offered / name, std::vector<char>(content.begin(), content.end()));
    fs::remove(offered / (name + ".sig"));
    if (sign) {
      ASSERT_EQ(SignClientUpdateFile(key, offered / name), VE_OK);
    }
  };
  VQzRemoteClient client;
  std::string error;
  ASSERT_EQ(OpenUpdatingAda(client, server, error), 0) << error;
  std::string certificate = client.GetServerCertificatePem();
  ASSERT_FALSE(certificate.empty());
  fs::path local = server.GetFolder() / "client-update";
  auto download = [&](std::string& archive) {
    fs::remove_all(local);
    return DownloadClientUpdate(&client, client.GetProcessConnection(), certificate, local, archive);
  };

  // The operator signs what is offered with the server's own tool.
  std::string archive;
  offer("app.tgz", std::string(20000, 'z'), false);
  offer(kQzUpdateDescription, R"({"winUpdate": "app.tgz"})", false);
  std::string sign = std::string(QZ_BINARY_DIR "/bin/qzserver '") + (server.GetFolder() / "Shop.QZB").string() +
                     "' --sign-update >/dev/null 2>&1";
  ASSERT_EQ(std::system(sign.c_str()), 0);
  EXPECT_TRUE(fs::exists(offered / "app.tgz.sig"));
  ASSERT_EQ(download(archive), VE_OK);
  EXPECT_EQ(archive, "app.tgz");
  EXPECT_EQ(ReadText(local / "app.tgz"), std::string(20000, 'z'));

  struct Case {
    const char* name;
    std::function<void()> prepare;
    sLONG code;
  } cases[] = {
      {"an archive changed after signing", [&] { WriteBytes(offered / "app.tgz", {'e', 'v', 'i', 'l'}); },
       kQzUpdate_NotSigned},
      {"an unsigned description", [&] { offer(kQzUpdateDescription, R"({"winUpdate": "app.tgz"})", false); },
       kQzUpdate_NotSigned},
      {"an archive outside the folder", [&] { offer(kQzUpdateDescription, R"({"winUpdate": "../Shop.QZB"})"); },
       kQzUpdate_NoDescription},
      {"an empty archive name", [&] { offer(kQzUpdateDescription, R"({"winUpdate": ""})"); }, kQzUpdate_NoDescription},
      {"a description that is no object", [&] { offer(kQzUpdateDescription, "[1, 2]"); }, kQzUpdate_BadDescription},
      {"no description", [&] { fs::remove(offered / kQzUpdateDescription); }, kQzUpdate_NoDescription},
  };
  for (const Case& c : cases) {
    offer("app.tgz", std::string(20000, 'z'));
    offer(kQzUpdateDescription, R"({"winUpdate": "app.tgz"})");
    c.prepare();
    EXPECT_EQ(download(archive), MakeQZRTError(c.code)) << c.name;
    EXPECT_TRUE(archive.empty()) << c.name;
    EXPECT_FALSE(fs::exists(local / "app.tgz")) << c.name;
  }
  // Without TLS there is no certificate to check against: nothing is taken.
  offer(kQzUpdateDescription, R"({"winUpdate": "app.tgz"})");
  fs::remove_all(local);
  EXPECT_EQ(DownloadClientUpdate(&client, client.GetProcessConnection(), "", local, archive),
            MakeQZRTError(kQzUpdate_NotSigned));
  fs::remove_all(offered);
}

TEST(ClientUpdate, ANewerUpdaterReplacesTheInstalledOneAndAnOlderOneIsKept) {
  struct Case {
    const char* installed;
    const char* fresh;
    bool install;
    bool flag;
  } cases[] = {
      {"15.2", "15.1", false, false}, {"15.1", "15.1", true, true}, {"15.0", "15.1 (2041)", true, false},
      {"16.0", "15.3", true, false},  {nullptr, "15", true, false},  {"14", "15.0", true, false},
  };
  for (const Case& c : cases) {
    QzUpdaterVersion installed, fresh;
    ASSERT_TRUE(ParseUpdaterVersion(c.fresh, fresh)) << c.fresh;
    if (c.installed) {
      ASSERT_TRUE(ParseUpdaterVersion(c.installed, installed)) << c.installed;
    }
    bool flag = true;
    EXPECT_EQ(ShouldInstallUpdater(c.installed ? &installed : nullptr, fresh, flag), c.install) << c.fresh;
    if (c.install) {
      EXPECT_EQ(flag, c.flag) << c.fresh;
    }
  }
  QzUpdaterVersion version;
  EXPECT_TRUE(ParseUpdaterVersion("15.2 (1234)", version));
  EXPECT_EQ(version.major, 15);
  EXPECT_EQ(version.minor, 2);
  EXPECT_FALSE(ParseUpdaterVersion("beta", version));
  EXPECT_FALSE(ParseUpdaterVersion("", version));
}

TEST_F(ServedFiles, ADownloadBeforeLoginThatNobodyReadsHoldsUpNoOtherConnection) {
  StOfferedUpdateLock offering;
  fs::path offered = fs::path(QZ_BINARY_DIR) / "bin" / "UpgradeQzClient";
  fs::create_directories(offered);
  // Far more than the sockets hold: the server's writes wait on a reader that never reads.
  std::string name = "unread-" + std::to_string(::getpid()) + ".bin";
  WriteBytes(offered / name, std::vector<char>(32 << 20, 'x'));
  RawClient slow(sServer->GetPort());
  ASSERT_TRUE(slow.IsConnected());
  slow.Greet(VUUID(true));
  VPtrStream body;
  body.OpenWriting();
  body.PutLong(kQzClientUpdateFolderKind);
  body.PutString(VString(name.c_str()));
  body.PutByte(0);
  body.CloseWriting();
  slow.SendRequest(kQzRequest_DownloadFile, std::string(static_cast<const char*>(body.GetDataPtr()), body.GetDataSize()));
  sWORD status = -1;
  std::string reply;
  ASSERT_TRUE(slow.ReadReply(status, reply));  // the size reply; nothing more is read
  EXPECT_EQ(status, 0);
  VQzRemoteClient other;
  std::string error;
  ASSERT_EQ(other.Open(sServer->GetAddress(false), "", "Bruno", ServerServicesDigest("keller"), "meanwhile", error), 0)
      << error;
  EXPECT_GT(other.FindTable("Invoice"), 0);
  fs::remove(offered / name);
}

TEST_F(ServedFiles, InformationRequestsAnswerFromTheServedDatabase) {
  sWORD status = -1;
  // 71: a database parameter read, set and read again on the server.
  auto parameter = [&](bool set, sLONG selector, sLONG value) {
    sLONG result = -99;
    fClient.Request(kQzRequest_DatabaseParameter,
                    [&](VStream* s) {
                      s->PutByte(set ? 1 : 0);
                      s->PutWord(0);
                      s->PutLong(selector);
                      s->PutLong(value);
                    },
                    [&](VStream* s) { result = s->GetLong(); }, &status);
    return result;
  };
  sLONG before = parameter(false, 13, 0);
  EXPECT_EQ(status, 0);
  parameter(true, 13, before + 4);
  EXPECT_EQ(parameter(false, 13, 0), before + 4);
  parameter(true, 13, before);
  // 46: the next journal must be a file in a folder that exists.
  auto select = [&](const std::string& path) {
    sLONG8 error = -1;
    fClient.Request(kQzRequest_SelectJournalFile, [&](VStream* s) { s->PutString(VString(path.c_str())); },
                    [&](VStream* s) { error = s->GetLong8(); }, &status);
    return VError(error);
  };
  EXPECT_EQ(select((fFolder / "missing" / "next.journal").string()), MakeVError(kCOMPONENT_NEXA, 607));
  EXPECT_EQ(select(fFolder.string()), MakeVError(kCOMPONENT_NEXA, 614));
  // Beside the structure: the exchange folder is emptied at each test's start, and a journal the
  // next backup begins there would go with it, failing every later backup of the suite's server.
  EXPECT_EQ(select((sServer->GetFolder() / "next.journal").string()), VE_OK);
  // 51: the journal written now, a text in any case.
  VString journal(" ");
  fClient.Request(kQzRequest_JournalPath, nullptr, [&](VStream* s) { s->GetString(journal); }, &status);
  EXPECT_EQ(status, 0);
  EXPECT_NE(journal.ToUTF8(), " ");
  // 50: when a journal was last integrated at the open, a stamp (none here: 0); a client takes
  // the server's, not its own.
  sLONG8 stamp = -1;
  sLONG8 bytes = 0;
  fClient.Request(kQzRequest_RestoreInfo, nullptr, [&](VStream* s) {
    bytes = s->GetRemaining();
    stamp = s->GetLong8();
  }, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(bytes, 8);
  EXPECT_EQ(stamp, 0);
  VTime when;
  when.FromLocalTime(2009, 3, 7, 9, 5, 7);
  GetRestoreInfo().SetDateFrom(when);
  VQzRemoteClientLink server(&fClient);
  EXPECT_EQ(FetchRestoreInfo(server), VE_OK);
  EXPECT_FALSE(GetRestoreInfo().IsKnown());
  // 72 flushes and answers nothing; 96 is a JSON list of the activities under way.
  std::string flushed = "unread";
  fClient.Request(kQzRequest_FlushDatabase, nullptr,
                  [&](VStream* s) { flushed = std::to_string(s->GetRemaining()); }, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(flushed, "0");
  VString json;
  fClient.Request(kQzRequest_ProgressSnapshot, nullptr, [&](VStream* s) { s->GetString(json); }, &status);
  EXPECT_EQ(status, 0);
  std::string text = json.ToUTF8();
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text.front(), '[');
  EXPECT_EQ(text.back(), ']');
}

TEST_F(ServedFiles, AChangeOfTheStructureOrOfTheResourcesFolderReachesTheOtherClientsOnly) {
  VQzRemoteClient bruno;
  std::string error;
  ASSERT_EQ(bruno.Open(sServer->GetAddress(false), "", "Bruno", ServerServicesDigest("keller"), "watch", error), 0)
      << error;
  ASSERT_TRUE(bruno.OpenMessageConnection());
  sWORD status = -1;
  std::string replyBody = "unread";
  auto noBody = [&](VStream* s) { replyBody = std::to_string(s->GetRemaining()); };
  VStructInfo change(0x40000, 12, 7);
  change.group_id = -1;
  change.parameter = 0x7FFFFFFF;
  // A plain user may not tell the others that the design changed.
  fClient.Request(kQzRequest_AnnounceStructureChange, [&](VStream* s) { change.WriteToStream(s); }, noBody, &status);
  EXPECT_EQ(status, kQzReply_NotAllowed);
  VQzRemoteClient admin;
  ASSERT_EQ(admin.Open(sServer->GetAddress(false), "", "Administrator", ServerServicesDigest("counter-admin"), "design",
                       error),
            0)
      << error;
  admin.Request(kQzRequest_AnnounceStructureChange, [&](VStream* s) { change.WriteToStream(s); }, noBody, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(replyBody, "0");
  VResourceFolderChangeNotification notice(VResourceFolderChangeNotification::kModified, VString("Images/logo.png"));
  fClient.Request(kQzRequest_ResourcesFolderChange, [&](VStream* s) { notice.WriteToStream(s); }, noBody, &status);
  EXPECT_EQ(status, 0);
  // A truncated record is answered 0 all the same and relayed to nobody.
  admin.Request(kQzRequest_AnnounceStructureChange, [&](VStream* s) { s->PutLong(4); }, noBody, &status);
  EXPECT_EQ(status, 0);

  for (int i = 0; i < 60 && MessagesOfKind(bruno, kQzMessage_ResourcesFolderChanged).empty(); ++i)
    ASSERT_TRUE(bruno.PollMessages(1000));
  std::vector<VRefPtr<VValueBag>> structure = MessagesOfKind(bruno, kQzMessage_StructureChanged);
  ASSERT_EQ(structure.size(), 1u);
  sLONG value = 0;
  VStructInfo received;
  received.ReadFromBag(*structure[0]);
  EXPECT_EQ(received.action, 0x40000);
  EXPECT_EQ(received.id, 12);
  EXPECT_EQ(received.group_id, -1);
  EXPECT_EQ(received.table_id, 7);
  EXPECT_EQ(received.parameter, 0x7FFFFFFF);
  std::vector<VRefPtr<VValueBag>> resources = MessagesOfKind(bruno, kQzMessage_ResourcesFolderChanged);
  ASSERT_EQ(resources.size(), 1u);
  VString path;
  EXPECT_TRUE(resources[0]->GetString(VString("path"), path));
  EXPECT_EQ(path.ToUTF8(), "Images/logo.png");
  EXPECT_TRUE(resources[0]->GetLong(VString("change"), value));
  EXPECT_EQ(value, VResourceFolderChangeNotification::kModified);
  // The sender made the change: it is not told of it.
  fClient.Request(kQzRequest_ClientCount, nullptr, nullptr, &status);
  admin.Request(kQzRequest_ClientCount, nullptr, nullptr, &status);
  EXPECT_TRUE(MessagesOfKind(admin, kQzMessage_StructureChanged).empty());
  EXPECT_EQ(MessagesOfKind(fClient, kQzMessage_StructureChanged).size(), 1u);
  EXPECT_TRUE(MessagesOfKind(fClient, kQzMessage_ResourcesFolderChanged).empty());

  // 93 for an indicator the server does not have: 0 and nothing else.
  fClient.Request(kQzRequest_AbortProgress,
                  [&](VStream* s) {
                    s->PutValue(VUUID(true));
                    s->PutLong(1);
                  },
                  noBody, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(replyBody, "0");
}

TEST(ServerPluginData, APluginGivesAndTakesBlocksAndAnUnknownIdAnswersAnEmptyOne) {
  ServerProcess server;
  // Only absolute plug-in folders are taken.
  server.AddEnvironment("QZ_PLUGIN_FOLDERS=" + fs::absolute(QZ_BINARY_DIR "/testplugins/main").string());
  ASSERT_TRUE(server.Start("plugindata", {"--no-tls"})) << server.GetLog();
  VQzRemoteClient ada;
  std::string error;
  ASSERT_EQ(ada.Open(server.GetAddress(false), "", "Ada", ServerServicesDigest("lovelace"), "plugins", error), 0)
      << error;
  sWORD status = -1;
  auto give = [&](sWORD id) {
    std::string data = "unread";
    ada.Request(kQzRequest_GetPluginData,
                [&](VStream* s) {
                  s->PutLong(5);
                  s->PutWord(-3);
                  s->PutWord(id);
                },
                [&](VStream* s) {
                  sLONG length = s->GetLong();
                  data.assign(size_t(std::max<sLONG>(length, 0)), '\0');
                  if (length > 0) s->GetData(data.data(), VSize(length));
                },
                &status);
    return data;
  };
  auto take = [&](sWORD id, const std::string& bytes, sLONG size) {
    ada.Request(kQzRequest_PutPluginData,
                [&](VStream* s) {
                  s->PutLong(0);
                  s->PutWord(0);
                  s->PutWord(id);
                  s->PutLong(size);
                  s->PutData(bytes.data(), bytes.size());
                },
                nullptr, &status);
    return status;
  };
  // The block carries the body's values, the client and the session process.
  EXPECT_EQ(give(12001), "5/-3/1/1/");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(take(12001, "hello", 5), 0);
  EXPECT_EQ(give(12001), "5/-3/1/1/hello");
  EXPECT_EQ(give(999), "");
  EXPECT_EQ(status, 0);
  EXPECT_EQ(take(999, "lost", 4), 0);
  // A size beyond the bytes sent is refused before any block is made; the plug-in keeps its own.
  EXPECT_EQ(take(12001, "abc", 1 << 30), kQzReply_MemoryFull);
  EXPECT_EQ(give(12001), "5/-3/1/1/hello");
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
}

TEST_F(ServedFiles, ABackupRunsOnTheServerAndItsResultComesBack) {
  auto archives = [&] {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(sServer->GetFolder()))
      if (entry.path().extension() == ".QBK") out.push_back(entry.path().filename().string());
    return out;
  };
  const size_t before = archives().size();
  sWORD status = -1, result = -1;
  fClient.Request(kQzRequest_RunBackup, nullptr, [&](VStream* s) { result = s->GetWord(); }, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(result, 0);
  // The answer comes once the archive is whole.
  EXPECT_EQ(archives().size(), before + 1);
}

TEST(ProgressAbort, TheActivityHoldingTheIndicatorIsToldAndOnlyIt) {
  StProgressActivity backup(VString("Backup")), other(VString("Index"));
  VProgressManager::SetOperation(backup.GetActivity(), 1, VString("Copying"));
  VUUID copying;
  for (const auto& stack : VProgressManager::GetAllProgressInfo())
    if (stack.size() == 2 && stack[0].GetMessage().ToUTF8() == "Backup") copying = stack[1].GetUUID();
  ASSERT_FALSE(copying.IsNull());
  EXPECT_FALSE(VProgressManager::UserAbort(VUUID(true)));
  EXPECT_TRUE(VProgressManager::UserAbort(copying));
  EXPECT_TRUE(VProgressManager::IsUserAborted(backup.GetActivity()));
  EXPECT_FALSE(VProgressManager::IsUserAborted(other.GetActivity()));
}

TEST_F(ServedFiles, TheDatabaseParameterOfTheRequestLogStartsAndStopsIt) {
  sWORD status = -1;
  auto parameter = [&](bool set, sLONG value) {
    sLONG result = -99;
    fClient.Request(kQzRequest_DatabaseParameter,
                    [&](VStream* s) {
                      s->PutByte(set ? 1 : 0);
                      s->PutWord(0);
                      s->PutLong(45);
                      s->PutLong(value);
                    },
                    [&](VStream* s) { result = s->GetLong(); }, &status);
    return result;
  };
  EXPECT_EQ(parameter(false, 0), 0);  // off until started
  parameter(true, 7);
  EXPECT_EQ(parameter(false, 0), 7);
  parameter(true, -1);  // a negative number changes nothing
  EXPECT_EQ(parameter(false, 0), 7);
  parameter(true, 0);
  EXPECT_EQ(parameter(false, 0), 0);
  // What ran while it was on is in the log of that number.
  std::ifstream log(sServer->GetFolder() / "Logs" / "QzRequestsLog_7_1.txt");
  std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("\t'srvq'\t"), std::string::npos) << text;
  EXPECT_NE(text.find("\t71\t"), std::string::npos) << text;
}

TEST_F(ServedFiles, BackupSettingsTravelBothWaysAndComeFromNoFileOutsideTheStructuresFolder) {
  VQzRemoteClient administrator;
  std::string error;
  ASSERT_EQ(administrator.Open(sServer->GetAddress(false), "", "Administrator", ServerServicesDigest("counter-admin"),
                               "settings", error),
            0)
      << error;
  const std::string structure = (sServer->GetFolder() / "Shop.QZB").string();
  sWORD status = -2;
  auto get = [&](VQzRemoteClient& client) {
    VBackupSettings settings;
    VError read = VE_STREAM_BAD_DATA;
    client.Request(kQzRequest_GetBackupSettings, [](VStream* s) { s->PutByte(0); },
                   [&](VStream* s) { read = ReadBackupSettingsFromStream(s, structure, settings); }, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(read, VE_OK);
    return settings;
  };
  auto put = [&](const VBackupSettings* settings) {
    administrator.Request(kQzRequest_SetBackupSettings,
                          [&](VStream* s) {
                            s->PutByte(0);
                            if (settings) WriteBackupSettingsToStream(s, *settings);
                          },
                          nullptr, &status);
    return status;
  };
  auto load = [&](VQzRemoteClient& client, const std::string& path) {
    sLONG8 err = -1;
    client.Request(kQzRequest_SetBackupSettings,
                   [&](VStream* s) {
                     s->PutByte(1);
                     s->PutString(VString(path.c_str()));
                   },
                   [&](VStream* s) { err = s->GetLong8(); }, &status);
    return VError(err);
  };
  const VBackupSettings original = get(fClient);
  // The text form is the same settings.
  VString text;
  fClient.Request(kQzRequest_GetBackupSettings, [](VStream* s) { s->PutByte(1); },
                  [&](VStream* s) { s->GetString(text); }, &status);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(text.ToUTF8(), BackupSettingsToText(original));

  VBackupSettings changed = original;
  changed.retryCountBeforeAbort = 9;
  EXPECT_EQ(put(&changed), 0);
  EXPECT_EQ(get(fClient).retryCountBeforeAbort, 9);
  EXPECT_EQ(put(nullptr), -1);  // no settings in the request
  // Only the administrators change them.
  VBackupSettings other = original;
  other.retryCountBeforeAbort = 4;
  fClient.Request(kQzRequest_SetBackupSettings,
                  [&](VStream* s) {
                    s->PutByte(0);
                    WriteBackupSettingsToStream(s, other);
                  },
                  nullptr, &status);
  EXPECT_EQ(status, kQzReply_NotAllowed);
  load(fClient, "exchange/other.xml");
  EXPECT_EQ(status, kQzReply_NotAllowed);
  EXPECT_EQ(get(fClient).retryCountBeforeAbort, 9);

  // From a file: inside the structure's folder only.
  std::ofstream(fFolder / "other.xml") << BackupSettingsToText(other);
  std::ofstream(fFolder / "broken.xml") << "<preferences><broken";
  std::ofstream(sServer->GetFolder().parent_path() / "outside.xml") << BackupSettingsToText(other);
  struct Case {
    std::string path;
    VError answer;
  } cases[] = {
      {"../outside.xml", VE_FILE_BAD_NAME},
      {"exchange/../../outside.xml", VE_FILE_BAD_NAME},
      {(sServer->GetFolder().parent_path() / "outside.xml").string(), VE_FILE_BAD_NAME},
      {"\\outside.xml", VE_FILE_BAD_NAME},
      {"exchange/missing.xml", VE_FILE_NOT_FOUND},
      {"exchange/broken.xml", VE_XML_PARSE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(load(administrator, c.path), c.answer) << c.path;
    EXPECT_EQ(status, 0) << c.path;
    EXPECT_EQ(get(fClient).retryCountBeforeAbort, 9) << c.path;
  }
  EXPECT_EQ(load(administrator, "exchange\\other.xml"), VE_OK);
  EXPECT_EQ(get(fClient).retryCountBeforeAbort, 4);
  EXPECT_EQ(put(&original), 0);
  EXPECT_EQ(BackupSettingsToText(get(fClient)), BackupSettingsToText(original));
}

namespace {

// An interprocess text variable of the server set through request 68.
void SetServerText(VQzRemoteClient& client, const char* name, const char* value) {
  VPtrStream block;
  block.OpenWriting();
  block.PutWord(0);
  block.PutWord(1);
  block.PutByte(2);
  block.PutString(VString(name));
  block.PutByte('t');
  block.PutString(VString(value));
  block.CloseWriting();
  sWORD status = -9;
  client.Request(kQzRequest_SetProcessVariables,
                 [&](VStream* s) {
                   s->PutString(VString());
                   s->PutLong(sLONG(block.GetDataSize()));
                   s->PutData(block.GetDataPtr(), block.GetDataSize());
                 },
                 nullptr, &status);
  EXPECT_EQ(status, 0);
}

// Request 47 answered within `seconds`: else the server is stopped (killed if it must be), which
// ends the request, and false.
bool RunBackupWithin(VQzRemoteClient& client, ServerProcess& server, int seconds, sWORD& status, sWORD& result) {
  std::atomic<bool> answered{false};
  std::thread request([&] {
    client.Request(kQzRequest_RunBackup, nullptr, [&](VStream* s) { result = s->GetWord(); }, &status);
    answered = true;
  });
  for (int i = 0; i < seconds * 10 && !answered; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const bool inTime = answered;
  if (!inTime) server.Stop(10);
  request.join();
  return inTime;
}

// The first indicator of the server's activity of that message in its progress snapshot (96).
VUUID FindServerActivity(VQzRemoteClient& client, const char* message) {
  VString json;
  sWORD status = -9;
  client.Request(kQzRequest_ProgressSnapshot, nullptr, [&](VStream* s) { s->GetString(json); }, &status);
  VJSONValue value;
  if (status != 0 || VJSONImporter::ParseString(json, value) != VE_OK || !value.GetArray()) return VUUID();
  VJSONArray* activities = value.GetArray();
  for (sLONG i = 0; i < activities->GetCount(); ++i) {
    VJSONArray* indicators = activities->GetNth(i).GetArray();
    VJSONObject* first = indicators && indicators->GetCount() > 0 ? indicators->GetNth(0).GetObject() : nullptr;
    if (!first || first->GetProperty(VString("message")).GetString().ToUTF8() != message) continue;
    VUUID uuid;
    uuid.FromString(first->GetProperty(VString("uuid")).GetString());
    return uuid;
  }
  return VUUID();
}

}  // namespace

TEST_F(ServedFiles, ABackupAbortedFromAClientEndsEarlyAndAnswersThatItWasCancelled) {
  auto archives = [&] {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(sServer->GetFolder())) n += entry.path().extension() == ".QBK";
    return n;
  };
  const size_t before = archives();
  // The database's backup startup method waits while the variable says so: the backup is under
  // way, with its indicator, until the client lets it go.
  SetServerText(fClient, "vHoldBackup", "hold");
  VQzRemoteClient runner;
  std::string error;
  ASSERT_EQ(runner.Open(sServer->GetAddress(false), "", "Bruno", ServerServicesDigest("keller"), "backup", error), 0)
      << error;
  sWORD status = -9, result = -9;
  std::thread backup([&] {
    runner.Request(kQzRequest_RunBackup, nullptr, [&](VStream* s) { result = s->GetWord(); }, &status);
  });
  VUUID indicator;
  for (int i = 0; i < 1200 && indicator.IsNull(); ++i) {
    indicator = FindServerActivity(fClient, "Back up");
    if (indicator.IsNull()) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_FALSE(indicator.IsNull()) << "the backup never showed its indicator";
  sWORD aborted = -9;
  fClient.Request(kQzRequest_AbortProgress,
                  [&](VStream* s) {
                    s->PutValue(indicator);
                    s->PutLong(1);
                  },
                  nullptr, &aborted);
  EXPECT_EQ(aborted, 0);
  SetServerText(fClient, "vHoldBackup", "");
  backup.join();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(result, 1406);  // cancelled
  EXPECT_EQ(archives(), before);
  // The next backup is not held and runs whole.
  result = -9;
  EXPECT_TRUE(RunBackupWithin(runner, *sServer, 120, status, result)) << sServer->GetLog();
  EXPECT_EQ(result, 0);
  EXPECT_EQ(archives(), before + 1);
}

namespace {

// CPU seconds the process used so far (user and system).
double CPUSecondsOf(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The fields after the command's closing parenthesis: state is the 3rd, utime the 14th.
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  unsigned long long user = 0, system = 0;
  for (int n = 3; n <= 15 && fields >> field; ++n) {
    if (n == 14) user = std::stoull(field);
    if (n == 15) system = std::stoull(field);
  }
  return double(user + system) / double(::sysconf(_SC_CLK_TCK));
}

}  // namespace

namespace {

// qzserver serving the Shop in a folder of that name, its Administrator logged in.
::testing::AssertionResult StartWithAdministrator(ServerProcess& server, const char* name, VQzRemoteClient& administrator) {
  if (!server.Start(name, {"--no-tls"})) return ::testing::AssertionFailure() << server.GetLog();
  std::string error;
  if (administrator.Open(server.GetAddress(false), "", "Administrator", ServerServicesDigest("counter-admin"), name,
                         error) != 0)
    return ::testing::AssertionFailure() << error;
  return ::testing::AssertionSuccess();
}

// The served database's backup settings as the server gives them (48), changed and stored (49).
::testing::AssertionResult ChangeServedBackupSettings(VQzRemoteClient& administrator, const ServerProcess& server,
                                                      const std::function<void(VBackupSettings&)>& change) {
  const std::string structure = (server.GetFolder() / "Shop.QZB").string();
  VBackupSettings settings;
  sWORD status = -9;
  administrator.Request(kQzRequest_GetBackupSettings, [](VStream* s) { s->PutByte(0); },
                        [&](VStream* s) { ReadBackupSettingsFromStream(s, structure, settings); }, &status);
  if (status != 0) return ::testing::AssertionFailure() << "request 48: status " << status;
  change(settings);
  administrator.Request(kQzRequest_SetBackupSettings,
                        [&](VStream* s) {
                          s->PutByte(0);
                          WriteBackupSettingsToStream(s, settings);
                        },
                        nullptr, &status);
  if (status != 0) return ::testing::AssertionFailure() << "request 49: status " << status;
  return ::testing::AssertionSuccess();
}

}  // namespace

TEST(ServerBackupRetries, AClientWaitsForARetriedBackupWithoutSpinningTheServerAndSIGTERMStillEndsIt) {
  ServerProcess server;
  // The quit's wait for processes still running is shortened: the backup process is one of them.
  server.AddEnvironment("QZ_QUIT_WAIT_TICKS=60");
  ASSERT_TRUE(server.Start("backup-retries", {"--no-tls"})) << server.GetLog();
  std::string error;
  VQzRemoteClient administrator, runner;
  ASSERT_EQ(administrator.Open(server.GetAddress(false), "", "Administrator", ServerServicesDigest("counter-admin"),
                               "settings", error),
            0)
      << error;
  ASSERT_EQ(runner.Open(server.GetAddress(false), "", "Bruno", ServerServicesDigest("keller"), "backup", error), 0)
      << error;
  // Every backup fails (its destination lies under a file) and is tried again a minute later, for
  // as long as the program runs.
  const std::string structure = (server.GetFolder() / "Shop.QZB").string();
  ASSERT_TRUE(ChangeServedBackupSettings(administrator, server, [&](VBackupSettings& settings) {
    settings.destinationFolder = structure + "/backups";
    settings.abortIfBackupFail = false;
    settings.tryAtNextScheduledDate = false;
    settings.retryDelayMs = 60000;
  }));
  std::atomic<bool> answered{false};
  sWORD backupStatus = -9, result = -9;
  std::thread backup([&] {
    runner.Request(kQzRequest_RunBackup, nullptr, [&](VStream* s) { result = s->GetWord(); }, &backupStatus);
    answered = true;
  });
  const fs::path journal = server.GetFolder() / "Logs" / "Backup Journal.txt";
  auto failed = [&] {
    std::ifstream in(journal);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return text.find("Full Backup aborted") != std::string::npos;
  };
  for (int i = 0; i < 600 && !failed(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(failed()) << "the backup never failed";
  EXPECT_FALSE(answered) << "the client is answered once the backup ended, not while it waits for its retry";
  // While the backup process waits for its retry nothing is ready to run: an idle server, not one
  // that spins on the waiting session (a whole processor).
  const double cpuBefore = CPUSecondsOf(server.GetPid());
  const auto wallBefore = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(3));
  const double cpu = CPUSecondsOf(server.GetPid()) - cpuBefore;
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallBefore).count();
  EXPECT_LT(cpu, wall / 3) << "the server used " << cpu << " s of processor in " << wall << " s of waiting";
  // The stop on a signal ends the waiting request and the backup's retries, and the program.
  EXPECT_EQ(server.Stop(45), 0) << server.GetLog();
  EXPECT_EQ(server.GetLog().find("after SIGTERM: killed"), std::string::npos) << server.GetLog();
  backup.join();
  EXPECT_TRUE(answered);
}

// A client's backup runs once, and one whose journal file was deleted under the running server is
// answered at once with a failure that names the file: retried after its delay it would fail the
// same for as long as the server runs, the client waiting all that time.
TEST(ServerBackupRetries, AClientsBackupRunsOnceAndOneWithoutItsJournalFileFailsAtOnceNamingIt) {
  ServerProcess server;
  VQzRemoteClient administrator;
  ASSERT_TRUE(StartWithAdministrator(server, "backup-journal", administrator));
  // The next backup begins the journal (46).
  const fs::path journal = server.GetFolder() / "Shop.journal";
  sWORD status = -9;
  sLONG8 selected = -1;
  administrator.Request(kQzRequest_SelectJournalFile,
                        [&](VStream* s) { s->PutString(VString(journal.string().c_str())); },
                        [&](VStream* s) { selected = s->GetLong8(); }, &status);
  ASSERT_EQ(status, 0);
  ASSERT_EQ(selected, 0);
  auto count = [&](const std::string& extension) {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(server.GetFolder())) n += entry.path().extension() == extension;
    return n;
  };
  const fs::path log = server.GetFolder() / "Logs" / "Backup Journal.txt";
  auto logText = [&] {
    std::ifstream in(log);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  auto blocks = [](const std::string& text, const std::string& title) {
    size_t n = 0;
    for (size_t at = text.find(title); at != std::string::npos; at = text.find(title, at + 1)) ++n;
    return n;
  };
  sWORD result = -9;
  ASSERT_TRUE(RunBackupWithin(administrator, server, 120, status, result)) << server.GetLog();
  EXPECT_EQ(result, 0);
  ASSERT_TRUE(fs::exists(journal));
  // The schedule's check looks every two seconds: a backup asked for is not run once more.
  std::this_thread::sleep_for(std::chrono::seconds(7));
  EXPECT_EQ(count(".QBK"), 1u);
  EXPECT_EQ(blocks(logText(), "*** Full Backup\r\n"), 1u) << logText();

  ASSERT_TRUE(fs::remove(journal));
  result = -9;
  ASSERT_TRUE(RunBackupWithin(administrator, server, 60, status, result)) << "never answered\n" << server.GetLog();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(result, 1408);
  std::this_thread::sleep_for(std::chrono::seconds(7));
  const std::string text = logText();
  EXPECT_EQ(blocks(text, "*** Full Backup aborted\r\n"), 1u) << text;
  EXPECT_NE(text.find("Error reported : Error during the backup of the log file. The log file was not found : " +
                      journal.string() + "\r\n"),
            std::string::npos)
      << text;
  EXPECT_EQ(count(".QBK"), 1u);
  EXPECT_FALSE(fs::exists(journal));  // no journal begun afresh
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
}

// The served database's backup schedule is kept by the server: never backed up, an hourly
// schedule is due at once, and the backup runs without anyone asking for it.
TEST(ServerBackupSchedule, TheServedDatabasesScheduledBackupRuns) {
  ServerProcess server;
  VQzRemoteClient administrator;
  ASSERT_TRUE(StartWithAdministrator(server, "backup-schedule", administrator));
  ASSERT_TRUE(ChangeServedBackupSettings(administrator, server, [](VBackupSettings& settings) {
    settings.frequency = 1;
    settings.hourlyEvery = 1;
  }));
  auto archives = [&] {
    size_t n = 0;
    for (const auto& entry : fs::directory_iterator(server.GetFolder())) n += entry.path().extension() == ".QBK";
    return n;
  };
  for (int i = 0; i < 600 && archives() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(archives(), 1u) << "no scheduled backup ran\n" << server.GetLog();
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
}

TEST(ServerQuit, AQuitAskedOnTheServerTellsItsClientsBeforeTheProgramQuits) {
  ServerProcess server;
  ASSERT_TRUE(server.Start("quit", {"--no-tls"})) << server.GetLog();
  std::string error;
  VQzRemoteClient ada, bruno;
  ASSERT_EQ(bruno.Open(server.GetAddress(false), "", "Bruno", ServerServicesDigest("keller"), "quit", error), 0)
      << error;
  ASSERT_TRUE(bruno.OpenMessageConnection());
  ASSERT_EQ(ada.Open(server.GetAddress(false), "", "Ada", ServerServicesDigest("lovelace"), "quit", error), 0) << error;
  // A method started on the server quits the program there.
  sLONG number = -1;
  sWORD status = -1;
  ada.Request(kQzRequest_StartMethodOnServer,
              [&](VStream* s) {
                s->PutString(VString("Server_quit"));
                s->PutString(VString("Quitter"));
                s->PutLong(-1);
                s->PutLong(0);
                s->PutWord(0);
                s->PutByte(0);
                s->PutLong(0);
              },
              [&](VStream* s) { number = s->GetLong(); }, &status);
  EXPECT_EQ(status, 0);
  EXPECT_GT(number, 0);
  for (int i = 0; i < 60 && MessagesOfKind(bruno, kQzMessage_ServerShutdown).empty(); ++i)
    if (!bruno.PollMessages(1000)) break;
  EXPECT_FALSE(MessagesOfKind(bruno, kQzMessage_ServerShutdown).empty()) << "the clients are told first";
  // Without a time-out the server waits for its clients to leave, then ends by itself, through the
  // server's shutdown.
  ada.Close();
  bruno.Close();
  EXPECT_EQ(server.WaitExited(), 0) << server.GetLog();
  EXPECT_NE(server.GetLog().find("qzserver: shutdown: quit"), std::string::npos) << server.GetLog();
}

// --- The server's SQL server, started and stopped by a client ------------------------------------

namespace {

// Whether the SQL server on the port lets the Administrator log in.
bool SQLLoginSucceeds(sLONG port, const char* password) {
  if (port <= 0) return false;
  VError err = VE_OK;
  VString message;
  return nexa::SQLQzConnector::Connect("127.0.0.1", port, false, "", VString("Administrator"), VString(password), 5000,
                                       err, message) != nullptr;
}

}  // namespace

TEST(ServerSQLServerControl, OnlyTheAdministratorsStartAndStopItAndTheStateFollows) {
  // The Shop with an SQL server that does not start by itself, on a port of the system's choice.
  const fs::path source = fs::absolute(fs::path("server-runs") / ("sql-source-" + std::to_string(::getpid())));
  std::error_code ec;
  fs::remove_all(source, ec);
  // The copy goes however the test ends.
  struct RemoveFolder {
    fs::path folder;
    ~RemoveFolder() {
      std::error_code ignored;
      fs::remove_all(folder, ignored);
    }
  } removeSource{source};
  fs::copy(QZ_SOURCE_DIR "/examples/clientserver", source, fs::copy_options::recursive);
  fs::remove_all(source / "tests", ec);
  const char* password = "sql-admin-pass";
  {
    std::ofstream settings(source / "settings.xml");
    settings << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<preferences><sql>"
             << "<publication launch_at_startup=\"false\" port_number=\"0\" ip_address=\"2130706433\"/>"
             << "<access administrator_password_hash=\"" << MakeSQLPasswordHash(VString(password)).ToUTF8()
             << "\"/></sql></preferences>\n";
  }
  ServerProcess server;
  server.SetSource(source);
  ASSERT_TRUE(server.Start("sqlcontrol", {"--no-tls"})) << server.GetLog();
  std::string error;
  VQzRemoteClient ada, administrator;
  ASSERT_EQ(ada.Open(server.GetAddress(false), "", "Ada", ServerServicesDigest("lovelace"), "sql", error), 0) << error;
  ASSERT_EQ(administrator.Open(server.GetAddress(false), "", "Administrator", ServerServicesDigest("counter-admin"),
                               "sql", error),
            0)
      << error;
  VQzRemoteClientLink adaLink(&ada), adminLink(&administrator);
  VComponentBridgeSQL& bridge = VComponentBridgeSQL::Get();
  const VError refused = MakeQZRTError(kQzReply_NotAllowed);
  const VError notRunning = MakeSQLSError(nexa::kSQLSErr_ServerRunning);
  struct Step {
    const char* what;
    VQzRemoteClientLink* link;
    int action;  // 1 start, 0 stop, 2 ask
    VError error;
    bool running;
  } steps[] = {
      {"anyone may ask", &adaLink, 2, VE_OK, false},
      {"a user may not start it", &adaLink, 1, refused, false},
      {"a stopped server is not stopped again", &adminLink, 0, notRunning, false},
      {"the administrator starts it", &adminLink, 1, VE_OK, true},
      {"a running server is not started again", &adminLink, 1, notRunning, true},
      {"a user may not stop it", &adaLink, 0, refused, true},
      {"the administrator stops it", &adminLink, 0, VE_OK, false},
      {"and starts it again", &adminLink, 1, VE_OK, true},
  };
  sLONG sqlPort = 0;
  for (const Step& step : steps) {
    bool running = !step.running;
    sLONG port = -1;
    VError err = step.action == 1   ? bridge.StartRemoteSQLServer(step.link, &running, &port)
                 : step.action == 0 ? bridge.StopRemoteSQLServer(step.link, &running, &port)
                                    : bridge.GetRemoteSQLServerState(step.link, running, port);
    EXPECT_EQ(err, step.error) << step.what;
    if (err == refused) {
      // A refusal answers nothing of the state: asked again.
      EXPECT_EQ(bridge.GetRemoteSQLServerState(step.link, running, port), VE_OK) << step.what;
    }
    EXPECT_EQ(running, step.running) << step.what;
    EXPECT_EQ(port > 0, step.running) << step.what;
    // The state answered is the listener's: an outside client logs in exactly while it runs.
    EXPECT_EQ(SQLLoginSucceeds(port, password), step.running) << step.what;
    sqlPort = port;
  }
  // A table an outside SQL client creates: a client that read the structure before finds it once
  // it is told that the structure changed (here by a notice another client sends, as a designer's
  // client does after a change; the server itself does not announce its SQL clients' changes).
  ASSERT_TRUE(ada.OpenMessageConnection());
  EXPECT_EQ(ada.FindTable("Extra"), 0);
  {
    VError err = VE_OK;
    VString message;
    std::unique_ptr<CSQLQzConnection> sql = SQLQzConnector::Connect(
        "127.0.0.1", sqlPort, false, "", VString("Administrator"), VString(password), 5000, err, message);
    ASSERT_TRUE(sql) << message.ToUTF8();
    VRefPtr<VSQLResult> result;
    ASSERT_EQ(sql->Execute(VString("CREATE TABLE Extra (label VARCHAR(20))"), {}, result, message), VE_OK)
        << message.ToUTF8();
  }
  EXPECT_EQ(ada.FindTable("Extra"), 0) << "not told yet: the structure read before";
  sWORD status = -1;
  VStructInfo change(0x30000, 0, 0);
  administrator.Request(kQzRequest_AnnounceStructureChange, [&](VStream* s) { change.WriteToStream(s); }, nullptr,
                        &status);
  EXPECT_EQ(status, 0);
  for (int i = 0; i < 60 && MessagesOfKind(ada, kQzMessage_StructureChanged).empty(); ++i)
    ASSERT_TRUE(ada.PollMessages(1000));
  EXPECT_GT(ada.FindTable("Extra"), 0);
  // Without a link to a server nothing is asked.
  bool running = true;
  sLONG port = -1;
  EXPECT_EQ(bridge.StartRemoteSQLServer(nullptr, &running, &port), MakeSQLSError(nexa::kSQLSErr_NoRemoteServer));
  EXPECT_FALSE(running);
  EXPECT_EQ(port, 0);
  // A reply cut short is no success, and tells no state.
  struct ShortReply final : IQzRemoteEngine {
    VError Request(sWORD, const std::function<void(VStream*)>&, const std::function<void(VStream*)>& read,
                   sWORD*) override {
      VPtrStream reply;
      reply.OpenWriting();
      reply.PutLong8(0);
      reply.CloseWriting();
      reply.OpenReading();
      if (read) read(&reply);
      return VE_OK;
    }
    sLONG GetServerEngineVersion() const override { return kQzEngineVersion; }
  } cut;
  running = true;
  EXPECT_NE(bridge.StopRemoteSQLServer(&cut, &running, &port), VE_OK);
  EXPECT_FALSE(running);
  ada.Close();
  administrator.Close();
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
}

namespace {

VRefPtr<VValueBag> LockRequest(const std::vector<std::pair<const char*, sLONG>>& objects) {
  auto bag = VRefPtr<VValueBag>::Adopt(new VValueBag());
  for (const auto& [kind, id] : objects) {
    VValueBag* object = bag->AddElement(VString("object"));
    object->SetString(VString("object_kind"), VString(kind));
    if (id != 0) object->SetLong(VString("object_id"), id);
  }
  bag->AddElement(VString("locker"), BuildLockerBag().Get());
  return bag;
}

}  // namespace

TEST_F(ServedFiles, DesignLocksAreHeldOnTheServerAgainstOtherClientsUntilTheHolderGoes) {
  std::string error;
  VQzRemoteClient a, b;
  ASSERT_EQ(a.Open(sServer->GetAddress(false), "", "Administrator", ServerServicesDigest("counter-admin"), "Editor A",
                   error),
            0)
      << error;
  ASSERT_EQ(b.Open(sServer->GetAddress(false), "", "Administrator", ServerServicesDigest("counter-admin"), "Editor B",
                   error),
            0)
      << error;
  auto managerA = VRefPtr<VQzUserLockManager_proxy>::Adopt(new VQzUserLockManager_proxy(nullptr, &a));
  auto managerB = VRefPtr<VQzUserLockManager_proxy>::Adopt(new VQzUserLockManager_proxy(nullptr, &b));
  VRefPtr<VValueBag> holder;
  VUUID heldByA;
  VRefPtr<VValueBag> first = LockRequest({{"method", 12}});
  first->GetElementByPath(VString("locker"), true)->SetString(VString("task_name"), VString("Editor A"));
  ASSERT_TRUE(managerA->TryLock(*first, holder, heldByA));

  VUUID id;
  VRefPtr<VValueBag> other = LockRequest({{"method", 123}});
  EXPECT_TRUE(managerB->TryLock(*other, holder, id));
  EXPECT_TRUE(managerB->Unlock(id));
  EXPECT_FALSE(managerB->Unlock(id)) << "an id is given back once";
  for (sLONG asked : {sLONG(12), sLONG(0)}) {
    VRefPtr<VValueBag> same = LockRequest({{"method", asked}});
    EXPECT_FALSE(managerB->TryLock(*same, holder, id)) << asked;
    ASSERT_TRUE(holder) << asked;
    VString task, host;
    EXPECT_TRUE(holder->GetString(VString("task_name"), task));
    EXPECT_EQ(task.ToUTF8(), "Editor A");
    EXPECT_TRUE(holder->GetString(VString("host_name"), host));
    EXPECT_TRUE(id.IsNull()) << "no id of another client's lock leaves the server";
    // A test takes nothing and answers the same.
    EXPECT_FALSE(managerB->TestLock(*same, holder, id));
    EXPECT_TRUE(holder);
  }
  // Refused whole: the first two objects were not kept.
  VRefPtr<VValueBag> three = LockRequest({{"form", 1}, {"form_comment", 1}, {"method", 12}});
  EXPECT_FALSE(managerB->TryLock(*three, holder, id));
  VRefPtr<VValueBag> two = LockRequest({{"form", 1}, {"form_comment", 1}});
  VUUID group;
  EXPECT_TRUE(managerB->TryLock(*two, holder, group));

  // A plain user locks nothing and frees nothing.
  auto managerAda = VRefPtr<VQzUserLockManager_proxy>::Adopt(new VQzUserLockManager_proxy(nullptr, &fClient));
  VRefPtr<VValueBag> free = LockRequest({{"menu", 0}});
  EXPECT_FALSE(managerAda->TryLock(*free, holder, id));
  EXPECT_FALSE(managerAda->Unlock(group));
  sWORD status = 0;
  fClient.Request(kQzRequest_UserLock, [&](VStream* s) {
    s->PutByte(1);
    free->WriteToStream(s);
  }, nullptr, &status);
  EXPECT_EQ(status, kQzReply_NotAllowed);

  // The holder's connection ends: its locks go with it.
  a.Close();
  VRefPtr<VValueBag> again = LockRequest({{"method", 12}});
  bool granted = false;
  for (int i = 0; i < 100 && !(granted = managerB->TryLock(*again, holder, id)); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(granted);
  EXPECT_TRUE(managerB->Unlock(id));
  EXPECT_TRUE(managerB->Unlock(group));
}

// A compilation gives its lock back from its own task while the program asks for others: the
// exchanges with the server never mix.
TEST_F(ServedFiles, DesignLocksAskedFromTwoTasksAtOnceEachGetTheirAnswer) {
  std::string error;
  VQzRemoteClient client;
  ASSERT_EQ(client.Open(sServer->GetAddress(false), "", "Administrator", ServerServicesDigest("counter-admin"),
                        "Design locks", error),
            0)
      << error;
  auto manager = VRefPtr<VQzUserLockManager_proxy>::Adopt(new VQzUserLockManager_proxy(nullptr, &client));
  int granted[2] = {0, 0}, freed[2] = {0, 0};
  auto work = [&](int task) {
    for (sLONG i = 1; i <= 25; ++i) {
      VRefPtr<VValueBag> request = LockRequest({{"method", 5000 + task * 100 + i}});
      VRefPtr<VValueBag> holder;
      VUUID id;
      if (!manager->TryLock(*request, holder, id)) continue;
      ++granted[task];
      if (manager->Unlock(id)) ++freed[task];
    }
  };
  std::thread other(work, 1);
  work(0);
  other.join();
  EXPECT_EQ(granted[0], 25);
  EXPECT_EQ(granted[1], 25);
  EXPECT_EQ(freed[0], 25);
  EXPECT_EQ(freed[1], 25);
  client.Close();
}

TEST_F(ServedFiles, AfterAFatalFailureADesignLockIsRefusedAndAnUnlockSucceedsWithoutTraffic) {
  VQzRemoteClient lost;
  lost.ConnectionFailed(MakeQZRTError(-1));
  auto manager = VRefPtr<VQzUserLockManager_proxy>::Adopt(new VQzUserLockManager_proxy(nullptr, &lost));
  VRefPtr<VValueBag> request = LockRequest({{"menu", 0}});
  VRefPtr<VValueBag> holder;
  VUUID id(true);
  EXPECT_FALSE(manager->TryLock(*request, holder, id));
  EXPECT_TRUE(id.IsNull());
  EXPECT_FALSE(holder);
  EXPECT_TRUE(manager->Unlock(VUUID(true)));
}

// --- The update to its end: expansion, updater, launch, and the replaced files ----------------

namespace {

void WriteText(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string UpdaterPlist(const std::string& version) {
  return "<?xml version=\"1.0\"?>\n<plist><dict><key>CFBundleShortVersionString</key><string>" + version +
         "</string></dict></plist>\n";
}

// An archive of the folder's contents, written by the program's own archive writer.
void ArchiveFolder(const fs::path& folder, const fs::path& archive) {
  VArchiveStream writer;
  VFileStream stream{VFile(VString(archive.string().c_str()))};
  writer.SetStreamer(&stream);
  writer.SetRelativeFolderSource(folder.string());
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    ASSERT_EQ(entry.is_directory() ? writer.AddFolder(entry.path().string()) : writer.AddFile(entry.path().string()),
              VE_OK);
  ASSERT_EQ(writer.Proceed(), VE_OK);
}

// An archive of one file under a stored name of the test's choosing, laid out by hand.
std::string ArchiveOfOneName(const std::string& stored) {
  auto le = [](uint64_t value, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char((value >> (8 * i)) & 255);
    return out;
  };
  return "QZAC" + le(1, 4) + le(1, 4) + char(1) + le(stored.size(), 4) + stored + le(0, 4) + le(4, 8) + "evil" +
         std::string(32, '\0');
}

}  // namespace

TEST(ClientUpdate, AnArchiveExpandsIntoClientPCAndNoNameLeadsOutOfIt) {
  const fs::path work = fs::absolute("update-expansion");
  fs::remove_all(work);
  WriteText(work / "app" / "Shop.QZB", "new client");
  WriteText(work / "app" / "Resources" / "Updater" / "Contents" / "Info.plist", UpdaterPlist("15.2"));
  ArchiveFolder(work / "app", work / "app.qzac");
  const fs::path expansion = work / "update" / kQzUpdateExpansion;
  WriteText(expansion / "stale.txt", "from before");
  ASSERT_EQ(ExpandClientUpdate(work / "app.qzac", expansion), VE_OK);
  EXPECT_EQ(ReadText(expansion / "Shop.QZB"), "new client");
  EXPECT_FALSE(fs::exists(expansion / "stale.txt"));  // emptied first

  for (const std::string& stored : {std::string("../x"), std::string("a/../../x"), (work / "x").string()}) {
    SCOPED_TRACE(stored);
    WriteText(work / "bad.qzac", ArchiveOfOneName(stored));
    EXPECT_EQ(ExpandClientUpdate(work / "bad.qzac", expansion), MakeQZRTError(kQzUpdate_NotExpanded));
    EXPECT_FALSE(fs::exists(work / "x"));
    EXPECT_FALSE(fs::exists(work / "update" / "x"));
  }
  // A link planted where the archive is expanded goes with the emptying, not through it.
  fs::create_directories(work / "elsewhere");
  fs::remove_all(expansion);
  fs::create_symlink(work / "elsewhere", expansion);
  ASSERT_EQ(ExpandClientUpdate(work / "app.qzac", expansion), VE_OK);
  EXPECT_FALSE(fs::exists(work / "elsewhere" / "Shop.QZB"));
  EXPECT_FALSE(fs::is_symlink(expansion));
  VTask::GetCurrent()->FlushErrors();
  fs::remove_all(work);
}

TEST(ClientUpdate, TheUpdaterTheArchiveCarriesReplacesAnOlderOneOnly) {
  const fs::path work = fs::absolute("update-updater");
  fs::remove_all(work);
  const fs::path expansion = work / kQzUpdateExpansion, installed = work / "install" / "Updater";
  struct Case {
    const char* installed;
    const char* fresh;
    const char* after;  // the installed version afterwards
    bool aside;         // the old one kept as Updater_old
  } cases[] = {
      {"15.2", "15.1", "15.2", false},
      {"15.1", "15.2", "15.2", true},
      {nullptr, "15.1", "15.1", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fresh);
    fs::remove_all(work);
    WriteText(expansion / "Resources" / "Updater" / "Contents" / "Info.plist", UpdaterPlist(c.fresh));
    if (c.installed) WriteText(installed / "Contents" / "Info.plist", UpdaterPlist(c.installed));
    ASSERT_TRUE(InstallDownloadedUpdater(expansion, installed));
    QzUpdaterVersion version;
    ASSERT_TRUE(ReadUpdaterVersion(installed, version));
    EXPECT_EQ(std::to_string(version.major) + "." + std::to_string(version.minor), c.after);
    EXPECT_EQ(fs::exists(installed.string() + "_old"), c.aside);
  }
  // A newer updater that cannot be copied whole leaves the installed one in place.
  fs::remove_all(work);
  WriteText(expansion / "Resources" / "Updater" / "Contents" / "Info.plist", UpdaterPlist("15.3"));
  ASSERT_EQ(::mkfifo((expansion / "Resources" / "Updater" / "Contents" / "pipe").c_str(), 0600), 0);
  WriteText(installed / "Contents" / "Info.plist", UpdaterPlist("15.1"));
  EXPECT_FALSE(InstallDownloadedUpdater(expansion, installed));
  QzUpdaterVersion kept;
  ASSERT_TRUE(ReadUpdaterVersion(installed, kept));
  EXPECT_EQ(std::to_string(kept.major) + "." + std::to_string(kept.minor), "15.1");
  EXPECT_FALSE(fs::exists(installed.string() + "_old"));
  EXPECT_FALSE(fs::exists(installed.string() + "_new"));
  // An archive without a readable updater is no update.
  fs::remove_all(expansion / "Resources");
  EXPECT_FALSE(InstallDownloadedUpdater(expansion, installed));
  fs::remove_all(work);
}

TEST(ClientUpdate, RunDownloadsExpandsAndStartsTheUpdaterOrLeavesNothing) {
  StOfferedUpdateLock offering;
  ServerProcess server;
  ASSERT_TRUE(server.Start("update-run", {})) << server.GetLog();
  const fs::path offered = fs::path(QZ_BINARY_DIR) / "bin" / "UpgradeQzClient";
  fs::remove_all(offered);
  const fs::path work = server.GetFolder() / "update-run";
  WriteText(work / "app" / "Shop.QZB", "client 2");
  WriteText(work / "app" / "Resources" / "Updater" / "Contents" / "Info.plist", UpdaterPlist("15.3"));
  fs::create_directories(offered);
  ArchiveFolder(work / "app", offered / "client.qzac");
  WriteText(offered / kQzUpdateDescription, R"({"winUpdate": "client.qzac"})");
  const std::string key = ReadText(server.GetFolder() / "Shop.qzserver" / "key.pem");
  for (const char* name : {"client.qzac", kQzUpdateDescription}) {
    ASSERT_EQ(SignClientUpdateFile(key, offered / name), VE_OK);
  }
  VQzRemoteClient client;
  std::string error;
  ASSERT_EQ(OpenUpdatingAda(client, server, error), 0) << error;
  QzClientUpdateRun run;
  run.updateFolder = work / "$TempoQzClient";
  run.installedUpdater = work / "install" / "Updater";
  fs::path launchedWith;
  std::vector<sLONG> steps;
  run.progress = [&](sLONG step, const std::string&) { steps.push_back(step); };
  run.launch = [&](const fs::path& expansion, const fs::path& description) {
    launchedWith = expansion;
    return fs::exists(description);
  };
  ASSERT_EQ(RunClientUpdate(&client, client.GetProcessConnection(), client.GetServerCertificatePem(), run), VE_OK);
  EXPECT_EQ(launchedWith, run.updateFolder / kQzUpdateExpansion);
  EXPECT_EQ(ReadText(launchedWith / "Shop.QZB"), "client 2");
  EXPECT_TRUE(fs::exists(run.installedUpdater / "Contents" / "Info.plist"));
  EXPECT_EQ(steps, (std::vector<sLONG>{1, 2, 3}));

  // A client left in the update folder (one the updater could not move aside) is kept and the
  // next update refused; once it is gone, updates run again.
  WriteText(launchedWith / "left.txt", "old client");
  EXPECT_EQ(RunClientUpdate(&client, client.GetProcessConnection(), client.GetServerCertificatePem(), run),
            MakeQZRTError(kQzUpdate_Failed));
  EXPECT_EQ(ReadText(launchedWith / "left.txt"), "old client");
  VTask::GetCurrent()->FlushErrors();
  fs::remove_all(launchedWith);

  // An updater that cannot start fails the update, and the update folder goes.
  run.launch = [](const fs::path&, const fs::path&) { return false; };
  EXPECT_EQ(RunClientUpdate(&client, client.GetProcessConnection(), client.GetServerCertificatePem(), run),
            MakeQZRTError(kQzUpdate_UpdaterNotStarted));
  EXPECT_FALSE(fs::exists(run.updateFolder));
  // So does an archive that would write outside its folder.
  WriteText(offered / "client.qzac", ArchiveOfOneName("../escaped"));
  ASSERT_EQ(SignClientUpdateFile(key, offered / "client.qzac"), VE_OK);
  run.launch = [](const fs::path&, const fs::path&) { return true; };
  EXPECT_EQ(RunClientUpdate(&client, client.GetProcessConnection(), client.GetServerCertificatePem(), run),
            MakeQZRTError(kQzUpdate_NotExpanded));
  EXPECT_FALSE(fs::exists(run.updateFolder));
  EXPECT_FALSE(fs::exists(work / "escaped"));
  VTask::GetCurrent()->FlushErrors();
  fs::remove_all(offered);
}

TEST(ClientUpdate, TheUpdaterLeavesTheOldClientWhenTheNewOneLacksItsProgram) {
  const fs::path work = fs::absolute("updater-no-program");
  fs::remove_all(work);
  WriteText(work / "Shop" / "Shop.QZB", "client 1");
  WriteText(work / "Shop" / "start", "#!/bin/sh\n");
  fs::permissions(work / "Shop" / "start", fs::perms::owner_all);
  WriteText(work / "update" / "Client PC" / "Shop.QZB", "client 2");
  const std::string command = std::string(QZ_BINARY_DIR "/bin/qzupdater --wait 0 --client '") + (work / "Shop").string() +
                              "' --new '" + (work / "update" / "Client PC").string() + "' -- '" +
                              (work / "Shop" / "start").string() + "'";
  EXPECT_NE(std::system((command + " >/dev/null 2>&1").c_str()), 0);
  EXPECT_EQ(ReadText(work / "Shop" / "Shop.QZB"), "client 1");
  EXPECT_EQ(ReadText(work / "update" / "Client PC" / "Shop.QZB"), "client 2");
  fs::remove_all(work);
}

TEST(ClientUpdate, TheUpdaterReplacesTheClientOnceItQuitAndStartsItAgain) {
  const fs::path work = fs::absolute("updater-run");
  fs::remove_all(work);
  WriteText(work / "Shop" / "Shop.QZB", "client 1");
  WriteText(work / "update" / "Client PC" / "Shop.QZB", "client 2");
  // The client: a process that quits a moment later.
  pid_t client = ::fork();
  ASSERT_GE(client, 0);
  if (client == 0) {
    ::usleep(300000);
    ::_exit(0);
  }
  const std::string restarted = (work / "restarted").string();
  const std::string command = std::string(QZ_BINARY_DIR "/bin/qzupdater --wait ") + std::to_string(client) +
                              " --client '" + (work / "Shop").string() + "' --new '" +
                              (work / "update" / "Client PC").string() + "' -- /bin/sh -c 'echo again > " +
                              restarted + "'";
  std::thread reap([client] { ::waitpid(client, nullptr, 0); });
  EXPECT_EQ(std::system((command + " >/dev/null").c_str()), 0);
  reap.join();
  EXPECT_EQ(ReadText(work / "Shop" / "Shop.QZB"), "client 2");
  // Each client keeps its replaced files in a folder of its own name.
  EXPECT_EQ(ReadText(work / kQzReplacedFiles / "Shop" / "Shop" / "Shop.QZB"), "client 1");
  EXPECT_EQ(ReadText(restarted), "again\n");

  // The next start sends the replaced files to the user's trash, saying where they came from.
  const fs::path trash = work / "data" / "Trash";
  ::setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
  EXPECT_TRUE(RecycleFolderToTrash(work / kQzReplacedFiles));
  ::unsetenv("XDG_DATA_HOME");
  EXPECT_FALSE(fs::exists(work / kQzReplacedFiles));
  EXPECT_EQ(ReadText(trash / "files" / kQzReplacedFiles / "Shop" / "Shop" / "Shop.QZB"), "client 1");
  EXPECT_NE(ReadText(trash / "info" / (std::string(kQzReplacedFiles) + ".trashinfo")).find("Path=" + (work / kQzReplacedFiles).string()),
            std::string::npos);
  EXPECT_TRUE(RecycleFolderToTrash(work / kQzReplacedFiles));  // nothing left: nothing to do
  fs::remove_all(work);
}

TEST(ClientUpdate, TheTrashSaysWhereReplacedFilesCameFromURIEscapedUnderANameOfTheirOwn) {
  const fs::path work = fs::absolute("trash-names-" + std::to_string(::getpid()));
  fs::remove_all(work);
  const fs::path folder = work / "Client PC 100%";
  const fs::path trash = work / "data" / "Trash";
  fs::create_directories(folder / kQzReplacedFiles);
  std::ofstream(folder / kQzReplacedFiles / "old.txt") << "old";
  // A name whose info file exists without its files is someone else's.
  fs::create_directories(trash / "info");
  std::ofstream(trash / "info" / (std::string(kQzReplacedFiles) + ".trashinfo")) << "taken";
  ::setenv("XDG_DATA_HOME", (work / "data").c_str(), 1);
  EXPECT_TRUE(RecycleFolderToTrash(folder / kQzReplacedFiles));
  ::unsetenv("XDG_DATA_HOME");
  const std::string name = std::string(kQzReplacedFiles) + ".2";
  EXPECT_EQ(ReadText(trash / "files" / name / "old.txt"), "old");
  EXPECT_EQ(ReadText(trash / "info" / (std::string(kQzReplacedFiles) + ".trashinfo")), "taken");
  const std::string info = ReadText(trash / "info" / (name + ".trashinfo"));
  EXPECT_NE(info.find("Path=" + work.string() + "/Client%20PC%20100%25/$TrashQz\n"), std::string::npos) << info;
  fs::remove_all(work);
}
