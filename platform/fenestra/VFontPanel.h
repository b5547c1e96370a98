#pragma once
// The application's one font panel: a window with the font families ("families"), the faces
// ("styles": Regular, Bold, Italic, Bold Italic), the size ("size"), a sample of the font
// ("sample") and the buttons bOK and bCancel. Modal (RunModal) it answers whether a font was
// chosen; shown beside the windows with a delegate, it tells the delegate each change until it
// is hidden.
#include <vector>

#include "platform/fenestra/VPanel.h"
#include "platform/pictor/VColor.h"

namespace nexa {

class VFont;

class IFontPanelDelegate {
 public:
  virtual ~IFontPanelDelegate() = default;
  virtual void DoFontPanelFontChanged(VFont* font, const VColor& foreColor) = 0;
  virtual void DoFontPanelClosed() {}
};

class VFontPanel : public VPanel {
 public:
  static VFontPanel* Get();

  void SetDelegate(IFontPanelDelegate* delegate) { fDelegate = delegate; }
  IFontPanelDelegate* GetDelegate() const { return fDelegate; }
  // The font shown (retained); null keeps the one there is.
  void SetFont(VFont* font);
  // The font chosen (retained by the caller).
  VFont* RetainFont() const;
  void SetForeColor(const VColor& color) { fColor = color; }
  const VColor& GetForeColor() const { return fColor; }

  // Without a delegate the panel runs as a modal dialog (RunModal: true when a font was chosen).
  bool ShouldRunAsModal() const { return fDelegate == nullptr; }

 protected:
  QZ_PANEL_OVERRIDES;
  void DoSaveState() override;
  void DoRestoreState() override;

 private:
  struct Frames;
  // The font from what the panel shows; tells a delegate when not modal.
  void Changed();
  void Accept(bool accepted);

  IFontPanelDelegate* fDelegate = nullptr;
  VString fFamily{"Arial"}, fSavedFamily;
  uLONG fFace = 0, fSavedFace = 0;
  GReal fSize = 12, fSavedSize = 12;
  VColor fColor{0, 0, 0};
  Frames* fFrames = nullptr;
};

}  // namespace nexa
