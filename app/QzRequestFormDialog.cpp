#include "app/QzRequestFormDialog.h"

#include <algorithm>
#include <string>
#include <vector>

#include "forms/objects/static/VFormObject_StaticText.h"
#include "language/interpreter/VDataSource_variable.h"
#include "language/values/VDataSource_proxy.h"
#include "language/values/ValueCell.h"
#include "ui/dialogs/IQzDialogDelegate.h"
#include "ui/dialogs/VQzDialog.h"

using namespace nexa;

namespace {

struct QzRequestForm {
  const char* form;
  const char* title;
  // Variables that are lists: the request names them once per row.
  std::vector<const char*> lists;
  // Variables the answer gives beside those the request filled: what the user types.
  std::vector<const char*> entered;
};

const QzRequestForm* FindRequestForm(const std::string& name) {
  static const QzRequestForm kForms[] = {
      {"AssistantOpenClient", "Connect to a server", {"tIPList", "tIPList2", "tIPList3"},
       {"vAddress", "vBaseName", "cTLS"}},
      {"alertrequest", "Connection lost", {}, {}},
      {"UpgradeClient", "Update", {}, {}},
      {"ServerQuit", "Quit the server", {}, {"vMessage", "vTime", "rDisconnect", "rWaitForDisc", "rDisconnectNow"}},
      {"BuildApplication", "Build Application", {}, {}},
  };
  for (const QzRequestForm& form : kForms)
    if (name == form.form) return &form;
  return nullptr;
}

VRefPtr<VDataSource_variable> ArrayVariable(VQzDialog* dialog, const std::string& name, sLONG mode) {
  return VRefPtr<VDataSource_variable>::Adopt(
      new VDataSource_variable(dialog->GetLanguageContext(), 1, VString(name.c_str()), mode));
}

class QzRequestFormDelegate final : public IQzDialogDelegate {
 public:
  QzRequestFormDelegate(const QzDialogRequest& request, const QzRequestForm& form) : fRequest(request), fForm(form) {}

  void DialogCreated(VQzDialog* dialog) override {
    for (const char* list : fForm.lists) {
      VRefPtr<VDataSource_variable> variable = ArrayVariable(dialog, list, 5);
      VDataSource_array array(variable.Get());
      array.EnsureArrayKind(VT_ARRAY_TEXT, 0);
      array.DeleteElements(1, array.GetCount());
      for (const auto& [name, text] : fRequest.texts)
        if (name == list) array.AppendText(text);
      // Nothing chosen until the user picks a row.
      array.SetSelectedElement(0);
    }
    for (const auto& [name, text] : fRequest.texts) {
      if (IsList(name)) continue;
      // A message is a static text of the form, titled with it; anything else a variable.
      const VString object(name.c_str());
      if (dynamic_cast<VFormObject_StaticText*>(dialog->FindObject(object)))
        dialog->SetObjectTitle(object, false, text);
      else if (dialog->HasObject(object))
        dialog->SetVariableFromText(object, text);
    }
    dialog->MarkVariablesChanged();
  }

  void ObjectClicked(VQzDialog*, sLONG, const VString& name) override {
    const std::string clicked = name.ToUTF8();
    if (std::find(fRequest.choices.begin(), fRequest.choices.end(), clicked) != fRequest.choices.end()) fHit = clicked;
  }

  // What the form holds as the dialog ends, whichever way it ends.
  void DialogClosing(VQzDialog* dialog) override {
    std::vector<std::string> names;
    for (const auto& [name, text] : fRequest.texts) names.push_back(name);
    for (const char* list : fForm.lists) names.emplace_back(list);
    for (const char* name : fForm.entered) names.emplace_back(name);
    for (const std::string& name : names) {
      if (std::any_of(fValues.begin(), fValues.end(), [&](const auto& value) { return value.first == name; })) continue;
      if (IsList(name)) {
        VRefPtr<VDataSource_variable> variable = ArrayVariable(dialog, name, 4);
        fValues.emplace_back(name, VString(std::to_string(VDataSource_array(variable.Get()).GetSelectedElement()).c_str()));
      } else if (dialog->HasObject(VString(name.c_str()))) {
        fValues.emplace_back(name, dialog->ShownText(VString(name.c_str())));
      }
    }
  }

  QzDialogAnswer Answer(bool accepted) const {
    QzDialogAnswer answer;
    answer.hit = fHit;
    answer.cancelled = !accepted;
    answer.values = fValues;
    return answer;
  }

 private:
  bool IsList(const std::string& name) const {
    return std::any_of(fForm.lists.begin(), fForm.lists.end(), [&](const char* list) { return name == list; });
  }

  const QzDialogRequest& fRequest;
  const QzRequestForm& fForm;
  std::string fHit;
  std::vector<std::pair<std::string, VString>> fValues;
};

}  // namespace

bool AnswerWithRequestForm(const QzDialogRequest& request, QzDialogAnswer& answer) {
  const QzRequestForm* form = FindRequestForm(request.form);
  if (!form) return false;
  QzRequestFormDelegate delegate(request, *form);
  const int shown = RunProgramDialogForm(VString(form->form), VString(form->title), delegate);
  if (shown < 0) return false;
  answer = delegate.Answer(shown == 1);
  return true;
}
