// The plug-in library's one export: every host call goes through it. It is the Unicode entry:
// text parameters cross as UTF-16.
#include "plugins/chart/commands/ChartCommands.h"

extern "C" __attribute__((visibility("default"))) void QuazPackex(int32_t selector, void* params, QzHandle* data,
                                                                   int32_t* result) {
  qzchart::ChartEntry(selector, params, data, result);
}
