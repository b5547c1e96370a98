// The parameters a run leaves for the next one: the structure opener's offer to open it now ends
// the run and the next opens the opener on the same data file.
#include <gtest/gtest.h>

#include "app/QzApplicationProcess.h"

TEST(NextRun, TheOpenersOfferOpensTheNextRunOnItsFiles) {
  ReopenApplicationWith(nexa::VString("/apps/Shop_opener.QZB"), nexa::VString("/apps/data/Shop.QZD"));
  nexa::VRefPtr<VDatabaseStartupParameters> next = TakeNextRunParameters();
  ASSERT_TRUE(next);
  EXPECT_EQ(next->fStructureFile.ToUTF8(), "/apps/Shop_opener.QZB");
  EXPECT_EQ(next->fDataFile.ToUTF8(), "/apps/data/Shop.QZD");
  EXPECT_FALSE(next->fCreateDataFile);
  EXPECT_FALSE(TakeNextRunParameters());  // taken once
}
