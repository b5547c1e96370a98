#pragma once
#include "platform/fundus/Kernel.h"

// Program-wide globals of the legacy layer that each process sees as its own: the scheduler
// saves and loads them on every switch. The last memory error, the current resource file and
// the current graphics port belong to the compatibility layer, which connects them through
// SetAccess; until it does they are kept here.
class VQzLegacyGlobals {
 public:
  struct Access {
    nexa::sWORD (*getMemError)();
    void (*setMemError)(nexa::sWORD);
    nexa::uWORD (*getResFile)();
    void (*setResFile)(nexa::uWORD);
    void* (*getPort)();
    void (*setPort)(void*);
  };
  static void SetAccess(const Access* access);  // not owned; null: kept here

  static nexa::sWORD GetMemError();
  static void SetMemError(nexa::sWORD error);
  static nexa::uWORD GetResFile();
  static void SetResFile(nexa::uWORD file);
  static void* GetPort();
  static void SetPort(void* port);
  // A program-wide 8-bit flag that other subsystems set and read.
  static nexa::uBYTE GetFlag();
  static void SetFlag(nexa::uBYTE flag);
};

// The pending language error code of the running process (the program's 16-bit status code):
// 0 for none, -1000 abort, -9996 out of stack... The interpreter ends a method when it is not 0
// after a line.
// Read after nearly every operand of a running line: inline.
namespace qz_legacy {
extern nexa::sWORD gPendingLanguageErrorCode;
}
inline nexa::sWORD GetPendingLanguageErrorCode() { return qz_legacy::gPendingLanguageErrorCode; }
inline void SetPendingLanguageErrorCode(nexa::sWORD code) { qz_legacy::gPendingLanguageErrorCode = code; }
