#pragma once
// A shared library opened at its first use instead of by the loader at start. The loader binds
// every symbol of every library the program names, and of the libraries those name, before main:
// most of a start that does little went there. A library only some runs need (a printing
// service, a picture format) is named here instead, and a run that never uses it never loads it.
#include <mutex>
#include <string>

namespace nexa {

// A module of the program's own (a shared library of its build), opened with dlopen: beside the
// program first (where it is installed with it), else in the program's library search path (its
// run path: test programs of the build folder), else as the loader finds the name. The search is
// done here because a sanitizer's dlopen would search its own path instead. Null when it cannot
// be opened (dlerror says why).
void* OpenProgramModule(const std::string& fileName);

class VLibraryOnDemand {
 public:
  // The library's shared object name (the one its package installs, "libfoo.so.1").
  explicit VLibraryOnDemand(const char* soname) : fSoname(soname) {}
  VLibraryOnDemand(const VLibraryOnDemand&) = delete;
  VLibraryOnDemand& operator=(const VLibraryOnDemand&) = delete;

  // The entry of that name, the library opened first if it is not yet; null when the library or
  // the entry is missing, which is said once on standard error.
  void* Find(const char* entry);
  template <class Function>
  Function* Find(const char* entry) {
    return reinterpret_cast<Function*>(Find(entry));
  }
  // False until an entry was asked for (and the library could be opened).
  bool IsOpen();
  // Why the library could not be opened; empty when it could, or has not been tried.
  std::string GetOpenError();

 private:
  bool Open();

  const char* fSoname;
  std::mutex fLock;
  void* fHandle = nullptr;
  bool fTried = false;
  std::string fOpenError;
};

}  // namespace nexa
