// The maintenance road of the open: named steps, the failing one written into the tools' log.
#include <gtest/gtest.h>

#include "app/QzApplicationProcess.h"
#include "database/tests/OpenTestSupport.h"

namespace {

using namespace open_test;

class RecordingLog : public IDatabaseOpenLog {
 public:
  void WriteLogMessage(sLONG list, sLONG index, const VString& name, const VString&) override {
    messages.push_back(std::to_string(list) + "/" + std::to_string(index) + " " + name.ToUTF8());
  }
  void WriteLogWarning(sLONG, sLONG, const VString&, const VString&) override {}
  bool MayOpenStructureWritable() const override { return writable; }

  std::vector<std::string> messages;
  bool writable = true;
};

TEST(OpenDatabaseApplication, FailingStepIsNamedInTheToolsLog) {
  InstallDatabaseServices();
  TempDir dir;
  const std::string structure = dir.File("Shop.QZB");
  MakeStructure(structure, 2);
  {
    RecordingLog log;
    log.writable = false;
    auto opened = OpenDatabaseApplication(Parameters(structure, "", false).Get(), &log);
    EXPECT_EQ(log.messages, std::vector<std::string>{});
    ASSERT_TRUE(opened);
    EXPECT_TRUE(opened->IsMaintenance());
    EXPECT_FALSE(opened->IsStructureWritable());
    EXPECT_EQ(opened->GetOpenState(), 0);
    EXPECT_EQ(VQzDatabase::GetCurrentDatabase(), nullptr);  // not published
  }
  // A method list whose marker is not -1 cannot be read: the road stops at "Init_MethodList".
  std::vector<uBYTE> list(84, 0);
  WriteResource(structure, kResType_MethodList, 0, list);
  RecordingLog log;
  EXPECT_FALSE(OpenDatabaseApplication(Parameters(structure, "", false).Get(), &log));
  EXPECT_EQ(log.messages, std::vector<std::string>{"8011/11 Init_MethodList"});
  // Nothing was written over the damaged list, nor a list of another id made beside it.
  EXPECT_EQ(ReadResource(structure, kResType_MethodList, 0), list);
  EXPECT_TRUE(ReadResource(structure, kResType_MethodList, 1).empty());
}

}  // namespace
