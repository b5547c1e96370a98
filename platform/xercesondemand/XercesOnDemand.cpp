// The XML parser's library opened at the program's first call into it, instead of by the loader
// at every start: with the two dozen libraries it names (network, Kerberos, TLS), binding it was
// a third of the loader's time and a tenth of a start's memory, for starts that read no XML with
// it. The program links stubs of every function of the library (made by make_stubs.py from the
// library found at build time); the first call of any opens the library and points every stub at
// its function.
#include <dlfcn.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

struct XercesOnDemandCopy {
  const char* name;
  void* ours;
  unsigned long size;
};

[[noreturn]] void XercesOnDemandMissing() {
  std::fprintf(stderr, "a function of the XML parser's library is missing from the library opened\n");
  std::abort();
}

}  // namespace

extern "C" {
extern void* qz_xod_slots[];
extern const unsigned long qz_xod_function_count;
extern const unsigned long qz_xod_copy_count;
extern const char* const qz_xod_function_names[];
extern const XercesOnDemandCopy qz_xod_copies[];
extern const char qz_xod_soname[];

// Called by the stubs with every argument register kept; opens the library once, whichever
// thread calls first, the others waiting.
__attribute__((visibility("hidden"))) void QzOpenXercesOnDemand() {
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = dlopen(qz_xod_soname, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
      std::fprintf(stderr, "the XML parser's library %s cannot be opened: %s\n", qz_xod_soname, dlerror());
      std::abort();
    }
    for (unsigned long i = 0; i < qz_xod_copy_count; ++i)
      if (const void* theirs = dlsym(library, qz_xod_copies[i].name))
        std::memcpy(qz_xod_copies[i].ours, theirs, qz_xod_copies[i].size);
    for (unsigned long i = 0; i < qz_xod_function_count; ++i) {
      void* function = dlsym(library, qz_xod_function_names[i]);
      qz_xod_slots[i] = function ? function : reinterpret_cast<void*>(&XercesOnDemandMissing);
    }
  });
}
}
