#include "app/QzLockedDialog.h"

#include "resources/VQzUserLockManager.h"
#include "database/VQzDatabase_dialQz.h"
#include "ui/dialogs/IQzDialogDelegate.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

// Owns its dialog; the dialog never deletes it. Deleting it closes and releases the dialog.
class VQzUserLockDelegate final : public IQzLockedDialog, public IQzDialogDelegate {
 public:
  explicit VQzUserLockDelegate(VValueBag& request) : fRequest(&request) {}
  ~VQzUserLockDelegate() override { VQzDialog::CloseAndReleaseDialog(&fDialog, false); }

  bool Open(const VString& message, const VString& explanation, void* parentWindow, bool retryVisible) {
    fDialog = NewDialogFromForm(GetDialogDatabase(), VString("alreadyedit"), this, false);
    if (!fDialog) return false;
    fDialog->SetTextVariable(VString("mess0"), message);
    fDialog->SetTextVariable(VString("mess1"), explanation);
    fDialog->SetObjectVisible(VString("bRetry"), false, retryVisible);
    const VWindow* parent = static_cast<const VWindow*>(parentWindow);
    if (!fDialog->OpenWindowOver(1, parent ? *parent : VWindow(), 0)) return false;
    // Titled for the developer, not by the dialog's form name.
    fDialog->SetTitle(VString("Object in Use"));
    return true;
  }

  // IQzLockedDialog
  void RunEventsOnce() override {
    if (fDialog) fDialog->RunEventsOnce();
  }
  bool IsFinished() const override { return !fDialog || fDialog->IsFinished(); }
  bool GetRetryFlag() const override { return fRetry; }

  // IQzDialogDelegate
  void ObjectClicked(VQzDialog*, sLONG, const VString& name) override {
    if (name.EqualToString(VString("bRetry"))) fRetry = true;
  }

 private:
  VRefPtr<VValueBag> fRequest;
  VQzDialog* fDialog = nullptr;
  bool fRetry = false;  // once set, stays set
};

IQzLockedDialog* NewLockedDialog(VValueBag& request, const VValueBag*, const VString& message,
                                 const VString& explanation, void* parentWindow, bool retryVisible) {
  auto* delegate = new VQzUserLockDelegate(request);
  if (!delegate->Open(message, explanation, parentWindow, retryVisible)) {
    delete delegate;
    return nullptr;
  }
  return delegate;
}

}  // namespace

void InstallLockedDialog() { SetLockedDialogFactory(&NewLockedDialog); }
