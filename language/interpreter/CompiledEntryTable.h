#pragma once
// The entry table through which compiled code reaches the runtime's services and every compiled
// method, the method stubs, and the lazy linker that moves a method's 'MX86' code into
// executable memory at its first call.
//
// 'MX86' resource: the method's machine code with its signature inside, then a 16-bit signed
// offset from the end of that word back to the signature, then the relocation trailer:
// r 32-bit relocation offsets and the trailer word (low 16 bits 0xFDFE, 0xFEFD once applied;
// high 16 bits r). A resource whose last word has neither mark has no relocations and ends with
// the signature offset. Relocation o adds (address of the word) - 2 to the 32-bit word at
// code + o + 1; it must lie in the code before the signature offset.
// Signature (16-bit words): declared parameter count n, result type, type of parameters beyond
// n, then n parameter types; a type word has the value type in its high byte and the declared
// length or element parameter in its low byte.
#include <cstdint>
#include <vector>

#include "language/interpreter/CompiledCodeHeader.h"

namespace nexa {
class VCriticalSection;
}

constexpr nexa::uWORD kRelocationMark = 0xFDFE;
constexpr nexa::uWORD kRelocationAppliedMark = 0xFEFD;

struct CompiledMethodTrailer {
  bool marked = false;               // the last word carries either mark
  nexa::uLONG relocationCount = 0;
  size_t signatureOffsetAt = 0;      // position of the 16-bit signature offset
};

struct CompiledMethodSignature {
  nexa::sLONG parameterCount = 0;
  nexa::uWORD resultType = 0;
  nexa::uWORD extraParameterType = 0;
  std::vector<nexa::uWORD> parameterTypes;
};

// False when the trailer's counts and offsets do not fit the code.
bool ReadCompiledMethodTrailer(const uint8_t* code, size_t size, CompiledMethodTrailer* trailer);
bool ReadCompiledMethodSignature(const uint8_t* code, size_t size, CompiledMethodSignature* signature);
// Whether the bytes before the signature carry the mark and the sum of the code before them
// (code of a header with kHeaderCheckedCodeFlag); the sum of the source it was compiled from.
bool CheckCompiledCodeSum(const uint8_t* code, size_t size, uint32_t* outSourceSum = nullptr);
// Applies the relocations of a checked trailer to code placed at its final address, and marks
// the trailer applied; nothing for an unmarked or applied trailer.
void ApplyCompiledRelocations(uint8_t* code, size_t size, const CompiledMethodTrailer& trailer);

// Counters of the service slots 1; each method slot a stub: RemoteMethodStub (counter 1) for a
// method that runs on the server, else LazyLinkStub (counter 0).
void BuildCompiledEntryTable(CompiledCodeHeader* header, const std::vector<nexa::sLONG>& methodIds,
                             std::vector<nexa::sLONG> serverMethodIds);

// Links the method of a slot under the program's linking lock and returns the address to
// continue into: its code, or MissingMethodStub when the code cannot be had.
CompiledCodeAddress LinkCompiledMethod(nexa::sLONG slot, CompiledProcessFrame* frame);
nexa::VCriticalSection& GetCompiledLinkLock();

void LazyLinkStub(nexa::sLONG slot, CompiledProcessFrame* frame, nexa::sLONG count, ValueCell* result,
                  ValueCell** parameters);
void RemoteMethodStub(nexa::sLONG slot, CompiledProcessFrame* frame, nexa::sLONG count, ValueCell* result,
                      ValueCell** parameters);
void MissingMethodStub(nexa::sLONG slot, CompiledProcessFrame* frame, nexa::sLONG count, ValueCell* result,
                       ValueCell** parameters);
// A method that has source but no code (its code could not be generated) runs interpreted, with
// the caller's cells; linking answers this stub for it, and tries again at the next call.
void InterpretedMethodStub(nexa::sLONG slot, CompiledProcessFrame* frame, nexa::sLONG count, ValueCell* result,
                           ValueCell** parameters);

// Whether this machine runs the code: an x86-64 processor and memory that can be made
// executable (probed once).
bool CanRunCompiledCode();

// Releases a linked code block.
void FreeLinkedCode(void* address, size_t size);
