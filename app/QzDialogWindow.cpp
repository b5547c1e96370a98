#include "app/QzDialogWindow.h"

#include <algorithm>
#include <cctype>
#include <memory>

#include "app/QzRequestFormDialog.h"
#include "app/base/taskuser.h"
#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VColorPanel.h"
#include "platform/fenestra/VDialogControls.h"
#include "platform/fenestra/VFileDialog.h"
#include "ui/VMenuBarState.h"

using namespace nexa;

namespace {

constexpr GReal kMinWidth = 380;
constexpr GReal kMargin = 16;
constexpr GReal kButtonWidth = 84;
constexpr GReal kButtonHeight = 26;
constexpr GReal kEntryHeight = 24;

// "bOK" shows "OK".
VString ButtonTitle(const QzDialogRequest& request, const std::string& choice) {
  for (const auto& [name, text] : request.texts)
    if (name == choice && !text.IsEmpty()) return text;
  if (choice.size() > 1 && choice[0] == 'b' && std::isupper(static_cast<unsigned char>(choice[1])))
    return VString(choice.substr(1).c_str());
  return VString(choice.c_str());
}

bool IsEntry(const std::string& name) { return name.rfind("Ent", 0) == 0 || name == "os_request"; }
bool IsButtonTitle(const QzDialogRequest& request, const std::string& name) {
  return std::find(request.choices.begin(), request.choices.end(), name) != request.choices.end();
}

}  // namespace

QzWindowDialogResponder::QzWindowDialogResponder(std::function<bool()> waitForUser)
    : fWaitForUser(std::move(waitForUser)) {}

VString QzWindowDialogResponder::TitleOfForm(const std::string& form) {
  if (form == "attention" || form == "alert" || form == "NoIconQuickAlert") return VString("Alert");
  if (form == "daccord" || form == "doconfirm") return VString("Confirm");
  if (form == "Ask2" || form == "os_request") return VString("Request");
  if (form == "ChooseDataFile") return VString("Data file");
  if (form == "s_mess" || form == "ErrorRuntime") return VString("Runtime error");
  return VString(form.c_str());
}

QzDialogAnswer QzWindowDialogResponder::AnswerFileDialog(const QzDialogRequest& request) {
  std::unique_ptr<VFileDialog> dialog;
  if (request.Text("kind") == VString("save"))
    dialog = std::make_unique<VPutFileDialog>();
  else
    dialog = std::make_unique<VGetFileDialog>();
  if (request.form == "folder_dialog") dialog->SetFlags(kFileDialogChooseFolder);
  if (!request.Text("folder").IsEmpty()) dialog->SetDefaultFolder(VFilePath(request.Text("folder")).ToFolder());
  dialog->SetDefaultFileName(request.Text("name"));
  dialog->SetMessage(request.Text("prompt"));
  std::vector<std::string> types;
  std::string type;
  for (char c : request.Text("types").ToUTF8() + ";") {
    if (c != ';' && c != ',') {
      type += c;
      continue;
    }
    if (!type.empty()) types.push_back(type);
    type.clear();
  }
  dialog->SetFileTypes(types);
  // The file dialog waits for the same people as the other dialogs.
  auto previous = VApplication::SetUserPresence(fWaitForUser ? fWaitForUser : [] { return false; });
  VFilePath path;
  const bool chosen = dialog->Run(path);
  VApplication::SetUserPresence(previous);
  QzDialogAnswer answer;
  answer.hit = chosen ? "ok" : "cancel";
  answer.cancelled = !chosen;
  if (chosen) answer.values.emplace_back("path", path.GetPath());
  return answer;
}

QzDialogAnswer QzWindowDialogResponder::AnswerColorDialog(const QzDialogRequest& request) {
  VColorPanel* panel = VColorPanel::Get();
  VColor start;
  if (!VColorPanel::ParseHex(request.Text("color"), start)) start = VColor(0, 0, 0);
  // A modal run needs no delegate; one left from a panel shown beside the windows waits.
  IColorPanelDelegate* delegate = panel->GetDelegate();
  panel->SetDelegate(nullptr);
  panel->SetForeColor(start);
  panel->SetTitle(request.Text("title").IsEmpty() ? VString("Colours") : request.Text("title"));
  auto previous = VApplication::SetUserPresence(fWaitForUser ? fWaitForUser : [] { return false; });
  const bool chosen = panel->RunModal();
  VApplication::SetUserPresence(previous);
  panel->SetDelegate(delegate);
  QzDialogAnswer answer;
  answer.hit = chosen ? "ok" : "cancel";
  answer.cancelled = !chosen;
  if (chosen) answer.values.emplace_back("color", VColorPanel::FormatHex(panel->GetForeColor()));
  return answer;
}

