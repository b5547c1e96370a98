// The "text" page's legacy window: a styled text frame of several lines with scroll bars, a
// single-line frame under it, a word to drag into the big frame, and Copy, Paste and Bold buttons that work on the frame with the
// focus (Ctrl+B bolds too).
// What the page tells: the text of each frame, the range of the first word that is bold, and
// whether the big frame's RTF holds bold.
// The frames copy and paste through the program's clipboard (the host's clipboard selector), the
// one other programs share, while the page is open.
#include <cstdlib>
#include <string>
#include <vector>

#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/controls/VPushButton.h"
#include "legacy/toolbox/dragdrop/VDragDropDragger.h"
#include "legacy/toolbox/dragdrop/VDragDropProperties.h"
#include "legacy/toolbox/dragdrop/VScrap.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/text/VFrameTextEdit.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/fenestra/VScrap.h"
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

// The plug-in's scrap over the host's clipboard: text and RTF (text/rtf there), so other programs
// read both from a copy, and a paste takes what the clipboard holds now, styled when it has RTF.
class HostClipboardScrap final : public nexa::VScrap {
 public:
  explicit HostClipboardScrap(QzHostCallbackProc host) : fHost(host) {}

  bool Clear() override {
    QzHostCallBlock block{};
    block.param1 = QZ_CLIPBOARD_CLEAR;
    return Call(block);
  }
  bool PutData(nexa::ScrapKind kind, const void* bytes, nexa::VSize size) override {
    const int32_t hostKind = HostKind(kind);
    if (!hostKind) return false;
    QzBlock data{const_cast<void*>(bytes), int64_t(size)};
    QzHostCallBlock block{};
    block.param1 = QZ_CLIPBOARD_PUT;
    block.long1 = hostKind;
    block.handle = &data;
    return Call(block);
  }
  bool GetData(nexa::ScrapKind kind, std::vector<uint8_t>& out) const override {
    out.clear();
    const int32_t hostKind = HostKind(kind);
    if (!hostKind) return false;
    QzBlock data{nullptr, 0};
    QzHostCallBlock block{};
    block.param1 = QZ_CLIPBOARD_GET;
    block.long1 = hostKind;
    block.handle = &data;
    const bool ok = Call(block);
    if (ok && data.data && data.size > 0) {
      const auto* p = static_cast<const uint8_t*>(data.data);
      out.assign(p, p + data.size);
    }
    std::free(data.data);
    return ok;
  }
  nexa::sLONG8 GetDataSize(nexa::ScrapKind kind) const override {
    std::vector<uint8_t> data;
    return GetData(kind, data) ? nexa::sLONG8(data.size()) : -1;
  }
  void GetAllAvailableKinds(std::vector<nexa::ScrapKind>& out) const override {
    out.clear();
    std::vector<uint8_t> data;
    const nexa::ScrapKind kinds[] = {nexa::kScrapCodeText, RTFKind()};
    for (nexa::ScrapKind kind : kinds)
      if (GetData(kind, data)) out.push_back(kind);
  }

 private:
  static nexa::ScrapKind RTFKind() { return nexa::VScrapKindManager::Get()->GetCode(nexa::VString("text/rtf")); }
  // The host's four characters for a scrap kind; 0 for kinds the page does not put there.
  static int32_t HostKind(nexa::ScrapKind kind) {
    if (kind == nexa::kScrapCodeText) return QZ_CLIPBOARD_KIND('T', 'E', 'X', 'T');
    if (kind == RTFKind()) return QZ_CLIPBOARD_KIND('R', 'T', 'F', ' ');
    return 0;
  }
  bool Call(QzHostCallBlock& block) const {
    if (!fHost) return false;
    block.error = 0;
    fHost(int16_t(-QZ_HOST_CLIPBOARD), &block);
    return block.error == 0;
  }

  QzHostCallbackProc fHost;
};

// A word a press drags away, as text and as RTF (in italics).
class DraggedWord final : public VFrame {
 public:
  DraggedWord(VView* parent, sLONG x, sLONG y) : VFrame(parent, x, y, 120, 24) {
    VStr<8> type;
    type.SetCString("TEXT", kCharSetMac);
    fOffered.SetKinds(1);
    fOffered.AddType(true, false, type);
  }
  VDragDropProperties* GetDragDropProperties() override { return &fOffered; }
  void Draw(VPainter& painter) override {
    painter.SetFillRGB3(230, 240, 255);
    painter.FillRect(0, 0, fWidth, fHeight);
    VStr<31> font;
    font.SetCString("DejaVu Sans", kCharSetMac);
    painter.SetFontName(font);
    painter.SetFontSize(11, false);
    painter.SetTextRGB(win32::RGB(0, 0, 90));
    painter.DrawStringInRect(Text(kWord), 1, 1, 4, 4, fWidth - 8, fHeight - 8, true);
  }
  bool MouseDown(VClic& click) override {
    VDragDropDragger dragger(this, click, 1);
    dragger.GetScrap()->PutText(Text(kWord));
    VStr<8> rtf;
    rtf.SetCString("RTF ", kCharSetMac);
    const std::string styled = std::string("{\\rtf1\\ansi {\\i ") + kWord + "}}";
    dragger.GetScrap()->PutDataNamed(rtf, styled.data(), sLONG(styled.size()));
    dragger.TrackMouse(false);
    return true;
  }

 private:
  static constexpr const char* kWord = "Dropped ";
  VDragDropProperties fOffered;
};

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
  TextPage(QzHostCallbackProc host, int32_t reference)
      : SamplerAreaWindow(host, reference),
        fScrapBefore(nexa::VScrap::GetPublicScrap()),
        fScrap(nexa::VRefPtr<HostClipboardScrap>::Adopt(new HostClipboardScrap(host))) {
    nexa::VScrap::SetPublicScrap(fScrap.Get());
  }
  ~TextPage() override {
    DisposeWindow();
    if (nexa::VScrap::GetPublicScrap() == fScrap.Get()) nexa::VScrap::SetPublicScrap(fScrapBefore.Get());
  }

  // "Dropped Ada é€ | bold 8-11 | rtf bold italic | single: Ada"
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
    const bool bold = rtf.find("\\b") != std::string::npos, italic = rtf.find("\\i ") != std::string::npos;
    return UTF8(big) + " | bold " + std::to_string(boldFrom) + "-" + std::to_string(boldTo) + " | rtf " +
           (bold ? "bold" : "plain") + (italic ? " italic" : "") + " | single: " + UTF8(single);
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
    new DraggedWord(&window, 10, 200);
  }

 private:
  nexa::VRefPtr<nexa::VScrap> fScrapBefore;
  nexa::VRefPtr<HostClipboardScrap> fScrap;
  TextHandler fHandler;
  VFrameTextEdit* fStyled = nullptr;
  VFrameTextEdit* fSingle = nullptr;
};

}  // namespace

std::unique_ptr<SamplerAreaWindow> MakeTextPage(QzHostCallbackProc host, int32_t reference) {
  return std::make_unique<TextPage>(host, reference);
}

}  // namespace legacysampler
