#pragma once

#include "editor/app/shell/InputEvent.h"

#include <vector>

// A key of the keyboard callbacks, not the pointer's.
bool isKeyEvent(const InputEvent& event);

// The virtual key a key event tells of; 0 for pointer events and for keys
// that stand for no virtual key.
int keyOf(const InputEvent& event);

// The virtual keys a key event tells were down as it came: the modifiers
// held with it and its own key.
std::vector<int> keysOf(const InputEvent& event);

// Whether the key event is a Ctrl chord, which is a shortcut even while a
// text field has the focus.
bool isControlChord(const InputEvent& event);
