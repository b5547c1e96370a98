#pragma once
// A form shown for entry in a window, from its opening to its closing: the runs of the form
// commands and of dialog records. The controller outlives the form's objects, which ask it for
// the focus as they go.
#include <functional>
#include <memory>

#include "forms/input/InputForms.h"
#include "platform/fenestra/VWindow.h"

class VDBLanguageContext;
class VFormContext;
class VQzDatabase;
class VSaisierecContentView;

class FormRun {
 public:
  FormRun(VQzDatabase* database, VDBLanguageContext* language, const VCurrentForm& reference, EFormRunKind kind,
          bool modeless);
  ~FormRun();
  FormRun(const FormRun&) = delete;
  FormRun& operator=(const FormRun&) = delete;
  saisierec* GetController() const { return fController.get(); }
  VFormContext* GetForm() const { return fForm.get(); }
  nexa::VWindow GetWindow() const { return fWindow; }
  // The form loads and shows in its window, loaded and focused; false when it does not load.
  bool Open();
  // One event or idle call; false once the entry has ended.
  bool Step();
  // After an event handled elsewhere (another form's loop): what the end of a step does.
  void AfterStep();
  // What the objects changed since the window was last drawn, drawn now (a key's change).
  void DrawChanges();
  // The unload event, then the window goes (or stays for the next form); whether it was accepted.
  // keepWindow: the window stays, empty, for the next form its process opens (a dialog's next page).
  bool Close(bool keepWindow = false);
  // Run when the entry ends accepted; false keeps the form open.
  void SetSaveOnAccept(std::function<bool()> save) { fSaveOnAccept = std::move(save); }
  // A form of no form list: made from the layout (kept by the caller while the run lasts), in a
  // window at the bounds (empty: the form's own) with the title; `prepare` sees the loaded form
  // before it shows and may refuse it, `closed` is told as the form closes.
  void SetLayoutSource(const FormLayoutSource& source) { fLayoutSource = source; }

 private:
  VQzDatabase* fDatabase;
  VDBLanguageContext* fLanguage;
  nexa::VRefPtr<VCurrentForm> fReference;
  EFormRunKind fKind;
  bool fModeless;
  std::unique_ptr<saisierec> fController;
  std::unique_ptr<VFormContext> fForm;
  nexa::VWindow fWindow;
  bool fOwnWindow = false;
  // Shown in another form's window: what that form had there, given back at the close.
  bool fHosted = false;
  nexa::VRefPtr<nexa::VContentView> fHostContent;
  saisierec* fHostController = nullptr;
  nexa::WindowID fNative = 0;
  nexa::VRefPtr<VSaisierecContentView> fContent;
  std::function<bool()> fSaveOnAccept;
  FormLayoutSource fLayoutSource;
};
