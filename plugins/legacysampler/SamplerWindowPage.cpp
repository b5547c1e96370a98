// The "window" page's legacy window: a list of 10,000 rows in a scroller on the left, a check
// list of five names at the top right and, below it, two frames that trade dragged text.
#include <string>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/dragdrop/VDragDropDragger.h"
#include "legacy/toolbox/dragdrop/VDragDropProperties.h"
#include "legacy/toolbox/dragdrop/VScrap.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/strings/VUniString.h"
#include "legacy/toolbox/views/VArrayView.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VViewScroller.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/win32/gdi/Gdi.h"
#include "plugins/legacysampler/SamplerPages.h"

namespace legacysampler {

using namespace oldbox;

namespace {

constexpr sLONG kListRows = 10000;
constexpr const char* kNames[] = {"Ada", "Bruno", "Chloe", "Dara", "Emil"};

std::string TextOf(const VString& text) {
  char out[256] = {};
  text.ToCString(out, sizeof out, kCharSetMac);
  return out;
}

// A box of text that a press drags away as 'TEXT' and that takes the text dropped on it.
class TextFrame : public VFrame {
 public:
  TextFrame(VView* parent, sLONG x, sLONG y, const char* text) : VFrame(parent, x, y, 80, 30) {
    fText.SetCString(text, kCharSetMac);
    VStr<40> type;
    type.SetCString("TEXT", kCharSetMac);
    fProperties.SetKinds(1);
    fProperties.AddType(true, true, type);
  }
  VDragDropProperties* GetDragDropProperties() override { return &fProperties; }
  void Draw(VPainter& painter) override {
    painter.SetFillRGB3(255, 250, 220);
    painter.FillRect(0, 0, fWidth, fHeight);
    painter.SetLineRGB3(120, 120, 120);
    painter.FrameRect(0, 0, fWidth, fHeight);
    VStr<31> font;
    font.SetCString("DejaVu Sans", kCharSetMac);
    painter.SetFontName(font);
    painter.SetFontSize(11, false);
    painter.SetTextRGB(win32::RGB(0, 0, 0));
    painter.DrawStringInRect(fText, 1, 1, 2, 2, fWidth - 4, fHeight - 4, true);
  }
  bool MouseDown(VClic& click) override {
    VDragDropDragger dragger(this, click, 1);
    dragger.GetScrap()->PutText(fText);
    dragger.TrackMouse(false);
    return true;
  }
  void Drop(VDragger& dragger, sLONG, sLONG, VObject*) override {
    static_cast<VDragDropDragger&>(dragger).GetScrap()->GetTextInto(fText);
    Invalidate(1);
  }
  const VStr<255>& Text() const { return fText; }

 private:
  VStr<255> fText;
  VDragDropProperties fProperties;
};

class WindowPage final : public SamplerAreaWindow {
 public:
  WindowPage(QzHostCallbackProc host, int32_t reference) : SamplerAreaWindow(host, reference), fShown(5), fNames(5) {
    for (sLONG i = 1; i <= kListRows; ++i) {
      auto* row = new VStr<40>;
      row->SetCString(("Row " + std::to_string(i)).c_str(), kCharSetMac);
      fRows.AppendStringPtr(row, false);
    }
    for (sLONG i = 1; i <= 5; ++i) {
      VStr<40> name;
      name.SetCString(kNames[i - 1], kCharSetMac);
      fNames.FromString(name, i);
    }
  }
  ~WindowPage() override {
    // The views do not own the arrays, which go after them.
    if (fList) fList->RemoveAllColumns();
    if (fChecks) fChecks->RemoveAllColumns();
    DisposeWindow();
  }

  // "list from row 94, ticked Bruno, frames Left and Left"
  std::string State() const override {
    if (!fList) return "no window";
    sLONG x = 0, y = 0;
    fList->GetScrollPosition(x, y);
    std::string out = "list from row " + std::to_string(y / fList->GetRowHeight() + 1) + ", ticked";
    bool any = false;
    for (sLONG i = 1; i <= 5; ++i)
      if (fShown.GetBoolean(i)) out += std::string(any ? ", " : " ") + kNames[i - 1], any = true;
    if (!any) out += " none";
    return out + ", frames " + TextOf(fFrom->Text()) + " and " + TextOf(fTo->Text());
  }

 protected:
  void Build(VWindow& window, sLONG width, sLONG height) override {
    const sLONG half = width / 2;
    auto* listScroller = new VViewScroller(&window, true, false, false, false);
    listScroller->SetPosition(0, 0, 1);
    listScroller->SetSize(half, height, 1);
    fList = new VArrayView(listScroller, 0, 0);
    listScroller->SetContentView(fList, true);
    fList->AddColumn(&fRows, sWORD(half - 17), true);
    auto* checkScroller = new VViewScroller(&window, true, false, false, false);
    checkScroller->SetPosition(half, 0, 1);
    checkScroller->SetSize(width - half, height / 2, 1);
    fChecks = new VCheckList(checkScroller, 0, 0);
    checkScroller->SetContentView(fChecks, true);
    fChecks->SetTwoColumns(&fShown, &fNames);
    fFrom = new TextFrame(&window, half + 10, height / 2 + 20, "Left");
    fTo = new TextFrame(&window, half + 100, height / 2 + 20, "Right");
  }

 private:
  VArrayString fRows;
  VArrayBoolean fShown;
  VArrayString fNames;
  VArrayView* fList = nullptr;
  VCheckList* fChecks = nullptr;
  TextFrame* fFrom = nullptr;
  TextFrame* fTo = nullptr;
};

}  // namespace

std::unique_ptr<SamplerAreaWindow> MakeWindowPage(QzHostCallbackProc host, int32_t reference) {
  return std::make_unique<WindowPage>(host, reference);
}

}  // namespace legacysampler
