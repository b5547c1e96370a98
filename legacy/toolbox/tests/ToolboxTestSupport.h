#pragma once
// The toolbox as its start-up leaves it, for the tests: the memory manager singleton and the
// international settings (English, tables from ICU) installed, a host resource file that tests
// fill, and a check that a test leaves no block of the compatibility layer alive.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/graphics/VColorIcon.h"
#include "legacy/toolbox/resources/VMemResFile.h"
#include "legacy/toolbox/streams/VStream.h"
#include "platform/vuzorere/MacMemory.h"
#include "platform/winsys/WindowServer.h"

// The block a test's resource file lives in: made before the file and disposed of after it.
struct FakeResourceBlock {
  FakeResourceBlock();
  ~FakeResourceBlock();
  oldbox::VHandle fTestBlock;
};

// Resources held in a memory resource file of the test's own.
class FakeResourceFile : private FakeResourceBlock, public oldbox::VMemResFile {
 public:
  FakeResourceFile() : VMemResFile(fTestBlock, true) {}
  // Replaces the resource of that type and id.
  void Put(oldbox::uLONG type, oldbox::sWORD number, const std::vector<oldbox::uBYTE>& data);
  void Put(oldbox::uLONG type, oldbox::sWORD number, const std::string& data);
};

namespace nexa {
class VWindow;
class VX11WindowServer;
}
namespace oldbox {
class VWindow;
}

class ToolboxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  oldbox::VMemoryMgr* Memory() const { return oldbox::VMemoryMgr::Get(); }

 private:
  vuzorere::Size fLiveBefore = 0;
};

// A toolbox test with the graphics started: the graphics' own blocks, and those the first painter
// keeps for the run, are there before the count of live blocks starts and after it ends.
class GraphicsToolboxTest : public ToolboxTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

// A toolbox test around one toolbox window of its own, with the looks' handlers: at the end the
// window goes, and the server's windows with it.
class OneWindowToolboxTest : public ToolboxTest {
 protected:
  void TearDown() override;
  // The toolkit's window that shows the toolbox window.
  nexa::VWindow Host() const;

  oldbox::VWindow* fWindow = nullptr;
};

// A toolbox test on the private X server (QZ_X11_TESTS=1; skipped without it), with the looks'
// handlers for its length.
class X11ToolboxTest : public ToolboxTest {
 protected:
  ~X11ToolboxTest() override;
  void SetUp() override;
  void TearDown() override;
  // What the test made on the server, closed before the windows and the server go.
  virtual void CloseOwnWindows() {}

  std::unique_ptr<nexa::VX11WindowServer> fDisplay;
};

// A window server installed for the length of a scope; the previous one comes back however the
// test ends, so that a failed assertion leaves no dangling server to the later tests.
class StWindowServer {
 public:
  explicit StWindowServer(nexa::IWindowServer* server) : fBefore(nexa::GetWindowServer()) {
    nexa::SetWindowServer(server);
  }
  ~StWindowServer() { nexa::SetWindowServer(fBefore); }
  StWindowServer(const StWindowServer&) = delete;
  StWindowServer& operator=(const StWindowServer&) = delete;

 private:
  nexa::IWindowServer* fBefore;
};

// A host resource file of the test's own with the case and set tables of the international
// settings, for the length of a test: the settings are made again over it, and over the
// standard one afterwards.
class StHostTables {
 public:
  explicit StHostTables(oldbox::sLONG language = 1033, bool withCaseTables = true);
  // With more resources of the test's own put in the file before the settings are made.
  StHostTables(oldbox::sLONG language, const std::function<void(FakeResourceFile&)>& fill);
  ~StHostTables();
  FakeResourceFile& File() { return fFile; }

 private:
  FakeResourceFile fFile;
};

// The host's block compressors behind the engine bridge, for the length of a test.
class StHostBlockCompression {
 public:
  StHostBlockCompression();
  ~StHostBlockCompression();

 private:
  oldbox::EngineCallbackEntryProc fBefore;
};

// A temporary folder for a test, removed with everything in it.
class ToolboxTestFolder {
 public:
  explicit ToolboxTestFolder(const char* stem = "qztoolbox");
  ~ToolboxTestFolder();
  ToolboxTestFolder(const ToolboxTestFolder&) = delete;
  ToolboxTestFolder& operator=(const ToolboxTestFolder&) = delete;
  std::string operator/(const std::string& name) const { return fPath + name; }
  // Ends with '/'.
  const std::string& Path() const { return fPath; }

 private:
  std::string fPath;
};
// A file's bytes (empty when it cannot be read).
std::string ReadToolboxTestFile(const std::string& path);
// The file made or replaced with the bytes.
void WriteToolboxTestFile(const std::string& path, const std::string& bytes);


// The bytes of a file of tests/data.
std::string ReadToolboxFixture(const char* name);
// What the writer puts through a handle stream with the given platforms.
std::string WriteThroughHandleStream(oldbox::sWORD from, oldbox::sWORD to,
                                     const std::function<void(oldbox::VStream&)>& write);
// The UTF-16 units of a Unicode toolbox string (VText, or a VString holding units, not bytes).
template <class Text>
std::u16string UnitsOfText(const Text& text) {
  std::u16string units(static_cast<const char16_t*>(text.LockData()), size_t(text.GetLength()));
  text.UnlockData();
  return units;
}
