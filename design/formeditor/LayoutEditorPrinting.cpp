#include "design/formeditor/LayoutEditorPrinting.h"

#include <algorithm>

#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"
#include "platform/pictor/VAffineTransform.h"
#include "platform/pictor/VColor.h"
#include "platform/pictor/VGraphicContext.h"
#include "reports/VQzPrintManager.h"

using namespace nexa;

void CountPrintSheets(sLONG extentWidth, sLONG extentHeight, sLONG bodyWidth, sLONG bodyHeight, sLONG& across,
                      sLONG& down) {
  across = down = 1;
  if (bodyWidth <= 0 || bodyHeight <= 0) return;
  across = std::max<sLONG>(1, (extentWidth + bodyWidth - 1) / bodyWidth);
  down = std::max<sLONG>(1, (extentHeight + bodyHeight - 1) / bodyHeight);
}

sLONG PrintEditorForm(LayoutEditor& editor, const VString& jobName) {
  VLayoutDocument* document = editor.GetDocument();
  VQzPrintManager* manager = VQzPrintManager::Get();
  if (!document || !manager) return 0;
  editor.inDraw = true;
  manager->OpenPrinting();
  manager->SetDocumentName(jobName);
  sLONG sheets = 0;
  bool failed = false;
  if (manager->RunJobDialog(VQzPrintManager::GetPrintRecord(), false) && manager->OpenPrintDocument()) {
    sWORD frame[4] = {};
    GetPrintableFrame(VQzPrintManager::GetPrintRecord(), frame);
    const sLONG bodyWidth = sLONG(frame[3]) - frame[1], bodyHeight = sLONG(frame[2]) - frame[0];
    // What is printed: the larger of page 0's and the current page's extents.
    LegacyRect zero, current;
    LayoutEditor::GetObjectsBounds(document->GetPageFirstObject(0), true, zero);
    LayoutEditor::GetObjectsBounds(document->GetPageFirstObject(-1), true, current);
    const sLONG width = std::max<sLONG>(zero.right, current.right), height = std::max<sLONG>(zero.bottom, current.bottom);
    sLONG across = 1, down = 1;
    CountPrintSheets(width, height, bodyWidth, bodyHeight, across, down);
    const VColor white(255, 255, 255);
    // A failed sheet ends the whole job: the sheets after it would print a form with a hole.
    for (sLONG row = 0; row < down && !failed; ++row) {
      for (sLONG column = 0; column < across && !failed; ++column) {
        if (!manager->BeginPage()) {
          failed = true;
          break;
        }
        if (VGraphicContext* gc = manager->RetainGraphicContext()) {
          // At full size whatever the editor's zoom: the sheet shows its part of the form.
          gc->SaveContext();
          gc->ClipRect(VRect(frame[1], frame[0], bodyWidth, bodyHeight));
          VAffineTransform t;
          t.Translate(GReal(frame[1] - column * bodyWidth), GReal(frame[0] - row * bodyHeight));
          gc->ConcatTransform(t);
          const VRect part(column * bodyWidth, row * bodyHeight, bodyWidth, bodyHeight);
          // Page 0 is part of the form printed whether or not the editor shows it.
          document->DrawPage(*gc, false, -1, true, false, part, 0, 0, 0, &white);
          gc->RestoreContext();
          gc->Release();
        }
        manager->EndPage();
        ++sheets;
        failed = manager->GetPrintError() != 0;
      }
    }
    manager->ClosePrintDocument();
  }
  manager->ClosePrinting();
  editor.inDraw = false;
  return failed ? -1 : sheets;
}
