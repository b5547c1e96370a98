#pragma once
// The wizard's built-in records for a test: the resource file the build writes beside the
// dialog database, put in a chain of the test's own, and the sample manager, for a test's life.
#include <gtest/gtest.h>

#include "design/formwizard/AFGSampleManager.h"
#include "design/formwizard/WizardResources.h"
#include "resources/VLegacyResourceFile.h"
#include "resources/VResourceChain.h"

class WizardTestRecords {
 public:
  // Whether the records are there (a test asserts it).
  bool Open() {
    if (VLegacyResourceFile::Open(QZ_BINARY_DIR "/bin/dialQz.RSR", fFile) != 0) return false;
    fChain->AddResourceFile(fFile.Get());
    SetBuiltInResources(fChain.Get());
    CreateSampleManager();
    return true;
  }
  ~WizardTestRecords() {
    DeleteSampleManager();
    SetBuiltInResources(nullptr);
  }

 private:
  nexa::VRefPtr<VLegacyResourceFile> fFile;
  nexa::VRefPtr<VResourceChain> fChain = nexa::VRefPtr<VResourceChain>::Adopt(new VResourceChain);
};
