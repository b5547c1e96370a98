#pragma once
// Choosers: small controls showing their command's colour, pattern, line width or line dash as
// a sample and popping a menu up under themselves to change it. The menu button shows a title
// and pops up a font, colour, pattern or text menu beside itself.
#include <memory>

#include "legacy/toolbox/controls/VControl.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

class VIcon;
class VMenu;
class VRect;
class VResourceFile;

class VMenuChooser : public VControl {
 public:
  VMenuChooser(VView* parent, sLONG command);
  // From the 'XCCH' record of that number when a file and a number are given.
  VMenuChooser(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command);
  ~VMenuChooser() override;
  void Draw(VPainter& painter) override;
  // Tab never moves the focus to a chooser.
  bool IsEnabled() const override { return false; }
  // Pops the chooser's own menu up below it.
  bool MouseDown(VClic& click) override;
  intptr_t Notify(VFrame* sender, sLONG message, void* data) override;
  // A copy of a chooser with a menu makes its own: a menu reports to the control that made it.
  void CopyFrom(VView* newParent, const VControl& source, VPainter* painter) override;
  virtual void DrawValue(VPainter& painter, const VRect& rect) = 0;
  // The sample's rectangle in the chooser.
  void GetSampleRect(VRect& rect) const;
  // The menu kept by the chooser; none for those that make one at each click.
  VMenu* GetMenu() const { return fMenu.get(); }

 protected:
  // The undefined-value pattern when the command has no value; false then.
  bool HasValue(VPainter& painter, const VRect& rect) const;
  // Pops the menu up just below the chooser.
  void PopUpBelow(VMenu& menu);
  // Makes the chooser's menu; a command without a value starts on the first choice.
  void AdoptMenu(VPainter* painter);
  virtual VMenu* MakeMenu(VPainter* painter);
  // Before the menu pops up.
  virtual void MarkValue() {}
  // The menu's choice reported in data; false when it is not one.
  virtual bool TakeChoice(void* data);

  std::shared_ptr<VIcon> fIcon;
  std::unique_ptr<VMenu> fMenu;
  // The file the chooser was read from, where its menu lives too.
  VResourceFile* fFile = nullptr;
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
  VControl* Clone(VView* newParent, VPainter* painter) override;
  void DrawValue(VPainter& painter, const VRect& rect) override;

 protected:
  VMenu* MakeMenu(VPainter* painter) override;
};

class VLineWidthChooser : public VMenuChooser {
 public:
  VLineWidthChooser(VView* parent, sLONG command) : VMenuChooser(parent, command) {}
  VLineWidthChooser(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command);
  VControl* Clone(VView* newParent, VPainter* painter) override;
  void CopyFrom(VView* newParent, const VControl& source, VPainter* painter) override;
  void DrawValue(VPainter& painter, const VRect& rect) override;
  // The pen size the sample of that width in that rectangle height is drawn with.
  static sLONG SamplePenSize(sLONG width, sLONG rectHeight);

 protected:
  VMenu* MakeMenu(VPainter* painter) override;
  void MarkValue() override;
  bool TakeChoice(void* data) override;

 private:
  VStr<40> fZeroLabel;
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
  VMenu* GetMenu() const { return fMenu.get(); }
  sWORD GetNaturalWidth() const { return fNaturalWidth; }

 private:
  // The menu the record names, reporting to this button (so a copy makes its own).
  VMenu* MakeMenu(VPainter* painter);

  std::unique_ptr<VMenu> fMenu;
  VResourceFile* fFile = nullptr;
  uLONG fMenuKind = 0;
  sLONG fMenuCommand = 0;
  sWORD fTextMenuID = 0;
  sWORD fNaturalWidth = 0;
  uBYTE fMenuSide = 255;
};

}  // namespace oldbox
