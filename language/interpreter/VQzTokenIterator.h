#pragma once
// Walks the tokens of one line; the line is not owned and must outlive the iterator.
#include <cstddef>
#include <cstdint>

#include "platform/fundus/VObject.h"

class VQzTokenIterator : public nexa::VObject {
 public:
  // Reads the first token; a null line gives no current token.
  VQzTokenIterator(const uint8_t* line, size_t size);

  bool HasToken() const;
  const uint8_t* GetToken() const { return fToken; }
  nexa::sWORD GetPosition() const { return fPosition; }
  nexa::sWORD GetNextPosition() const { return fNextPosition; }
  void Next();
  void SetPosition(nexa::sWORD position);

 private:
  void Read();

  const uint8_t* fLine;
  size_t fSize;
  const uint8_t* fToken = nullptr;
  nexa::sWORD fNextPosition = 0;
  nexa::sWORD fPosition = 0;
};
