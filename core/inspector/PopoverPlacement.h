#pragma once

#include <QRect>

class QWidget;

namespace kestrom {

// Where a popover opens beside the control it belongs to: below the control,
// or above it when only there the whole of it fits, and moved along the
// control's edge so that it stays on the screen, as desktop menus open. A
// popover larger than the screen's free area is made smaller.
class PopoverPlacement {
public:
    enum class Alignment {
        leading, // its leading edge on the control's
        centred, // centred on the control
    };

    // The popover's frame, in global coordinates, for a control's frame, the
    // popover's size and the screen's available area. Within the window's
    // frame as well, where that is given and the popover fits in it.
    static QRect frame(const QRect& control, const QSize& size, const QRect& available,
                       Alignment alignment, bool rightToLeft = false,
                       const QRect& window = QRect());

    // Moves (and, when it must, resizes) the shown popover beside the
    // control, on the control's screen and inside the control's window where
    // it fits there.
    static void place(QWidget& popover, const QWidget& control, Alignment alignment);

    // The gap between the control and the popover.
    static constexpr int gap = 2;
};

} // namespace kestrom
