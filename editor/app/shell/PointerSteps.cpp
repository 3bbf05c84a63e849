/*
 * latest_ is the open step being built, and close() pushes it onto closed_ once a later change
 * must not merge with it. A step closes on a second change of the same button, on a move after a
 * button change, or on any change after a move while a button was held.
 */
#include "editor/app/shell/PointerSteps.h"

void PointerSteps::move(int32_t x, int32_t y)
{
    // A move to the same place changes nothing; for example, a button event that repeats the last
    // motion's coordinates.
    if (x == latest_.x && y == latest_.y) return;
    const bool buttonChanged = leftChanged_ || rightChanged_;
    if (open_ && (buttonChanged || movedWhileHeld_)) close();
    latest_.x = x;
    latest_.y = y;
    open_ = true;
    movedWhileHeld_ = heldAny();
}

void PointerSteps::button(bool left, bool down)
{
    bool& state = left ? latest_.left : latest_.right;
    if (state == down) return;
    const bool changedAlready = left ? leftChanged_ : rightChanged_;
    if (open_ && (changedAlready || movedWhileHeld_)) close();
    state = down;
    open_ = true;
    (left ? leftChanged_ : rightChanged_) = true;
}

void PointerSteps::cut()
{
    if (open_) close();
}

void PointerSteps::close()
{
    closed_.push_back(latest_);
    open_ = false;
    movedWhileHeld_ = false;
    leftChanged_ = false;
    rightChanged_ = false;
}

bool PointerSteps::takeClosed(PointerState& step)
{
    if (closed_.empty()) return false;
    step = closed_.front();
    closed_.pop_front();
    return true;
}

bool PointerSteps::take(PointerState& step)
{
    cut();
    return takeClosed(step);
}
