// A plug-in on a client reading and writing the server's folder and exchanging blocks with the
// server's side of a plug-in, through the host's selectors on a real server.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "network/protocol/QzLoginProof.h"
#include "network/server/tests/ServerProcess.h"
#include "network/transport/VQzRemoteClient.h"
#include "network/transport/VQzRemoteClientLink.h"
#include "platform/fundus/VErrorContext.h"
#include "plugins/sdk/QzPluginInterface.h"
#include "plugins/host/PluginHostServerExchange.h"

namespace fs = std::filesystem;

namespace {

QzHostCallBlock Named(const char* name) {
  QzHostCallBlock b{};
  b.name[0] = uint8_t(std::strlen(name));
  std::memcpy(b.name + 1, name, b.name[0]);
  return b;
}

// The block's bytes, the block freed as a plug-in frees what the host made for it.
std::string Taken(void* handle) {
  auto* block = static_cast<QzBlock*>(handle);
  if (!block) return "<none>";
  std::string out(static_cast<const char*>(block->data), size_t(block->size));
  std::free(block->data);
  std::free(block);
  return out;
}

TEST(PluginServerExchange, FilesOfTheServersFolderAndBlocksOfItsPlugin) {
  ServerProcess server;
  server.AddEnvironment("QZ_PLUGIN_FOLDERS=" + fs::absolute(QZ_BINARY_DIR "/testplugins/main").string());
  ASSERT_TRUE(server.Start("pluginexchange", {"--no-tls"})) << server.GetLog();
  VQzRemoteClient ada;
  std::string error;
  ASSERT_EQ(ada.Open(server.GetAddress(false), "", "Ada", QzLoginSecret("lovelace"), "plugins", error), 0) << error;
  VQzRemoteClientLink link(&ada);
  // The bytes in a block of the plug-in's, with the size the plug-in gives (0: all of them).
  auto send = [&link](int16_t selector, QzHostCallBlock b, std::string bytes, int32_t size) {
    QzBlock data{bytes.data(), int64_t(bytes.size())};
    b.handle = &data;
    b.long2 = size;
    ExchangeWithServer(link, selector, b, nullptr);
    return b.error;
  };

  // A file written into the server's structure folder, read back and found there.
  EXPECT_EQ(send(101, Named("plugin notes.txt"), "kept by the plug-in", 19), 0);
  EXPECT_EQ(send(101, Named("whole block.txt"), "all of it", 0), 0);
  std::ifstream whole(server.GetFolder() / "whole block.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(whole), {}), "all of it");
  std::ifstream written(server.GetFolder() / "plugin notes.txt");
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(written), {}), "kept by the plug-in");
  QzHostCallBlock read = Named("plugin notes.txt");
  ExchangeWithServer(link, 100, read, nullptr);
  EXPECT_EQ(read.error, 0);
  EXPECT_EQ(Taken(read.handle), "kept by the plug-in");
  QzHostCallBlock there = Named("plugin notes.txt");
  ExchangeWithServer(link, 127, there, nullptr);
  EXPECT_EQ(there.error, 0);
  EXPECT_EQ(there.long1, 1);

  // A file that is not there, or outside the folder: the error in the block and none on the
  // calling method's error stack.
  for (const char* name : {"no such file.txt", "../../etc/passwd"}) {
    nexa::StErrorContextInstaller method;
    QzHostCallBlock failed = Named(name);
    ExchangeWithServer(link, 100, failed, nullptr);
    EXPECT_NE(failed.error, 0) << name;
    EXPECT_EQ(failed.handle, nullptr) << name;
    EXPECT_EQ(method.GetLastError(), nexa::VE_OK) << name;
  }
  // A size beyond the block's bytes, and no name.
  QzHostCallBlock missing = Named("no such file.txt");
  ExchangeWithServer(link, 100, missing, nullptr);
  EXPECT_EQ(missing.error, -43);
  ExchangeWithServer(link, 127, missing, nullptr);
  EXPECT_EQ(missing.long1, 0);
  QzHostCallBlock unnamed = Named("");
  ExchangeWithServer(link, 100, unnamed, nullptr);
  EXPECT_EQ(unnamed.error, -108);
  EXPECT_NE(send(101, Named("short.txt"), "abc", 4096), 0);
  EXPECT_FALSE(fs::exists(server.GetFolder() / "short.txt"));

  // A block given to the server's side of the test plug-in and fetched again with the key, the
  // client and the session process it saw.
  QzHostCallBlock key{};
  key.long1 = 12001;
  key.long3 = 5;
  key.long4 = -3;
  EXPECT_EQ(send(103, key, "hello", 5), 0);
  QzHostCallBlock fetch = key;
  ExchangeWithServer(link, 102, fetch, nullptr);
  EXPECT_EQ(fetch.error, 0);
  EXPECT_EQ(Taken(fetch.handle), "5/-3/1/1/hello");
  // An id the request's word cannot carry is refused before anything reaches the server: cut to
  // its low word it would name the test plug-in and overwrite its block.
  for (int32_t id : {12001 + 65536, 40000, -32769}) {
    QzHostCallBlock wide = key;
    wide.long1 = id;
    EXPECT_EQ(send(103, wide, "other", 5), -1) << id;
    ExchangeWithServer(link, 102, wide, nullptr);
    EXPECT_EQ(wide.error, -1) << id;
    EXPECT_EQ(wide.handle, nullptr) << id;
  }
  QzHostCallBlock again = key;
  ExchangeWithServer(link, 102, again, nullptr);
  EXPECT_EQ(Taken(again.handle), "5/-3/1/1/hello");
  // A plug-in the server does not have gives an empty block.
  QzHostCallBlock unknown{};
  unknown.long1 = 999;
  ExchangeWithServer(link, 102, unknown, nullptr);
  EXPECT_EQ(unknown.error, 0);
  EXPECT_EQ(unknown.handle, nullptr);
  ada.Close();
  EXPECT_EQ(server.Stop(), 0) << server.GetLog();
}

}  // namespace
