/*
 * Translates the GLUT key events kept in an InputEvent into the platform's virtual key codes, so
 * the tick can tell the simulation which keys an event stood for. keyOf picks the character table
 * or the special-key table by the event's kind. keysOf puts the modifiers recorded with the event
 * ahead of the key itself, and isControlChord reads those same recorded bits. Pointer events give
 * no key.
 */
#include "editor/app/shell/EventKeys.h"

#include "platform/KeyCodes.h"

#include <GL/freeglut.h>

#include <cctype>

namespace {

namespace vk = platform::vk;

// GLUT hands a Ctrl+letter on as its control character, 1 for A.
constexpr int kControlA = 1, kControlZ = 26;
constexpr int kAsciiDelete = 127;

int keyOfCharacter(int character, bool control)
{
    // Only with Ctrl held is a code from 1 to 26 a letter: Ctrl+C comes as 3 and gives 'A' + 3 - 1
    // = 'C'. Without Ctrl, 8, 9 and 13 fall through to Backspace, Tab and Return below.
    if (control && character >= kControlA && character <= kControlZ) return 'A' + character - kControlA;
    // Lower and upper case give the same key, so 'a' and 'A' both return 'A'.
    if (std::isalnum(character)) return std::toupper(character);
    switch (character) {
    case '\b': return vk::kBack;
    case '\t': return vk::kTab;
    case '\r': return vk::kReturn;
    case 27: return vk::kEscape;
    case ' ': return vk::kSpace;
    case kAsciiDelete: return vk::kDelete;
    // The shifted and unshifted characters of one key give one virtual key.
    case '-':
    case '_': return vk::kOemMinus;
    case '=':
    case '+': return vk::kOemPlus;
    case ',': return vk::kOemComma;
    case '.': return vk::kOemPeriod;
    // Other characters give 0, which keysOf leaves out of its list.
    default: return 0;
    }
}

int keyOfSpecial(int key)
{
    // F1 to F12 are counted from F1 in both code sets, so F5 gives kF1 + 4.
    if (key >= GLUT_KEY_F1 && key <= GLUT_KEY_F12) return vk::kF1 + key - GLUT_KEY_F1;
    switch (key) {
    case GLUT_KEY_LEFT: return vk::kLeft;
    case GLUT_KEY_UP: return vk::kUp;
    case GLUT_KEY_RIGHT: return vk::kRight;
    case GLUT_KEY_DOWN: return vk::kDown;
    case GLUT_KEY_DELETE: return vk::kDelete;
    case GLUT_KEY_SHIFT_L:
    case GLUT_KEY_SHIFT_R: return vk::kShift;
    case GLUT_KEY_CTRL_L:
    case GLUT_KEY_CTRL_R: return vk::kControl;
    case GLUT_KEY_ALT_L:
    case GLUT_KEY_ALT_R: return vk::kMenu;
    default: return 0;
    }
}

}  // namespace

bool isKeyEvent(const InputEvent& event)
{
    return event.kind == InputEvent::Kind::Key || event.kind == InputEvent::Kind::SpecialKey;
}

int keyOf(const InputEvent& event)
{
    if (event.kind == InputEvent::Kind::Key) return keyOfCharacter(event.key, isControlChord(event));
    if (event.kind == InputEvent::Kind::SpecialKey) return keyOfSpecial(event.key);
    return 0;
}

std::vector<int> keysOf(const InputEvent& event)
{
    if (!isKeyEvent(event)) return {};
    std::vector<int> keys;
    // The modifiers come first, in the order Shift, Ctrl, Alt, taken from the bits recorded with
    // the event. Ctrl+Shift+S arrives as 19 and gives {kShift, kControl, 'S'}.
    if (event.modifiers & GLUT_ACTIVE_SHIFT) keys.push_back(vk::kShift);
    if (event.modifiers & GLUT_ACTIVE_CTRL) keys.push_back(vk::kControl);
    if (event.modifiers & GLUT_ACTIVE_ALT) keys.push_back(vk::kMenu);
    // A key with no virtual key adds nothing, so the list may hold only modifiers.
    if (const int key = keyOf(event); key != 0) keys.push_back(key);
    return keys;
}

bool isControlChord(const InputEvent& event)
{
    return isKeyEvent(event) && (event.modifiers & GLUT_ACTIVE_CTRL) != 0;
}
