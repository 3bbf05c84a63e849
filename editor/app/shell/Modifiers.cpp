/*
 * Keeps the GLUT modifier bits of the event being handed on, so the three queries can answer
 * outside GLUT's input callbacks.
 */
#include "editor/app/shell/Modifiers.h"

#include <GL/freeglut.h>

namespace {

int answered = 0;

}  // namespace

bool isShiftDown()
{
    return (answered & GLUT_ACTIVE_SHIFT) != 0;
}

bool isCtrlDown()
{
    return (answered & GLUT_ACTIVE_CTRL) != 0;
}

bool isAltDown()
{
    return (answered & GLUT_ACTIVE_ALT) != 0;
}

int modifiersOfCallback()
{
    return glutGetModifiers();
}

void answerModifiers(int glutModifiers)
{
    answered = glutModifiers;
}
