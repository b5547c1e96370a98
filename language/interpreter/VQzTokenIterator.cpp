#include "language/interpreter/VQzTokenIterator.h"

#include "language/interpreter/TokenLine.h"

using namespace nexa;

VQzTokenIterator::VQzTokenIterator(Handle line) : fLine(line) {
  Read();
}

bool VQzTokenIterator::HasToken() const { return fToken && fToken[0] != kTokenEndOfLine; }

void VQzTokenIterator::Read() {
  if (!fLine) return;
  NextToken(fLine, &fToken, &fNextPosition);
}

void VQzTokenIterator::Next() {
  fPosition = fNextPosition;
  Read();
}

void VQzTokenIterator::SetPosition(sWORD position) {
  fPosition = position;
  fNextPosition = position;
  Read();
}
