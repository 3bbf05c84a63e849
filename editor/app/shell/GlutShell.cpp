/*
 * Creates the GLUT window and runs its loop. The display callback draws the simulation (while it
 * is on) and then the menus. The reshape callback resizes the viewport, the camera and the menus.
 * The input callbacks only append InputEvents to the state's pendingInput. Two timers that re-arm
 * themselves post redraws and run the tick, which consumes that input. All callbacks reach the
 * single AppState through AppState::current, so one must exist before setupGlut. An exception
 * escaping drawing, resizing, updating or start-up ends the process.
 */
#include "editor/app/shell/GlutShell.h"

#include "editor/app/menus/MenuManager.h"
#include "editor/app/menus/MenuWindow.h"
#include "editor/app/shell/AppState.h"
#include "editor/app/shell/Modifiers.h"
#include "editor/app/shell/Tick.h"
#include "editor/app/simulation/MessageConsole.h"
#include "editor/app/simulation/Simulator.h"
#include "editor/app/simulation/ViewCamera.h"
#include "editor/world/TextureManager.h"
#include "libs/zorir/WindowManager.h"
#include "platform/Console.h"
#include "platform/KeyState.h"

#include <GL/glew.h>
#include <GL/freeglut.h>

#include <exception>
#include <iostream>

namespace {

constexpr int kFullCrosshair = GLUT_CURSOR_FULL_CROSSHAIR;

AppState& app()
{
    // Every callback needs a current AppState; this dereferences it unchecked.
    return *AppState::current();
}

uint32_t now()
{
    return static_cast<uint32_t>(glutGet(GLUT_ELAPSED_TIME));
}

// GLUT cannot pass exceptions through its loop: whatever escapes a callback
// is told before the process ends.
template <class Step>
void guarded(const char* where, Step step)
{
    try {
        step();
    } catch (const std::exception& error) {
        std::cout << "ERROR: " << where << ": " << error.what() << std::endl;
        // Both kinds of exception end the process with status 2.
        std::exit(2);
    } catch (...) {
        std::cout << "ERROR: " << where << ": an unknown exception" << std::endl;
        std::exit(2);
    }
}

void displayCallback()
{
    guarded("drawing", [] {
        AppState& state = app();
        state.frameStamp = now();
        if (state.simulationOn) state.simulation->render();
        // The menus are drawn after the simulation, so they lie over it.
        state.menuManager->draw();
        glFlush();
        glutSwapBuffers();
    });
}

void reshapeCallback(int width, int height)
{
    guarded("resizing", [width, height] {
        AppState& state = app();
        // A height of 0 is taken as 1, so the aspect division never divides by zero: an 800×0
        // window gets aspect 800.
        const int h = height == 0 ? 1 : height;
        Zorir::WindowManager::instance().screenResized(width, h);
        state.aspect = static_cast<float>(width) / static_cast<float>(h);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glViewport(0, 0, width, h);
        state.windowCenterX = width / 2;
        state.windowCenterY = h / 2;
        state.windowRect.width = width;
        state.windowRect.height = h;
        state.camera->resize(width, h);
        std::cout << "cam w " << state.camera->viewWidth << " h " << state.camera->viewHeight << std::endl;
        // The menus are placed again only after the window manager and the camera know the new
        // size.
        state.menuManager->replaceShown();
    });
}

// Input is only kept here: the tick hands it on in the order it came.
// GLUT tells no modifiers with a move; it keeps those of the last event.
int lastModifiers = 0;

void keep(InputEvent event)
{
    // Key and button callbacks update lastModifiers just before this call, so they keep their own
    // bits. A motion keeps the bits of the last key or button event.
    event.modifiers = lastModifiers;
    app().pendingInput.push_back(event);
}

void keyboardCallback(unsigned char key, int, int)
{
    lastModifiers = modifiersOfCallback();
    keep({InputEvent::Kind::Key, 0, 0, 0, 0, key});
}

void specialCallback(int key, int, int)
{
    lastModifiers = modifiersOfCallback();
    keep({InputEvent::Kind::SpecialKey, 0, 0, 0, 0, key});
}

void mouseCallback(int button, int state, int x, int y)
{
    lastModifiers = modifiersOfCallback();
    keep({InputEvent::Kind::MouseButton, button, state, x, y, 0});
}

void motionCallback(int x, int y)
{
    keep({InputEvent::Kind::Motion, 0, 0, x, y, 0});
}

void entryCallback(int state)
{
    const bool entered = state == GLUT_ENTERED;
    std::cout << (entered ? "window focused" : "window unfocused") << std::endl;
    // While this is 0, the tick's input passes do not reach the simulation.
    app().pointerInWindow = entered ? 1 : 0;
}

// Once the window is closed the loop ends, but timers already due still
// fire on its way out; with no window they have nothing left to do.
bool windowGone()
{
    return glutGetWindow() == 0;
}

void redrawTimer(int)
{
    // Once the window is gone the timer is not re-armed, so its chain stops.
    if (windowGone()) return;
    const uint32_t start = now();
    glutPostRedisplay();
    // The delay is measured from the start of the step: a redraw request taking 3 ms with a period
    // of 16 re-arms after 13 ms.
    glutTimerFunc(rearmDelay(app().redrawPeriod, now() - start), redrawTimer, 0);
}

void tickTimer(int)
{
    if (windowGone()) return;
    const uint32_t start = now();
    // The tick gets the start time, so simTime grows by the time between tick starts.
    guarded("updating", [start] { tick(app(), start); });
    // A tick that takes 20 ms against a period of 16 re-arms with 0 and runs again at once.
    glutTimerFunc(rearmDelay(app().tickPeriod, now() - start), tickTimer, 0);
}

void registerCallbacks()
{
    glutDisplayFunc(displayCallback);
    glutSpecialFunc(specialCallback);
    glutReshapeFunc(reshapeCallback);
    glutKeyboardFunc(keyboardCallback);
    glutMouseFunc(mouseCallback);
    glutMotionFunc(motionCallback);
    // Drags and passive moves share one callback; PointerSteps tells them apart by the buttons it
    // has recorded as held.
    glutPassiveMotionFunc(motionCallback);
    glutEntryFunc(entryCallback);
}

}  // namespace

