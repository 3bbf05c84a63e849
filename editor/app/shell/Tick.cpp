#include "editor/app/shell/Tick.h"

#include "editor/app/menus/MenuManager.h"
#include "editor/app/shell/AppState.h"
#include "editor/app/shell/EventKeys.h"
#include "editor/app/shell/Modifiers.h"
#include "editor/app/simulation/Simulator.h"
#include "editor/app/simulation/ViewCamera.h"
#include "libs/zorir/WindowManager.h"
#include "platform/KeyState.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// The input passes of one tick, one per pointer step. The keys the poll
// shows held are read in one pass a tick only: they tell of no steps, and a
// key held twice as long must not act twice as often. That is the first
// pass after the events of those keys this tick, so that a key acts after
// what came before it; a key event whose press the poll missed has a pass
// of its own.
class InputPasses {
public:
    InputPasses(AppState& app, int heldKeyEvents) : app_(app), heldKeyEventsAhead_(heldKeyEvents) {}

    void run(const PointerState& step)
    {
        app_.mouseX = step.x;
        app_.mouseY = step.y;
        app_.leftDown = step.left ? 1 : 0;
        app_.rightDown = step.right ? 1 : 0;
        // Judged where this step put the pointer: a move off a menu and a
        // click on the map can come between two ticks.
        if (app_.leftDown && !app_.prevLeftDown && !overMenu()) app_.leftPressOnMap = 1;
        if (reachesSimulation()) {
            const bool readKeys = !keysPolled_ && heldKeyEventsAhead_ == 0;
            if (readKeys) app_.simulation->handleInput();
            else app_.simulation->handlePointer();
            keysPolled_ = keysPolled_ || readKeys;
        }
        heldKeysAwaitAPass_ = false;
        app_.prevLeftDown = app_.leftDown;
        app_.prevRightDown = app_.rightDown;
        app_.prevMouseX = app_.mouseX;
        app_.prevMouseY = app_.mouseY;
        ++count_;
    }

    // The steps that later input has closed.
    void runClosed()
    {
        PointerState step;
        while (app_.pointer.takeClosed(step)) run(step);
    }

    // The rest; a tick without pointer input still passes once, with the
    // pointer and the buttons as they were, so a held button drags on; so
    // does one whose held keys came after its last pointer step.
    void runRest()
    {
        PointerState step;
        while (app_.pointer.take(step)) run(step);
        if (count_ == 0 || heldKeysAwaitAPass_) run({app_.mouseX, app_.mouseY, app_.leftDown != 0, app_.rightDown != 0});
    }

    // An event of a key the poll shows held has been handed on.
    void heldKeyHandedOn()
    {
        if (--heldKeyEventsAhead_ == 0) heldKeysAwaitAPass_ = true;
    }

    // A key pressed and let go since the poll: it is in no picture, so the
    // keys its event told of are read in a pass of their own, where it came.
    void runKeys(const std::vector<int>& keys)
    {
        if (!reachesSimulation()) return;
        platform::answerFromEvent(keys);
        app_.simulation->handleKeys();
        platform::answerFromPicture();
    }

private:
    bool overMenu() const { return app_.menusOn && app_.menuManager->isOverMenu(app_.mouseX, app_.mouseY); }
    // Input reaches the simulation only while the pointer is on the map.
    bool reachesSimulation() const { return app_.simulationOn && !overMenu() && app_.pointerInWindow; }

    AppState& app_;
    int heldKeyEventsAhead_;
    bool heldKeysAwaitAPass_ = false;
    bool keysPolled_ = false;
    int count_ = 0;
};

// The menus get each event as it comes; the input passes of the pointer
// steps before it have run by then, so that what a click on a menu changes
// (a type chosen, a field filled) cannot reach an earlier click on the map.
void handOn(AppState& app, const InputEvent& event)
{
    Zorir::WindowManager& manager = Zorir::WindowManager::instance();
    answerModifiers(event.modifiers);
    switch (event.kind) {
    case InputEvent::Kind::Motion:
        manager.onMouseMove(event.x, event.y);
        break;
    case InputEvent::Kind::MouseButton:
        app.menuManager->mouseButton(event.button, event.state, event.x, event.y);
        break;
    case InputEvent::Kind::Key:
        manager.onKeyPressed(static_cast<unsigned char>(event.key));
        if (app.simulationOn) app.simulation->keyboardHook(static_cast<unsigned char>(event.key));
        break;
    case InputEvent::Kind::SpecialKey:
        manager.onSpecialKeyPressed(static_cast<uint16_t>(event.key));
        break;
    }
}

// A key typed while a text field has the focus is its text, a Ctrl chord
// apart; which it was is known only as the event is handed on, before the
// field has taken it (a Return may take the focus away).
bool isShortcutKey(const AppState& app, const InputEvent& event)
{
    if (!isKeyEvent(event)) return false;
    return isControlChord(event) || !(app.menuManager && app.menuManager->textFieldHasFocus());
}

// A key the poll shows held is read with the poll, however many times the
// key repeats; one pressed and let go since is not.
bool isHeldKeyEvent(const InputEvent& event)
{
    const int key = keyOf(event);
    return key != 0 && platform::isKeyDown(key);
}

void record(AppState& app, const InputEvent& event)
{
    switch (event.kind) {
    case InputEvent::Kind::Motion:
        recordMotion(app, event.x, event.y);
        break;
    case InputEvent::Kind::MouseButton:
        // The button changed where the event says, wherever the last move left the pointer.
        recordMotion(app, event.x, event.y);
        recordMouseButton(app, event.button, event.state);
        break;
    case InputEvent::Kind::Key:
    case InputEvent::Kind::SpecialKey:
        app.pointer.cut();
        break;
    }
}

void advanceSimulation(AppState& app)
{
    Simulator& sim = *app.simulation;
    sim.Tick();
    sim.update();
    ViewCamera& camera = *app.camera;
    if (camera.position.x != camera.previousPosition.x || camera.position.y != camera.previousPosition.y) {
        sim.updateParallax();
    }
    camera.previousPosition = camera.position;
}

}  // namespace

void tick(AppState& app, uint32_t now)
{
    platform::refreshKeyState();
    if (app.simulationOn) {
        app.simTime += now - app.lastTickTime;
        app.lastTickTime = now;
    }
    app.leftPressOnMap = 0;
    const std::vector<InputEvent> input = std::exchange(app.pendingInput, {});
    InputPasses passes(app, static_cast<int>(std::count_if(input.begin(), input.end(), isHeldKeyEvent)));
    for (const InputEvent& event : input) {
        record(app, event);
        passes.runClosed();
        const bool shortcut = isShortcutKey(app, event);
        handOn(app, event);
        if (isHeldKeyEvent(event)) passes.heldKeyHandedOn();
        else if (shortcut && keyOf(event) != 0) passes.runKeys(keysOf(event));
    }
    passes.runRest();
    if (app.simulationOn) advanceSimulation(app);
    if (app.menusOn) app.menuManager->update();
}

uint32_t rearmDelay(uint16_t period, uint32_t spent)
{
    return spent >= period ? 0 : period - spent;
}

void recordMouseButton(AppState& app, int button, int state)
{
    const bool down = state == GLUT_DOWN;
    if (button == GLUT_LEFT_BUTTON) app.pointer.button(true, down);
    else if (button == GLUT_RIGHT_BUTTON) app.pointer.button(false, down);
}

void recordMotion(AppState& app, int x, int y)
{
    app.pointer.move(x, y);
}
