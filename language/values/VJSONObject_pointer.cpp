#include "language/values/VJSONObject_pointer.h"

#include "language/values/PointerToText.h"
#include "language/values/QzLanguageHooks.h"
#include "language/values/VDataSource.h"
#include "platform/fundus/VTask.h"

using nexa::sWORD;
using nexa::VError;
using nexa::VJSONValue;

namespace {

// The value the reference designates, read as JSON; the data source's result (-1 when nothing
// is designated).
sWORD ResolvePointer(VDBLanguageContext* context, const VariableReference& reference, VJSONValue& out) {
  out.SetUndefined();
  VDataSource* source = NewFieldOrVariableDataSource(context, &reference);
  if (!source) return kErrNoTarget;
  sWORD result = source->GetJSONValue(out);
  source->Release();
  return result;
}

}  // namespace

VJSONWriterQz::VJSONWriterQz(VDBLanguageContext* context, nexa::sLONG options)
    : nexa::VJSONWriter(options), fContext(context) {}

VJSONWriterQz::~VJSONWriterQz() = default;

VJSONClonerQz::VJSONClonerQz(VDBLanguageContext* context, bool resolvePointers)
    : fContext(context), fResolvePointers(resolvePointers) {}

VJSONClonerQz::~VJSONClonerQz() = default;

VJSONObject_pointer::VJSONObject_pointer(const VariableReference& reference) : fReference(reference) {}

VJSONObject_pointer::~VJSONObject_pointer() = default;

VError VJSONObject_pointer::Clone(VJSONValue& outValue, nexa::VJSONCloner& cloner) const {
  auto* qzCloner = dynamic_cast<VJSONClonerQz*>(&cloner);
  if (!qzCloner || !qzCloner->ResolvesPointers()) {
    auto* copy = new VJSONObject_pointer(fReference);
    outValue.SetObject(copy);
    copy->Release();
    return nexa::VE_OK;
  }
  VJSONValue resolved;
  sWORD result = ResolvePointer(qzCloner->GetLanguageContext(), fReference, resolved);
  // A clone shares nothing with its source: the designated value is cloned in turn.
  VError err = cloner.CloneValue(resolved, outValue);
  if (!RaiseCommandError(qzCloner->GetLanguageContext(), result, VT_UNTYPED)) {
    outValue.SetUndefined();
    return nexa::VTask::GetCurrent()->GetLastError();
  }
  return err;
}

bool VJSONObject_pointer::DoStringify(nexa::VString& outText, nexa::VJSONWriter& writer, VError& outError) const {
  auto* qzWriter = dynamic_cast<VJSONWriterQz*>(&writer);
  bool nested = writer.GetLevel() > 0;
  outError = nexa::VE_OK;
  if (!qzWriter) {
    nexa::VString text;
    PointerToText(fReference, text, nullptr);
    if (nested || (writer.GetOptions() & nexa::kJSONWrite_QuoteStrings)) {
      nexa::VJSONWriter::StringifyString(text, outText);
    } else {
      outText = text;
    }
    return true;
  }
  VJSONValue resolved;
  ResolvePointer(qzWriter->GetLanguageContext(), fReference, resolved);
  if (nested && resolved.IsUndefined()) {
    // Inside an object or array an empty text would not be JSON.
    outText = nexa::VJSONWriter::sNullString;
  } else if (nested && resolved.IsString()) {
    nexa::VJSONWriter::StringifyString(resolved.GetString(), outText);
  } else {
    outError = writer.StringifyValue(resolved, outText);
  }
  return true;
}

bool GetJSONPointerReference(const VJSONValue& value, VariableReference* out) {
  auto* pointer = dynamic_cast<const VJSONObject_pointer*>(value.GetObject());
  if (!pointer) return false;
  *out = pointer->GetReference();
  return true;
}
