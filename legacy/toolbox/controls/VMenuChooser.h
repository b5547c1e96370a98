#pragma once
// Choosers: small controls showing their command's colour, pattern, line width or line dash as
// a sample and popping a menu up under themselves to change it. The menu button shows a title
// and pops up a font, colour, pattern or text menu beside itself.
#include <vector>

#include "legacy/toolbox/controls/VControl.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

class VIcon;
class VLineDashMenu;
class VMenu;
class VRect;
class VResourceFile;
class VTextMenu;

class VMenuChooser : public VControl {
 public:
  VMenuChooser(VView* parent, sLONG command);
  // From the 'XCCH' record of that number when a file and a number are given.
  VMenuChooser(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command);
  ~VMenuChooser() override;
  void Draw(VPainter& painter) override;
  // Tab never moves the focus to a chooser.
  bool IsEnabled() const override { return false; }
  void CopyFrom(VView* newParent, const VControl& source, VPainter* painter) override;
  virtual void DrawValue(VPainter& painter, const VRect& rect) = 0;
  // The sample's rectangle in the chooser.
  void GetSampleRect(VRect& rect) const;

 protected:
  // The undefined-value pattern when the command has no value; false then.
  bool HasValue(VPainter& painter, const VRect& rect) const;
  // Pops the menu up just below the chooser.
  void PopUpBelow(VMenu& menu);

  VIcon* fIcon = nullptr;
  bool fOwnsIcon = false;
  sWORD fMenuID = 0;
};

class VColorChooser : public VMenuChooser {
 public:
  using VMenuChooser::VMenuChooser;
  bool MouseDown(VClic& click) override;
  VControl* Clone(VView* newParent, VPainter* painter) override;
  void DrawValue(VPainter& painter, const VRect& rect) override;
};

class VPatternChooser : public VMenuChooser {
 public:
  using VMenuChooser::VMenuChooser;
  bool MouseDown(VClic& click) override;
  VControl* Clone(VView* newParent, VPainter* painter) override;
  void DrawValue(VPainter& painter, const VRect& rect) override;
};

// Value n shows the standard dash pattern n - 1 (GetStandardDashes); others show nothing.
class VLineDashChooser : public VMenuChooser {
 public:
  // Without a menu: clicks pop up nothing.
  VLineDashChooser(VView* parent, sLONG command) : VMenuChooser(parent, command) {}
  VLineDashChooser(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command);
  ~VLineDashChooser() override;
  bool MouseDown(VClic& click) override;
  intptr_t Notify(VFrame* sender, sLONG message, void* data) override;
  VControl* Clone(VView* newParent, VPainter* painter) override;
  void CopyFrom(VView* newParent, const VControl& source, VPainter* painter) override;
  void DrawValue(VPainter& painter, const VRect& rect) override;
  VLineDashMenu* GetMenu() const { return fMenu; }

 private:
  VLineDashMenu* fMenu = nullptr;
  bool fOwnsMenu = false;
};

class VLineWidthChooser : public VMenuChooser {
 public:
  VLineWidthChooser(VView* parent, sLONG command) : VMenuChooser(parent, command) {}
  VLineWidthChooser(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command);
  ~VLineWidthChooser() override;
  bool MouseDown(VClic& click) override;
  intptr_t Notify(VFrame* sender, sLONG message, void* data) override;
  VControl* Clone(VView* newParent, VPainter* painter) override;
  void CopyFrom(VView* newParent, const VControl& source, VPainter* painter) override;
  void DrawValue(VPainter& painter, const VRect& rect) override;
  // The pen size the sample of that width in that rectangle height is drawn with.
  static sLONG SamplePenSize(sLONG width, sLONG rectHeight);

 private:
  VTextMenu* fMenu = nullptr;
  VStr<40> fZeroLabel;
  bool fOwnsMenu = false;
};

class VMenuButton : public VControl {
 public:
  // From the 'XMBU' record of that number when a file and a number are given.
  VMenuButton(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command);
  ~VMenuButton() override;
  uLONG GetKind() const override { return MakeFourCharCode('X', 'M', 'B', 'U'); }
  void Draw(VPainter& painter) override;
  bool MouseDown(VClic& click) override;
  VControl* Clone(VView* newParent, VPainter* painter) override;
  void CopyFrom(VView* newParent, const VControl& source, VPainter* painter) override;
  void SetLookKind(sWORD kind) override;
  void SetMenuSide(uBYTE side);
  VMenu* GetMenu() const { return fMenu; }
  sWORD GetNaturalWidth() const { return fNaturalWidth; }

 private:
  VMenu* fMenu = nullptr;
  sWORD fNaturalWidth = 0;
  bool fOwnsMenu = true;
  uBYTE fMenuSide = 255;
};

}  // namespace oldbox
