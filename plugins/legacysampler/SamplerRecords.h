#pragma once
// The resource records the sampler's pages ship, written as an application's resource file holds
// them, and the memory file they live in for the length of a page.
#include <cstring>
#include <vector>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "legacy/toolbox/resources/VByteOrder.h"
#include "legacy/toolbox/resources/VMemResFile.h"

namespace legacysampler {

constexpr oldbox::uLONG Code(const char* t) { return oldbox::MakeFourCharCode(t[0], t[1], t[2], t[3]); }

// A record in stored (big-endian) order, put into the file in host order.
struct Record {
  std::vector<oldbox::uBYTE> data;
  Record& Long(oldbox::sLONG v) {
    for (int shift = 24; shift >= 0; shift -= 8) data.push_back(oldbox::uBYTE(oldbox::uLONG(v) >> shift));
    return *this;
  }
  Record& Word(oldbox::sLONG v) {
    data.push_back(oldbox::uBYTE(v >> 8));
    data.push_back(oldbox::uBYTE(v));
    return *this;
  }
  Record& Byte(oldbox::uBYTE b) {
    data.push_back(b);
    return *this;
  }
  Record& Text(const char* text, size_t field) {
    const size_t n = std::strlen(text);
    data.push_back(oldbox::uBYTE(n));
    for (size_t i = 0; i + 1 < field; ++i) data.push_back(i < n ? oldbox::uBYTE(text[i]) : 0);
    return *this;
  }
  // A control's header: its command and its rectangle.
  Record& Control(oldbox::sLONG command, oldbox::sLONG width, oldbox::sLONG height) {
    return Long(command).Long(0).Long(0).Long(width).Long(height);
  }
  void Put(oldbox::VMemResFile& file, const char* type, oldbox::sWORD id) const {
    std::vector<oldbox::uBYTE> copy = data;
    oldbox::FlipResource(1, Code(type), oldbox::sLONG(copy.size()), copy.data());
    file.AddResource(Code(type), id, nullptr, copy.data(), oldbox::sLONG(copy.size()));
  }
};

// A memory resource file over a block of its own, disposed of after the file.
class SamplerResources {
 public:
  SamplerResources() : fFile(fBlock.handle, true) {}
  oldbox::VMemResFile& File() { return fFile; }

 private:
  struct Block {
    Block() : handle(oldbox::VMemoryMgr::Get()->NewEmptyHandle()) {}
    ~Block() { oldbox::VMemoryMgr::Get()->DisposeHandle(handle); }
    Block(const Block&) = delete;
    Block& operator=(const Block&) = delete;
    oldbox::VHandle handle;
  } fBlock;
  oldbox::VMemResFile fFile;
};

}  // namespace legacysampler
