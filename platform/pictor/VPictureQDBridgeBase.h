#pragma once
// QuickDraw pictures (PICT) are kept by the drawing layer but drawn by the legacy compatibility
// layer, which installs its bridge once at start-up (VPicture::InitQDBridge). Without a bridge
// a PICT draws nothing and the drawing answers kPictorErr_NoQDBridge.
#include <vector>

#include "platform/fundus/VObject.h"
#include "platform/pictor/VRect.h"

namespace nexa {

class VGraphicContext;
class VPictureData;
class VPictureDrawSettings_Base;

class VPictureQDBridgeBase : public VObject {
 public:
  // Draws the PICT (its bytes as stored: size word, frame, opcodes, big-endian; no file
  // header) into the context, its frame mapped onto the rectangle.
  virtual VError DrawPict(VGraphicContext& context, const uBYTE* pict, VSize size, const VRect& rect, bool transparent,
                          bool tile) = 0;
  // A PICT of any picture data, for legacy code that wants one; false when it cannot.
  virtual bool CreatePictFromPictureData(const VPictureData& data, const VPictureDrawSettings_Base* settings,
                                         std::vector<uBYTE>& outPict) = 0;
};

// The legacy layer's relocatable handles, handed to the picture layer at start-up
// (VPicture::Init), for code that gives legacy code its pictures as Mac handles.
class VMacHandleAllocatorBase {
 public:
  virtual ~VMacHandleAllocatorBase() = default;
  virtual void* Allocate(VSize size) = 0;  // null when memory runs out
  virtual void Free(void* handle) = 0;
  virtual VSize GetSize(void* handle) = 0;
  virtual void* Lock(void* handle) = 0;
  virtual void Unlock(void* handle) = 0;
};

}  // namespace nexa
