#include "app/QzDialogWindow.h"

#include <algorithm>

#include "platform/fenestra/VApplication.h"
#include "platform/fenestra/VView.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VFont.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/winsys/WindowServerKeys.h"

using namespace nexa;

namespace {

constexpr GReal kWidth = 380;
constexpr GReal kMargin = 16;
constexpr GReal kButtonWidth = 84;
constexpr GReal kButtonHeight = 26;
constexpr GReal kEntryHeight = 24;
constexpr GReal kFontSize = 13;

VFont* RetainDialogFont() { return VFont::RetainFont(VString("Arial"), 0, kFontSize); }

void UseDialogFont(VGraphicContext* gc) {
  VRefPtr<VFont> font = VRefPtr<VFont>::Adopt(RetainDialogFont());
  gc->SetFont(font.Get());
}

// A text of the dialog, wrapped to its width.
class DialogText : public VFrame {
 public:
  DialogText(const VRect& bounds, const VString& text) : VFrame(bounds), fText(text) {}
  void DoDraw(VGraphicContext* gc, const VRect&) override {
    UseDialogFont(gc);
    gc->SetTextColor(VColor(0, 0, 0));
    gc->DrawTextBox(fText, AL_LEFT, AL_TOP, VRect(0, 0, GetBounds().GetWidth(), GetBounds().GetHeight()));
  }

 private:
  VString fText;
};

// A one-line entry: typed characters go at its end, Backspace takes the last one off.
class DialogEntry : public VUserFrame {
 public:
  DialogEntry(const VRect& bounds, const VString& text) : VUserFrame(bounds), fText(text) { SetCursorID(ECursor::IBeam); }
  const VString& GetText() const { return fText; }
  void DoDraw(VGraphicContext* gc, const VRect&) override {
    const VRect box(0, 0, GetBounds().GetWidth(), GetBounds().GetHeight());
    gc->SetFillColor(VColor(255, 255, 255));
    gc->FillRect(box);
    gc->SetLineColor(IsFocused() ? VColor(40, 100, 200) : VColor(130, 130, 130));
    gc->SetLineWidth(1);
    gc->FrameRect(VRect(0.5, 0.5, box.GetWidth() - 1, box.GetHeight() - 1));
    UseDialogFont(gc);
    gc->SetTextColor(VColor(0, 0, 0));
    gc->DrawText(fText, VPoint(5, box.GetHeight() / 2 + kFontSize / 3));
    if (IsFocused()) {
      const GReal x = 5 + gc->GetTextWidth(fText) + 1;
      gc->DrawLine(x, 4, x, box.GetHeight() - 4);
    }
  }
  bool DoKeyDown(VKeyEvent* event) override {
    if (event->GetKeyCode() == kKeyBackspace) {
      if (!fText.IsEmpty()) fText.Truncate(fText.GetLength() - (IsLowSurrogate(fText) ? 2 : 1));
      Invalidate();
      return true;
    }
    if (event->GetText().IsEmpty()) return false;  // Return, Tab, Escape... go to the dialog
    fText.AppendString(event->GetText());
    Invalidate();
    return true;
  }

 private:
  static bool IsLowSurrogate(const VString& text) {
    const UniChar last = text.View().back();
    return text.GetLength() >= 2 && last >= 0xDC00 && last < 0xE000;
  }
  VString fText;
};

// A push button; the default one has a heavier border.
class DialogButton : public VUserFrame {
 public:
  DialogButton(const VRect& bounds, const VString& label, bool isDefault, std::function<void()> press)
      : VUserFrame(bounds), fLabel(label), fDefault(isDefault), fPress(std::move(press)) {}
  void DoDraw(VGraphicContext* gc, const VRect&) override {
    const VRect box(0, 0, GetBounds().GetWidth(), GetBounds().GetHeight());
    gc->SetFillColor(VColor(236, 236, 236));
    gc->FillRoundRect(box, 4, 4);
    gc->SetLineColor(fDefault ? VColor(40, 100, 200) : VColor(120, 120, 120));
    gc->SetLineWidth(fDefault ? 2 : 1);
    const GReal inset = fDefault ? 1 : 0.5;
    gc->FrameRect(VRect(inset, inset, box.GetWidth() - 2 * inset, box.GetHeight() - 2 * inset));
    UseDialogFont(gc);
    gc->SetTextColor(VColor(0, 0, 0));
    gc->DrawTextBox(fLabel, AL_CENTER, AL_CENTER, box);
  }
  bool DoClick(const VPoint&, VMouseEvent*) override {
    fPress();
    return true;
  }
  bool DoKeyDown(VKeyEvent* event) override {
    if (event->GetKeyCode() != kKeySpace) return false;
    fPress();
    return true;
  }
  void Press() { fPress(); }

