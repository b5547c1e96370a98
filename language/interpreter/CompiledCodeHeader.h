#pragma once
// The records that compiled code and the runtime share in memory.
//
// This is the 64-bit build: the code they serve is x86-64, so the in-memory records hold
// native pointers. They keep the fields of the stored 32-bit forms in the same order, widened
// where a field holds an address; compiled code addresses them by these layouts. The stored
// resources ('IX86', 'MX86') keep their byte layouts.
//
// x86-64 code of this runtime's compiler (format 38): each 'MX86' holds position-independent
// code, entered at its first byte with the CompiledMethodProc convention below (System V
// arguments); it needs no relocation (the trailer is marked with a count of 0), reads cells as
// the type byte at 0 and the payload at offset 8 of a 264-byte ValueCell, and reaches the
// runtime only through frame->header->entryTable. Numbers are held as doubles in machine
// registers; other values stay in value cells.
#include <cstddef>
#include <cstdint>

#include "platform/fundus/Kernel.h"

struct ValueCell;
class VDBLanguageContext_compiled;

// Four-character resource types of compiled code.
constexpr nexa::OsType kCompiledTablesType = nexa::MakeOsType('I', 'X', '8', '6');
constexpr nexa::OsType kCompiledMethodType = nexa::MakeOsType('M', 'X', '8', '6');

// Ids of the 'IX86' tables.
enum ECompiledTableId : nexa::sLONG {
  kCompiledHeaderId = 0,
  kInterprocessVariablesId = -1,
  kProcessVariablesId = -2,
  kInterprocessImageId = -3,
  kStringCellListId = -4,
  kRequiredMethodsId = -5,
  kExportedMethodsId = -6,
  kRequiredComponentsId = -7,
  kStringPoolId = -8,
  kPluginListId = -9,
  kFormulaTableId = -10,
  kMethodIdentifiersId = -11,
};

// The stored header: 17 little-endian 32-bit words.
constexpr size_t kStoredHeaderSize = 68;

// Code formats (low 31 bits of the format word); the top bit marks range-checked code.
constexpr nexa::uLONG kCodeFormat37 = 37;
constexpr nexa::uLONG kCodeFormat38 = 38;
constexpr nexa::uLONG kRangeCheckedFormatBit = 0x80000000u;

// Header flags.
constexpr nexa::uLONG kHeaderUnicodeFlag = 1;      // compiled for a database in Unicode mode
constexpr nexa::uLONG kHeaderMethodKindFlag = 2;   // current method records carry the method's kind
// This runtime's own: each 'MX86' carries, in the 12 bytes before its signature, the mark 'QZCK',
// the FNV-1a sum of the bytes before the mark, and the FNV-1a sum of the method's tokens ('CCQz')
// it was compiled from. A resource whose code sum does not match is damaged and refused; one
// whose source sum is not that of the method's tokens now is stale (the method was saved since):
// either way the method runs interpreted.
constexpr nexa::uLONG kHeaderCheckedCodeFlag = 4;
constexpr uint8_t kCheckedCodeMark[4] = {'Q', 'Z', 'C', 'K'};
uint32_t CompiledCodeSum(const uint8_t* bytes, size_t size);
// This runtime's own: the code keeps its current method record in the process frame, and its
// current line before every call that can raise an error, even without range checking, so that
// an error names its method and line.
constexpr nexa::uLONG kHeaderRecordsMethodFlag = 8;

// Service slot counts a header may declare; methods follow the last service slot.
constexpr nexa::uLONG kServiceCount55 = 55;
constexpr nexa::uLONG kServiceCount60 = 60;
constexpr nexa::uLONG kServiceCount61 = 61;

using CompiledCodeAddress = void*;

// The address of a runtime function as an entry-table slot holds it.
template <class F>
CompiledCodeAddress ToCodeAddress(F* function) {
  return reinterpret_cast<CompiledCodeAddress>(function);
}

// The in-memory copy of the header, inside the interprocess area. The pointer fields are set at
// loading and linking; the others are the stored words.
struct CompiledCodeHeader {
  nexa::uLONG serviceCount;               // service slots before the first method slot
  nexa::uLONG methodCount;                // compiled project methods
  nexa::uLONG reserved;                   // the compiled code's own
  nexa::uLONG processVariableCount;
  nexa::uLONG processAreaSize;            // bytes of the per-process area
  nexa::uLONG processFrameOffset;         // of the frame inside the per-process area
  const uint8_t* processVariables;        // table of 40-byte entries
  nexa::uLONG interprocessVariableCount;
  nexa::uLONG interprocessAreaSize;       // without the entry table and counters
  nexa::uLONG headerOffset;               // of this copy inside the interprocess area
  const uint8_t* interprocessVariables;
  CompiledCodeAddress* entryTable;        // one code address per slot
  nexa::sWORD* slotCounters;              // one per slot, after the entry table
  CompiledCodeHeader** componentHeaders;  // by component index; null until linked
  nexa::uLONG codeFormat;
  nexa::uLONG flags;
  nexa::sLONG* resolvedSlots;             // by required-method slot index; null until linked
};
static_assert(sizeof(CompiledCodeHeader) == 96);
static_assert(offsetof(CompiledCodeHeader, entryTable) == 56);

