#pragma once
// Once per run, what the legacy toolbox's benchmarks draw with: its memory manager, the pinned
// fonts and its graphics.
#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/graphics/VGraphics.h"
#include "platform/fundus/VString.h"
#include "platform/pictor/PictorSetup.h"

inline void LegacyToolboxBenchSetUp() {
  static bool done = [] {
    static oldbox::VMemoryMgr_Mac memory;
    oldbox::VMemoryMgr::Install(&memory);
    nexa::PictorSetup(nexa::PictorGetBuiltInFontConfigFile());
    oldbox::InitGraphics();
    return true;
  }();
  (void)done;
}
