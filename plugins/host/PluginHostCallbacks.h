#pragma once
// The host's entry points for plug-ins and the legacy toolbox: a caller names a host operation by
// a selector (negated or not) and passes a call block. Nothing thrown leaves them: a failing
// handler answers -1 in the block's error field.
#include "plugins/sdk/QzPluginInterface.h"

extern "C" {
void PluginHostCallback(int16_t selector, QzHostCallBlock* block);
int32_t PluginEntryPoint(int16_t selector, QzHostCallBlockUni* block);
int32_t EngineCallbackEntry(int16_t selector, QzHostCallBlock* block);
int32_t EngineEntryPoint(int16_t selector, QzHostCallBlockUni* block);
}

class calcblock;

struct HostCallFrame {
  void* block = nullptr;  // QzHostCallBlock or QzHostCallBlockUni
  int16_t selector = 0;   // positive
  int16_t pluginNumber = 0;
  calcblock* calc = nullptr;
};

// The Unicode-block dispatcher; what it does not handle goes to the legacy one on the embedded
// block.
void DispatchEngineSelector(HostCallFrame* frame);
void DispatchEngineSelectorExtended(HostCallFrame* legacy, HostCallFrame* unicode);

// Block conversion between the legacy and the Unicode call block (flags: 0x1 name, 0x2 string).
void ToUnicodeBlock(const QzHostCallBlock* legacy, QzHostCallBlockUni* unicode, int32_t flags);
void FromUnicodeBlock(QzHostCallBlock* legacy, QzHostCallBlockUni* unicode, int32_t flags);