// The bytes that one slot adds to the interprocess area: its address and its counter.
constexpr size_t kSlotAreaSize = sizeof(CompiledCodeAddress) + sizeof(nexa::sWORD);

// The process frame, inside a process's per-process area. `header` is this build's own: the
// root's header copy, through which compiled code reaches the entry table.
struct CompiledProcessFrame {
  VDBLanguageContext_compiled* context;
  const uint8_t* currentMethod;  // the current method record (range-checked code), or null
  nexa::sLONG currentLine;       // -1 after a stack overflow at method entry
  nexa::sLONG stackThreshold;
  CompiledCodeHeader* header;
  uint8_t abort;                 // 1 while the process is aborting
  uint8_t rangeChecking;         // the top bit of the code format
  uint8_t processOption;
  uint8_t spare[5];
  CompiledProcessFrame** componentFrames;  // by component index, 0 the frame itself; or null
};
static_assert(sizeof(CompiledProcessFrame) == 48);
// The code of this runtime's compiler reads and writes these offsets (its prelude).
static_assert(offsetof(CompiledProcessFrame, currentMethod) == 8 && offsetof(CompiledProcessFrame, currentLine) == 16);
static_assert(offsetof(CompiledProcessFrame, stackThreshold) == 20 && offsetof(CompiledProcessFrame, header) == 24);
static_assert(offsetof(CompiledProcessFrame, abort) == 32);

// This runtime's compiler gives its per-process area 24 bytes of its own after the frame: at 48
// the stack address below which a method asks the method entry (slot 40) again (0: not known).
constexpr nexa::sLONG kCompiledStackLimitOffset = 48;
// At 56 a 32-bit count of the calls its methods made of each other through their slots: every
// 1024 the code gives the processor up, as its loops do.
constexpr nexa::sLONG kCompiledCallCountOffset = 56;
// At 64 the innermost of the calls its methods are making of others through their slots (on the
// stack of the calling code), null where none is: the compiled levels of the call chain.
constexpr nexa::sLONG kCompiledCallerLevelOffset = 64;
// A call a compiled method is making: its method record and line, and the call it was itself
// called by, when a compiled method made it through its slot.
struct CompiledCallerLevel {
  const uint8_t* method;
  nexa::sLONG line;
  const CompiledCallerLevel* up;
};
static_assert(offsetof(CompiledCallerLevel, line) == 8 && offsetof(CompiledCallerLevel, up) == 16);
// The innermost call of the frame's process.
inline const CompiledCallerLevel*& CompiledCallerLevelOf(CompiledProcessFrame* frame) {
  return *reinterpret_cast<const CompiledCallerLevel**>(reinterpret_cast<char*>(frame) + kCompiledCallerLevelOffset);
}

constexpr nexa::sLONG kStackThreshold = 40960;
constexpr nexa::sLONG kStackThresholdWhileReporting = 4096;

// A compiled method, called through its slot. `parameters` holds `count` cells (null for one
// not given), then the end mark kCompiledCallEndMark.
using CompiledMethodProc = void (*)(nexa::sLONG slot, CompiledProcessFrame* frame, nexa::sLONG count,
                                    ValueCell* result, ValueCell** parameters);
constexpr uintptr_t kCompiledCallEndMark = 0x48564144;

// A compiled formula's block: the second 16-bit word is -1, which tells it from tokenised code.
// The code returns the formula's result cell, or null. A block of the longer form also holds the
// formula as a token line (`lineSize` bytes, header included), shown as the current code text
// while the formula runs; the shorter form (no `line`) shows its method's line.
using CompiledFormulaProc = ValueCell* (*)(CompiledCodeHeader* header, CompiledProcessFrame* frame, void* data);
struct CompiledFormula {
  nexa::sWORD reserved;
  nexa::sWORD marker;    // -1
  nexa::sLONG lineSize;  // 0 when there is no line
  CompiledFormulaProc code;
  void* data;
  const void* line = nullptr;
};
constexpr size_t kShortCompiledFormulaSize = offsetof(CompiledFormula, line);
constexpr nexa::sWORD kCompiledFormulaMarker = -1;

// The slot of method number n (from 1) of a header.
inline nexa::sLONG MethodSlot(const CompiledCodeHeader* header, nexa::sLONG n) {
  return nexa::sLONG(header->serviceCount) + n - 1;
}
inline bool IsRangeCheckedFormat(nexa::uLONG format) { return (format & kRangeCheckedFormatBit) != 0; }
inline nexa::uLONG CodeFormatOf(nexa::uLONG format) { return format & ~kRangeCheckedFormatBit; }

// Little-endian and big-endian reads of the stored forms.
nexa::uLONG ReadLE32(const uint8_t* p);
nexa::uWORD ReadLE16(const uint8_t* p);
nexa::sLONG ReadBE32(const uint8_t* p);
nexa::sWORD ReadBE16(const uint8_t* p);
void WriteLE32(uint8_t* p, nexa::uLONG value);
