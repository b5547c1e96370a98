#include "ToolboxTestSupport.h"

#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/resources/VLayerResourceFiles.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "maintenance/archive/HostBlockCompression.h"
#include "legacy/toolbox/intl/VIntlTableBuilder.h"
#include "legacy/toolbox/intl/VLanguageTables.h"
#include "legacy/toolbox/strings/VString.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/fenestra/VWindow.h"
#include "platform/fundus/VTextJoin.h"
#include "platform/vuzorere/Windows.h"
#include "platform/winsys/VX11WindowServer.h"

using namespace oldbox;

namespace {

// The host's resource file of every test: the case and set tables the generator makes.
FakeResourceFile* gStandardHostFile = nullptr;

void FillWithIntlTables(FakeResourceFile& file, bool withCaseTables) {
  if (withCaseTables) {
    for (uLONG type : {MakeFourCharCode('l', 'w', 'r', 'n'), MakeFourCharCode('l', 'w', 'r', 'a'),
                       MakeFourCharCode('u', 'p', 'r', 'n'), MakeFourCharCode('u', 'p', 'r', 'a')})
      file.Put(type, 0, BuildCaseTable(type));
  }
  for (sWORD set = 0; set < 4; ++set) file.Put(MakeFourCharCode('u', 's', 'e', 't'), set, BuildCharSetTable(set));
}

// The settings as start-up leaves them: English over the standard host file.
void ResetIntlSettings(FakeResourceFile* file, sLONG language) {
  DeinitIntlManager();
  ForgetLanguageTableHandles();
  SetHostResourceFile(file);
  InitIntlManager(language, nullptr);
}

class ToolboxTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    VMemoryMgr::Install(&fManager);
    gStandardHostFile = new FakeResourceFile;
    FillWithIntlTables(*gStandardHostFile, true);
    ResetIntlSettings(gStandardHostFile, 1033);
  }
  void TearDown() override {
    DeinitIntlManager();
    SetHostResourceFile(nullptr);
    delete gStandardHostFile;
    VMemoryMgr::Install(nullptr);
  }

 private:
  VMemoryMgr_Mac fManager;
};

[[maybe_unused]] ::testing::Environment* const gToolboxTestEnvironment =
    ::testing::AddGlobalTestEnvironment(new ToolboxTestEnvironment);

}  // namespace

FakeResourceBlock::FakeResourceBlock() : fTestBlock(VMemoryMgr::Get()->NewEmptyHandle()) {}
FakeResourceBlock::~FakeResourceBlock() { VMemoryMgr::Get()->DisposeHandle(fTestBlock); }

void FakeResourceFile::Put(uLONG type, sWORD number, const std::vector<uBYTE>& data) {
  RemoveResource(type, number);
  AddResource(type, number, nullptr, data.data(), sLONG(data.size()));
}

void FakeResourceFile::Put(uLONG type, sWORD number, const std::string& data) {
  Put(type, number, std::vector<uBYTE>(data.begin(), data.end()));
}

void ToolboxTest::SetUp() {
  fLiveBefore = vuzorere::GetLiveBlockCount();
  // As the toolbox's start does.
  InstallLayerResourceFiles();
}

void ToolboxTest::TearDown() {
  // Managers made during the test hold their tables until the settings end: start them again.
  ResetIntlSettings(gStandardHostFile, 1033);
  EXPECT_EQ(vuzorere::GetLiveBlockCount(), fLiveBefore) << "a block of the compatibility layer was left alive";
}

void GraphicsToolboxTest::SetUp() {
  InitGraphics();
  { VOffscreenPainter warmUp(8, 1, 32); }
  ToolboxTest::SetUp();
}

void GraphicsToolboxTest::TearDown() {
  ToolboxTest::TearDown();
  ShutdownGraphics();
}

StHostTables::StHostTables(sLONG language, bool withCaseTables) {
  FillWithIntlTables(fFile, withCaseTables);
  ResetIntlSettings(&fFile, language);
}

