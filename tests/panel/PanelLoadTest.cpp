// The panel's load: the registers it writes, the state it leaves and the caption per chip.
#include <gtest/gtest.h>

#include "PanelFixture.h"

namespace corvane::test {
namespace {

using PanelLoadTest = PanelFixture;

TEST_F(PanelLoadTest, WritesResolutionDriveAndOperationToTheChipInOrder) {
  const std::vector<std::pair<int, int>> expected = {{1, 0x04}, {0, 0x00}, {1, 0x04}, {0, 0x00},
                                                     {1, 0x44}, {0, 0x00}, {1, 0x44}, {0, 0x00}};
  EXPECT_EQ(rig().writes(), expected);
  for (const auto& c : rig().rig.board.sensorCommands()) EXPECT_EQ(c[1], 0x88);
}

}  // namespace
}  // namespace corvane::test
