#include "design/debugger/VStackViewDelegate.h"

#include "design/debugger/AStack.h"
#include "design/debugger/VDebugWindowDelegate.h"
#include "design/debugger/watch/ATreeView_Mac.h"
#include "design/debugger/watch/AWatchContext.h"
#include "design/debugger/watch/AWatchVariable.h"
#include "language/interpreter/VDBLanguageContext_interpreted.h"
#include "language/interpreter/calcblock.h"
#include "lists/view/IListViewTree.h"
#include "lists/view/VFormObject_listView.h"

using nexa::sLONG;
using nexa::VString;

namespace {

constexpr uint8_t kLevelRowFlags = 0x28;  // label only, expandable
constexpr sLONG kLastParameter = 254;

sLONG LevelOf(sLONG number) { return number >> 16; }
// The parameter of a row number, -1 for a level row or one past the last parameter.
sLONG ParameterOf(sLONG number) {
  const sLONG parameter = (number & 0xFFFF) - 1;
  return parameter <= kLastParameter ? parameter : -1;
}

}  // namespace

VStackViewDelegate::VStackViewDelegate(VDBLanguageContext_interpreted& context, VDebugWindowDelegate* window)
    : fContext(context), fWindow(window) {}

VStackViewDelegate::VStackViewDelegate(VDBLanguageContext_interpreted& context, VDebugWindowDelegate* window,
                                       const nexa::VRect& bounds)
    : fContext(context), fWindow(window), fOwnsTree(true) {
  fTree = new ATreeView_Mac(bounds, 0.5, kTreeEditable | kTreeSelectable | kTreeTwoColumns | kTreeIcons,
                            &VStackViewDelegate::OwnTreeRequest, this);
}

VStackViewDelegate::~VStackViewDelegate() {
  if (fOwnsTree) delete fTree;
}

void VStackViewDelegate::Fill() {
  if (!fTree) return;
  fTree->RemoveItem(-1);
  AStack* chain = fContext.GetCallChain();
  sLONG last = -1;
  for (sLONG level = chain->GetCount() - 1; level >= 0; --level) {
    AStackFrame* frame = chain->GetFrame(level);
    VString name;
    GetFrameMethodName(*frame, name);
    if (frame->compiledMethod) name.AppendCString(" (compiled)");
    WatchRowDescription row;
    row.label = &name;
    row.flags = kLevelRowFlags;
    row.token = StackRowNumber(level);
    row.collapsedIcon = row.expandedIcon = -1;
    last = fTree->AddItem(-1, last, row);
    if (last < 0 || !frame->state) continue;
    sLONG child = -1;
    for (sLONG parameter = 0; parameter <= frame->state->parameterCount && parameter <= kLastParameter; ++parameter) {
      VString label("$");
      label.AppendLong(parameter);
      WatchRowDescription item;
      item.label = &label;
      item.token = StackRowNumber(level, parameter);
      item.collapsedIcon = item.expandedIcon = -1;
      child = fTree->AddItem(last, child, item);
    }
  }
  fShownCount = chain->GetChangeCount();
  fFilled = true;
}

bool VStackViewDelegate::Refresh() {
  if (fFilled && fContext.GetCallChain()->GetChangeCount() == fShownCount) return false;
  Fill();
  return true;
}

sLONG VStackViewDelegate::RowNumberOf(sLONG row) const {
  WatchRowDescription info;
  return fTree && row >= 0 && fTree->GetItemInfo(row, info) ? info.token : -1;
}

sLONG VStackViewDelegate::FindRow(sLONG number) const {
  if (!fTree) return -1;
  for (sLONG row = fTree->GetRelatedItem(-1, 9); row != -1; row = fTree->GetRelatedItem(row, 9))
    if (RowNumberOf(row) == number) return row;
  return -1;
}

AStackFrame* VStackViewDelegate::FrameOf(sLONG number) const {
  if (!fFilled || fContext.GetCallChain()->GetChangeCount() != fShownCount) return nullptr;
  return fContext.GetCallChain()->GetFrame(LevelOf(number));
}

bool VStackViewDelegate::DoubleClickRow(sLONG number) {
  if (!fWindow || number < 0) return true;
  AStackFrame* frame = fContext.GetCallChain()->GetFrame(LevelOf(number));
  if (!frame) return true;
  const sLONG parameter = ParameterOf(number);
  if ((number & 0xFFFF) == 0) {
    fWindow->ShowLevel(frame->state);
  } else if (parameter >= 0) {
    AWatchParameter watch(parameter);
    fWindow->AddWatch(watch);
  }
  return true;
}

void VStackViewDelegate::GetParameterText(sLONG number, VString& out) {
  out.Clear();
  const sLONG parameter = ParameterOf(number);
  AStackFrame* frame = (number & 0xFFFF) != 0 && parameter >= 0 ? FrameOf(number) : nullptr;
  if (!frame) return;
  AWatchContext ctx(frame, &fContext);
  AWatchParameter watch(parameter);
  watch.GetValue(out, ctx, 0);
}

bool VStackViewDelegate::SetParameterFromText(sLONG number, const VString& text) {
  const sLONG parameter = ParameterOf(number);
  AStackFrame* frame = (number & 0xFFFF) != 0 && parameter >= 0 ? FrameOf(number) : nullptr;
  if (!frame) return false;
  AWatchContext ctx(frame, &fContext);
  AWatchParameter watch(parameter);
  return watch.SetValue(text, ctx);
}

bool VStackViewDelegate::AnswerRequest(sLONG request, sLONG number, VString* value) {
  switch (request) {
    case kTreeBeginLabelEdit: return true;
    case kTreeBeginValueEdit:
      // Refused for a level row and for the parameters of any level but the top one.
      return (number & 0xFFFF) == 0 || LevelOf(number) != fContext.GetCallChain()->GetCount() - 1;
    case kTreeWantTexts:
      if (value) GetParameterText(number, *value);
      return true;
    case kTreeEditCommitted:
      if (value) SetParameterFromText(number, *value);
      return false;
    default: return false;
  }
}

uint8_t VStackViewDelegate::Answer(sLONG request, TreeRequestRecord* record) {
  if (!record) return 0;
  return AnswerRequest(request, record->row.token, record->row.value) ? 1 : 0;
}

uint8_t VStackViewDelegate::OwnTreeRequest(ATreeView_Mac* tree, sLONG request, TreeRequestRecord* record) {
  auto* pane = static_cast<VStackViewDelegate*>(tree->GetOwner());
  return pane ? pane->Answer(request, record) : 0;
}

uint8_t VStackViewDelegate::TreeRequest(VFormObject_listView* object, sLONG request, TreeRequestRecord* record) {
  return object == fListView ? Answer(request, record) : 0;
}

void VStackViewDelegate::Attached(VFormObject_listView* object) {
  if (fOwnsTree) return;
  fListView = object;
  fTree = dynamic_cast<ATreeView_Mac*>(GetListViewTree(object));
  fFilled = false;
}

void VStackViewDelegate::Detached(VFormObject_listView* object) {
  if (fOwnsTree || object != fListView) return;
  fTree = nullptr;
  fListView = nullptr;
  fFilled = false;
}

void VStackViewDelegate::RowDoubleClicked(VFormObject_listView*, sLONG x, sLONG y) {
  if (!fTree) return;
  VFormPoint point;
  point.h = nexa::sWORD(x);
  point.v = nexa::sWORD(y);
  DoubleClickRow(RowNumberOf(fTree->TreeRowAt(point)));
}
