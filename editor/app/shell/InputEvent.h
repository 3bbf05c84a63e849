#pragma once

#include <cstdint>

// What one GLUT input callback told: kept until the tick hands it on, so
// that the menus and the tools take the input in the order it came.
struct InputEvent {
    enum class Kind : uint8_t { Motion, MouseButton, Key, SpecialKey };

    Kind kind = Kind::Motion;
    int button = 0;  // GLUT's button and state for a mouse button
    int state = 0;
    int x = 0;  // window pixels of a motion or mouse button
    int y = 0;
    int key = 0;  // the character, or GLUT's code of a special key
    int modifiers = 0;  // GLUT's modifier bits as the event came
};
