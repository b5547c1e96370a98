#include "listbox/VGridItemIterator.h"

#include "forms/objects/VFormObjectRef.h"
#include "language/values/VDataSource.h"
#include "listbox/VFormObject_ListBox.h"
#include "listbox/VGridView.h"

using namespace nexa;

namespace {
bool ReferenceOf(VDataSource* source, VariableReference* out) { return source && source->GetReference(out); }
}  // namespace

VGridItemIterator::VGridItemIterator(const VFormObject_ListBox& list, const VFormObjectRef* reference, bool listBox,
                                     bool columns, bool headers, bool footers)
    : fList(list), fReference(reference), fKinds{listBox, columns, headers, footers} {}

bool VGridItemIterator::Matches(sLONG kind, sLONG col, sLONG* outSubIndex) const {
  *outSubIndex = 0;
  if (kind == kItemListBox) return fList.MatchesReference(fReference);
  VGridView* view = fList.GetGridView();
  VGridColumn* column = view ? view->GetColumnAt(col) : nullptr;
  if (!column) return false;
  VariableReference variable{};
  if (kind == kItemColumn) {
    VGridData* data = column->GetData();
    // A pointer tests each level of a hierarchy's first column.
    if (data && col == 1 && view->IsHierarchical() && !fReference->IsByName()) {
      for (sLONG level = 1; level <= data->GetArrayCount(); ++level)
        if (ReferenceOf(data->GetDataSource(level - 1), &variable) && fReference->Matches(column->GetObjectName(), &variable)) {
          *outSubIndex = level;
          return true;
        }
      return false;
    }
    *outSubIndex = 1;
    const bool has = data && data->GetVariableReference(&variable);
    return fReference->Matches(column->GetObjectName(), has ? &variable : nullptr);
  }
  if (kind == kItemHeader) {
    VGridHeader* header = column->GetHeader();
    const bool has = header->GetVariable() && ReferenceOf(header->GetVariable()->GetDataSource(), &variable);
    return fReference->Matches(header->GetObjectName(), has ? &variable : nullptr);
  }
  VGridFooter* footer = column->GetFooter();
  const bool has = footer->GetVariable() && ReferenceOf(footer->GetVariable()->GetDataSource(), &variable);
  return fReference->Matches(footer->GetObjectName(), has ? &variable : nullptr);
}

bool VGridItemIterator::Next(sLONG* outKind, sLONG* outColumn, sLONG* outSubIndex) {
  VGridView* view = fList.GetGridView();
  const sLONG count = view ? view->GetColumnCount() : 0;
  while (fReference && fKind <= kItemFooter) {
    const sLONG kind = fKind;
    sLONG at = 0;
    // The list box is one item; each other kind has one per column.
    if (kind == kItemListBox) {
      ++fKind;
    } else if (fColumn >= count) {
      ++fKind;
      fColumn = 0;
      continue;
    } else {
      at = ++fColumn;
    }
    sLONG sub = 0;
    if (!fKinds[kind] || !Matches(kind, at, &sub)) continue;
    if (outKind) *outKind = kind;
    if (outColumn) *outColumn = at;
    if (outSubIndex) *outSubIndex = sub;
    return true;
  }
  return false;
}

sLONG VGridItemIterator::ObjectTypeOfKind(sLONG kind) {
  switch (kind) {
    case kItemColumn: return 9;
    case kItemHeader: return 8;
    case kItemFooter: return 10;
    default: return 7;
  }
}

sLONG VGridItemIterator::ObjectTypeOf(const VFormObject_ListBox& list, const VFormObjectRef* reference) {
  VGridItemIterator items(list, reference, true, true, true, true);
  sLONG kind = kItemListBox;
  return items.Next(&kind, nullptr, nullptr) ? ObjectTypeOfKind(kind) : 7;
}