QzDialogAnswer QzWindowDialogResponder::Answer(const QzDialogRequest& request) {
  // The process's menus wait while the dialog is up.
  StMenuBarState menus(true);
  if (request.form == "file_dialog" || request.form == "folder_dialog") return AnswerFileDialog(request);
  if (request.form == "color_dialog") return AnswerColorDialog(request);
  QzDialogAnswer answer;
  if (AnswerWithRequestForm(request, answer)) return answer;
  IWindowServer* server = GetWindowServer();
  if (!server) return answer;
  // Lays the dialog out top to bottom, wide enough for its row of buttons.
  const GReal width = std::max(kMinWidth, 2 * kMargin + GReal(request.choices.size()) * (kButtonWidth + 10) - 10);
  VRefPtr<VDialogContentView> content = VRefPtr<VDialogContentView>::Adopt(new VDialogContentView());
  content->SetBackgroundColor(VColor(246, 246, 246));
  std::vector<std::pair<std::string, VRefPtr<VDialogEntry>>> entries;
  GReal y = kMargin;
  const GReal inner = width - 2 * kMargin;
  for (const auto& [name, text] : request.texts) {
    if (IsButtonTitle(request, name) || name == "title") continue;
    if (IsEntry(name)) {
      auto entry = VRefPtr<VDialogEntry>::Adopt(new VDialogEntry(VRect(kMargin, y, inner, kEntryHeight), text));
      entry->SetName(VString(name.c_str()));
      content->AddChild(entry.Get());
      content->fFocusOrder.push_back(entry.Get());
      entries.emplace_back(name, entry);
      y += kEntryHeight + 10;
    } else if (!text.IsEmpty()) {
      const GReal height = VStaticText::MeasureHeight(text, inner);
      auto label = VRefPtr<VStaticText>::Adopt(new VStaticText(VRect(kMargin, y, inner, height + 2), text));
      label->SetName(VString(name.c_str()));
      content->AddChild(label.Get());
      y += height + 12;
    }
  }
  bool done = false;
  auto finish = [&](const std::string& hit, bool cancelled) {
    if (done) return;
    done = true;
    answer.hit = hit;
    answer.cancelled = cancelled;
    for (const auto& [name, entry] : entries) answer.values.emplace_back(name, entry->GetText());
  };
  const std::string cancelChoice = std::find(request.choices.begin(), request.choices.end(), "bCancel") != request.choices.end()
                                       ? "bCancel"
                                       : std::string();
  content->fAccept = [&] { finish(request.defaultChoice, false); };
  content->fCancel = [&] {
    if (!cancelChoice.empty()) finish(cancelChoice, true);
  };
  // Buttons right-aligned, the first choice rightmost.
  y += 4;
  GReal x = width - kMargin - kButtonWidth;
  for (const std::string& choice : request.choices) {
    auto button = VRefPtr<VPushButton>::Adopt(new VPushButton(
        VRect(x, y, kButtonWidth, kButtonHeight), ButtonTitle(request, choice), choice == request.defaultChoice,
        [&finish, choice, cancelChoice] { finish(choice, choice == cancelChoice); }));
    button->SetName(VString(choice.c_str()));
    content->AddChild(button.Get());
    content->fFocusOrder.push_back(button.Get());
    x -= kButtonWidth + 10;
  }
  const GReal height = y + kButtonHeight + kMargin;
  VString title = TitleOfForm(request.form);
  for (const auto& [name, text] : request.texts)
    if (name == "title" && !text.IsEmpty()) title = text;
  VWindow window = CreateCenteredDialog(width, height, title);
  if (window.IsNull()) return answer;
  window.AttachContentView(content.Get());
  window.SetCloseHandler([&](VWindow&) { cancelChoice.empty() ? finish(request.defaultChoice, false) : finish(cancelChoice, true); });
  window.Show();
  if (!content->fFocusOrder.empty()) content->fFocusOrder.front()->TakeFocus();
  window.Update();
  StModalWindow modal(window.GetNativeWindow());
  VApplication::RunModalWhileSomeoneActs([&] { return done || window.IsNull(); },
                                         fWaitForUser ? fWaitForUser : [] { return false; });
  if (!done) {
    // A process asked to stop must not go on as if the user had agreed: it takes the cancel
    // choice where there is one. Otherwise nobody is there to ask: the default choice.
    const taskuser* user = GetCurrentTaskUser();
    if (user && user->IsAbortRequested() && !cancelChoice.empty())
      finish(cancelChoice, true);
    else
      finish(std::string(), false);
  }
  window.Close();
  return answer;
}
