#include "reports/quick_report/editor/CQR_VFrameTextEdit.h"

#include <string>

#include "legacy/toolbox/graphics/VGraphics.h"
#include "legacy/toolbox/intl/VIntlManagerRoot.h"
#include "legacy/toolbox/intl/VIntlMgr.h"
#include "legacy/toolbox/menus/VTextMenu.h"
#include "legacy/toolbox/resources/VToolboxResources.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/views/VClic.h"
#include "reports/quick_report/editor/CQR_BuilderView.h"

using namespace nexa;

namespace {

// Right-to-left reading, for a system that reads so.
constexpr uLONG kQrtRightToLeft = 256;
// The editor's pop-up menu in the toolbox's resources.
constexpr sWORD kMenuId = 540;

sLONG ScreenDpi() {
  const sLONG dpi = oldbox::GetScreenResolution();
  return dpi > 0 ? dpi : 72;
}

}  // namespace

CQR_VFrameTextEdit::CQR_VFrameTextEdit(CQR_BuilderView* view, uLONG options, sLONG x, sLONG y, sLONG width,
                                       sLONG height)
    : oldbox::VFrameTextEdit(view, options, x, y, width, height) {
  if (oldbox::VIntlMgr* intl = oldbox::GetDefaultIntlMgr(); intl && intl->IsRightToLeft())
    SetProperty(kQrtRightToLeft, true);
}

bool CQR_VFrameTextEdit::ContextClick(oldbox::VClic&) {
  // The click is the editor's: the view's own menu does not show over the text being typed.
  oldbox::VTextMenu menu(this, nullptr, 0, oldbox::GetToolboxResources(), kMenuId);
  // Under the pointer: in a form's area the view has no place of its own on the screen, and the
  // click is in the area's coordinates.
  sLONG x = 0, y = 0;
  oldbox::VSystem::GetMousePosition(&x, &y);
  menu.PopUp(x, y, false);
  return true;
}

oldbox::VCommand* CQR_VFrameTextEdit::FindCommand(sLONG number) {
  if (number < kUndo || number > kSelectAll) return oldbox::VFrameTextEdit::FindCommand(number);
  for (const auto& command : fCommands)
    if (command->GetID() == number) return command.get();
  fCommands.push_back(std::make_unique<oldbox::VCommand>(number));
  return fCommands.back().get();
}

intptr_t CQR_VFrameTextEdit::Notify(oldbox::VFrame* sender, sLONG message, void* data) {
  switch (message) {
    case kUndo: Undo(); return 1;
    case kCut: Cut(); return 1;
    case kCopy: Copy(); return 1;
    case kPaste: Paste(); return 1;
    case kClear: Clear(); return 1;
    case kSelectAll: SelectAll(); return 1;
    default: return oldbox::VFrameTextEdit::Notify(sender, message, data);
  }
}

void CQR_VFrameTextEdit::GetTextAsString(VString& out) {
  std::u16string text;
  GetText(text);
  out = VString(text);
}

void CQR_VFrameTextEdit::SetTextFromString(const VString& text) {
  SetText(std::u16string(reinterpret_cast<const char16_t*>(text.GetCPointer()), size_t(text.GetLength())));
}

sLONG CQR_VFrameTextEdit::PointsToPixels(sLONG size) { return size * ScreenDpi() / 72; }

double CQR_VFrameTextEdit::PixelsToPoints(sLONG pixels) { return pixels * 72.0 / ScreenDpi(); }
