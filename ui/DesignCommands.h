#pragma once
// The command vocabulary of the built-in design menus: for each item of a built-in menu that has
// one, the name the shortcuts file knows it by and the four-character action the dispatcher runs
// for it (with its parameter). Items without a name can still carry an action, and the reverse.
#include <cstddef>

#include "platform/fundus/Kernel.h"

struct DesignCommand {
  nexa::sWORD menuID;
  nexa::sWORD item;
  const char* name;     // null: the shortcuts file cannot name it
  nexa::uLONG action;   // 0: no action of its own
  nexa::sLONG parameter;
};

// Every entry, by menu id and item.
const DesignCommand* GetDesignCommands(size_t& count);
// The entry of a menu item, or null.
const DesignCommand* FindDesignCommand(nexa::sWORD menuID, nexa::sWORD item);
// The entry of a shortcut name (exact case), or null. 203 names are known.
const DesignCommand* FindDesignCommandByName(const char* name);
nexa::sLONG CountDesignCommandNames();
// The first entry that runs the action, or null.
const DesignCommand* FindDesignCommandForAction(nexa::uLONG action);

// The action code of a standard action number that has a built-in command (17 'UNDO', 18 'CUT ',
// 19 'COPY', 20 'PAST', 21 'CLER', 22 'SLAL', 23 'CLIP', 27 'QUIT', 31 'REDO', 32 'PREF',
// 34 'DUPL'); 0 for any other number.
nexa::uLONG GetActionCodeForNumber(nexa::sLONG number);

// A four-character code written as text ("QUIT").
constexpr nexa::uLONG QzCode(const char (&t)[5]) {
  return nexa::uLONG(nexa::uBYTE(t[0])) << 24 | nexa::uLONG(nexa::uBYTE(t[1])) << 16 |
         nexa::uLONG(nexa::uBYTE(t[2])) << 8 | nexa::uBYTE(t[3]);
}
