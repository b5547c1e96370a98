#pragma once
// The toolbox as its start-up leaves it, for the tests: the memory manager singleton installed,
// and a check that a test leaves no block of the compatibility layer alive.
#include <gtest/gtest.h>

#include "legacy/toolbox/core/VMemoryMgr.h"
#include "platform/vuzorere/MacMemory.h"

class ToolboxTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  oldbox::VMemoryMgr* Memory() const { return oldbox::VMemoryMgr::Get(); }

 private:
  vuzorere::Size fLiveBefore = 0;
};
