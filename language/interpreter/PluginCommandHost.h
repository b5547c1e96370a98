#pragma once
// What the interpreter asks of the plug-in host: plug-in commands by name, their declared
// parameter and result kinds, and the call itself. The plug-in host installs itself.
//
// Parameter areas handed to a plug-in, by kind: 1 sWORD; 2 sLONG; 3 and 13 the 10-byte
// big-endian extended real; 4, 5 and 21 a nexa::VString (the Unicode interface); 6 a
// DateRecord; 10 and 15 a ValueCell; 11 a VariableReference; 12 sLONG8; 14 double; 16 a
// Handle (null when none); 17 sLONG seconds. The result area has the layout of its kind.
#include "platform/fundus/Kernel.h"

class calcblock;

class IPluginCommandHost {
 public:
  virtual ~IPluginCommandHost() = default;
  // The command's index by its length-prefixed name or 5-byte coded reference; 0 when none.
  virtual nexa::sLONG FindPluginCommandByName(const uint8_t* name) = 0;
  virtual nexa::sLONG CountDeclaredParameters(nexa::sLONG index) = 0;
  virtual uint8_t GetParameterKind(nexa::sLONG index, nexa::sLONG n) = 0;  // n from 1
  virtual uint8_t GetResultKind(nexa::sLONG index) = 0;                    // 0: none
  // Errors the plug-in reports are pushed on the task's error stack.
  virtual void InvokePluginCommand(calcblock* block, nexa::sLONG index, void** areas, nexa::sLONG count,
                                   void* result) = 0;
};

void SetPluginCommandHost(IPluginCommandHost* host);
IPluginCommandHost* GetPluginCommandHost();
