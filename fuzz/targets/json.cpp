// JSON text as the language's JSON Parse reads it (comments allowed, a blank text undefined) and
// as a value bag reads its JSON form. Whatever parses must write back as JSON that parses to the
// same text again.
#include <cstdlib>
#include <string_view>

#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VJSONImporter.h"
#include "platform/fundus/VJSONWriter.h"
#include "platform/fundus/VTask.h"
#include "platform/fundus/VValueBag.h"

QZ_FUZZ_TARGET(json) {
  using namespace nexa;
  if (size > 1 << 20) return 0;  // the language reads texts of any size; larger adds nothing here
  VString text;
  text.FromUTF8(std::string_view(reinterpret_cast<const char*>(data), size));
  VJSONValue value;
  if (VJSONImporter::ParseString(text, value, kJSONImport_AllowComments | kJSONImport_EmptyIsUndefined) == VE_OK) {
    VJSONWriter writer;
    VString written;
    if (writer.StringifyValue(value, written) == VE_OK) {
      VJSONValue again;
      VString rewritten;
      if (VJSONImporter::ParseString(written, again, kJSONImport_EmptyIsUndefined) != VE_OK) std::abort();
      if (writer.StringifyValue(again, rewritten) != VE_OK || !rewritten.EqualToStringRaw(written)) std::abort();
    }
  }
  VValueBag bag;
  bag.FromJSONString(text);
  VString bagText;
  bag.GetJSONString(bagText);
  VTask::GetCurrent()->FlushErrors();
  return 0;
}
