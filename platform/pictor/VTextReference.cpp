#include "platform/pictor/VTextReference.h"

namespace nexa {

namespace {
IDocSpanTextRef* gReferenceDelegate = nullptr;
}  // namespace

void VDocSpanTextRef::SetDelegate(IDocSpanTextRef* delegate) { gReferenceDelegate = delegate; }
IDocSpanTextRef* VDocSpanTextRef::GetDelegate() { return gReferenceDelegate; }

bool VDocSpanTextRef::Evaluate(const VTextReference& reference, VString& outValue, void* context) {
  outValue.Clear();
  if (!gReferenceDelegate || reference.kind == VTextReference::kURL) return false;
  gReferenceDelegate->IDSTR_Eval(reference.kind, reference.source, outValue, context);
  return true;
}

}  // namespace nexa
