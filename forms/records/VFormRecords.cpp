#include "forms/records/VFormRecords.h"

#include <unordered_set>

using nexa::sLONG;
using nexa::uBYTE;

VObjectRecord::~VObjectRecord() { delete object; }

VObjectRecord::VObjectRecord(const VObjectRecord& o)
    : kind(o.kind), resizeFlags(o.resizeFlags), option466(o.option466), originTable(o.originTable),
      originEntry(o.originEntry), flags(o.flags), name(o.name), bounds(o.bounds), borderStyle(o.borderStyle),
      rendererKind(o.rendererKind), styleVariant(o.styleVariant) {}

VObjectRecord* CopyObjectRecord(const VObjectRecord& record) {
  if (auto* r = dynamic_cast<const VShapeRecord*>(&record)) return new VShapeRecord(*r);
  if (auto* r = dynamic_cast<const VStaticTextRecord*>(&record)) return new VStaticTextRecord(*r);
  if (auto* r = dynamic_cast<const VStaticPictureRecord*>(&record)) return new VStaticPictureRecord(*r);
  if (auto* r = dynamic_cast<const VSubformRecord*>(&record)) return new VSubformRecord(*r);
  if (auto* r = dynamic_cast<const VActiveObjectRecord*>(&record)) return new VActiveObjectRecord(*r);
  if (auto* r = dynamic_cast<const VListBoxRecord*>(&record)) return new VListBoxRecord(*r);
  if (auto* r = dynamic_cast<const VComponentAreaRecord*>(&record)) return new VComponentAreaRecord(*r);
  return nullptr;
}

VObjectGroupRecord::~VObjectGroupRecord() {
  while (members) {
    VObjectRecord* next = members->next;
    delete members;
    members = next;
  }
}

VFormRecord::VFormRecord() : VObjectRecord(kRecordForm) { pages.resize(1); }

VShapeRecord* NewShapeRecord(uBYTE kind) { return new VShapeRecord(kind); }
VStaticTextRecord* NewStaticTextRecord(uBYTE kind) { return new VStaticTextRecord(kind); }
VActiveObjectRecord* NewActiveObjectRecord() { return new VActiveObjectRecord(kRecordActive); }
VStaticPictureRecord* NewStaticPictureRecord(uBYTE kind) { return new VStaticPictureRecord(kind); }
VSubformRecord* NewSubformRecord() { return new VSubformRecord(kRecordSubform); }
VFormRecord* NewFormRecord() { return new VFormRecord; }
VObjectGroupRecord* NewObjectGroupRecord() { return new VObjectGroupRecord(kRecordGroup); }
VListBoxRecord* NewListBoxRecord() { return new VListBoxRecord(kRecordListBox); }
VComponentAreaRecord* NewComponentAreaRecord() { return new VComponentAreaRecord(kRecordComponentArea); }

void DisposeObjectRecord(VObjectRecord* record) { delete record; }

VObjectRecord* GetPageObjects(VFormRecord* definition, sLONG page) {
  if (!definition || definition->pages.empty()) return nullptr;
  VFormRecord::Page& zero = definition->pages[0];
  if (page <= 0 || page >= sLONG(definition->pages.size())) {
    if (zero.last) zero.last->next = nullptr;
    return zero.first;
  }
  VFormRecord::Page& other = definition->pages[size_t(page)];
  if (!zero.first) return other.first;
  zero.last->next = other.first;
  return zero.first;
}

void DisposeFormDefinition(VFormRecord*& definition, bool unchainPageZero) {
  VFormRecord* form = definition;
  definition = nullptr;
  if (!form) return;
  if (unchainPageZero) GetPageObjects(form, 0);
  // A record is disposed once even when page 0 was left linked to another page.
  std::unordered_set<VObjectRecord*> done;
  for (size_t page = form->pages.size(); page-- > 0;) {
    VObjectRecord* record = form->pages[page].first;
    VObjectRecord* end = form->pages[page].last ? form->pages[page].last->next : nullptr;
    while (record && record != end && done.insert(record).second) {
      VObjectRecord* next = record->next;
      DisposeObjectRecord(record);
      record = next;
    }
  }
  delete form;
}

void AppendRecordToPage(VFormRecord& definition, sLONG page, VObjectRecord* record) {
  if (!record || page < 0 || page >= sLONG(definition.pages.size())) return;
  VFormRecord::Page& p = definition.pages[size_t(page)];
  record->next = nullptr;
  if (p.last)
    p.last->next = record;
  else
    p.first = record;
  p.last = record;
}
