#pragma once
// The stand-in compiler's back end: the system C compiler. Generated C is compiled
// position-independent at -O2 in a private temporary folder (removed afterwards), the
// compiler run from an argument vector, never through a shell. The object's code and read-only
// data are laid out in one block whose first bytes jump to the entry; the PC-relative
// relocations between them are applied here, so the block runs wherever it is placed. An object
// that needs anything else (a symbol from outside, writable data, an absolute address) is
// refused: the method then stays interpreted. With QZ_NATIVE_CODE_CACHE naming a folder, the
// blocks made are kept there by their unit's text, and a unit seen before is not compiled again.
//
// Why the C compiler rather than LLVM: it is already what the build installs (build-essential),
// its -O2 allocates registers and inlines the small helpers the generated code leans on, and C
// text keeps the generator a printer one can read; LLVM's C++ API would tie the bundle to one
// LLVM version and add its development package for what C expresses as well.
#include <cstdint>
#include <string>
#include <vector>

namespace qzstandin {

struct NativeUnit {
  std::string name;    // file name of the unit's C source (no folder)
  std::string source;  // the C text
  std::string entry;   // the function the block starts with
};

struct NativeResult {
  bool ok = false;
  std::vector<uint8_t> code;  // position-independent: the entry at offset 0
  std::string message;        // why not, when not ok
  bool noCompiler = false;    // the C compiler could not be started at all: no unit can get code
  bool compilerFailed = false;  // it started and failed: the compilation fails, not the method alone
};

// Compiles each unit; the results in the same order. Units are compiled a few at a time.
std::vector<NativeResult> BuildNativeUnits(const std::vector<NativeUnit>& units);

// The block of one relocatable ELF object (x86-64) in memory; exposed for the tests.
NativeResult LinkNativeObject(const std::vector<uint8_t>& object, const std::string& entry);

}  // namespace qzstandin
