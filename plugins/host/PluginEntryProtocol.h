#pragma once
// Calls into a plug-in's entry: the initialisation handshake, broadcasts, commands. Every call
// saves and restores the current plug-in value and the process's plug-in context, so calls nest
// (a plug-in may call the host, which may call another plug-in). The boundary is plain C: a
// C++ exception never crosses it.
#include "platform/fundus/Kernel.h"

class calcblock;
class VDBLanguageContext;

// The host's version word in the initialisation block.
constexpr nexa::sLONG kPluginHostVersion = 0x1900;

// The plug-in call running in the current process (or the none-context when -1).
class VQzPluginContext {
 public:
  VQzPluginContext(nexa::sLONG pluginIndex, VDBLanguageContext* context, calcblock* block);
  ~VQzPluginContext();
  VQzPluginContext(const VQzPluginContext&) = delete;
  VQzPluginContext& operator=(const VQzPluginContext&) = delete;

  nexa::sLONG GetPluginIndex() const { return fPluginIndex; }
  VDBLanguageContext* GetLanguageContext() const { return fContext; }
  calcblock* GetCalcBlock() const { return fBlock; }
  // The current process's context; null when no plug-in call runs in it.
  static VQzPluginContext* GetCurrent();

 private:
  nexa::sLONG fPluginIndex;
  VDBLanguageContext* fContext;
  calcblock* fBlock;
  VQzPluginContext* fPrevious = nullptr;
  const void* fOwner = nullptr;
  bool fInstalled = false;
};

// The host-wide current plug-in value that the host API answers.
nexa::sWORD GetCurrentPluginValue();

// One call of a protocol selector (-1 .. -4, or a server selector); -1 when not called.
nexa::sLONG CallPluginEntry(nexa::sLONG selector, nexa::sLONG pluginIndex, nexa::sLONG value);
// Index 0: every plug-in (the last first for -2); the last result other than -1.
nexa::sLONG BroadcastToPlugins(nexa::sLONG selector, nexa::sLONG pluginIndex, nexa::sLONG value);
// A command or area call; false when the plug-in could not be called (reported as -9949 unless
// quiet).
bool CallPlugin(calcblock* block, nexa::sLONG pluginIndex, nexa::sLONG selector, void* parameters, int32_t* result,
                bool quiet);
bool CallPluginCommandByIndex(calcblock* block, nexa::sLONG globalCommand, void* parameters, int32_t* result,
                              bool quiet);
