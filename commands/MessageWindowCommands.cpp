// Messages written into the process's top window: Message, Go to position, Erase window, and a
// record shown with its input form.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "app/base/VWindowStack.h"
#include "commands/CommandHandlers.h"
#include "language/interpreter/CommandParameters.h"
#include "commands/DatabaseParameters.h"
#include "commands/FormParameters.h"
#include "commands/MessageWindow.h"
#include "database/VDBTableContext.h"
#include "design/VCurrentForm.h"
#include "forms/objects/FormObjectEvents.h"
#include "forms/VPrintingFormContext.h"
#include "forms/objects/FormObjectPasses.h"
#include "platform/pictor/VDrawSurface.h"
#include "forms/input/VQzEventDispatcher.h"
#include "platform/fenestra/VWindow.h"
#include "platform/pictor/VGraphicContext.h"
#include "runtime/QzProcessAPI.h"
#include "runtime/VQzLegacyGlobals.h"

using nexa::GReal;
using nexa::sLONG;
using nexa::VRect;
using nexa::VString;

namespace {

// The box of box mode, in the window's content.
constexpr GReal kBoxLeft = 60, kBoxTop = 40, kBoxSideMargins = 120, kBoxHeight = 180;

nexa::VFont* RetainMessageFont() { return nexa::VFont::RetainStdFont(nexa::VFont::STDF_APPLICATION); }

}  // namespace

VMessageView::VMessageView() : fFont(nexa::VRefPtr<nexa::VFont>::Adopt(RetainMessageFont())), fMetrics(fFont.Get()) {
  fCharWidth = fMetrics.GetTextWidth(VString("m"));
  fLineHeight = GReal(fMetrics.GetNormalizedTextHeight());
  fAscent = std::ceil(fMetrics.GetAscent());
}

VMessageView::~VMessageView() = default;

VRect VMessageView::Frame() const {
  nexa::VWindow window = GetWindow();
  return window.IsNull() ? VRect() : window.GetContentRect();
}

void VMessageView::NewLine() {
  const VRect frame = Frame();
  fPen = nexa::VPoint(0, fPen.GetY() + fLineHeight);
  if (frame.GetBottom() >= fPen.GetY() + fLineHeight) return;
  // At the bottom the lines written move up by one line; the top one leaves.
  for (Piece& piece : fPieces) piece.y -= fLineHeight;
  fPieces.erase(std::remove_if(fPieces.begin(), fPieces.end(), [](const Piece& p) { return p.y < 0; }), fPieces.end());
  fPen.SetY(fPen.GetY() - fLineHeight);
}

void VMessageView::Write(const VString& text, bool box) {
  if (box) {
    fBox = true;
    fBoxText = text;
  } else {
    if (fBox) {
      fBox = false;
      fBoxText.Clear();
    }
    const VRect frame = Frame();
    const GReal right = frame.GetRight(), bottom = frame.GetBottom();
    if (!frame.HitTest(fPen)) Erase();
    if (right > 10 && bottom > 12) {
      sLONG at = 0;
      const sLONG length = text.GetLength();
      while (at < length) {
        sLONG lineEnd = at;
        while (lineEnd < length && text.GetUniChar(lineEnd + 1) != 13) ++lineEnd;
        VString line = text.GetSubString(at + 1, lineEnd - at);
        while (!line.IsEmpty()) {
          VString chunk = line;
          bool wraps = false;
          if (fPen.GetX() + fMetrics.GetTextWidth(line) > right) {
            // The longest start of the line that still fits; one character at least.
            sLONG fit = 0;
            while (fit < line.GetLength() && fPen.GetX() + fMetrics.GetTextWidth(line.GetSubString(1, fit + 1)) <= right)
              ++fit;
            if (fit == 0 && fPen.GetX() == 0) fit = 1;
            chunk = line.GetSubString(1, fit);
            wraps = true;
          }
          if (!chunk.IsEmpty()) {
            fPieces.push_back({fPen.GetX(), fPen.GetY(), chunk});
            fPen.SetX(fPen.GetX() + fMetrics.GetTextWidth(chunk));
          }
          if (wraps) NewLine();
          line = line.GetSubString(chunk.GetLength() + 1, line.GetLength() - chunk.GetLength());
        }
        if (lineEnd < length) NewLine();  // the line ended with a carriage return
        at = lineEnd + 1;
      }
    }
  }
  Invalidate();
}

void VMessageView::MoveTo(GReal column, GReal line) {
  const VRect frame = Frame();
  GReal x = fCharWidth * std::max<GReal>(column, 0);
  if (x + fCharWidth > frame.GetRight()) x = frame.GetRight() - fCharWidth;
  GReal y = fLineHeight * std::max<GReal>(line, 0);
  if (y + fLineHeight > frame.GetBottom()) y = frame.GetBottom() - fLineHeight;
  fPen = nexa::VPoint(std::max<GReal>(x, 0), std::max<GReal>(y, 0));
}

void VMessageView::ShowRecord(nexa::VPictureData* picture) {
  fRecord.Set(picture);
  Invalidate();
}

