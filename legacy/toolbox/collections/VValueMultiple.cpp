#include "legacy/toolbox/collections/VValueMultiple.h"

#include "legacy/toolbox/collections/VArrayList.h"

namespace oldbox {

VValueMultiple::~VValueMultiple() {
  delete fAuxiliary;
  delete fChildList;
}

VItemRef* VValueMultiple::NewItemRefAt(sLONG position, sLONG mode) {
  VItemRef* reference = NewItemRef();
  if (!reference) return nullptr;
  reference->Reset();
  reference->MoveTo(position, mode);
  return reference;
}

sLONG VValueMultiple::GetTotalCount() const {
  sLONG total = GetCount();
  if (fChildList)
    for (sLONG i = 1; i <= fChildList->GetCount(); ++i) {
      VChildListElement record = fChildList->GetAt(i);
      if (record.fChild) total += record.fChild->GetTotalCount();
    }
  return total;
}

VValueMultiple* VValueMultiple::FindChildAt(sLONG anchor) const {
  if (!fChildList) return nullptr;
  for (sLONG i = 1; i <= fChildList->GetCount(); ++i) {
    VChildListElement record = fChildList->GetAt(i);
    if (record.fAnchor == anchor) return record.fChild;
  }
  return nullptr;
}

sLONG VValueMultiple::AttachChildAt(sLONG anchor, VValueMultiple* child) {
  if (!fChildList) {
    fChildList = new (std::nothrow) VArrayListOf<VChildListElement>(-1);
    if (!fChildList) return 0;
  }
  VChildListElement record{anchor, child};
  return fChildList->Add(record);
}

VItemRef::~VItemRef() { delete fSubRef; }

void VItemRef::Reset() {
  DropSubRef();
  fIndex = 0;
  fDepth = 1;
  fOutOfRange = true;
}

const VItemRef* VItemRef::Deepest() const {
  const VItemRef* level = this;
  while (level->fSubRef) level = level->fSubRef;
  return level;
}

VItemRef* VItemRef::Deepest() {
  VItemRef* level = this;
  while (level->fSubRef) level = level->fSubRef;
  return level;
}

sWORD VItemRef::GetDepth() const { return Deepest()->fDepth; }

bool VItemRef::HasChildValue() const { return Deepest()->FindChildValue() != nullptr; }

sWORD VItemRef::GetListTag() const {
  VValueMultiple* list = Deepest()->GetList();
  return list ? list->GetListTag() : sWORD(-1);
}

VItemRef* VItemRef::Clone() const {
  VValueMultiple* list = GetList();
  VItemRef* copy = list ? list->NewItemRefAt(1, 0) : nullptr;
  if (!copy) return nullptr;
  copy->DropSubRef();
  copy->fDepth = fDepth;
  copy->fIndex = fIndex;
  copy->fOutOfRange = fOutOfRange;
  if (fSubRef) copy->fSubRef = fSubRef->Clone();
  return copy;
}

bool VItemRef::IsLast() const {
  VValueMultiple* list = GetList();
  return list && fIndex == list->GetCount();
}

bool VItemRef::IsFirst() const { return fIndex == 1; }

VValueMultiple* VItemRef::FindChildValue() const {
  VValueMultiple* list = GetList();
  return list ? list->FindChildAt(fIndex) : nullptr;
}

sLONG VItemRef::AttachChildValue(VValueMultiple* child) {
  VItemRef* deepest = Deepest();
  VValueMultiple* list = deepest->GetList();
  return list ? list->AttachChildAt(deepest->fIndex, child) : 0;
}

void VItemRef::DropSubRef() {
  delete fSubRef;
  fSubRef = nullptr;
}

void VItemRef::Clamp() {
  VValueMultiple* list = GetList();
  sLONG count = list ? list->GetCount() : 0;
  if (fIndex > count) {
    fIndex = count;
    fOutOfRange = true;
  }
  if (fIndex < 1) {
    fIndex = count > 0 ? 1 : 0;
    fOutOfRange = true;
  }
}

VItemRef* VItemRef::MoveTo(sLONG value, sLONG mode) {
  fOutOfRange = false;
  VValueMultiple* list = GetList();
  sLONG count = list ? list->GetCount() : 0;
  // The modes that hand the move to the sub-reference when there is one.
  bool delegating = mode == 2 || mode == 3 || mode == 6 || mode == 7 || mode == 10 || mode == 11 || mode == 14 ||
                    mode == 15;
  if (delegating && fSubRef) {
    fSubRef->MoveTo(value, mode);
    return this;
  }
  switch (mode) {
    case 0:
    case 2: MoveToFlat(value); break;
    case 1:
    case 3:
      DropSubRef();
      fIndex = value;
      Clamp();
      break;
    case 4: StepNextFlat(); break;
    case 5: StepPreviousFlat(); break;
    case 6:
      if (++fIndex > count) {
        fIndex = count;
        fOutOfRange = true;
      }
      break;
    case 7:
      if (--fIndex < 1) {
        fIndex = 1;
        fOutOfRange = true;
      }
      break;
    case 8:
    case 9: {
      sLONG step = mode == 8 ? 6 : 7;
      if (fSubRef && fSubRef->fSubRef) {
        fSubRef->MoveTo(value, mode);
      } else if (fSubRef) {
        fSubRef->MoveTo(0, step);
        if (fSubRef->fOutOfRange) {
          DropSubRef();
          MoveTo(0, step);
        }
      } else {
        MoveTo(0, step);
      }
      break;
    }
    case 10: EnterChild(false); break;
    case 11: EnterChild(true); break;
    case 12:
      if (fSubRef && fSubRef->fSubRef)
        fSubRef->MoveTo(value, mode);
      else if (fSubRef)
        DropSubRef();
      else
        fOutOfRange = true;
      break;
    case 13:
      DropSubRef();
      fIndex = 1;
      break;
    case 14: fIndex = 1; break;
    case 15: fIndex = count; break;
    default: break;
  }
  return this;
}

void VItemRef::EnterChild(bool atEnd) {
  VValueMultiple* child = FindChildValue();
  if (!child) {
    fOutOfRange = true;
    return;
  }
  DropSubRef();
  fSubRef = child->NewItemRefAt(1, 0);
  if (!fSubRef) return;
  fSubRef->fDepth = sWORD(fDepth + 1);
  if (atEnd) {
    fSubRef->MoveTo(0, 15);
    fSubRef->MoveTo(0, 11);
    fSubRef->fOutOfRange = false;
  }
}

void VItemRef::MoveToFlat(sLONG position) {
  DropSubRef();
  VValueMultiple* list = GetList();
  const VArrayListOf<VValueMultiple::VChildListElement>* children = list ? list->GetChildList() : nullptr;
  if (!children) {
    MoveTo(position, 1);
    return;
  }
  sLONG top = position;
  sLONG rest = position;
  bool placed = false;
  for (sLONG i = 1; i <= children->GetCount(); ++i) {
    VValueMultiple::VChildListElement record = children->GetAt(i);
    sLONG below = record.fChild ? record.fChild->GetTotalCount() : 0;
    if (record.fAnchor >= rest) {
      top = rest;
      rest = 0;
      placed = true;
      break;
    }
    if (rest <= record.fAnchor + below) {
      top = record.fAnchor;
      rest -= record.fAnchor;
      placed = true;
      break;
    }
    rest -= below;
  }
  if (!placed) {
    top = rest;
    rest = 0;
  }
  MoveTo(top, 1);
  if (!fOutOfRange && rest != 0) {
    MoveTo(0, 10);
    if (fSubRef)
      fSubRef->MoveTo(rest, 0);
    else
      fOutOfRange = false;
  }
}

void VItemRef::StepNextFlat() {
  if (fSubRef) {
    fSubRef->MoveTo(0, 4);
    if (fSubRef->IsOutOfRange()) {
      DropSubRef();
      MoveTo(0, 6);
    }
    return;
  }
  MoveTo(0, 10);
  if (fSubRef) {
    if (fSubRef->IsOutOfRange()) {
      DropSubRef();
      MoveTo(0, 6);
    }
    return;
  }
  MoveTo(0, 6);
}

void VItemRef::StepPreviousFlat() {
  if (fSubRef) {
    fSubRef->MoveTo(0, 5);
    if (fSubRef->IsOutOfRange()) DropSubRef();
    return;
  }
  MoveTo(0, 7);
  if (fOutOfRange) return;
  MoveTo(0, 11);
  fOutOfRange = false;
}

}  // namespace oldbox
