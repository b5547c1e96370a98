#pragma once
// The chart language commands: the table of commands (number, syntax, handler), the dispatch
// that resolves the area a command works on and keeps the last error per process, and the
// entry that the exported function forwards every host call to.
#include <cstdint>
#include <string>
#include <vector>

#include "plugins/sdk/QzPluginInterface.h"

namespace qzchart {

struct ChartCommandInfo {
  int number;
  const char* syntax;  // as the bundle's manifest declares it
};
// Every command the plug-in answers, by number.
const std::vector<ChartCommandInfo>& ChartCommandList();
// The manifest text of the bundle: commands at their numbers, empty syntaxes between.
std::string ChartManifest();

// The whole host call (the exported entry forwards to it).
void ChartEntry(int32_t selector, void* params, QzHandle* data, int32_t* result);

// The text of an error code (empty when it has none).
std::string ChartErrorText(int code);

// Values the commands exchange.
constexpr int16_t kUnchanged = -32000;

}  // namespace qzchart
