/*
 * Answers key queries from one replaceable source, built lazily over the X server for the followed
 * window. A key set from an input event, while installed, answers instead; refreshing or replacing
 * the source drops it.
 */
#include "platform/KeyState.h"

#include "platform/X11KeyState.h"

#include <GL/glx.h>

#include <optional>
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

// The keys of the event answered from, if any.
std::optional<std::set<int>>& eventKeys()
{
    static std::optional<std::set<int>> keys;
    return keys;
}

KeyStateSource& source()
{
    auto& current = currentSource();
    // Built on first use; before any window is followed it is given 0.
    if (!current) current = std::make_unique<X11KeyState>(followedWindow);
    return *current;
}

}  // namespace

int16_t getKeyState(int virtualKey)
{
    const auto& event = eventKeys();
    // With event keys set, the source is not asked at all.
    const bool down = event ? event->count(virtualKey) != 0 : source().isDown(virtualKey);
    // Example: a held key gives an int16 with bit 15 set, so negative; otherwise 0.
    return down ? static_cast<int16_t>(0x8000) : int16_t{0};
}

bool isKeyDown(int virtualKey)
{
    return (getKeyState(virtualKey) & 0x8000) != 0;
}

void refreshKeyState()
{
    // Event keys are dropped first, so the new picture answers the queries that follow.
    answerFromPicture();
    source().refresh();
}

void answerFromEvent(const std::vector<int>& virtualKeys)
{
    eventKeys().emplace(virtualKeys.begin(), virtualKeys.end());
}

void answerFromPicture()
{
    eventKeys().reset();
}

void followKeyboardOfCurrentWindow()
{
    followedWindow = glXGetCurrentDrawable();
    currentSource() = std::make_unique<X11KeyState>(followedWindow);
}

void setKeyStateSource(std::unique_ptr<KeyStateSource> source)
{
    answerFromPicture();
    currentSource() = std::move(source);
}

}  // namespace platform
