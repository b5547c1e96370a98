// Form layouts ('FOQZ') as a structure file or a form folder brings them, in either byte order,
// and the legacy layouts before them: read by the design reader (the layout document) and by the
// runtime reader (the form definition a window is made from). A layout the design reader takes
// is saved in both byte orders, and each must read back. The same bytes are also pasted as the
// clipboard's layout objects: a chain read is inserted into a page, undone and redone, and
// written back.
#include <vector>

#include "design/RuntimeFormDefinition.h"
#include "design/VLayoutDocument.h"
#include "forms/records/VFormRecords.h"
#include "fuzz/FuzzTarget.h"
#include "platform/fundus/VTask.h"

namespace {

nexa::sLONG LayoutFuzzRead(const std::vector<nexa::uBYTE>& bytes, std::vector<nexa::uBYTE>* saved, bool otherOrder) {
  auto* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  const nexa::sLONG error = document->LoadFromBytes(bytes, -1);
  document->CountAllObjects();
  if (error == 0 && saved) document->Save(*saved, false, otherOrder);
  document->Release();
  return error;
}

void LayoutFuzzPaste(const std::vector<nexa::uBYTE>& bytes) {
  auto* document = new VLayoutDocument(nullptr, 0, 0, nullptr, false);
  document->AddPage();
  document->AddPage();
  LayoutObject* chain = nullptr;
  if (ReadObjectChain(*document, bytes, chain) == 0 && chain) {
    document->InsertObjectChain(chain, false);
    document->Undo();
    document->Redo();
    std::vector<nexa::uBYTE> written;
    WriteObjectChain(written, *document, document->GetPageFirstObject(-1), false);
  }
  document->Release();
}

}  // namespace

QZ_FUZZ_TARGET(layout) {
  if (size > 1 << 20) return 0;
  const std::vector<nexa::uBYTE> bytes(data, data + size);
  std::vector<nexa::uBYTE> saved;
  if (LayoutFuzzRead(bytes, &saved, (size & 1) != 0) == 0 && !saved.empty()) {
    if (LayoutFuzzRead(saved, nullptr, false) != 0) __builtin_trap();
  }
  LayoutFuzzPaste(bytes);
  nexa::sLONG runtimeError = 0;
  VFormRecord* definition = BuildRuntimeFormDefinition(nullptr, nullptr, 0, 0, bytes, &runtimeError);
  DisposeFormDefinition(definition, true);
  nexa::VTask::GetCurrent()->FlushErrors();
  return 0;
}
