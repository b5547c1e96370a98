#include "design/VLayoutDocumentView.h"

#include "design/LayoutObject.h"
#include "design/VLayoutDocument.h"

using namespace nexa;

VLayoutDocumentView::VLayoutDocumentView(VLayoutDocument* d, const VRect* bounds) : document(d) {
  if (document) document->Retain();
  if (bounds) SetBounds(*bounds);
}

VLayoutDocumentView::~VLayoutDocumentView() {
  if (document) document->Release();
}

void VLayoutDocumentView::DoDraw(VGraphicContext* gc, const VRect&) {
  if (!gc || !document) return;
  const VRect& b = GetBounds();
  document->DrawPage(*gc, false, -1, true, true, VRect(0, 0, b.GetWidth(), b.GetHeight()), 0, 0, 0, nullptr);
}

void VLayoutDocumentView::DoPrepareDispose() {
  if (!document) return;
  auto detach = [](VLayoutDocument* d) {
    for (sLONG page = 0; page <= d->CountPages(); ++page)
      for (LayoutObject* o = d->GetPageFirstObject(page); o; o = o->GetNext()) o->DetachFromView(page);
  };
  if (document->inheritedDocument) detach(document->inheritedDocument);
  detach(document);
}
