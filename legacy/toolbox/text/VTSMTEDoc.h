#pragma once
// The toolbox's text services document. Input methods are the text engine's own (the window
// server composes and hands over whole characters), so the document holds nothing and each of
// its operations does nothing.
#include "legacy/toolbox/core/VObject.h"

namespace oldbox {

class VTSMTEDoc : public VObject {
 public:
  explicit VTSMTEDoc(sLONG ignored = 0) { (void)ignored; }
  ~VTSMTEDoc() override = default;

  void Activate() {}
  void Deactivate() {}
  bool IsActive() const { return false; }
  bool HasInput() const { return false; }
  void SetInputArea(sLONG a, sLONG b) { (void)a, (void)b; }
};

// The current document, null when none; FixTSMDocument activates it when set.
extern VTSMTEDoc* currentTSMDocument;
void FixTSMDocument();

}  // namespace oldbox
