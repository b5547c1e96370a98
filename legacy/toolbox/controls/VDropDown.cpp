#include "legacy/toolbox/controls/VDropDown.h"

#include <algorithm>
#include <vector>

#include "legacy/toolbox/collections/VTypedArrays.h"
#include "legacy/toolbox/commands/VCommand.h"
#include "legacy/toolbox/controls/VControlRecord.h"
#include "legacy/toolbox/controls/VInputFilter.h"
#include "legacy/toolbox/engine/IEngineDelegate.h"
#include "legacy/toolbox/engine/VEngine.h"
#include "legacy/toolbox/graphics/VLookHandler.h"
#include "legacy/toolbox/graphics/VPainter.h"
#include "legacy/toolbox/graphics/VPainterKinds.h"
#include "legacy/toolbox/graphics/VShape.h"
#include "legacy/toolbox/resources/VResourceFile.h"
#include "legacy/toolbox/system/VSystem.h"
#include "legacy/toolbox/text/VNatifEditFrame.h"
#include "legacy/toolbox/views/VClic.h"
#include "legacy/toolbox/views/VKeySwitch.h"
#include "legacy/toolbox/views/VMouseTracker.h"
#include "legacy/toolbox/views/VViewScroller.h"
#include "legacy/toolbox/views/VWindow.h"
#include "platform/fenestra/VApplication.h"

