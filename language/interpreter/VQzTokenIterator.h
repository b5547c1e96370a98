#pragma once
// Walks the tokens of one line; the line is not owned and must outlive the iterator.
#include <cstdint>

#include "platform/fundus/VObject.h"
#include "runtime/LegacyHandles.h"

class VQzTokenIterator : public nexa::VObject {
 public:
  // Reads the first token; a null line gives no current token.
  explicit VQzTokenIterator(Handle line);

  bool HasToken() const;
  const uint8_t* GetToken() const { return fToken; }
  nexa::sWORD GetPosition() const { return fPosition; }
  nexa::sWORD GetNextPosition() const { return fNextPosition; }
  void Next();
  void SetPosition(nexa::sWORD position);

 private:
  void Read();

  Handle fLine;
  const uint8_t* fToken = nullptr;
  nexa::sWORD fNextPosition = 0;
  nexa::sWORD fPosition = 0;
};
