#include "legacy/toolbox/engine/VLegacyToolbox.h"

#include <cstdlib>
#include <vector>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/intl/VIntlMgr.h"
#include "legacy/toolbox/intl/VLanguageTables.h"
#include "legacy/toolbox/resources/VLayerResourceFiles.h"
#include "platform/vuzorere/resources/ResourceManager.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/menus/VMenu.h"
#include "legacy/toolbox/menus/VMenuBar.h"
#include "legacy/toolbox/menus/VToolkitMenuTracker.h"
#include "legacy/toolbox/system/VQuickTimeBridge.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/text/VStyledTextBox.h"

namespace oldbox {

namespace {

// The toolbox's small-block pool: chunks of the process heap, the first one made at start-up.
// Its existence is what "started" means.
class VToolboxBlockPool {
 public:
  static constexpr size_t kFirstChunkSize = 65535;
  VToolboxBlockPool() {
    if (void* chunk = std::malloc(kFirstChunkSize)) fChunks.push_back(chunk);
  }
  ~VToolboxBlockPool() {
    for (void* chunk : fChunks) std::free(chunk);
  }
  bool IsUsable() const { return !fChunks.empty(); }

 private:
  std::vector<void*> fChunks;
};

IToolboxStepRecorder* gToolboxRecorder = nullptr;
VToolboxBlockPool* gToolboxBlockPool = nullptr;
VMemoryMgr* gToolboxMemoryMgr = nullptr;
VMemoryMgr* gMemoryMgrBefore = nullptr;
bool gToolboxMadeIntlRoot = false;
VEngine* gToolboxEngine = nullptr;
bool gToolboxPictureHook = false;
bool gToolboxTextFrame = false;
sLONG gToolboxMainWindowHooks = 0;

bool BeginStartStep(sLONG step) { return !gToolboxRecorder || gToolboxRecorder->StartStep(step); }
void BeginStopStep(sLONG step) {
  if (gToolboxRecorder) gToolboxRecorder->StopStep(step);
}

// The steps of the graphics, views and controls and of the picture codec have nothing to make
// until those parts of the toolbox exist.
// The graphics: look handlers, screen resolution, dashes and the optional copy entries.
bool InitToolboxDrawing() {
  InitGraphics();
  return true;
}
void FreeToolboxDrawing() { ShutdownGraphics(); }
// The menu identifier table (the mixed-state image and the mark icons come on first use).
bool InitToolboxMenus() {
  InitMenuLines();
  VToolkitMenuTracker::InstallUnlessSet();
  return true;
}
void FreeToolboxMenus() {
  VToolkitMenuTracker::Uninstall();
  ShutdownMenus();
}
bool MakeToolboxCursorTipScrap() { return true; }

}  // namespace

void SetToolboxStepRecorder(IToolboxStepRecorder* recorder) { gToolboxRecorder = recorder; }

bool IsLegacyToolboxStarted() { return gToolboxBlockPool != nullptr; }

void EnableQuickTimePictureHook() { gToolboxPictureHook = true; }
void DisableQuickTimePictureHook() { gToolboxPictureHook = false; }
bool IsQuickTimePictureHookEnabled() { return gToolboxPictureHook; }

sLONG StartLegacyToolbox(const VToolboxInitRecord& init, sLONG forcedDialect, IEngineDelegate* delegate,
                         uBYTE quickTime) {
  if (gToolboxBlockPool) return 0;
  // The layer's Resource Manager keeps its files through the toolbox's fork code.
  InstallLayerResourceFiles();
  sLONG step = kStartKeepEntryPoints;
  auto fail = [&step]() {
    if (gToolboxBlockPool) {
      StopLegacyToolbox();
    } else {
      VEngine::SetCallbackEntry(nullptr);
      VEngine::SetEntryPoint(nullptr);
    }
    return step;
  };

  if (!BeginStartStep(step)) return fail();
  VEngine::SetCallbackEntry(init.callbackEntry);
  VEngine::SetEntryPoint(init.entryPoint);

  step = kStartBlockPool;
  if (!BeginStartStep(step)) return fail();
  auto* pool = new VToolboxBlockPool;
  if (!pool->IsUsable()) {
    delete pool;
    return fail();
  }
  gToolboxBlockPool = pool;

  step = kStartMemoryManager;
  if (!BeginStartStep(step)) return fail();
  gToolboxMemoryMgr = new VMemoryMgr_Mac;
  gMemoryMgrBefore = VMemoryMgr::Install(gToolboxMemoryMgr);

  step = kStartIntlSettings;
  if (!BeginStartStep(step)) return fail();
  if (!VIntlManagerRoot::Get()) {
    gToolboxMadeIntlRoot = true;
    if (!InitIntlManager(forcedDialect, delegate)) return fail();
  }

  step = kStartEngine;
  if (!BeginStartStep(step)) return fail();
  gToolboxEngine = new VEngine(init, delegate);

  step = kStartSystem;
  if (!BeginStartStep(step)) return fail();
  VSystem::Get().Reset();
  VSystem::Get().ReadLocaleSettings();

  // The file type maps come with the host's resource file, the keyboard mapping with the
  // keyboard settings; then the default dialect's settings are the current ones.
  step = kStartFontMaps;
  if (!BeginStartStep(step)) return fail();
  VSystem::Get().LoadFileTypeMap();
  step = kStartKeyboardSettings;
  if (!BeginStartStep(step)) return fail();
  if (VIntlManagerRoot* root = VIntlManagerRoot::Get()) root->StartKeyboard();
  step = kStartFontLists;
  if (!BeginStartStep(step)) return fail();
  VSystem::Get().LoadFontLists();

  step = kStartCursorTipScrap;
  if (!BeginStartStep(step) || !MakeToolboxCursorTipScrap()) return fail();
  step = kStartDrawing;
  if (!BeginStartStep(step) || !InitToolboxDrawing()) return fail();
  step = kStartMenus;
  if (!BeginStartStep(step) || !InitToolboxMenus()) return fail();
  step = kStartMainWindowHook;
  if (!BeginStartStep(step)) return fail();
  ++gToolboxMainWindowHooks;
  VMenuBar::HookMainWindow();
  step = kStartDocking;
  if (!BeginStartStep(step)) return fail();
  step = kStartPictureHook;
  if (!BeginStartStep(step)) return fail();
  // The drawing routine of QuickTime's pictures goes in only when QuickTime is there.
  if (quickTime && QTStartup() != 0) EnableQuickTimePictureHook();
  step = kStartTextFrame;
  if (!BeginStartStep(step)) return fail();
  if (init.callbackEntry) {
    gToolboxTextFrame = true;
    CreateSharedTextFrame();
  }
  return 0;
}

void StopLegacyToolbox() {
  if (!gToolboxBlockPool) return;
  BeginStopStep(kStopPictureHook);
  DisableQuickTimePictureHook();
  QTShutdown();
  BeginStopStep(kStopMainWindowHook);
  if (gToolboxMainWindowHooks > 0) {
    --gToolboxMainWindowHooks;
    VMenuBar::UnhookMainWindow();
  }
  BeginStopStep(kStopMenus);
  FreeToolboxMenus();
  BeginStopStep(kStopDrawing);
  FreeToolboxDrawing();
  BeginStopStep(kStopTextFrame);
  DeleteSharedTextFrame();
  gToolboxTextFrame = false;
  BeginStopStep(kStopSingletons);
  // The language tables kept from the host's file go with it.
  ForgetLanguageTableHandles();
  delete gToolboxEngine;
  gToolboxEngine = nullptr;
  VEngine::SetEngineDelegate(nullptr);
  VEngine::SetCallbackEntry(nullptr);
  VEngine::SetEntryPoint(nullptr);
  VSystem::Get().FreeFontLists();
  VSystem::Get().ClearFileTypeMap();
  VSystem::Get().Reset();
  BeginStopStep(kStopIntlSettings);
  if (gToolboxMadeIntlRoot) DeinitIntlManager();
  gToolboxMadeIntlRoot = false;
  BeginStopStep(kStopMemoryManager);
  // The layer's resource files are written and closed while their handles' manager is there.
  vuzorere::CloseAllResFiles();
  if (gToolboxMemoryMgr) {
    VMemoryMgr::Install(gMemoryMgrBefore);
    delete gToolboxMemoryMgr;
  }
  gToolboxMemoryMgr = gMemoryMgrBefore = nullptr;
  BeginStopStep(kStopBlockPool);
  delete gToolboxBlockPool;
  gToolboxBlockPool = nullptr;
}

}  // namespace oldbox
