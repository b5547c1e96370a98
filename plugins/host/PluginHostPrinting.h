#pragma once
// The host selectors of printing and of resource lists for plug-ins: the current print record,
// the portable print settings, the current printer, the print session given back, and the
// resource types and ids of a container. Printing lies above the host: it installs what these
// selectors ask of it; without it they answer that printing is not available.
#include "platform/fundus/VString.h"
#include "plugins/sdk/QzPluginInterface.h"

struct HostPrintServices {
  QzHandle (*currentRecord)() = nullptr;  // the handle itself, null when there is none
  void (*pageSize)(int32_t* outWidth, int32_t* outHeight) = nullptr;  // the printable page, points
  QzHandle (*newSettingsBlock)() = nullptr;  // the 186-byte block of the current record, null when not made
  bool (*installSettingsBlock)(QzHandle block, bool validate) = nullptr;
  bool (*swapSettingsBlock)(QzHandle block) = nullptr;
  bool (*currentPrinter)(nexa::VString& outName) = nullptr;
  bool (*selectPrinter)(const nexa::VString& name) = nullptr;
  // The session goes back when no job runs and the calling process holds it; with closing, the
  // layer's printing is closed first.
  void (*releaseSession)(bool closing) = nullptr;
};
// Null forgets them.
void SetHostPrintServices(const HostPrintServices* services);

// True when the selector is one of these (the block then holds the answer); unicode is the
// Unicode block the call came with, null on the legacy path.
bool DispatchPrintSelector(int16_t selector, QzHostCallBlock* block, QzHostCallBlockUni* unicode);
