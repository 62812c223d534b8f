#include "core/inspector/PopoverPlacement.h"

#include <gtest/gtest.h>

using kestrom::PopoverPlacement;
using Alignment = PopoverPlacement::Alignment;

namespace {

const QRect screen(0, 0, 1366, 768);

} // namespace

// Below the control where it fits; above it where only there it fits; on the
// side with more room, kept on the screen, where neither holds it whole.
TEST(PopoverPlacementTest, OpensBelowOrFlipsAboveAndStaysOnTheScreen) {
    const QRect control(100, 100, 80, 24);
    EXPECT_EQ(PopoverPlacement::frame(control, {200, 150}, screen, Alignment::leading),
              QRect(100, 126, 200, 150));

    const QRect low(100, 700, 80, 24);
    EXPECT_EQ(PopoverPlacement::frame(low, {200, 150}, screen, Alignment::leading),
              QRect(100, 548, 200, 150));

    const QRect middle(100, 300, 80, 24);
    const QRect tall = PopoverPlacement::frame(middle, {200, 500}, screen, Alignment::leading);
    EXPECT_TRUE(screen.contains(tall)) << tall.y();
    EXPECT_EQ(tall.size(), QSize(200, 500));
}

// At the screen's right edge a popover moves left; centred on a control at
// the window's left edge it stays inside the window; larger than the
// screen it is made smaller; right to left it ends where the control ends.
TEST(PopoverPlacementTest, MovesAlongTheEdgeAndShrinksToTheScreen) {
    const QRect nearRight(1250, 400, 100, 24);
    EXPECT_EQ(PopoverPlacement::frame(nearRight, {292, 150}, screen, Alignment::leading),
              QRect(1366 - 292, 426, 292, 150));

    const QRect window(300, 50, 900, 700);
    const QRect atWindowLeft(305, 60, 30, 24);
    const QRect centred = PopoverPlacement::frame(atWindowLeft, {400, 300}, screen,
                                                  Alignment::centred, false, window);
    EXPECT_EQ(centred.left(), 300);

    // A window too narrow for it: the screen alone holds it.
    const QRect narrow(300, 50, 200, 700);
    EXPECT_EQ(
        PopoverPlacement::frame(atWindowLeft, {400, 300}, screen, Alignment::centred, false, narrow)
            .left(),
        305 + 15 - 200);

    const QRect huge =
        PopoverPlacement::frame(QRect(10, 10, 20, 20), {2000, 1000}, screen, Alignment::leading);
    EXPECT_EQ(huge, screen);

    EXPECT_EQ(PopoverPlacement::frame(QRect(500, 100, 80, 24), {200, 100}, screen,
                                      Alignment::leading, true)
                  .left(),
              580 - 200);
}
