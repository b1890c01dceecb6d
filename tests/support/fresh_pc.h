// The fixture tests on the headless host start from: the PC just switched on, the
// headless host emptied and silent (its transcript kept, nothing written), no other
// host installed, no allocation set to fail and no file remembered as read. The
// fixtures of higher layers (the export's, with its criteria and open base) build on it.
#pragma once
#include <gtest/gtest.h>

namespace cvx::test {

class FreshPcTest : public ::testing::Test {
 protected:
  void SetUp() override { start_fresh(); }
  void TearDown() override { start_fresh(); }
  // The same fresh start within a test, for a table of cases.
  static void start_fresh();
};

}  // namespace cvx::test
