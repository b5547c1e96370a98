#include "app/base/VQzEvent.h"

#include "app/base/VQzCommand.h"

using nexa::OsType;
using nexa::sWORD;
using nexa::uWORD;

namespace {
VQzEvent::CommandHandler gCommandHandler = nullptr;

OsType TagOfKind(sWORD kind) {
  switch (kind) {
    case kQzMouseDown:
    case kQzMouseUp:
      return kQzMouseTag;
    case kQzKeyDown:
    case kQzAutoKey:
      return kQzKeyTag;
    default:
      return 0;
  }
}
}  // namespace

VQzEvent::VQzEvent(const QzEventRecord& record) : fRecord(record), fTag(TagOfKind(record.what)) {}

VQzEvent::VQzEvent(OsType tag, const QzEventRecord& record) : fRecord(record), fTag(tag) {}

VQzEvent::VQzEvent(VQzCommand* command) : fTag(kQzCommandTag), fCommand(command) {
  fRecord.what = kQzHighLevelEvent;
  if (fCommand) fCommand->Retain();
}

VQzEvent::VQzEvent(OsType tag, sWORD kind) : fTag(tag) { fRecord.what = kind; }

VQzEvent::~VQzEvent() {
  if (fCommand) fCommand->Release();
}

bool VQzEvent::HandleOnce() {
  if (fHandled) return false;
  fHandled = true;
  return DoHandle();
}

bool VQzEvent::DoHandle() { return fCommand && gCommandHandler && gCommandHandler(fCommand); }

void VQzEvent::SetCommandHandler(CommandHandler handler) { gCommandHandler = handler; }
VQzEvent::CommandHandler VQzEvent::GetCommandHandler() { return gCommandHandler; }

bool EventMaskSelects(uWORD mask, sWORD kind) {
  if (mask == 0xFFFF) return true;
  if (kind >= 0 && kind <= 15) return (mask >> kind) & 1;
  return kind == kQzHighLevelEvent && ((mask >> 10) & 1);
}
