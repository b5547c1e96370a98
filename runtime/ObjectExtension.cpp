#include "runtime/ObjectExtension.h"

#include <cstring>

using nexa::sLONG;
using nexa::sWORD;

namespace {

template <class T>
void Put(char* block, int offset, T value) {
  std::memcpy(block + offset, &value, sizeof value);
}

template <class T>
T Get(const char* block, int offset) {
  T value;
  std::memcpy(&value, block + offset, sizeof value);
  return value;
}

}  // namespace

Handle NewObjectExtension() {
  Handle record = NewHandleFilled(kObjectExtensionSize, 0);
  if (!record) return nullptr;
  char* b = *record;
  Put<sWORD>(b, 0, -1);
  Put<sWORD>(b, 4, -1);
  Put<sWORD>(b, 8, -1);
  Put<sWORD>(b, 10, 5);
  Put<sWORD>(b, 22, 5);
  b[34] = 1;
  Put<sLONG>(b, 38, 1);
  Put<sLONG>(b, 42, 0);
  return record;
}

void DisposeObjectExtensionIfDefault(Handle& record) {
  if (!record || GetHandleSizeOrZero(record) < kObjectExtensionSize) return;
  const char* b = *record;
  bool isDefault = b[34] != 0 && Get<sWORD>(b, 0) == -1 && Get<sWORD>(b, 4) == -1 && Get<sWORD>(b, 8) == -1 &&
                   b[2] == 0 && b[6] == 0 && b[7] == 0 && b[36] == 0 && Get<sWORD>(b, 10) == 5 &&
                   Get<sWORD>(b, 22) == 5;
  if (isDefault) DisposeHandleAndClear(record);
}
