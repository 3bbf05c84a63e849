#pragma once

// The modifier keys held when the input event being handed on came. GLUT
// tells them only inside its input callbacks, so each event keeps what its
// callback was told, and the tick makes that the answer while it hands the
// event on.
bool isShiftDown();
bool isCtrlDown();
bool isAltDown();

// GLUT's modifier bits now, inside an input callback.
int modifiersOfCallback();
// The bits the three queries answer from until the next call.
void answerModifiers(int glutModifiers);
