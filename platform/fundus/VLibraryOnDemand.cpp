#include "platform/fundus/VLibraryOnDemand.h"

#include <dlfcn.h>

#include <cstdio>

namespace nexa {

bool VLibraryOnDemand::Open() {
  if (fTried) return fHandle != nullptr;
  fTried = true;
  // Never closed: the entries handed out stay valid for the life of the process.
  fHandle = ::dlopen(fSoname, RTLD_NOW | RTLD_LOCAL);
  if (!fHandle) {
    const char* why = ::dlerror();
    fOpenError = why ? why : "it cannot be opened";
    std::fprintf(stderr, "qzdeskrun: the library %s cannot be loaded: %s\n", fSoname, fOpenError.c_str());
  }
  return fHandle != nullptr;
}

void* VLibraryOnDemand::Find(const char* entry) {
  std::lock_guard<std::mutex> lock(fLock);
  if (!Open()) return nullptr;
  void* found = ::dlsym(fHandle, entry);
  if (!found) std::fprintf(stderr, "qzdeskrun: the library %s has no entry %s\n", fSoname, entry);
  return found;
}

bool VLibraryOnDemand::IsOpen() {
  std::lock_guard<std::mutex> lock(fLock);
  return fHandle != nullptr;
}

std::string VLibraryOnDemand::GetOpenError() {
  std::lock_guard<std::mutex> lock(fLock);
  return fOpenError;
}

}  // namespace nexa
