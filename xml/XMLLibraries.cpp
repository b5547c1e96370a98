#include "xml/XMLLibraries.h"

#include <cstdlib>
#include <mutex>

#include <xercesc/util/PlatformUtils.hpp>

#include "platform/fundus/XercesSAXReader.h"

namespace {

// Web request threads make and drop transformers too, so the count is guarded.
std::mutex gLibrariesLock;
int gLibrariesUseCount = 0;
void (*gXsltStart)() = nullptr;
void (*gXsltStop)() = nullptr;
void (*gXsltCleanUp)() = nullptr;

// At exit, before the processor's library's own statics go: it was opened after the handlers
// registered before (which end the parser's library), so its statics would go before they ran.
void StopXsltLibraryAtExit() {
  std::lock_guard<std::mutex> lock(gLibrariesLock);
  if (gXsltStop && gLibrariesUseCount > 0) gXsltStop();
  gXsltStart = nullptr;
  gXsltStop = nullptr;
}

}  // namespace

void AcquireXmlLibraries() {
  std::lock_guard<std::mutex> lock(gLibrariesLock);
  if (gLibrariesUseCount++ != 0) return;
  // The first start of the library is the program's one (other threads may be starting it);
  // this count's own start then only counts.
  nexa::InitXercesOnce();
  try {
    xercesc::XMLPlatformUtils::Initialize();
  } catch (...) {
    // The commands then fail as their library calls fail.
  }
  if (gXsltStart) gXsltStart();
}

void ReleaseXmlLibraries() {
  std::lock_guard<std::mutex> lock(gLibrariesLock);
  if (gLibrariesUseCount <= 0 || --gLibrariesUseCount != 0) return;
  if (gXsltStop) gXsltStop();
  try {
    xercesc::XMLPlatformUtils::Terminate();
  } catch (...) {
  }
  if (gXsltCleanUp) gXsltCleanUp();
}

void EnsureXmlLibrariesUntilExit() {
  static std::once_flag once;
  std::call_once(once, [] {
    AcquireXmlLibraries();
    std::atexit(ReleaseXmlLibraries);
  });
}

void AttachXsltLibrary(void (*start)(), void (*stop)(), void (*cleanUp)()) {
  std::lock_guard<std::mutex> lock(gLibrariesLock);
  gXsltStart = start;
  gXsltStop = stop;
  gXsltCleanUp = cleanUp;
  if (gLibrariesUseCount > 0 && gXsltStart) gXsltStart();
  std::atexit(StopXsltLibraryAtExit);
}
