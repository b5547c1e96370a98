#include "commands/CommandTable.h"

#include <array>
#include <cstring>
#include <iterator>
#include <string_view>
#include <unordered_map>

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

// Each row's implementation, looked up by name once: dispatching is then an index.
const std::array<CommandHandler, kLastCommandNumber>& BoundHandlers() {
  static const std::array<CommandHandler, kLastCommandNumber> bound = [] {
    // The built handlers by name, so that binding every row costs a search each, not a scan.
    std::unordered_map<std::string_view, CommandHandler> built;
    built.reserve(std::size(kBuiltHandlers));
    for (const BoundHandler& handler : kBuiltHandlers) built.emplace(handler.name, handler.handler);
    std::array<CommandHandler, kLastCommandNumber> table{};
    for (size_t i = 0; i < table.size(); ++i) {
      if (kCommandTable[i].form != kCommandHandler || !kCommandTable[i].handler) continue;
      auto found = built.find(kCommandTable[i].handler);
      if (found != built.end()) table[i] = found->second;
    }
    return table;
  }();
  return bound;
}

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

CommandHandler GetCommandHandler(nexa::sLONG command) {
  if (nexa::uLONG(command - 1) > nexa::uLONG(kLastCommandNumber - 1)) return nullptr;
  return BoundHandlers()[size_t(command - 1)];
}

bool IsCommandAvailable(nexa::sLONG command) {
  const CommandTableEntry* entry = GetCommandTableEntry(command);
  if (!entry) return false;
  switch (entry->form) {
    case kCommandHandler: return GetCommandHandler(command) != nullptr;
    case kCommandInline: return IsInlineCommandBuilt(command);
    default: return true;
  }
}
