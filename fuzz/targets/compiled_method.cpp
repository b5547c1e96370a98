// A method's 'MX86' code resource as the lazy linker reads it before the code runs: the
// relocation trailer, the signature, the mark and sum of the code, and the relocations applied to a copy placed in memory (the
// code itself is never run here).
#include <cstring>
#include <vector>

#include "fuzz/FuzzTarget.h"
#include "language/interpreter/CompiledEntryTable.h"

QZ_FUZZ_TARGET(compiled_method) {
  if (size > 1 << 20) return 0;
  std::vector<uint8_t> code(data, data + size);
  CompiledMethodTrailer trailer;
  if (!ReadCompiledMethodTrailer(code.data(), code.size(), &trailer)) return 0;
  CompiledMethodSignature signature;
  if (ReadCompiledMethodSignature(code.data(), code.size(), &signature) &&
      signature.parameterTypes.size() != size_t(signature.parameterCount))
    __builtin_trap();
  CheckCompiledCodeSum(code.data(), code.size());
  ApplyCompiledRelocations(code.data(), code.size(), trailer);
  // Applied once, the trailer reads as applied and a second pass changes nothing.
  std::vector<uint8_t> applied = code;
  CompiledMethodTrailer again;
  if (ReadCompiledMethodTrailer(code.data(), code.size(), &again)) ApplyCompiledRelocations(code.data(), code.size(), again);
  if (trailer.marked && code != applied) __builtin_trap();
  return 0;
}