StHostTables::StHostTables(sLONG language, const std::function<void(FakeResourceFile&)>& fill) {
  FillWithIntlTables(fFile, true);
  fill(fFile);
  ResetIntlSettings(&fFile, language);
}

StHostTables::~StHostTables() { ResetIntlSettings(gStandardHostFile, 1033); }

std::string ReadToolboxFixture(const char* name) {
  std::string path = nexa::JoinText({QZ_TEST_DATA_DIR, "/", name});
  std::FILE* file = std::fopen(path.c_str(), "rb");
  EXPECT_TRUE(file) << path;
  std::string bytes;
  if (!file) return bytes;
  char chunk[256];
  size_t got;
  while ((got = std::fread(chunk, 1, sizeof chunk, file)) > 0) bytes.append(chunk, got);
  std::fclose(file);
  return bytes;
}

ToolboxTestFolder::ToolboxTestFolder(const char* stem) {
  std::string pattern = ::testing::TempDir() + stem + "XXXXXX";
  fPath = mkdtemp(pattern.data());
  fPath += '/';
}

ToolboxTestFolder::~ToolboxTestFolder() { std::system(("rm -rf '" + fPath + "'").c_str()); }

std::string ReadToolboxTestFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteToolboxTestFile(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string WriteThroughHandleStream(sWORD from, sWORD to, const std::function<void(VStream&)>& write) {
  VHandle handle = VMemoryMgr::Get()->NewEmptyHandle();
  {
    VHandleStream stream(handle);
    EXPECT_EQ(stream.OpenWriting(), 0);
    stream.SetPlatforms(from, to);
    write(stream);
    EXPECT_EQ(stream.GetError(), 0);
    stream.CloseWriting(true);
  }
  std::string bytes(*handle, size_t(VMemoryMgr::Get()->GetHandleSize(handle)));
  VMemoryMgr::Get()->DisposeHandle(handle);
  return bytes;
}

namespace {
int32_t ToolboxTestBlockService(int16_t selector, QzHostCallBlock* block) {
  if (selector != -441 && selector != 441) return block->error = -1;
  block->longValue = HostBlockCompression(block->flag != 0, block->param1, block->handle, block->long1,
                                          block->textHandle, block->long2);
  return 0;
}
}  // namespace

StHostBlockCompression::StHostBlockCompression() : fBefore(VEngine::GetCallbackEntry()) {
  VEngine::SetCallbackEntry(ToolboxTestBlockService);
}

StHostBlockCompression::~StHostBlockCompression() { VEngine::SetCallbackEntry(fBefore); }

X11ToolboxTest::~X11ToolboxTest() = default;

void X11ToolboxTest::SetUp() {
  ToolboxTest::SetUp();
  const char* enabled = std::getenv("QZ_X11_TESTS");
  if (!enabled || std::string(enabled) != "1") GTEST_SKIP() << "no private X server";
  std::string problem;
  fDisplay = nexa::VX11WindowServer::Open(std::string(), &problem);
  ASSERT_TRUE(fDisplay) << problem;
  nexa::SetWindowServer(fDisplay.get());
  CreateLookHandlers();
}

void X11ToolboxTest::TearDown() {
  if (fDisplay) {
    CloseOwnWindows();
    nexa::VWindowMgr::Get()->CloseAll();
    nexa::SetWindowServer(nullptr);
    fDisplay.reset();
    DeleteLookHandlers();
  }
  ToolboxTest::TearDown();
}

void OneWindowToolboxTest::TearDown() {
  delete fWindow;
  nexa::VWindowMgr::Get()->CloseAll();
  DeleteLookHandlers();
  ToolboxTest::TearDown();
}

nexa::VWindow OneWindowToolboxTest::Host() const {
  return nexa::VWindow::FindByNativeWindow(fWindow->GetToolboxWindow()->hostWindow);
}
