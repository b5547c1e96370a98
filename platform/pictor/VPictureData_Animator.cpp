#include "platform/pictor/VPictureData_Animator.h"

#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPictureData.h"

namespace nexa {

void VPictureData_Animator::SetPictureData(const VPictureData* data) {
  fData.Set(const_cast<VPictureData*>(data));
  fFrame = 0;
}

void VPictureData_Animator::SetCurrentFrame(sLONG frame) {
  const sLONG count = GetFrameCount();
  fFrame = count > 0 ? ((frame % count) + count) % count : 0;
}

bool VPictureData_Animator::Step() {
  const sLONG before = fFrame;
  SetCurrentFrame(fFrame + 1);
  return fFrame != before;
}

VError VPictureData_Animator::Draw(VGraphicContext* context, const VRect& rect, const VPictureDrawSettings_Base* settings) const {
  if (!context || !fData) return VE_OK;
  return context->DrawPictureData(fData.Get(), rect, settings);
}

}  // namespace nexa
