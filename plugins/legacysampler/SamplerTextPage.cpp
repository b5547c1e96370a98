// The "text" page's legacy window: a styled text frame of several lines with scroll bars, a
// single-line frame under it, and Copy, Paste and Bold buttons that work on the frame with the
// focus (Ctrl+B bolds too, when the form hands the plug-in the key).
// What the page tells: the text of each frame, the range of the first word that is bold, and
// whether the big frame's RTF holds bold.
#include <string>

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/controls/VPushButton.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/text/VFrameTextEdit.h"
#include "legacy/toolbox/views/VWindow.h"
#include "plugins/legacysampler/SamplerPages.h"

namespace legacysampler {

using namespace oldbox;

namespace {

enum : sLONG { kCopy = 1, kPaste, kBold, kCommandCount };

class Text : public VStr<255> {
 public:
  explicit Text(const char* s) { SetCString(s, kCharSetMac); }
};

std::string UTF8(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) {
    if (c < 0x80) {
      out += char(c == u'\r' ? u'/' : c);
    } else if (c < 0x800) {
      out += char(0xC0 | (c >> 6));
      out += char(0x80 | (c & 0x3F));
    } else {
      out += char(0xE0 | (c >> 12));
      out += char(0x80 | ((c >> 6) & 0x3F));
      out += char(0x80 | (c & 0x3F));
    }
  }
  return out;
}

class TextHandler final : public VWindowHandler {
 public:
  TextHandler() : fCommands(kCommandCount + 1) {
    fCommands.AddCommand(kCopy, "Copy");
    fCommands.AddCommand(kPaste, "Paste");
    fCommands.AddCommand(kBold, "Bold");
  }
  void Attach(VWindow* window) override { fWindow = window; }
  void Detach(VWindow*) override { fWindow = nullptr; }
  VCommand* FindCommand(sLONG number) override { return fCommands.GetCommand(number); }
  intptr_t HandleNotify(VFrame*, sLONG message, void*) override {
    // The buttons work on the frame that has the focus.
    VFrameTextEdit* target = fWindow ? dynamic_cast<VFrameTextEdit*>(fWindow->GetFocus()) : nullptr;
    if (!target) target = fDefault;
    if (!target) return message > 0 ? 1 : 0;
    if (message == kCopy) target->Copy();
    if (message == kPaste) target->Paste();
    if (message == kBold) {
      sWORD bold = 0;
      target->GetBold(bold, 1);
      target->SetBold(!bold, 1);
      target->Invalidate(1);
    }
    return message > 0 ? 1 : 0;
  }

  VCommandMgr fCommands;
  VWindow* fWindow = nullptr;
  VFrameTextEdit* fDefault = nullptr;
};

class TextPage final : public SamplerAreaWindow {
 public:
  using SamplerAreaWindow::SamplerAreaWindow;
  ~TextPage() override { DisposeWindow(); }

  // "Ada é€ | bold 0-3 | rtf bold | single: Ada"
  std::string State() const override {
    if (!fStyled || !fSingle) return "no text";
    std::u16string big, single;
    fStyled->GetText(big);
    fSingle->GetText(single);
    sLONG boldFrom = -1, boldTo = -1;
    for (sLONG i = 0; i < sLONG(big.size()); ++i) {
      fStyled->SetSelection(i, i + 1);
      sWORD bold = 0;
      if (fStyled->GetBold(bold, 1) == 0 && bold) {
        if (boldFrom < 0) boldFrom = i;
        boldTo = i + 1;
      } else if (boldFrom >= 0) {
        break;
      }
    }
    std::string rtf;
    fStyled->GetStyledText(rtf);
    return UTF8(big) + " | bold " + std::to_string(boldFrom) + "-" + std::to_string(boldTo) + " | rtf " +
           (rtf.find("\\b") != std::string::npos ? "bold" : "plain") + " | single: " + UTF8(single);
  }

 protected:
  VWindowHandler* Handler() override { return &fHandler; }

  void Build(VWindow& window, sLONG width, sLONG) override {
    // Multi-line, both scroll bars, automatic vertical scrolling, Return for new lines, enabled,
    // shown, word wrap, rich text, drops.
    fStyled = new VFrameTextEdit(&window, 0x1 | 0x2 | 0x4 | 0x8 | 0x80 | 0x20000 | 0x40000 | 0x80000 | 0x200000 | 0x1000000,
                                 10, 10, width - 20, 150);
    fHandler.fDefault = fStyled;
    // One line that scrolls sideways.
    fSingle = new VFrameTextEdit(&window, 0x10 | 0x20000 | 0x40000 | 0x200000, 10, 170, 250, 22);
    auto place = [](auto* control, sLONG x, sLONG y, sLONG w, sLONG h) {
      control->SetPosition(x, y, 0);
      control->SetSize(w, h, 0);
      return control;
    };
    place(new VPushButton(&window, nullptr, static_cast<VIcon*>(nullptr), Text("Copy"), kCopy), 270, 169, 60, 24);
    place(new VPushButton(&window, nullptr, static_cast<VIcon*>(nullptr), Text("Paste"), kPaste), 336, 169, 60, 24);
    place(new VPushButton(&window, nullptr, static_cast<VIcon*>(nullptr), Text("Bold"), kBold), 270, 199, 60, 24);
  }

 private:
  TextHandler fHandler;
  VFrameTextEdit* fStyled = nullptr;
  VFrameTextEdit* fSingle = nullptr;
};

}  // namespace

std::unique_ptr<SamplerAreaWindow> MakeTextPage(QzHostCallbackProc host, int32_t reference) {
  return std::make_unique<TextPage>(host, reference);
}

}  // namespace legacysampler
