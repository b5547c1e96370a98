#pragma once
// What the application's panels (colours, fonts) share: one window, built when the panel is
// first shown and again after it went (all windows go with the window server), shown modally
// (RunModal: the panel's state is put back when cancelled) or beside the windows until hidden.
#include "platform/fenestra/VWindow.h"

namespace nexa {

// The building, filling and focusing of a panel that gives its own, declared at once in its class.
#define QZ_PANEL_OVERRIDES    \
  VWindow DoBuild() override; \
  void DoForget() override;   \
  void DoFill() override;     \
  void DoFocus() override;    \
  void DoHiddenBeside() override

class VPanel {
 public:
  void Show();
  // Only hides the window: a button of the panel may be what hides it.
  void Hide();
  bool IsVisible() const;
  // Shows the panel modally; true when accepted, false when cancelled (and at once when nobody
  // can act).
  bool RunModal();

 protected:
  VPanel() = default;
  virtual ~VPanel() = default;
  // Builds the window (hidden) and its frames; a null window when it cannot.
  virtual VWindow DoBuild() = 0;
  // The frames are gone with the window: pointers to them are forgotten.
  virtual void DoForget() = 0;
  // Sets the frames from the panel's state before it shows, then gives the focus after.
  virtual void DoFill() {}
  virtual void DoFocus() {}
  // A panel beside the windows was hidden (its delegate hears it).
  virtual void DoHiddenBeside() {}
  // Keeps the state before a modal run, and puts it back when cancelled.
  virtual void DoSaveState() = 0;
  virtual void DoRestoreState() = 0;

  // The OK or Cancel of the panel.
  void Finish(bool accepted);
  bool IsModal() const { return fModal; }
  // Whether the window (and so its frames) is there.
  bool HasWindow();
  VWindow GetPanelWindow() const { return fWindow; }

 private:
  void Close();
  VWindow fWindow;
  bool fBuilt = false;
  bool fModal = false, fDone = false, fAccepted = false;
};

}  // namespace nexa