void VMessageView::Erase() {
  fPen = nexa::VPoint();
  fRecord = nullptr;
  fPieces.clear();
  fBox = false;
  fBoxText.Clear();
  Invalidate();
}

void VMessageView::DoDraw(nexa::VGraphicContext* gc, const VRect& updateRect) {
  VContentView::DoDraw(gc, updateRect);
  gc->SaveContext();
  if (fRecord) {
    nexa::VRect bounds = fRecord->GetBounds();
    gc->DrawPictureData(fRecord.Get(), nexa::VRect(0, 0, bounds.GetWidth(), bounds.GetHeight()));
  }
  gc->SetFont(fFont.Get());
  gc->SetTextColor(nexa::VColor(0, 0, 0));
  if (fBox) {
    const VRect frame = Frame();
    VRect box(kBoxLeft, kBoxTop, std::max<GReal>(frame.GetWidth() - kBoxSideMargins, 0), kBoxHeight);
    VRect outline = box;
    outline.Inset(2, 2);
    gc->SetLineColor(nexa::VColor(0, 0, 0));
    VRect shadow = outline;
    shadow.Offset(1, 1);
    gc->QDFrameRect(shadow);
    gc->QDFrameRect(outline);
    outline.Inset(6, 6);
    gc->DrawTextBox(fBoxText, nexa::AL_LEFT, nexa::AL_TOP, outline);
  } else {
    for (const Piece& piece : fPieces) gc->DrawText(piece.text, nexa::VPoint(piece.x, piece.y + fAscent));
  }
  gc->RestoreContext();
}

VMessageView* GetMessageView(const nexa::VWindow& window) {
  if (window.IsNull() || GetWindowFormController(window.GetNativeWindow())) return nullptr;
  if (auto* view = dynamic_cast<VMessageView*>(window.GetContentView())) return view;
  auto view = nexa::VRefPtr<VMessageView>::Adopt(new VMessageView());
  nexa::VWindow target = window;
  target.AttachContentView(view.Get());
  return view.Get();
}

namespace {

// The process's top window, and whether the process has more than one (typewriter mode).
VMessageView* ProcessMessageView(bool* outTypewriter) {
  const VWindowStack& stack = VWindowStack::OfProcess(CurrentProcessNumber());
  if (outTypewriter) *outTypewriter = stack.GetLevel() > 1;
  nexa::VWindow top = stack.GetTopWindow();
  if (!top.IsNull() && !top.IsVisible()) top.Show();
  return GetMessageView(top);
}

void ShowNow(VMessageView* view) {
  nexa::VWindow window = view->GetWindow();
  window.Invalidate();
  window.Update();
}

}  // namespace

// 88
void Command_88(CommandCall& call, sLONG) {
  VString text;
  GetTextParameter(call, 1, text);
  bool typewriter = false;
  if (GetPendingLanguageErrorCode() != 0) return;
  VMessageView* view = ProcessMessageView(&typewriter);
  if (!view) {
    // A process without a window (a headless run, a server) shows its messages as output lines.
    std::string line = text.ToUTF8();
    std::replace(line.begin(), line.end(), '\r', '\n');
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
    return;
  }
  view->Write(text, !typewriter);
  ShowNow(view);
}

// 161: column, then line.
void Command_161(CommandCall& call, sLONG) {
  const double column = GetRealParameter(call, 1), line = GetRealParameter(call, 2);
  if (GetPendingLanguageErrorCode() != 0) return;
  if (VMessageView* view = ProcessMessageView(nullptr)) view->MoveTo(GReal(column), GReal(line));
}

// 105: the current record of the table, drawn with its input form in the message window.
void Command_105(CommandCall& call, sLONG) {
  sLONG table = 0;
  ReadTableParameter(call, 1, &table, true);
  if (GetPendingLanguageErrorCode() != 0 || table <= 0) return;
  VDBTableContext* context = TableContextForNumber(call, table);
  if (!context || !context->HasCurrentRecord()) return;
  nexa::VRefPtr<VCurrentForm> form = InputFormOf(context);
  if (!form->HasForm()) return;
  VMessageView* view = ProcessMessageView(nullptr);
  if (!view) return;
  VDisplayRecordFormContext record(GetCallDatabase(call), GetCallLanguageContext(call), context->GetTableProxy(), 0);
  if (!record.LoadFormFromReference(*form, 1, 1, 0)) return;
  record.CallFormMethod(kFormEventLoad);
  PrepareFormObjects(record);
  auto surface = nexa::VRefPtr<nexa::VDrawSurface>::Adopt(DrawFormPicture(record));
  if (!surface) return;
  auto picture = nexa::VRefPtr<nexa::VPictureData_Bitmap>::Adopt(nexa::VPictureData_Bitmap::CreateFromSurface(surface.Get()));
  view->ShowRecord(picture.Get());
  ShowNow(view);
}

// 160
void Command_160(CommandCall&, sLONG) {
  if (VMessageView* view = ProcessMessageView(nullptr)) {
    view->Erase();
    ShowNow(view);
  }
}
