#pragma once
// The record every language command receives, and the dispatcher that runs a command by its
// number. The interpreter fills the record; the command layer installs the dispatcher.
//
// Parameter N (1-based) is entry N - 1. An entry is a value already computed into a value cell
// (its second byte is 4), or a reference block of 262 bytes holding a decoded token: a variable
// (kind 9: length-prefixed name from byte 2, element index 32-bit at 34, scope at 38, owner
// 32-bit at 40), a field or table (kind 3: field, table, level count, levels, 16-bit from 2) or
// a method parameter (kind 13: its number, 16-bit at 2). A rest-of-line parameter takes three
// entries: the token line, the position (as an integer) and null.
#include <cstdint>

#include "language/values/ValueCell.h"

class calcblock;

constexpr uint8_t kCommandValueMarker = 4;
constexpr nexa::sLONG kReferenceBlockSize = 262;
constexpr nexa::sLONG kMaxCommandParameters = 128;
// Language error raised for a command the program does not implement.
constexpr nexa::sWORD kErrCommandNotAvailable = -10520;

struct CommandCall {
  ValueCell* result = nullptr;
  calcblock* block = nullptr;
  void** parameters = nullptr;
  nexa::sLONG parameterCount = 0;
  nexa::sLONG command = 0;
  nexa::sWORD position = 0;
};

// Runs the command the record names; the pending language error code, 0 on success.
nexa::sWORD ExecuteCommand(CommandCall& call);
// A command whose failure still answers its result (an empty text) says so before it raises the
// error: the line's assignment then gives that result to its variable, which code after the line
// run under an error method reads, rather than leaving it without a value.
void KeepCommandResultOnError();
bool IsCommandResultKeptOnError();
bool TakeCommandResultKeptOnError();
using CommandExecutor = nexa::sWORD (*)(CommandCall& call);
void SetCommandExecutor(CommandExecutor executor);

// Parameter access shared by the dispatcher and the commands: entry N (1-based) as a value
// cell when it holds one, else null; as a reference block when it holds one, else null.
ValueCell* GetCommandValueParameter(const CommandCall& call, nexa::sLONG n);
const uint8_t* GetCommandReferenceParameter(const CommandCall& call, nexa::sLONG n);
