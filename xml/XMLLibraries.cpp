#include "xml/XMLLibraries.h"

#include <cstdlib>
#include <mutex>

#include <xalanc/XalanTransformer/XalanTransformer.hpp>
#include <xercesc/util/PlatformUtils.hpp>

namespace {

// Web request threads make and drop transformers too, so the count is guarded.
std::mutex gLibrariesLock;
int gLibrariesUseCount = 0;

}  // namespace

void AcquireXmlLibraries() {
  std::lock_guard<std::mutex> lock(gLibrariesLock);
  if (gLibrariesUseCount++ != 0) return;
  try {
    xercesc::XMLPlatformUtils::Initialize();
  } catch (...) {
    // The commands then fail as their library calls fail.
  }
  try {
    xalanc::XalanTransformer::initialize();
  } catch (...) {
  }
}

void ReleaseXmlLibraries() {
  std::lock_guard<std::mutex> lock(gLibrariesLock);
  if (gLibrariesUseCount <= 0 || --gLibrariesUseCount != 0) return;
  try {
    xalanc::XalanTransformer::terminate();
    xercesc::XMLPlatformUtils::Terminate();
    xalanc::XalanTransformer::ICUCleanUp();
  } catch (...) {
  }
}

void EnsureXmlLibrariesUntilExit() {
  static std::once_flag once;
  std::call_once(once, [] {
    AcquireXmlLibraries();
    std::atexit(ReleaseXmlLibraries);
  });
}
