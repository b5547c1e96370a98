// A plug-in of one command, Twice(number): number. The host calls QuazPackex with selector -1
// once to initialise it, -2 at the end, and N >= 1 for its command N, the parameters given as an
// array of pointers to their areas: here the number given, then the result.
#include <cstdint>

#include "plugins/sdk/QzPluginInterface.h"

extern "C" __attribute__((visibility("default"))) void QuazPackex(int32_t selector, void* params, QzHandle*,
                                                                   int32_t*) {
  if (selector == -1) {
    static_cast<QzInitBlock*>(params)->apiVersion = 0x11170;
    return;
  }
  if (selector == 1) {
    void** p = static_cast<void**>(params);
    *static_cast<int32_t*>(p[1]) = 2 * *static_cast<int32_t*>(p[0]);
  }
}
