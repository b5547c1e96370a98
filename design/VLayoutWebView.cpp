#include "design/VLayoutWebView.h"

#include "design/LayoutChunkIO.h"
#include "design/VLayoutStreamContext.h"
#include "forms/records/VFormRecords.h"
#include "platform/fundus/VValueBag.h"

using namespace nexa;

void VLayoutWebView::WriteSettings(VValueBag& bag) const {
  bag.SetString(VString("url"), urlVariableName);
  bag.SetString(VString("progression"), progressVariableName);
  bag.SetLong(VString("numProc"), GetObjectMethodID());
  bag.SetString(VString("scriptFlags"), EventMaskToText(GetEventMask()));
  bag.SetLong(VString("useIntegratedWebkit"), useIntegratedEngine);
  bag.SetBool(VString("allowMethodAccess"), allowMethodAccess != 0);
}

void VLayoutWebView::ReadSettings(const VValueBag& bag) {
  urlVariableName.Clear();
  progressVariableName.Clear();
  bag.GetString(VString("url"), urlVariableName);
  bag.GetString(VString("progression"), progressVariableName);
  sLONG method = 0, integrated = 0;
  bag.GetLong(VString("numProc"), method);
  bag.GetLong(VString("useIntegratedWebkit"), integrated);
  useIntegratedEngine = integrated;
  bool access = false;
  bag.GetBool(VString("allowMethodAccess"), access);
  allowMethodAccess = access ? 1 : 0;
  VString flags;
  bag.GetString(VString("scriptFlags"), flags);
  SetObjectMethodID(method);
  SetEventMask(EventMaskFromText(flags));
}

sLONG VLayoutWebView::WriteToStream(VLayoutWriteContext& context) {
  LayoutChunkWriter chunk(context.group);
  chunk.Begin(LayoutTag("WEBV"));
  chunk.Rect(bounds);
  chunk.PString(name);
  chunk.Byte(resizeFlags);
  chunk.UniString(webVariableName);
  chunk.UniString(urlVariableName);
  chunk.Byte(flag180);
  chunk.Byte(flag523);
  chunk.Word(styleVariant);
  if (sLONG err = chunk.End(); err != 0) return err;
  VValueBag settings;
  WriteSettings(settings);
  return WriteBagChunk(context.group, LayoutTag("WBVW"), settings);
}

sLONG VLayoutWebView::ReadFromStream(VLayoutReadContext&, LayoutChunkReader& chunk) {
  chunk.Rect(bounds);
  chunk.PString(name, 31);
  chunk.Byte(resizeFlags);
  if (!chunk.More()) return chunk.Error();
  chunk.UniString(webVariableName);
  chunk.UniString(urlVariableName);
  if (chunk.More()) chunk.Byte(flag180);
  if (chunk.More()) chunk.Byte(flag523);
  if (chunk.More()) chunk.Word(styleVariant);
  if (chunk.Error() != 0) return chunk.Error();
  IFFGroupContext* group = chunk.GetContext();
  if (IFFGetChunkHeader(group) == LayoutTag("WBVW")) {
    LayoutChunkReader settingsChunk(group);
    VValueBag settings;
    if (ReadBagChunk(settingsChunk, settings) != 0) return settingsChunk.Error();
    if (!settings.IsEmpty()) {
      VString url = urlVariableName;
      ReadSettings(settings);
      if (urlVariableName.IsEmpty()) urlVariableName = url;
    }
  } else if (group->chunkID < 0 && group->chunkID != kIFFEndMark) {
    return group->chunkID;
  }
  return 0;
}

VObjectRecord* VLayoutWebView::NewObjectRecord() {
  VComponentAreaRecord* record = NewComponentAreaRecord();
  if (!record) return nullptr;
  FillRecordCommon(*record);
  record->settings = VRefPtr<VValueBag>::Adopt(new VValueBag);
  WriteSettings(*record->settings);
  record->variableName = webVariableName;
  // The standard component is the one this platform has.
  record->kindName = VString("!webv");
  record->eventMask = eventMask;
  record->methodID = objectMethodId;
  record->flag523 = flag523;
  record->drawing = drawingSpec;
  return record;
}

void VLayoutWebView::NormalizeDrawingSpec() {
  drawingSpec.fillColor = GetDefaultDrawingSpec().fillColor;
  webVariableName = name;
  progressVariableName = name;
  progressVariableName.AppendCString("_progress");
  urlVariableName = name;
  urlVariableName.AppendCString("_url");
  useIntegratedEngine = allowMethodAccess = 0;
}

bool VLayoutWebView::GetDataSourceName(VString& out) const {
  out = webVariableName;
  return true;
}

void VLayoutWebView::SetDataSourceName(const VString& text) {
  webVariableName = text;
  NoteStructureEdit();
}

void VLayoutWebView::GetPropertyValue(sLONG id, PropertyDisplayer& value) const {
  switch (id) {
    case 241: value.SetText(webVariableName); return;
    case 540: value.SetText(urlVariableName); return;
    case 541: value.SetText(progressVariableName); return;
    case 563: value.SetNumber(useIntegratedEngine); return;
    case 591: value.SetNumber(allowMethodAccess); return;
    default: EditableObject::GetPropertyValue(id, value);
  }
}

bool VLayoutWebView::SetPropertyValue(sLONG id, PropertyDisplayer& value, bool& changed, bool& redraw) {
  switch (id) {
    case 241: SetDataSourceName(value.GetText()); return true;
    case 540: urlVariableName = value.GetText(); return true;
    case 541: progressVariableName = value.GetText(); return true;
    case 563: useIntegratedEngine = value.GetNumber(); changed = redraw = true; return true;
    case 591: allowMethodAccess = value.GetNumber() != 0; return true;
    default: return EditableObject::SetPropertyValue(id, value, changed, redraw);
  }
}

void VLayoutWebView::ApplyKindDefaults(const LayoutObject* source) {
  if (!source || !source->IsWebArea()) return;
  EditableObject::ApplyKindDefaults(source);
  const auto& s = static_cast<const VLayoutWebView&>(*source);
  urlVariableName = s.urlVariableName;
  progressVariableName = s.progressVariableName;
  webVariableName = s.webVariableName;
  useIntegratedEngine = s.useIntegratedEngine;
  allowMethodAccess = s.allowMethodAccess;
}
