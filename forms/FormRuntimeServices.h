#pragma once
// Small services of the form runtime that other subsystems call and that keep no state: the
// program's executable path and the "Logs" folder beside a database file.
#include "platform/fundus/VString.h"

namespace nexa {
class VFile;
class VFolder;
}  // namespace nexa

// The full path of the running program's executable file.
void GetExecutablePath(nexa::VString& out);
// The folder "Logs" beside the file (retained for the caller), made with the folders above it
// when asked; null without a file, or when it does not exist and is not (or cannot be) made.
nexa::VFolder* RetainLogsFolder(const nexa::VFile* file, bool create);
