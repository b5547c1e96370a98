#include "legacy/toolbox/docking/VBarItems.h"

#include "legacy/toolbox/controls/VCheckBox.h"
#include "legacy/toolbox/controls/VControlRecord.h"
#include "legacy/toolbox/controls/VDropDown.h"
#include "legacy/toolbox/controls/VEditBox.h"
#include "legacy/toolbox/controls/VMenuChooser.h"
#include "legacy/toolbox/controls/VPushButton.h"
#include "legacy/toolbox/controls/VStaticControls.h"
#include "legacy/toolbox/docking/VSpace.h"
#include "legacy/toolbox/engine/VEngine.h"

namespace oldbox {

VFrame* NewBarItem(VView* parent, VPainter* painter, VResourceFile* file, uLONG kind, sWORD number, bool toolBar) {
  switch (kind) {
    case kKindPushButton: {
      auto* button = new VPushButton(parent, painter, file, number, 0);
      button->SetHoverLook(true);
      return button;
    }
    case MakeFourCharCode('X', 'C', 'C', 'H'):
      return new VColorChooser(parent, painter, file, number, 0);
    case MakeFourCharCode('X', 'C', 'H', 'K'):
      return new VCheckBox(parent, painter, file, number, 0);
    case MakeFourCharCode('X', 'D', 'R', 'P'):
      return new VTextDropDown(parent, painter, file, number, 0);
    case MakeFourCharCode('X', 'E', 'D', 'T'):
      return new VEditBox(parent, painter, file, number, 0);
    case MakeFourCharCode('X', 'K', 'L', 'I'):
      return new VKeyListener(parent, painter, file, number, 0);
    case kKindMenuButton:
      return new VMenuButton(parent, painter, file, number, 0);
    case MakeFourCharCode('X', 'T', 'X', 'T'):
      return new VTextBox(parent, painter, file, number, 0);
    case kKindSpace:
      return new VSpace(parent, true);
    case kKindEmptySpace:
      return new VSpace(parent, false);
    case MakeFourCharCode('X', 'L', 'C', 'H'):
      return toolBar ? new VLineWidthChooser(parent, painter, file, number, 0) : nullptr;
    case MakeFourCharCode('X', 'P', 'C', 'H'):
      return toolBar ? new VPatternChooser(parent, painter, file, number, 0) : nullptr;
    default:
      return nullptr;
  }
}

sLONG CurrentEngineProcess() {
  VEngine* engine = VEngine::Get();
  return engine ? engine->GetCurrentProcess() : -1;
}

std::vector<std::pair<uLONG, sWORD>> ReadBarItems(const VControlRecord& record, sLONG countAt) {
  std::vector<std::pair<uLONG, sWORD>> items;
  const sLONG count = record.Word(countAt);
  for (sLONG i = 0, at = countAt + 2; i < count && record.Has(at, 6); ++i, at += 6)
    items.emplace_back(uLONG(record.Long(at)), record.Word(at + 4));
  return items;
}

}  // namespace oldbox
