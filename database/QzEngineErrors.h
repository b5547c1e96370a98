#pragma once
// The engine answers error codes (component 'dbmg'); the open puts the ones the user must see on
// the task's error stack, with the file they concern.
#include "platform/fundus/VErrorBase.h"

// The texts of the engine's codes, for the error dialog. Registered once; later calls do nothing.
void RegisterEngineErrorLocalizer();

// An engine error about a file: its description is the engine's text, its action names the file.
// A description, when given, replaces the engine's text (the engine names a structure file that
// is not one as a damaged data file).
class VEngineFileError : public nexa::VErrorBase {
 public:
  VEngineFileError(nexa::VError error, const nexa::VString& path, const nexa::VString& description = nexa::VString());
  void GetErrorDescription(nexa::VString& out) const override;
  void GetActionDescription(nexa::VString& out) const override;

 private:
  nexa::VString fPath;
  nexa::VString fDescription;
};

// Pushes the error on the current task's error stack (nothing for VE_OK).
void PushEngineError(nexa::VError error, const nexa::VString& path, const nexa::VString& description = nexa::VString());
