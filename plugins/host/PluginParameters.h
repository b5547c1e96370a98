#pragma once
// The parameters of one plug-in command call in the interface's own layout (see
// plugins/sdk/QzPluginInterface.h), made from the interpreter's areas and written back to them
// after the call. Whatever the plug-in left in an area (buffers it replaced included) is freed
// with the call.
#include <memory>
#include <vector>

#include "platform/fundus/Kernel.h"
#include "plugins/sdk/QzPluginInterface.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

struct PluginCommandEntry;
struct ValueCell;
namespace nexa {
class VString;
}

// The texts a plug-in hands over. Its length comes from outside: one past any sane bound reads as
// no text rather than as memory beyond the buffer. limit: the most units taken.
void UniToText(const QzUniText& text, nexa::VString& out, int32_t limit = INT32_MAX);
// Units up to the first zero, never past capacity.
void UnitsToText(const uint16_t* units, size_t capacity, nexa::VString& out);
// The answer replaces the caller's text, in a buffer of its own the plug-in gives back; false
// when it cannot be allocated.
bool AnswerUniText(QzUniText& text, const nexa::VString& answer);

// A new handle of the compatibility layer holding the bytes, in the caller's handle field; false
// (and no handle) when memory runs out.
bool AnswerBytesHandle(QzHandle& handle, const void* bytes, size_t size);

// A picture value in its stored form for a plug-in (an empty block for none), and a plug-in's
// block (the stored form or an encoded image) as a picture value.
void PictureToBlock(const ValueCell& cell, QzBlock& out);
void BlockToPicture(const QzBlock& block, ValueCell& out);

// A language array as the interface's (type 0 and no elements for a kind it does not carry), and
// freeing one the host made.
void CellToArray(const ValueCell& cell, QzArray& out);
// A new array cell from a plug-in's array; undefined for a kind the interface does not carry.
void ArrayToCell(const QzArray& array, ValueCell& out);
void FreeArray(QzArray& array);

class VPluginCallParameters {
 public:
  VPluginCallParameters(const PluginCommandEntry& entry, bool extended);
  ~VPluginCallParameters();
  VPluginCallParameters(const VPluginCallParameters&) = delete;
  VPluginCallParameters& operator=(const VPluginCallParameters&) = delete;

  // areas: the interpreter's, one per declared parameter (see PluginCommandHost.h).
  void FromInterpreter(void** areas, nexa::sLONG count);
  void ToInterpreter(void** areas, nexa::sLONG count, void* result);
  void** GetPointers() { return fPointers.empty() ? nullptr : fPointers.data(); }
  // Where the plug-in writes its result; null for a command without one.
  void* GetResultArea();

  // The interpreter's area kind for a parameter or result type code of a syntax.
  static uint8_t InterpreterKindOfParameter(uint8_t code);
  static uint8_t InterpreterKindOfResult(uint8_t code);

  union Area {
    int16_t word;
    int32_t longint;
    double real;
    uint8_t extended[10];
    QzDate date;
    QzUniText text;
    uint8_t pstring[256];
    QzBlock block;
    QzArray array;
    QzHandle handle;
  };

 private:
  struct Slot {
    // Every byte cleared: `{}` sets only a union's first member, and a text or block left with
    // stray bytes would be freed as the plug-in's answer.
    Slot() { std::memset(&area, 0, sizeof area); }
    uint8_t code = 0;
    Area area;
  };
  void Fill(Slot& slot, void* source);
  void Drain(Slot& slot, void* target);
  void Free(Slot& slot);

  [[maybe_unused]] const PluginCommandEntry& fEntry;
  bool fExtended;
  std::vector<Slot> fSlots;
  Slot fResult;
  std::vector<void*> fPointers;
};
