#include "platform/KeyState.h"

#include "platform/X11KeyState.h"

#include <GL/glx.h>

#include <set>

namespace platform {

namespace {

// The window the X server's source follows; 0 before the program has one.
unsigned long followedWindow = 0;

std::unique_ptr<KeyStateSource>& currentSource()
{
    static std::unique_ptr<KeyStateSource> source;
    return source;
}

// The presses noted since the last picture.
std::set<int>& notedPresses()
{
    static std::set<int> noted;
    return noted;
}

KeyStateSource& source()
{
    auto& current = currentSource();
    if (!current) current = std::make_unique<X11KeyState>(followedWindow);
    return *current;
}

}  // namespace

int16_t getKeyState(int virtualKey)
{
    const bool down = notedPresses().count(virtualKey) != 0 || source().isDown(virtualKey);
    return down ? static_cast<int16_t>(0x8000) : int16_t{0};
}

bool isKeyDown(int virtualKey)
{
    return (getKeyState(virtualKey) & 0x8000) != 0;
}

void refreshKeyState()
{
    forgetPresses();
    source().refresh();
}

void notePress(int virtualKey)
{
    notedPresses().insert(virtualKey);
}

void forgetPresses()
{
    notedPresses().clear();
}

void followKeyboardOfCurrentWindow()
{
    followedWindow = glXGetCurrentDrawable();
    currentSource() = std::make_unique<X11KeyState>(followedWindow);
}

void setKeyStateSource(std::unique_ptr<KeyStateSource> source)
{
    forgetPresses();
    currentSource() = std::move(source);
}

}  // namespace platform
