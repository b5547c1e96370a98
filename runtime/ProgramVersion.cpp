#include "runtime/ProgramVersion.h"

#include <mutex>

namespace {
std::mutex gProgramVersionLock;
std::string gProgramVersionText;
}  // namespace

void SetProgramVersionText(const std::string& text) {
  std::lock_guard<std::mutex> lock(gProgramVersionLock);
  gProgramVersionText = text;
}

std::string GetProgramVersionText() {
  std::lock_guard<std::mutex> lock(gProgramVersionLock);
  return gProgramVersionText;
}
