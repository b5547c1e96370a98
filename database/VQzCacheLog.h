#pragma once
// The cache statistics log that a method starts with a database parameter: a text file
// "CacheLog_<local date and time>.txt" in the Logs folder beside the structure, opened with the
// level asked, the structure and data files, the program's version and the cache settings, then a
// line of the engine's cache figures when it starts and when it stops.
#include <string>

#include "platform/fundus/Kernel.h"

class VQzDatabase;

class VQzCacheLog {
 public:
  // Starts a log (a running one is stopped first); false, and nothing written, without a Logs
  // folder or when the file cannot be made.
  static bool Start(VQzDatabase& database, nexa::sLONG level);
  static void Stop();
  static bool IsRunning();
  // The file of the running log, or of the last one; empty before any.
  static std::string GetPath();
};