namespace oldbox {

namespace {

constexpr uLONG kDropDownType = MakeFourCharCode('X', 'D', 'R', 'P');
constexpr sLONG kDropDownItem = 66;

// The lists open now, each in its own loop (several processes may each run one).
std::vector<VDropDown*>& OpenLists() {
  static std::vector<VDropDown*> lists;
  return lists;
}

void ForgetOpenList(VDropDown* list) { std::erase(OpenLists(), list); }

}  // namespace

// ---- The drop-down base

VDropDown::VDropDown(VView* parent, sLONG command) : VListControl(parent, command) {}

VDropDown::~VDropDown() {
  *fAlive = false;
  ForgetOpenList(this);
  delete fDropWindow;
  fDropWindow = nullptr;
  delete fEditor;
  fEditor = nullptr;
}

sLONG VDropDown::ArrowWidth() const {
  VLookHandler* look = GetLookHandler();
  const sLONG width = look ? look->GetMetric(8) : 0;
  return width > 0 ? width : 16;
}

void VDropDown::GetArrowRect(VRect& rect) const {
  const sLONG a = ArrowWidth();
  rect = VRect(fWidth - a, 2, a - 2, fHeight - 4);
}

void VDropDown::GetEditRect(VRect& rect) const { rect = VRect(2, 2, fWidth - ArrowWidth() - 2, fHeight - 4); }

void VDropDown::Draw(VPainter& painter) {
  if (fDrawMode > 1) return;
  const sLONG state = fDrawMode == 0 && !fActive ? -96 : 0;
  VRect arrow, edit;
  GetArrowRect(arrow);
  GetEditRect(edit);
  painter.DrawThemeFrame(4, state, 0, 0, fWidth, fHeight, nullptr, nullptr);
  painter.DrawThemeFrame(30, state, arrow.GetLeft(), arrow.GetTop(), arrow.GetWidth(), arrow.GetHeight(), nullptr, nullptr);
  if (!fEditor || fDrawMode == 1) DrawValue(painter, edit);
}

bool VDropDown::MouseDown(VClic& click) {
  // A press that reaches the control while its list is open (its window's events go on while the
  // list's loop runs) opens no second list inside the first.
  if (fHidden || !fActive || !fShown || !fCommand || fListOpen) return true;
  fValidated = false;
  if (!fFocused) RequestFocus();
  if (!fFocused) return true;
  if (fEditor) {
    if (fEditor->ContainsInParent(click.GetX(), click.GetY())) {
      click.Offset(-fEditor->GetX(), -fEditor->GetY());
      return fEditor->MouseDown(click);
    }
    VRect arrow;
    GetArrowRect(arrow);
    if (HasChoices()) {
      if (arrow.ContainsLocal(VPoint(click.GetX() - arrow.GetLeft(), click.GetY() - arrow.GetTop()))) DropList(click);
    } else {
      LoseFocus(nullptr);
    }
    return true;
  }
  if (HasChoices())
    DropList(click);
  else
    LoseFocus(nullptr);
  return true;
}

void VDropDown::ContentChanged() {
  if (fEditor) fEditor->ContentChanged();
}

void VDropDown::LoseFocus(VFrame* newFocus) {
  VListControl::LoseFocus(newFocus);
  if (fEditor) {
    VNatifEditFrame* editor = fEditor;
    fEditor = nullptr;
    editor->LoseFocus(newFocus);
    delete editor;
  }
  if (fShown && !fHidden) Invalidate(1);
}

void VDropDown::TakeFocus() {
  VListControl::TakeFocus();
  if (IsEditable()) {
    if (!fEditor) fEditor = CreateEditor();
    fEditor->TakeFocus();
  }
  fClosedByOutside = fValidated = false;
}

intptr_t VDropDown::Notify(VFrame* sender, sLONG message, void* data) {
  if (message == kMsgListChoiceApplied) {
    ApplySelection();
    Invalidate(2);
    return 1;
  }
  if (message == kMsgCloseRequest) {
    fListOpen = false;
    return 1;
  }
  if (message >= 3 && message <= 7 && fEditor) return fEditor->Notify(sender, message, data);
  return fParent ? fParent->Notify(sender, message, data) : 0;
}

void VDropDown::Activate(bool) { fListOpen = false; }

void VDropDown::Close() {
  if (fDropWindow) {
    VDropWindow* window = fDropWindow;
    fDropWindow = nullptr;
    window->Close();
    delete window;
  }
  if (fEditor) {
    VNatifEditFrame* editor = fEditor;
    fEditor = nullptr;
    editor->LoseFocus(nullptr);
    delete editor;
  }
  VListControl::Close();
}

bool VDropDown::AcceptsScrapType(uLONG type) { return fEditor && fEditor->AcceptsScrapType(type); }
uLONG VDropDown::GetEditState() { return fEditor ? fEditor->GetEditState() : 0; }

bool VDropDown::OpenList(VClic&) {
  sLONG x = 0, y = 0;
  GetScreenPosition(x, y);
  const sLONG screenWidth = VSystem::GetScreenRight() + 1, screenHeight = VSystem::GetScreenBottom() + 1;
  const sLONG below = screenHeight - y - fHeight - 4, above = y - 4;
  const sLONG width = GetListWidth(screenWidth), height = GetListHeight(std::max(below, above));
  const sLONG left = x + width + 2 > screenWidth ? x + fWidth - 2 - width : x + 2;
  const sLONG top = y + fHeight + height + 2 > screenHeight ? y - 2 - height : y + fHeight + 2;
  fDropWindow = new VDropWindow(this);
  fDropWindow->SetLookKind(GetLookKind());
  fDropWindow->SetPosition(left, top, 1);
  fDropWindow->SetSize(width, height, 1);
  CreateList(*fDropWindow);
  fDropWindow->SetVisible(true);
  fListOpen = true;
  fClosedByOutside = fValidated = false;
  IEngineDelegate* engine = VEngine::GetEngineDelegate();
  fLoopProcess = engine ? engine->GetCurrentProcess() : -1;
  OpenLists().push_back(this);
  VMouseTracker& tracker = VMouseTracker::Get();
  // Down as the display says, or pressed since last asked (a quick click), or as the events
  // handled say (the display may not have a script's press).
  const auto held = [&tracker] { return tracker.IsButtonDown() || tracker.StillDown(); };
  bool buttonDown = held();
  // The press that opened the list, still held: its release over the list chooses there.
  bool openingPress = buttonDown;
  const std::shared_ptr<bool> alive = fAlive;
  // The window the list was opened from; input the host holds for its other windows ends it.
  const nexa::WindowID from = nexa::VApplication::GetLastPressWindow();
  // The loop gives the host its turn each round (keys reach this control then).
  while (fListOpen) {
    ++fPumpDepth;
    tracker.Pass();
    if (!*alive) return false;
    --fPumpDepth;
    // The quit ends the list as Escape does, and so does a key, a press or a close asked for in
    // another window of the program: it waits for this list's event to be over.
    if (tracker.QuitOrdered() || nexa::VApplication::HoldsInputBesides(from)) {
      fListOpen = false;
      fClosedByOutside = true;
      break;
    }
    if (!fListOpen) break;
    // Keys typed meanwhile wait, in the queue of the toolbox's windows or, for a list in a host's
    // form, in the host's for this process, which nothing else reads while this loop runs: one at
    // a time, as a key that ends the list leaves the rest to the window.
    while (fListOpen && VWindow::ProcessPendingKey())
      if (!*alive) return false;
    if (IEngineDelegate* host = VEngine::GetEngineDelegate()) host->HandleQueuedKeys([&] { return *alive && fListOpen; });
    if (!*alive) return false;
    if (!fListOpen) break;
    const bool down = held();
    if (down != buttonDown) {
      sLONG mx = 0, my = 0;
      tracker.GetMouse(mx, my);
      const bool inside = mx >= left && mx < left + width && my >= top && my < top + height;
      if (down && !inside) {
        fListOpen = false;
        fClosedByOutside = true;
      } else if (down || (openingPress && inside)) {
        // A press in the list, or the opening press dragged into it and released there.
        VClic press(mx - left, my - top);
        fDropWindow->DispatchClick(press);
        if (!*alive) return false;
      }
      if (!down) openingPress = false;
      buttonDown = held();
    }
  }
  ForgetOpenList(this);
  DestroyList();
  VDropWindow* window = fDropWindow;
  fDropWindow = nullptr;
  window->Close();
  delete window;
  return true;
}

bool VDropDown::EndOpenLists() {
  for (VDropDown* list : OpenLists()) list->CancelList();
  IEngineDelegate* host = VEngine::GetEngineDelegate();
  const sLONG self = host ? host->GetCurrentProcess() : -1;
  for (;;) {
    bool waiting = false, left = false;
    for (VDropDown* list : OpenLists()) {
      if (host && list->fLoopProcess != self && host->ProcessExists(list->fLoopProcess))
        waiting = true;
      else
        left = true;
    }
    if (!waiting) return !left;
    host->Yield();
  }
}

// ---- Text drop-downs

VTextDropDown::VTextDropDown(VView* parent) : VDropDown(parent, 0), fRowHeight(sWORD(VTextDropDownList::RowHeightForScreen())) {}

VTextDropDown::VTextDropDown(VView* parent, VPainter*, VResourceFile* file, sWORD number, sLONG command)
    : VDropDown(parent, 0), fRowHeight(sWORD(VTextDropDownList::RowHeightForScreen())) {
  SetID(number);
  if (command != 0) SetCommand(command);
  if (file && number != 0) ReadResource(file, number, command);
}

VTextDropDown::~VTextDropDown() { delete fFilter; }

void VTextDropDown::ReadResource(VResourceFile* file, sWORD number, sLONG command) {
  VControlRecord record;
  if (!record.Read(file, kDropDownType, number, 66)) {
    SetPosition(0, 0, 1);
    SetSize(60, 20, 1);
    return;
  }
  if (command == 0) SetCommand(record.Long(0));
  const uBYTE flags = record.Byte(63);
  fEditable = flags & 0x80;
  SetEnabled(true);
  SetMaxRows(record.Byte(62));
  SetPosition(record.Long(4), record.Long(8), 1);
  SetSize(record.Long(12), record.Long(16), 1);
  VStr<255> text;
  record.Title(text, 20, 32);
  SetTitle(text);
  if (fCommand) {
    const uLONG kind = uLONG(record.Long(58));
    // Only the items wholly inside the record.
    const sLONG count = std::clamp<sLONG>(record.Word(64), 0, (record.Size() - 66) / kDropDownItem);
    VArrayValue* list = nullptr;
    bool shared = false;
    switch (kind) {
      case MakeFourCharCode('T', 'E', 'X', 'T'): {
        auto* strings = new VArrayString;
        for (sLONG i = 0; i < count; ++i) {
          record.Title(text, 68 + kDropDownItem * i, 64);
          strings->AppendString(text, false);
        }
        list = strings;
        break;
      }
      case MakeFourCharCode('L', 'O', 'N', 'G'):
      case MakeFourCharCode('R', 'E', 'A', 'L'): {
        // Each item's text read as a number.
        const bool real = kind == MakeFourCharCode('R', 'E', 'A', 'L');
        list = real ? static_cast<VArrayValue*>(new VArrayReal) : new VArrayLong;
        for (sLONG i = 0; i < count; ++i) {
          record.Title(text, 68 + kDropDownItem * i, 64);
          real ? list->AppendReal(text.GetReal(), false) : list->AppendLong(text.GetLong(), false);
        }
        break;
      }
      case MakeFourCharCode('R', 'E', 'S', '#'): {
        // The first item names a resource type by its first four characters; the file's names
        // of that type are the choices.
        if (count == 0) break;
        const std::vector<uBYTE> item = record.PascalText(68, 64);
        uLONG type = 0;
        for (size_t i = 1; i <= 4; ++i) type = type << 8 | (i <= item[0] ? item[i] : uBYTE(' '));
        list = file->GetResourceNames(type);
        break;
      }
      case MakeFourCharCode('S', 'T', 'R', '#'): {
        if (count > 0) record.Title(text, 68, 64);
        sWORD id = sWORD(text.GetLong());
        if (id == 0) id = file->GetNamedResourceID(MakeFourCharCode('S', 'T', 'R', '#'), text);
        list = file->GetStringList(id);
        break;
      }
      case MakeFourCharCode('F', 'N', 'T', 'T'):
      case MakeFourCharCode('F', 'O', 'N', 'T'):
        list = VSystem::Get().GetFontList(kind == MakeFourCharCode('F', 'O', 'N', 'T'));
        shared = fFontList = list != nullptr;
        break;
      default: break;
    }
    if (list) {
      if (!fFontList && (flags & 0x10)) list->SetAutoSort(true);
      list->SetSelectedIndex(1);
      fCommand->SetValueList(list, shared);
      text.Clear();
      if (list->GetSelectedIndex() > 0) list->GetString(text, nullptr, list->GetSelectedIndex());
    }
    fCommand->SetValue(this, &text, false, 1);
  }
  fFilter = VInputFilter::MakeForKind(record.Word(56), false);
}

bool VTextDropDown::HasChoices() const {
  return fCommand && fCommand->GetValueList() && fCommand->GetValueList()->GetCount() > 0;
}

sLONG VTextDropDown::GetListHeight(sLONG available) const {
  if (!HasChoices()) return 0;
  const sLONG rows = std::min<sLONG>(fCommand->GetValueList()->GetCount(), fMaxRows);
  return available / fRowHeight < rows ? available / fRowHeight * fRowHeight : rows * fRowHeight;
}

void VTextDropDown::DrawValue(VPainter& painter, const VRect& rect) {
  if (fDrawMode == 1) {
    VStr<4> empty;
    painter.DrawThemeFrame(3, 0, rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight(), &empty, nullptr);
    return;
  }
  if (fDrawMode != 0 || !fCommand || !fCommand->GetValue()) return;
  VStr<255> text;
  fCommand->GetValueText(text);
  if (text.GetLength() == 0) return;
  VTextDropDownList::DrawRow(painter, false, text, rect.GetLeft(), rect.GetTop(), rect.GetWidth(), rect.GetHeight(),
                             fActive ? 0 : -96);
}

void VTextDropDown::MouseWheel(VClic& click) {
  if (fList && fScroller) fScroller->Notify(this, kMsgScrollVertically, MessageData(-click.fWheel));
}

sLONG VTextDropDown::KeyDown(VKeySwitch& key) {
  if (fHidden || !fShown) return 1;
  EndTips();
  fValidated = false;
  switch (key.GetKeyCode()) {
    case kKeyReturn:
    case kKeyEnter:
      if (fPumpDepth != 0) {
        fValidateAfterList = true;
      } else {
        Validate();
        fValidateAfterList = false;
      }
      fListOpen = false;
      return 0;
    case kKeyHome:
    case kKeyEnd:
    case kKeyPageUp:
    case kKeyPageDown:
    case kKeyUp:
    case kKeyDown:
      if (!fListOpen && HasChoices()) {
        VClic far(-32000, -32000);
        DropList(far);
      } else if (fListOpen && fList) {
        fList->KeyDown(key);
      }
      return 0;
    case kKeyEscape:
      // A closed list leaves Escape to the window (a dialog's cancel).
      if (!fListOpen) return 1;
      CancelList();
      return 0;
    default:
      if (fEditor && !fListOpen) return fEditor->KeyDown(key);
      if (fListOpen && fList) return fList->KeyDown(key);
      return 1;
  }
}

void VTextDropDown::TakeFocus() {
  VDropDown::TakeFocus();
  if (fEditor) fEditor->SelectAll();
}

intptr_t VTextDropDown::Notify(VFrame* sender, sLONG message, void* data) {
  if (message >= 1 && message <= 7 && fEditor) return fEditor->Notify(sender, message, data);
  return VDropDown::Notify(sender, message, data);
}

sLONG VTextDropDown::GetCursorID(VClic& click) {
  VRect edit;
  GetEditRect(edit);
  return fEditable && edit.ContainsLocal(VPoint(click.GetX() - edit.GetLeft(), click.GetY() - edit.GetTop())) ? 1 : 0;
}

VControl* VTextDropDown::Clone(VView* newParent, VPainter* painter) {
  auto* copy = new VTextDropDown(newParent, painter, nullptr, 0, 0);
  copy->CopyFrom(newParent, *this, painter);
  return copy;
}

bool VTextDropDown::HasEditActions() const { return fEditor && fEditor->IsModified(); }

void VTextDropDown::EnsureCommandValue() {
  if (!fCommand) return;
  VValue* value = fCommand->GetValue();
  if (value && value->GetValueKind() == kValueString) return;
  auto* text = new VStr<255>;
  if (value) {
    text->FromValue(*value);
  } else if (VArrayValue* list = fCommand->GetValueList(); list && list->GetSelectedIndex() > 0) {
    list->GetString(*text, nullptr, list->GetSelectedIndex());
  }
  fCommand->SetValue(this, text, true, 1);
}

void VTextDropDown::CreateList(VWindow& window) {
  if (!fCommand || !fCommand->GetValueList()) return;
  fScroller = new VViewScroller(&window, true, false, false, false);
  fScroller->SetDeferDrawing(false);
  fScroller->SetPosition(0, 0, 1);
  fScroller->SetSize(window.GetWidth(), window.GetHeight(), 1);
  fList = new VTextDropDownList(fScroller, fCommand->GetValueList(), fFontList);
  fScroller->SetContentView(fList, true);
  fList->SelectRow(fCommand->GetValueList()->GetSelectedIndex());
}

void VTextDropDown::DestroyList() {
  // Through the scroller, which forgets its content view with it.
  if (fScroller)
    fScroller->SetContentView(nullptr, false);
  else
    delete fList;
  fList = nullptr;
  fScroller = nullptr;
}

void VTextDropDown::DropList(VClic& click) {
  if (!fParent) return;
  if (fEditor) fEditor->SelectAll();
  VArrayValue* list = fCommand ? fCommand->GetValueList() : nullptr;
  sLONG before = list ? list->GetSelectedIndex() : 0;
  // The arrows in the open list take their row as the value; leaving the list puts it back.
  VStr<255> valueBefore;
  const bool hadValue = fCommand && fCommand->GetValue();
  if (hadValue) fCommand->GetValueText(valueBefore);
  if (list) {
    sLONG index = 1;
    if (fCommand->GetValue()) {
      VStr<255> value;
      fCommand->GetValueText(value);
      auto* texts = dynamic_cast<VArrayString*>(list);
      if (texts) index = std::max<sLONG>(texts->FindString(value, 1, true, 0), 0);
    }
    list->SetSelectedIndex(index);
    before = list->GetSelectedIndex();
  }
  if (!OpenList(click)) return;
  if (fValidateAfterList) {
    Validate();
    fValidateAfterList = false;
  }
  if (fClosedByOutside) {
    // Escape or a click outside: the choice and the value stay as they were.
    if (list) list->SetSelectedIndex(before);
    if (hadValue && fCommand->GetValue()) fCommand->GetValue()->FromString(valueBefore);
  } else if (!fValidated && fCommand) {
    fValidated = true;
    VStr<255> chosen;
    if (list && list->GetSelectedIndex() > 0) list->GetString(chosen, nullptr, list->GetSelectedIndex());
    fCommand->SetValue(this, &chosen, false, 1);
    Notify(this, fCommand->GetID(), nullptr);
  }
  Invalidate(1);
}

VNatifEditFrame* VTextDropDown::CreateEditor() {
  VRect edit;
  GetEditRect(edit);
  VComputingPainter measuring;
  measuring.SetThemeFont(5);
  const sLONG pad = ((edit.GetHeight() - measuring.GetLineHeight()) >> 1) + 1;
  auto* editor = new VNatifEditFrame(this, edit.GetLeft(), edit.GetTop() + pad, edit.GetWidth(), edit.GetHeight() - pad);
  editor->SetInputFilter(fFilter, false);
  editor->SetModifiedFlag(false);
  if (fCommand && fCommand->GetValue()) {
    VStr<255> text;
    fCommand->GetValueText(text);
    editor->SetText(text);
  }
  return editor;
}

void VTextDropDown::ApplySelection() {
  if (!fCommand) return;
  EnsureCommandValue();
  VArrayValue* list = fCommand->GetValueList();
  if (!list || list->GetSelectedIndex() < 1) return;
  VStr<255> text;
  list->GetString(text, nullptr, list->GetSelectedIndex());
  fCommand->GetValue()->FromString(text);
  if (fEditor) {
    fEditor->SetText(text);
    fEditor->SelectAll();
    fEditor->SetModifiedFlag(true);
  }
}

void VTextDropDown::SetInputFilter(VInputFilter* filter) {
  if (filter != fFilter) delete fFilter;
  fFilter = filter;
  if (fEditor) fEditor->SetInputFilter(filter, false);
}

bool VTextDropDown::Validate() {
  if (!fParent) return false;
  EndTips();
  if (!fCommand) return false;
  if (fValidated) return true;
  fValidated = true;
  EnsureCommandValue();
  if (!fEditor) return fParent->Notify(this, fCommand->GetID(), nullptr) != 0;
  if (!fEditor->IsModified()) return true;
  VStr<255> before, typed;
  fCommand->GetValueText(before);
  fEditor->GetText(typed);
  fCommand->SetValue(this, &typed, false, 1);
  const bool accepted = Notify(this, fCommand->GetID(), nullptr) != 0;
  if (!accepted) {
    EnsureCommandValue();
    fCommand->SetStringValue(this, before, 1);
    fEditor->TakeFocus();
    fValidated = false;
    return false;
  }
  VStr<255> now;
  fCommand->GetValueText(now);
  fEditor->SetText(now);
  fEditor->SetModifiedFlag(false);
  return true;
}

}  // namespace oldbox
