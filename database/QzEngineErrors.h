#pragma once
// The engine answers error codes (component 'dbmg'); the open puts the ones the user must see on
// the task's error stack, with the file they concern.
#include <string>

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

// "The previous data cannot be converted: the volume of FOLDER is full (N bytes free)", then
// `detail` when given, pushed as a disk-full error about `path`: how every conversion that ran
// out of room ends.
void PushPreviousDataVolumeFull(const std::string& path, const std::string& detail = std::string());
// Where a conversion found no room since the last call (which clears it): the volume, its room
// and what could not be written, for its log to say it; empty when none did.
std::string TakePreviousDataVolumeFull();
// The data file an open found another program holding, noted for the program's last word on the
// failed open; Take answers it once (empty for none).
void NoteDataFileInUse(const std::string& path);
std::string TakeDataFileInUse();
