#include "reports/quick_report/editor/CQR_VFrameTextEdit.h"

#include <string>

#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/intl/VIntlMgr.h"
#include "legacy/toolbox/views/VClic.h"
#include "reports/quick_report/editor/CQR_BuilderView.h"

using namespace nexa;

namespace {

// Right-to-left reading, for a system that reads so.
constexpr uLONG kQrtRightToLeft = 256;

}  // namespace

CQR_VFrameTextEdit::CQR_VFrameTextEdit(CQR_BuilderView* view, uLONG options, sLONG x, sLONG y, sLONG width,
                                       sLONG height)
    : oldbox::VFrameTextEdit(view, options, x, y, width, height) {
  if (oldbox::VIntlMgr* intl = oldbox::GetDefaultIntlMgr(); intl && intl->IsRightToLeft())
    SetProperty(kQrtRightToLeft, true);
}

bool CQR_VFrameTextEdit::ContextClick(oldbox::VClic&) {
  // The click is the editor's: the view's own menu does not show over the text being typed.
  return true;
}

void CQR_VFrameTextEdit::GetTextAsString(VString& out) {
  std::u16string text;
  GetText(text);
  out = VString(text);
}

void CQR_VFrameTextEdit::SetTextFromString(const VString& text) {
  SetText(std::u16string(reinterpret_cast<const char16_t*>(text.GetCPointer()), size_t(text.GetLength())));
}

sLONG CQR_VFrameTextEdit::PointsToPixels(sLONG size) {
  const sLONG dpi = oldbox::GetScreenResolution();
  return size * (dpi > 0 ? dpi : 72) / 72;
}
