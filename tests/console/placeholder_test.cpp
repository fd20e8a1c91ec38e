/*
 * Checks that a console with no mode set reports mode 0.
 */
#include "console_fixture.h"

namespace kravit_test {
TEST_F(ConsoleTest, StartsInTheTextState) { EXPECT_EQ(console_.screen().mode(), 0); }
}  // namespace kravit_test
