#pragma once
// What the toolbox's tests share.
#include "design/toolbox/ToolKit.h"
#include "ui/dialogs/VQzDialog.h"

// Closes the toolbox window when a page is shown.
inline void CloseToolboxWindow() {
  if (ToolKit* page = ToolKit::GetCurrentPage(); page && page->GetDialog()) {
    VQzDialog* dialog = page->GetDialog();
    dialog->Close();
    dialog->Release();
  }
}
