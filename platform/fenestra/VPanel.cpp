#include "platform/fenestra/VPanel.h"

#include "platform/fenestra/VApplication.h"

namespace nexa {

bool VPanel::HasWindow() {
  if (fBuilt && fWindow.IsNull()) {
    fBuilt = false;
    DoForget();
  }
  return fBuilt;
}

void VPanel::Show() {
  if (!HasWindow()) {
    fWindow = DoBuild();
    if (fWindow.IsNull()) return;
    fBuilt = true;
    fWindow.SetCloseHandler([this](VWindow&) { Finish(false); });
  }
  DoFill();
  fWindow.Show();
  DoFocus();
  fWindow.Update();
}

void VPanel::Hide() {
  if (!IsVisible()) return;
  fWindow.Hide();
  if (!fModal) DoHiddenBeside();
}

bool VPanel::IsVisible() const { return !fWindow.IsNull() && fWindow.IsVisible(); }

void VPanel::Close() {
  if (!HasWindow()) return;
  fWindow.Close();
  fBuilt = false;
  DoForget();
}

void VPanel::Finish(bool accepted) {
  fAccepted = accepted;
  fDone = true;
  if (!fModal) Hide();
  // Finished from another process: its loop, parked meanwhile, looks again.
  VApplication::WakeModalLoops();
}

bool VPanel::RunModal() {
  Hide();
  Close();
  fModal = true;
  fDone = fAccepted = false;
  DoSaveState();
  Show();
  if (HasWindow()) {
    VWindow window = fWindow;
    VApplication::RunModalWhileSomeoneActs([&] { return fDone || window.IsNull(); });
  }
  Close();
  fModal = false;
  if (!fAccepted) DoRestoreState();
  return fAccepted;
}

}  // namespace nexa