 private:
  VString fLabel;
  bool fDefault;
  std::function<void()> fPress;
};

// The dialog's content: Return and Enter press the default button, Escape cancels, Tab moves
// the focus to the next field or button.
class DialogContent : public VContentView {
 public:
  std::function<void()> fAccept, fCancel;
  std::vector<VFrame*> fFocusOrder;
  bool DoKeyDown(VKeyEvent* event) override {
    switch (event->GetKeyCode()) {
      case kKeyReturn:
      case kKeyEnter:
        fAccept();
        return true;
      case kKeyEscape:
        fCancel();
        return true;
      case kKeyTab: {
        if (fFocusOrder.empty()) return true;
        auto it = std::find(fFocusOrder.begin(), fFocusOrder.end(), GetWindow().GetFocusFrame());
        const size_t at = it == fFocusOrder.end() ? 0 : size_t(it - fFocusOrder.begin());
        const size_t n = fFocusOrder.size();
        fFocusOrder[event->IsShiftKeyDown() ? (at + n - 1) % n : (at + 1) % n]->TakeFocus();
        return true;
      }
      default:
        return false;
    }
  }
};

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
  return VString(form.c_str());
}

QzDialogAnswer QzWindowDialogResponder::Answer(const QzDialogRequest& request) {
  QzDialogAnswer answer;
  IWindowServer* server = GetWindowServer();
  if (!server) return answer;
  // Measures the texts to lay the dialog out, top to bottom.
  VRefPtr<VGraphicContext> measure = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::CreateForComputingMetrics());
  UseDialogFont(measure.Get());
  VRefPtr<DialogContent> content = VRefPtr<DialogContent>::Adopt(new DialogContent());
  content->SetBackgroundColor(VColor(246, 246, 246));
  std::vector<std::pair<std::string, VRefPtr<DialogEntry>>> entries;
  GReal y = kMargin;
  const GReal inner = kWidth - 2 * kMargin;
  for (const auto& [name, text] : request.texts) {
    if (IsButtonTitle(request, name) || name == "title") continue;
    if (IsEntry(name)) {
      auto entry = VRefPtr<DialogEntry>::Adopt(new DialogEntry(VRect(kMargin, y, inner, kEntryHeight), text));
      entry->SetName(VString(name.c_str()));
      content->AddChild(entry.Get());
      content->fFocusOrder.push_back(entry.Get());
      entries.emplace_back(name, entry);
      y += kEntryHeight + 10;
    } else if (!text.IsEmpty()) {
      VRect box(0, 0, inner, 0);
      measure->GetTextBoxBounds(text, box);
      auto label = VRefPtr<DialogText>::Adopt(new DialogText(VRect(kMargin, y, inner, box.GetHeight() + 2), text));
      label->SetName(VString(name.c_str()));
      content->AddChild(label.Get());
      y += box.GetHeight() + 12;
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
  GReal x = kWidth - kMargin - kButtonWidth;
  for (const std::string& choice : request.choices) {
    auto button = VRefPtr<DialogButton>::Adopt(new DialogButton(
        VRect(x, y, kButtonWidth, kButtonHeight), ButtonTitle(request, choice), choice == request.defaultChoice,
        [&finish, choice, cancelChoice] { finish(choice, choice == cancelChoice); }));
    button->SetName(VString(choice.c_str()));
    content->AddChild(button.Get());
    content->fFocusOrder.push_back(button.Get());
    x -= kButtonWidth + 10;
  }
  const GReal height = y + kButtonHeight + kMargin;
  std::vector<VRect> screens;
  server->GetScreenBounds(screens);
  const VRect screen = screens.empty() ? VRect(0, 0, 1024, 768) : screens.front();
  const VRect bounds(screen.GetX() + int((screen.GetWidth() - kWidth) / 2),
                     screen.GetY() + int((screen.GetHeight() - height) / 3), kWidth, height);
  VString title = TitleOfForm(request.form);
  for (const auto& [name, text] : request.texts)
    if (name == "title" && !text.IsEmpty()) title = text;
  VWindow window = VWindow::Create(EWindowKind::Dialog, bounds, title);
  if (window.IsNull()) return answer;
  window.AttachContentView(content.Get());
  window.SetCloseHandler([&](VWindow&) { cancelChoice.empty() ? finish(request.defaultChoice, false) : finish(cancelChoice, true); });
  window.Show();
  if (!content->fFocusOrder.empty()) content->fFocusOrder.front()->TakeFocus();
  window.Update();
  // Nobody is left once no user may act and what the last action gave the server is handled.
  auto nobodyLeft = [&] {
    if (fWaitForUser && fWaitForUser()) return false;
    IWindowServer* current = GetWindowServer();
    if (!current) return true;
    current->Sync();
    return !current->HasPendingEvents();
  };
  if (!nobodyLeft()) VApplication::RunModalLoop([&] { return done || window.IsNull() || nobodyLeft(); });
  if (!done) finish(std::string(), false);  // nobody to ask: the default choice
  window.Close();
  return answer;
}
