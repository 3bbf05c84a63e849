#pragma once

#include <cstdint>
#include <deque>

// Where the pointer was and which buttons were held, as one input pass sees it.
struct PointerState {
    int32_t x = 0;
    int32_t y = 0;
    bool left = false;
    bool right = false;
};

// The pointer as the callbacks told of it since the last tick, cut into the
// steps that input passes must see one by one for the tools to get the
// gestures made, however late the tick comes: each change of a button seen
// where it happened, a press and its release in passes of their own, and
// every move while a button is held as a drag step of its own. Moves with
// no button held count only where they end, and changes of both buttons at
// one place share a pass.
class PointerSteps {
public:
    void move(int32_t x, int32_t y);
    // Left (true) or right; a change to the state the button has is none.
    void button(bool left, bool down);
    // Whatever comes next starts a step of its own: the passes of what came
    // before run before a key typed after it is handed on.
    void cut();

    // The next step to pass, oldest first, once a later event has closed it.
    bool takeClosed(PointerState& step);
    // The next step, closing the one still open; false when none is left.
    bool take(PointerState& step);

private:
    bool heldAny() const { return latest_.left || latest_.right; }
    void close();

    PointerState latest_;
    std::deque<PointerState> closed_;
    bool open_ = false;
    bool movedWhileHeld_ = false;
    bool leftChanged_ = false;
    bool rightChanged_ = false;
};
