#pragma once
// Making and unmaking the toolbox's process-wide objects, in a fixed order. The program starts
// the toolbox once after its core initialisation and stops it after the last legacy object.
#include "legacy/toolbox/engine/VEngine.h"

namespace oldbox {

class IEngineDelegate;

// The start-up's steps, in their order.
enum EToolboxStartStep : sLONG {
  kStartKeepEntryPoints = 1,
  kStartBlockPool,
  kStartMemoryManager,
  kStartIntlSettings,
  kStartEngine,
  kStartSystem,
  kStartFontMaps,
  kStartKeyboardSettings,
  kStartFontLists,
  kStartCursorTipScrap,
  kStartDrawing,
  kStartMenus,
  kStartMainWindowHook,
  kStartDocking,
  kStartPictureHook,
  kStartTextFrame,
};

// The shutdown's steps, in their order.
enum EToolboxStopStep : sLONG {
  kStopPictureHook = 1,
  kStopMainWindowHook,
  kStopMenus,
  kStopDrawing,
  kStopTextFrame,
  kStopSingletons,
  kStopIntlSettings,
  kStopMemoryManager,
  kStopBlockPool,
};

// Told every step before it runs; answering false makes the step fail as if its object could
// not be made (the program's diagnostics and the tests use it).
class IToolboxStepRecorder {
 public:
  virtual ~IToolboxStepRecorder() = default;
  virtual bool StartStep(sLONG step) = 0;
  virtual void StopStep(sLONG step) = 0;
};
void SetToolboxStepRecorder(IToolboxStepRecorder* recorder);

// 0 when the toolbox started; else the number of the step that failed, after everything made
// before it was unmade again: the program then runs without the legacy editors.
// forcedDialect: the keyboard dialect to force, -2 for none.
sLONG StartLegacyToolbox(const VToolboxInitRecord& init, sLONG forcedDialect, IEngineDelegate* delegate,
                         uBYTE quickTime);
// Nothing when the toolbox is not started.
void StopLegacyToolbox();
bool IsLegacyToolboxStarted();

void EnableQuickTimePictureHook();
void DisableQuickTimePictureHook();
bool IsQuickTimePictureHookEnabled();

}  // namespace oldbox
