#pragma once
// Big-endian bytes of a resource as resource files store them, built field by field, and handed
// out converted by type as a stored resource file hands them out. `Self` is the builder that
// adds fields of its own, so that the chain keeps its type.
#include <cstring>
#include <vector>

#include "legacy/toolbox/core/OldTypes.h"
#include "legacy/toolbox/resources/VByteOrder.h"

template <class Self>
struct StoredResourceBytes {
  std::vector<oldbox::uBYTE> data;

  Self& Word(oldbox::sLONG v) {
    data.push_back(oldbox::uBYTE(v >> 8));
    data.push_back(oldbox::uBYTE(v));
    return Chain();
  }
  Self& Long(oldbox::sLONG v) {
    Word(oldbox::sWORD(oldbox::uLONG(v) >> 16));
    return Word(oldbox::sWORD(v));
  }
  Self& Code(const char* c) { return Long(oldbox::sLONG(oldbox::MakeFourCharCode(c[0], c[1], c[2], c[3]))); }
  // A counted text in a field of that many bytes, the count included.
  Self& Text(const char* text, size_t field) {
    const size_t n = std::strlen(text);
    data.push_back(oldbox::uBYTE(n));
    for (size_t i = 0; i + 1 < field; ++i) data.push_back(i < n ? oldbox::uBYTE(text[i]) : 0);
    return Chain();
  }
  Self& Byte(oldbox::uBYTE b) {
    data.push_back(b);
    return Chain();
  }
  std::vector<oldbox::uBYTE> Loaded(const char* type) const {
    std::vector<oldbox::uBYTE> copy = data;
    oldbox::FlipResource(1, oldbox::MakeFourCharCode(type[0], type[1], type[2], type[3]), oldbox::sLONG(copy.size()),
                         copy.data());
    return copy;
  }

 private:
  Self& Chain() { return static_cast<Self&>(*this); }
};
