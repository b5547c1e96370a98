#pragma once
// The display controls of tool and status bars: a text box showing its command's value in tab
// columns, an icon control showing the icon of its command's value, a progress indicator with a bar and a message, and a key listener showing whether
// Caps Lock or Num Lock is on.
#include <memory>
#include <utility>
#include <vector>

#include "legacy/toolbox/controls/VControl.h"
#include "legacy/toolbox/strings/VUniString.h"

namespace oldbox {

class VIcon;
class VResourceFile;

class VTextBox : public VControl {
 public:
  VTextBox(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command);
  void Draw(VPainter& painter) override;
  sWORD GetColumnWidth() const { return fColumnWidth; }

 private:
  sWORD fColumnWidth = 0;
};

class VIconControl : public VControl {
 public:
  // From the 'XICO' record of that number when a file and a number are given.
  VIconControl(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command);
  ~VIconControl() override;
  void Draw(VPainter& painter) override;
  VControl* Clone(VView* newParent, VPainter* painter) override;
  void CopyFrom(VView* newParent, const VControl& source, VPainter* painter) override;
  // The icon number of the command's value in the table; 0 when it has none.
  sWORD GetIconNumber() const;
  const VIcon* GetIcon() const { return fIcon.get(); }

 private:
  // The icons of the values are looked for in the control's own file first: a page's or
  // plug-in's icons live there, not in the host's.
  VResourceFile* fFile = nullptr;
  // Value and icon number pairs.
  std::vector<std::pair<sWORD, sWORD>> fEntries;
  // A copy shows its source's icon until it loads one of its own, and may outlive the source.
  std::shared_ptr<VIcon> fIcon;
};

class VProgressIndicator : public VControl {
 public:
  // The message is string index of list (index 0: the 'STR ' resource of that number).
  VProgressIndicator(VView* parent, VPainter* painter, VResourceFile* file, sWORD list, sWORD index, sLONG maximum);
  void Draw(VPainter& painter) override;
  void AddProgress(sLONG delta);
  void SetComplete();
  sLONG GetCurrent() const { return fCurrent; }
  sLONG GetNextStep() const { return fNextStep; }
  sLONG GetBarWidth() const { return fBarWidth; }
  sLONG GetRedraws() const { return fRedraws; }

 private:
  sLONG fCurrent = 0;
  sLONG fNextStep = 0;
  sLONG fBarWidth = 0;
  sLONG fMaximum;
  VStr<255> fMessage;
  sLONG fRedraws = 0;
};

class VKeyListener : public VControl {
 public:
  // -900 watches Caps Lock, -899 Num Lock.
  VKeyListener(VView* parent, VPainter* painter, VResourceFile* file, sWORD number, sLONG command);
  void Draw(VPainter& painter) override;
  void IdleAll(bool mouseDown) override;
  void SetWatchedKey(sLONG key) { fWatchedKey = key; }
  bool IsKeyOn() const { return fKeyOn; }

 private:
  bool ReadKey() const;
  sLONG fWatchedKey = 0;
  bool fKeyOn = false;
};

}  // namespace oldbox
