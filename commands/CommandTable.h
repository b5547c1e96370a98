#pragma once
// The command table: for every command number 1..1312 how the dispatcher runs it, and the
// implementations built so far, bound by handler name. The rows are written at build time from
// tools/catalog/commands.txt. A handler row whose name has no
// implementation yet answers with kErrCommandNotAvailable naming the command.
#include "language/interpreter/CommandCall.h"

constexpr nexa::sLONG kLastCommandNumber = 1312;

enum CommandForm : uint8_t {
  kCommandHandler,      // a handler, with a selector when several numbers share it
  kCommandInline,       // an action the dispatcher performs itself
  kCommandNoOperation,  // nothing happens
  kCommandRefused,      // no command: error 33
};

struct CommandTableEntry {
  CommandForm form;
  const char* handler;   // null for the other forms
  nexa::sLONG selector;  // -1 when the handler takes none
};

// Null outside 1..1312.
const CommandTableEntry* GetCommandTableEntry(nexa::sLONG command);

// A command implementation; `selector` is the table's constant for shared handlers, else -1.
using CommandHandler = void (*)(CommandCall& call, nexa::sLONG selector);
// The implementation bound to a handler name; null while it is not built.
CommandHandler FindCommandHandler(const char* handler);
// The implementation of a handler row, bound once; null for other rows and unbuilt handlers.
CommandHandler GetCommandHandler(nexa::sLONG command);
// Whether the command runs something (a built handler or a built inline action).
bool IsCommandAvailable(nexa::sLONG command);
