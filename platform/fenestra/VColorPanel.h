#pragma once
// The application's one colour panel: a window with a palette of swatches ("swatches"), the
// colour chosen ("preview"), its "#RRGGBB" entry ("hex") and the buttons bOK and bCancel.
// Modal (RunModal) it answers whether a colour was chosen; shown beside the windows with a
// delegate, it tells the delegate each colour the user picks until it is hidden.
#include "platform/fenestra/VPanel.h"
#include "platform/pictor/VColor.h"

namespace nexa {

class IColorPanelDelegate {
 public:
  virtual ~IColorPanelDelegate() = default;
  virtual void DoColorPanelColorChanged(const VColor& color) = 0;
  virtual void DoColorPanelClosed() {}
};

class VColorPanel : public VPanel {
 public:
  static VColorPanel* Get();

  void SetDelegate(IColorPanelDelegate* delegate) { fDelegate = delegate; }
  IColorPanelDelegate* GetDelegate() const { return fDelegate; }
  void SetForeColor(const VColor& color);
  const VColor& GetForeColor() const { return fColor; }
  void SetTitle(const VString& title) { fTitle = title; }

  // Without a delegate there is nobody to tell later: the panel runs as a modal dialog
  // (RunModal: true when a colour was chosen, GetForeColor).
  bool ShouldRunAsModal() const { return fDelegate == nullptr; }

  // The palette's colours, left to right, top to bottom, and their layout.
  static VColor GetSwatchColor(sLONG index);
  static constexpr sLONG kSwatchColumns = 8, kSwatchRows = 5;
  static constexpr GReal kSwatchSize = 24;

  // Parses "#RRGGBB" (or "RRGGBB"); false when it is not one.
  static bool ParseHex(const VString& text, VColor& out);
  static VString FormatHex(const VColor& color);

 protected:
  QZ_PANEL_OVERRIDES;
  void DoSaveState() override { fSaved = fColor; }
  void DoRestoreState() override { fColor = fSaved; }

 private:
  struct Frames;
  void Pick(const VColor& color, bool fromEntry);
  void Accept(bool accepted);

  IColorPanelDelegate* fDelegate = nullptr;
  VColor fColor{0, 0, 0}, fSaved;
  VString fTitle{"Colours"};
  Frames* fFrames = nullptr;
};

}  // namespace nexa
