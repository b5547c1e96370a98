#pragma once
// Steps through the frames of the picture a view shows and draws the current one. Pictures
// are decoded to their first frame here, so every picture has one frame; the stepping keeps
// the callers' timing code working unchanged.
#include "platform/fundus/VObject.h"
#include "platform/pictor/VRect.h"

namespace nexa {

class VGraphicContext;
class VPictureData;
class VPictureDrawSettings_Base;

class VPictureData_Animator : public VRefCountable {
 public:
  VPictureData_Animator() = default;
  void SetPictureData(const VPictureData* data);  // retained; null: nothing to draw
  const VPictureData* GetPictureData() const { return fData.Get(); }
  sLONG GetFrameCount() const { return fData ? 1 : 0; }
  sLONG GetCurrentFrame() const { return fFrame; }
  void SetCurrentFrame(sLONG frame);  // modulo the frame count
  // Moves to the next frame; true when the picture changed.
  bool Step();
  VError Draw(VGraphicContext* context, const VRect& rect, const VPictureDrawSettings_Base* settings = nullptr) const;

 protected:
  ~VPictureData_Animator() override = default;

 private:
  VRefPtr<VPictureData> fData;
  sLONG fFrame = 0;
};

}  // namespace nexa
