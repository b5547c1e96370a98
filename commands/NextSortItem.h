#pragma once
// Ordering criteria written as tokens after a command's first parameters: items separated by
// ";" up to the parenthesis that closes the call. An item is a lone field, a lone ">" or "<", or
// an expression (any other tokens); a lone token of another kind is an item of no use.
#include "database/VTokenBlock.h"
#include "runtime/LegacyHandles.h"

enum SortItemKind : nexa::uBYTE {
  kSortItemEnd = 0,
  kSortItemField = 1,       // `field` holds the field token
  kSortItemDirection = 2,   // `ascending` tells which
  kSortItemToken = 3,       // a single token that is neither (or an empty item)
  kSortItemExpression = 4,  // `tokens` holds them in a token block
};

struct SortItem {
  SortItemKind kind = kSortItemEnd;
  VFieldToken field;
  bool ascending = true;
  VTokenBlock tokens;
};

// The item at the position of the token line, which moves past it and its separator. The end of
// the list (or of the line) gives kSortItemEnd and stays there.
SortItemKind NextSortItem(Handle line, nexa::sWORD* ioPosition, SortItem* out);
