#pragma once
// The wizard's built-in records for a test: the resource file the build writes beside the
// dialog database, put in a chain of the test's own, and the sample manager, for a test's life.
#include <gtest/gtest.h>

#include "commands/tests/DatabaseCommandRunner.h"
#include "database/VDBQzTableProxy.h"
#include "database/VQzDatabase.h"
#include "design/formwizard/AFGSampleManager.h"
#include "design/formwizard/WizardResources.h"
#include "resources/VLegacyResourceFile.h"
#include "forms/VFormList.h"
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

// A test on a database of its own structure with the built-in records there.
class WizardDatabaseTest : public ::testing::Test {
 protected:
  explicit WizardDatabaseTest(const char* structure) : db(structure) {}
  static void SetUpTestSuite() { InstallFormListServices(); }
  // The table of that name, once the database and the records are there (null otherwise, the
  // failure recorded).
  VDBQzTableProxy* OpenTable(const char* name) {
    if (!fRecordsOpen) {
      EXPECT_TRUE(db.IsOpen()) << db.Problems();
      fRecordsOpen = records.Open();
      EXPECT_TRUE(fRecordsOpen);
    }
    VDBQzTableProxy* table = db.IsOpen() ? db.Database()->GetTableProxy(db.TableNumber(name)) : nullptr;
    EXPECT_TRUE(table) << name;
    return table;
  }

  DatabaseCommandRunner db;
  WizardTestRecords records;

 private:
  bool fRecordsOpen = false;
};
