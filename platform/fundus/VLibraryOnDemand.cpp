#include "platform/fundus/VLibraryOnDemand.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <vector>

namespace nexa {

void* OpenProgramModule(const std::string& fileName) {
  std::vector<std::string> folders;
  char self[4096];
  const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length > 0) {
    std::string folder(self, static_cast<size_t>(length));
    folders.push_back(folder.erase(folder.rfind('/')));
  }
  if (void* program = dlopen(nullptr, RTLD_NOW)) {
    Dl_serinfo size;
    if (dlinfo(program, RTLD_DI_SERINFOSIZE, &size) == 0) {
      std::vector<std::max_align_t> buffer(size.dls_size / sizeof(std::max_align_t) + 1);
      auto* info = reinterpret_cast<Dl_serinfo*>(buffer.data());
      *info = size;
      if (dlinfo(program, RTLD_DI_SERINFO, info) == 0)
        for (unsigned i = 0; i < info->dls_cnt; ++i) folders.emplace_back(info->dls_serpath[i].dls_name);
    }
  }
  for (const std::string& folder : folders) {
    const std::string path = folder + "/" + fileName;
    if (access(path.c_str(), R_OK) == 0) return dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  }
  return dlopen(fileName.c_str(), RTLD_NOW | RTLD_LOCAL);
}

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