void setupGlut(int argc, char** argv)
{
    AppState& state = app();
    state.redrawPeriod = state.tickPeriod = 16;
    platform::placeConsoleWindow(825, 120, 900, 500);
    state.aspect = 4.0f / 3.0f;
    state.windowRect = {0, 0, 1024, 768};
    *state.camera = ViewCamera(6300.0f, 4.0f / 3.0f, 0.0f, 0.0f);
    state.windowCenterX = state.windowRect.x + state.windowRect.width / 2;
    state.windowCenterY = state.windowRect.y + state.windowRect.height / 2;
    glutInit(&argc, argv);
    // Closing the window ends the loop, and with it the program.
    glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
    glutInitWindowSize(1024, 768);
    glutInitWindowPosition(0, 0);
    glutInitDisplayMode(GLUT_RGB | GLUT_DOUBLE | GLUT_DEPTH);
    glutCreateWindow("Quillow");
    // GLEW needs the current context that creating the window gives.
    glewInit();
    // Keys typed into other programs are theirs, whatever the pointer rests on.
    platform::followKeyboardOfCurrentWindow();
    std::cout << "here" << std::endl;
    // The menus are placed only once the window exists.
    for (auto& window : state.menuManager->menus) window->place();
    glutSetCursor(kFullCrosshair);
    registerCallbacks();
    // Both timers first fire one period after the loop starts.
    glutTimerFunc(state.redrawPeriod, redrawTimer, 0);
    glutTimerFunc(state.tickPeriod, tickTimer, 0);
    initGL();
    // Only start mode 0 loads the editor; in any other mode the loop runs with the simulation off.
    if (state.startMode == 0) guarded("starting", enterEditMode);
    // Returns once the window is closed, because of the close option set above.
    glutMainLoop();
}

void initGL()
{
    // A placeholder viewport; reshapeCallback replaces it with the window's size.
    glViewport(0, 0, 500, 500);
    glClearColor(0.0f, 0.0f, 0.0f, 0.0f);
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(-10.0, 10.0, -10.0, 10.0, static_cast<double>(0.1f), 10.0);
    glEnable(GL_DEPTH_TEST);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glDepthFunc(GL_LESS);
    // Fragments with alpha at or below 0.02 are discarded, so nearly clear texels write no depth.
    glAlphaFunc(GL_GREATER, 0.02f);
    glEnable(GL_ALPHA_TEST);
}

void enterEditMode()
{
    AppState& state = app();
    state.simulation->console->addMessage(0.5f, 0.5f, 1.0f, now());
    state.textureManager->loadAllImages();
    state.menuManager->populateMenus();
    state.simulation->startUp();
    state.simulationOn = 1;
    state.menusOn = 1;
    glutSetCursor(kFullCrosshair);
    state.menuManager->showAll(true);
    // The clock restarts here, and lastTickTime is set to now, so the first tick does not count
    // the time spent loading.
    state.simTime = 0;
    state.lastTickTime = now();
}
