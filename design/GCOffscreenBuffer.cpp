#include "design/GCOffscreenBuffer.h"

#include "design/LayoutDrawingSupport.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"

using namespace nexa;

namespace {

GCOffscreenBuffer*& OffscreenBufferHead() {
  static GCOffscreenBuffer* head = nullptr;
  return head;
}

}  // namespace

GCOffscreenBuffer::GCOffscreenBuffer() : next(OffscreenBufferHead()) { OffscreenBufferHead() = this; }

GCOffscreenBuffer::~GCOffscreenBuffer() {
  GCOffscreenBuffer*& head = OffscreenBufferHead();
  if (head == this) {
    head = next;
  } else {
    for (GCOffscreenBuffer* b = head; b; b = b->next)
      if (b->next == this) {
        b->next = next;
        break;
      }
  }
  DisposeContext();
}

GCOffscreenBuffer* GCOffscreenBuffer::GetFirstBuffer() { return OffscreenBufferHead(); }

bool GCOffscreenBuffer::Acquire(const LegacyRect& rect, bool clear) {
  if (rect.right > 4000 || useCount != 0) return false;
  if (rect.top < 0 || rect.left < 0) return false;
  if (!context || rect.right > area.right || rect.bottom > area.bottom) {
    DisposeContext();
    area = LegacyRect{0, 0, rect.bottom, rect.right};
    if (rect.right <= 0 || rect.bottom <= 0) return false;
    context = VGraphicContext::CreateBitmapGraphicContext(rect.right, rect.bottom);
    if (!context) return false;
  }
  ++useCount;
  if (clear) {
    context->SetFillColor(VColor(255, 255, 255));
    context->FillRect(LegacyToDrawingRect(rect, 0, 0));
  }
  return true;
}

void GCOffscreenBuffer::Release() {
  if (useCount > 0) --useCount;
}

void GCOffscreenBuffer::DisposeContext() {
  if (context) context->Release();
  context = nullptr;
}
