#include "core/inspector/PopoverPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace kestrom {

namespace {

// The start of a span of a length inside [low, high], as near as may be to
// the one wanted.
int kept(int wanted, int length, int low, int high) {
    return std::clamp(wanted, low, std::max(low, high - length));
}

} // namespace

QRect PopoverPlacement::frame(const QRect& control, const QSize& size, const QRect& available,
                              Alignment alignment, bool rightToLeft, const QRect& window) {
    if (!available.isValid()) {
        const int x = alignment == Alignment::centred ? control.center().x() - size.width() / 2
                                                      : control.left();
        return QRect(QPoint(x, control.bottom() + 1 + gap), size);
    }
    const QSize bounded = size.boundedTo(available.size());
    const int w = bounded.width();
    const int h = bounded.height();

    int x = control.left();
    if (alignment == Alignment::centred) {
        x = control.left() + (control.width() - w) / 2;
    } else if (rightToLeft) {
        x = control.right() + 1 - w;
    }
    const QRect room = window.isValid() ? window.intersected(available) : available;
    if (room.width() >= w) {
        x = kept(x, w, room.left(), room.right() + 1);
    }
    x = kept(x, w, available.left(), available.right() + 1);

    // Below when it fits there, else above when it fits there, else on the
    // side with more room, moved up or down as far as it must.
    const int below = control.bottom() + 1 + gap;
    const int above = control.top() - gap - h;
    int y = below;
    if (below + h > available.bottom() + 1) {
        if (above >= available.top()) {
            y = above;
        } else {
            const int roomBelow = available.bottom() + 1 - below;
            const int roomAbove = control.top() - gap - available.top();
            y = roomBelow >= roomAbove ? below : above;
        }
    }
    y = kept(y, h, available.top(), available.bottom() + 1);
    return QRect(x, y, w, h);
}

void PopoverPlacement::place(QWidget& popover, const QWidget& control, Alignment alignment) {
    const QRect controlFrame(control.mapToGlobal(QPoint(0, 0)), control.size());
    QScreen* screen = QGuiApplication::screenAt(controlFrame.center());
    if (!screen) {
        screen = control.screen();
    }
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QWidget* window = control.window();
    const QRect windowFrame = window && window != &popover ? window->frameGeometry() : QRect();
    const QSize size = popover.size().expandedTo(popover.minimumSizeHint());
    const QRect placed = frame(controlFrame, size, available, alignment,
                               control.layoutDirection() == Qt::RightToLeft, windowFrame);
    if (placed.size() != popover.size()) {
        popover.resize(placed.size());
    }
    popover.move(placed.topLeft());
}

} // namespace kestrom
