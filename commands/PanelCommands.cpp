// The system's panels reached from methods: the colour panel.
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "forms/themes/VQzColor.h"
#include "runtime/QzColorDialog.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::sLONG;
using nexa::VString;

// Select RGB colour: the colour chosen as an RGB value, -1 when cancelled.
void Command_956(CommandCall& call, sLONG) {
  sLONG initial = 0;
  if (call.parameterCount >= 1) initial = GetLongParameter(call, 1);
  VString title;
  if (call.parameterCount >= 2) GetTextParameter(call, 2, title);
  if (GetPendingLanguageErrorCode() != 0) return;
  // A negative value names a palette entry: the panel starts on the colour it stands for.
  VQzColor start;
  start.SetFromLong(initial);
  sLONG chosen = 0;
  const bool ok = ShowColorDialog(start.Resolve().GetRGB(), title, chosen);
  SetLongResult(call, ok ? (chosen & 0xFFFFFF) : -1);
  SetOKVariable(call, ok);
}
