// The typing-method names of a structure older than version 19 ('CMN#' 0), read as opening such
// a structure carries them into the preferences: at most five names, none longer than a name.
#include <vector>

#include "design/compiler/ACompiler.h"
#include "fuzz/FuzzTarget.h"

QZ_FUZZ_TARGET(old_compiler_settings) {
  if (size > 1 << 16) return 0;
  const std::vector<nexa::VString> suffixes = ACompiler::ReadOldMethodSuffixes(data, size);
  if (suffixes.size() > 5) __builtin_trap();
  for (const nexa::VString& suffix : suffixes)
    if (suffix.GetLength() > 31) __builtin_trap();
  return 0;
}
