#include "commands/CommandTable.h"

#include <cstring>

#include "commands/CommandHandlers.h"

namespace {

const CommandTableEntry kCommandTable[kLastCommandNumber] = {
#include "commands/CommandTable.inc"
};

struct BoundHandler {
  const char* name;
  CommandHandler handler;
};

// The implementations built so far; every other handler of the table is not available yet.
const BoundHandler kBuiltHandlers[] = {
#define QZ_BUILT_COMMAND(name) {#name, name},
    QZ_BUILT_COMMANDS
#undef QZ_BUILT_COMMAND
};

}  // namespace

const CommandTableEntry* GetCommandTableEntry(nexa::sLONG command) {
  if (nexa::uLONG(command - 1) > nexa::uLONG(kLastCommandNumber - 1)) return nullptr;
  return &kCommandTable[command - 1];
}

CommandHandler FindCommandHandler(const char* handler) {
  if (!handler) return nullptr;
  for (const BoundHandler& bound : kBuiltHandlers)
    if (std::strcmp(bound.name, handler) == 0) return bound.handler;
  return nullptr;
}

bool IsCommandAvailable(nexa::sLONG command) {
  const CommandTableEntry* entry = GetCommandTableEntry(command);
  if (!entry) return false;
  switch (entry->form) {
    case kCommandHandler: return FindCommandHandler(entry->handler) != nullptr;
    case kCommandInline: return IsInlineCommandBuilt(command);
    default: return true;
  }
}
