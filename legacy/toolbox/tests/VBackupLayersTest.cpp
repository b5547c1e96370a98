// The archive layers of the toolbox and those of the backups share their layouts: each reads
// what the other writes. (A unit of its own: both sides have classes of the same names.)
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "ToolboxTestSupport.h"
#include "legacy/toolbox/streams/VCompressStream.h"
#include "legacy/toolbox/streams/VInterlacingStream.h"
#include "legacy/toolbox/streams/VRedundancyStream.h"
#include "maintenance/archive/VCompressStream.h"
#include "maintenance/archive/VInterlacingStream.h"
#include "maintenance/archive/VRedundancyStream.h"
#include "platform/fundus/VPtrStream.h"

namespace {

std::string CrossPattern(size_t size) {
  std::string bytes(size, '\0');
  unsigned x = 9;
  for (size_t i = 0; i < size; ++i) {
    x = x * 1103515245u + 12345u;
    bytes[i] = char(i % 5 == 0 ? (x >> 16) : 'k' + (i / 11) % 7);
  }
  return bytes;
}

template <class Make>
std::string ToolboxWrite(const std::string& data, Make make) {
  oldbox::VHandle handle = oldbox::VMemoryMgr::Get()->NewEmptyHandle();
  {
    oldbox::VHandleStream inner(handle);
    auto layer = make(&inner);
    EXPECT_EQ(layer->OpenWriting(), 0);
    EXPECT_EQ(layer->PutData(data.data(), oldbox::sLONG(data.size())), 0);
    EXPECT_EQ(layer->CloseWriting(true), 0);
  }
  std::string bytes(*handle, size_t(oldbox::VMemoryMgr::Get()->GetHandleSize(handle)));
  oldbox::VMemoryMgr::Get()->DisposeHandle(handle);
  return bytes;
}

template <class Make>
std::string ToolboxRead(const std::string& stored, Make make) {
  oldbox::VPtrStream inner(stored.data(), oldbox::sLONG(stored.size()));
  auto layer = make(&inner);
  EXPECT_EQ(layer->OpenReading(), 0);
  std::string out;
  char buffer[5000];
  for (;;) {
    oldbox::sLONG count = sizeof buffer;
    const oldbox::sWORD status = layer->GetData(buffer, &count);
    out.append(buffer, size_t(count));
    if (status != 0) break;
  }
  return out;
}

template <class Make>
std::string BackupWrite(const std::string& data, Make make) {
  nexa::VPtrStream lower;
  auto layer = make(&lower);
  EXPECT_EQ(layer->OpenWriting(), nexa::VE_OK);
  EXPECT_EQ(layer->PutData(data.data(), data.size()), nexa::VE_OK);
  EXPECT_EQ(layer->CloseWriting(), nexa::VE_OK);
  return std::string(static_cast<const char*>(lower.GetDataPtr()), lower.GetDataSize());
}

template <class Make>
std::string BackupRead(const std::string& stored, Make make) {
  nexa::VPtrStream lower;
  void* copy = nexa::VMemory::Malloc(stored.size());
  std::memcpy(copy, stored.data(), stored.size());
  lower.SetDataPtr(copy, stored.size());
  auto layer = make(&lower);
  EXPECT_EQ(layer->OpenReading(), nexa::VE_OK);
  std::string out;
  char buffer[5000];
  for (;;) {
    nexa::VSize got = 0;
    const nexa::VError err = layer->GetData(buffer, sizeof buffer, &got);
    out.append(buffer, got);
    if (err != nexa::VE_OK) break;
  }
  return out;
}

class VBackupLayersTest : public ToolboxTest {
 private:
  StHostBlockCompression fHost;
};

}  // namespace

// Sizes that leave bytes for a last group or block: the backups write none for an empty one.
TEST_F(VBackupLayersTest, EachSideReadsTheOthersLayers) {
  const std::string data = CrossPattern(3 * 2024 * 2 + 1234);
  auto toolboxRedundancy = [](oldbox::VStream* s) { return std::make_unique<oldbox::VRedundancyStream>(s, 3); };
  auto backupRedundancy = [](nexa::VStream* s) { return std::make_unique<::VRedundancyStream>(s, 3); };
  EXPECT_EQ(ToolboxRead(BackupWrite(data, backupRedundancy), toolboxRedundancy), data);
  EXPECT_EQ(BackupRead(ToolboxWrite(data, toolboxRedundancy), backupRedundancy), data);

  auto toolboxInterlacing = [](oldbox::VStream* s) { return std::make_unique<oldbox::VInterlacingStream>(s, 2); };
  auto backupInterlacing = [](nexa::VStream* s) { return std::make_unique<::VInterlacingStream>(s, 2); };
  EXPECT_EQ(ToolboxRead(BackupWrite(data, backupInterlacing), toolboxInterlacing), data);
  EXPECT_EQ(BackupRead(ToolboxWrite(data, toolboxInterlacing), backupInterlacing), data);

  auto toolboxCompression = [](oldbox::VStream* s) { return std::make_unique<oldbox::VCompressStream>(s, 1, true); };
  auto backupCompression = [](nexa::VStream* s) { return std::make_unique<::VCompressStream>(s, 1, true); };
  EXPECT_EQ(ToolboxRead(BackupWrite(data, backupCompression), toolboxCompression), data);
  EXPECT_EQ(BackupRead(ToolboxWrite(data, toolboxCompression), backupCompression), data);
}
