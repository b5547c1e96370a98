#pragma once
// The form editor's offscreen bitmap: handed out for one drawing pass at a time, kept between
// passes and made anew only when a pass needs a larger area. Every buffer is in one list of the
// program's buffers from its construction to its destruction.
#include "legacy/compat/LegacyRect.h"
#include "platform/fundus/VObject.h"

namespace nexa {
class VGraphicContext;
}

class GCOffscreenBuffer : public nexa::VObject {
 public:
  GCOffscreenBuffer();
  ~GCOffscreenBuffer() override;
  GCOffscreenBuffer(const GCOffscreenBuffer&) = delete;
  GCOffscreenBuffer& operator=(const GCOffscreenBuffer&) = delete;

  // The bitmap for one pass covering the rectangle (top and left at least 0, right at most
  // 4000), filled with white when clear is set: the one there is when it covers the rectangle,
  // else a new one from (0, 0). False while another pass holds the buffer.
  bool Acquire(const LegacyRect& rect, bool clear);
  void Release();
  nexa::VGraphicContext* GetContext() const { return context; }
  void DisposeContext();

  nexa::sWORD GetUseCount() const { return useCount; }
  const LegacyRect& GetArea() const { return area; }
  static GCOffscreenBuffer* GetFirstBuffer();
  GCOffscreenBuffer* GetNextBuffer() const { return next; }

 private:
  nexa::sWORD useCount = 0;
  LegacyRect area;
  GCOffscreenBuffer* next = nullptr;
  nexa::VGraphicContext* context = nullptr;
};
