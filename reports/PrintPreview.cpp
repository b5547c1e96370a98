#include "reports/PrintPreview.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "app/base/VQzDialogResponder.h"
#include "app/base/taskuser.h"
#include "database/VQzDatabase_dialQz.h"
#include "forms/input/DialQzRec.h"
#include "forms/input/InputForms.h"
#include "platform/pictor/VDrawSurface.h"
#include "platform/pictor/VGraphicContext.h"
#include "platform/pictor/VPicture.h"
#include "platform/pictor/VPictureData.h"
#include "platform/winsys/WindowServer.h"

using namespace nexa;

namespace {

std::vector<VRefPtr<VDrawSurface>> gPages;
VString gTitle;

// The picture box of the "PrintPreview" form.
constexpr GReal kBoxWidth = 400, kBoxHeight = 400;

void ShowPage(DialQzRec* record, size_t index) {
  DialQzRec* batch = BeginDialogChanges(record);
  std::unique_ptr<VPicture> picture(NewPreviewPagePicture(gPages[index].Get(), kBoxWidth, kBoxHeight));
  SetDialogPicture(record, VString("vPage"), picture.get());
  VString counter("Page ");
  counter.AppendLong(sLONG(index + 1));
  counter += VString(" of ");
  counter.AppendLong(sLONG(gPages.size()));
  SetDialogText(record, VString("vPageNumber"), counter);
  EndDialogChanges(batch);
}

void RunPreviewWindow() {
  taskuser* user = GetCurrentTaskUser();
  VQzDatabase* dialogs = GetDialogDatabase();
  if (!user || !user->GetLanguageContext() || !dialogs) return;
  DialQzRec* record = NewDialogRecord(dialogs, user->GetLanguageContext());
  SetDialogText(record, VString("vTitle"), gTitle);
  OpenDialogByName(VString("PrintPreview"), 1, record);
  size_t index = 0;
  bool finished = record->ended, cancelled = true;
  if (!finished) ShowPage(record, index);
  VString hit;
  while (!finished) {
    finished = ModalDialog(record, hit, &cancelled);
    if (finished) break;
    if (hit.EqualToString(VString("bNext")) && index + 1 < gPages.size())
      ShowPage(record, ++index);
    else if (hit.EqualToString(VString("bPrevious")) && index > 0)
      ShowPage(record, --index);
  }
  CloseDialog(record, false);
}

}  // namespace

void ShowPrintPreview(const VString& title, std::vector<VRefPtr<VDrawSurface>> pages) {
  gPages = std::move(pages);
  gTitle = title;
  if (IWindowServer* server = GetWindowServer(); !gPages.empty() && server && server->GetKind() == EWindowServerKind::Headless) {
    std::printf("Preview of %s: %zu page%s\n", title.ToUTF8().c_str(), gPages.size(), gPages.size() == 1 ? "" : "s");
    std::fflush(stdout);
  }
  if (!gPages.empty() && IsFormUserPresent()) RunPreviewWindow();
}

const std::vector<VRefPtr<VDrawSurface>>& GetLastPrintPreviewPages() { return gPages; }

VString GetLastPrintPreviewTitle() { return gTitle; }

VPicture* NewPreviewPagePicture(VDrawSurface* page, GReal boxWidth, GReal boxHeight) {
  if (!page || page->GetWidth() <= 0 || page->GetHeight() <= 0) return nullptr;
  const sLONG width = sLONG(std::floor(boxWidth)), height = sLONG(std::floor(boxHeight));
  const GReal scale = std::min({GReal(1), GReal(width) / page->GetWidth(), GReal(height) / page->GetHeight()});
  const GReal pageWidth = std::floor(page->GetWidth() * scale), pageHeight = std::floor(page->GetHeight() * scale);
  auto box = VRefPtr<VDrawSurface>::Adopt(VDrawSurface::Create(width, height));
  auto data = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(page));
  if (!box || !data) return nullptr;
  // The page keeps its proportions, centred on grey, whatever the picture's display format.
  box->Clear(VColor(0xC0, 0xC0, 0xC0));
  {
    auto gc = VRefPtr<VGraphicContext>::Adopt(VGraphicContext::Create(box.Get()));
    if (!gc) return nullptr;
    gc->BeginUsingContext();
    const VRect where(std::floor((width - pageWidth) / 2), std::floor((height - pageHeight) / 2), pageWidth, pageHeight);
    gc->SetFillColor(VColor(255, 255, 255));
    gc->FillRect(where);
    gc->DrawPictureData(data.Get(), where);
    gc->EndUsingContext();
  }
  auto result = VRefPtr<VPictureData>::Adopt(VPictureData_Bitmap::CreateFromSurface(box.Get()));
  return result ? new VPicture(result.Get()) : nullptr;
}
