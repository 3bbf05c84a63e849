#pragma once

#include <cstdint>

class AppState;

// One update step at time now (elapsed ms): one picture of the keys, the
// simulation clock, then the input that came since the last tick in its
// order: each event to the menus, and an input pass for each pointer step
// while the pointer is on the map (the first after the events of the keys
// the picture holds also reads the keys), and a
// pass of the keys alone for a key event whose press the picture missed
// (pressed and let go since), with only the keys it told of down; then
// the simulation's update, the parallax layers when the camera moved and
// the menus' poll. A key typed into a text field is no shortcut.
void tick(AppState& app, uint32_t now);

// The delay to re-arm a timer with after its step took spent ms: what is
// left of the period, 0 once the step took the period or longer.
uint32_t rearmDelay(uint16_t period, uint32_t spent);

// The pointer's part of an event, recorded for the input passes: a press
// and its release between two ticks reach the tools as a press and then a
// release, each where it happened. An event of one button never touches the
// other's state, and wheel ticks are none.
void recordMouseButton(AppState& app, int button, int state);
void recordMotion(AppState& app, int x, int y);
