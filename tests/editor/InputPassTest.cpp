// How mouse buttons recorded between ticks reach the current tool.
#include "editor/app/menus/EditorCreateObjectMenu.h"
#include "editor/app/menus/MenuIndex.h"
#include "editor/app/simulation/ViewCamera.h"
#include "editor/app/tools/EditorTool.h"
#include "libs/zorir/ComboBox.h"
#include "tests/editor/EditorFixture.h"

#include <GL/freeglut.h>

#include <string>
#include <vector>

namespace {

using quillow::test::EditorFixture;

// Records the calls it gets, except the pointer moves that every pass makes.
// Records the calls it gets, and where the left button's took place.
class RecordingTool : public EditorTool {
public:
    RecordingTool(std::vector<std::string>& calls, std::vector<Vec2>& leftPoints)
        : calls_(calls), leftPoints_(leftPoints) {}
    void mouseMove(float, float) override { calls_.push_back("move"); }
    void handleKeys() override {}
    void leftPress(float x, float y, std::string type) override { left("leftPress " + type, x, y); }
    void leftDrag(float x, float y, std::string) override { left("leftDrag", x, y); }
    void leftRelease(float x, float y, std::string) override { left("leftRelease", x, y); }
    void rightPress(float, float, std::string) override { calls_.push_back("rightPress"); }
    void rightDrag(float, float, std::string) override { calls_.push_back("rightDrag"); }
    void rightRelease(float, float, std::string) override { calls_.push_back("rightRelease"); }

private:
    void left(const std::string& call, float x, float y)
    {
        calls_.push_back(call);
        leftPoints_.emplace_back(x, y);
    }

    std::vector<std::string>& calls_;
    std::vector<Vec2>& leftPoints_;
};

class InputPass : public EditorFixture {
protected:
    InputPass() { sim->tools[0] = std::make_unique<RecordingTool>(calls, leftPoints); }

    // The world point under a window pixel.
    Vec2 worldAt(int x, int y) const
    {
        return app->camera->windowToWorld(x, y, app->windowRect.width, app->windowRect.height);
    }

    // The calls of the tool other than the pointer moves.
    std::vector<std::string> buttonCalls() const
    {
        std::vector<std::string> result;
        for (const std::string& call : calls) {
            if (call != "move") result.push_back(call);
        }
        return result;
    }

    // Runs a script: "L+"/"L-" left down/up, "R+"/"R-" right, "W" a wheel
    // tick, "menu"/"map" the pointer onto the top bar or the map, "a"/"b"
    // onto two other points of the map, "t" a tick.
    void run(const std::vector<std::string>& script)
    {
        for (const std::string& action : script) {
            if (action == "L+") button(GLUT_LEFT_BUTTON, true);
            else if (action == "L-") button(GLUT_LEFT_BUTTON, false);
            else if (action == "R+") button(GLUT_RIGHT_BUTTON, true);
            else if (action == "R-") button(GLUT_RIGHT_BUTTON, false);
            else if (action == "W") wheel();
            else if (action == "menu") pointAt(100, 10);
            else if (action == "map") pointAtMap();
            else if (action == "a") pointAt(500, 400);
            else if (action == "b") pointAt(550, 420);
            else if (action == "t") step();
            else FAIL() << "unknown action " << action;
        }
    }

    void wheel()
    {
        recordMouseButton(*app, 3, GLUT_DOWN);
        recordMouseButton(*app, 3, GLUT_UP);
    }

    std::vector<std::string> calls;
    std::vector<Vec2> leftPoints;
};

struct ButtonCase {
    const char* name;
    std::vector<std::string> script;
    std::vector<std::string> expected;
};

class ButtonEdges : public InputPass, public ::testing::WithParamInterface<ButtonCase> {};

TEST_P(ButtonEdges, ReachTheToolAsPressDragAndRelease)
{
    run(GetParam().script);
    EXPECT_EQ(buttonCalls(), GetParam().expected);
}

const std::string kPress = "leftPress circle";

INSTANTIATE_TEST_SUITE_P(
    Scripts, ButtonEdges,
    ::testing::Values(
        ButtonCase{"PressHoldRelease", {"L+", "t", "t", "t", "L-", "t", "t"}, {kPress, "leftDrag", "leftDrag", "leftRelease"}},
        // Both edges between two ticks, as a quick click makes them: the
        // press counts on the next tick, its release on the one after.
        ButtonCase{"PressAndReleaseInOneTick", {"L+", "L-", "t", "t", "t"}, {kPress, "leftRelease"}},
        ButtonCase{"RightPressAndReleaseInOneTick", {"R+", "R-", "t", "t", "t"}, {"rightPress", "rightRelease"}},
        // A click while the button was seen up, and a second click after.
        ButtonCase{"TwoQuickClicks", {"L+", "L-", "t", "t", "L+", "L-", "t", "t"},
                   {kPress, "leftRelease", kPress, "leftRelease"}},
        // A press over a menu is the menu's; its drag and release over the
        // map are not the tool's.
        ButtonCase{"PressOverMenuReleaseOnMap", {"menu", "t", "L+", "t", "map", "t", "t", "L-", "t"}, {}},
        // A wheel tick is no button: it must not make the press look old.
        ButtonCase{"WheelDuringPress", {"L+", "W", "t", "W", "t", "L-", "t"}, {kPress, "leftDrag", "leftRelease"}},
        // A press released over a menu still ends for the tool that took
        // it; a later press over the menu dragged onto the map stays the menu's.
        ButtonCase{"ReleaseOverMenuEndsThePress",
                   {"t", "L+", "t", "menu", "t", "L-", "t", "L+", "t", "map", "t", "t", "L-", "t"},
                   {kPress, "leftRelease"}},
        // The pointer leaves the menu and the button goes down within one
        // tick: the press is on the map.
        ButtonCase{"MoveOffMenuAndPressInOneTick", {"menu", "t", "map", "L+", "L-", "t", "t"}, {kPress, "leftRelease"}},
        ButtonCase{"RightBeforeLeftInOnePass", {"R+", "L+", "t", "R-", "L-", "t"},
                   {"rightPress", kPress, "rightRelease", "leftRelease"}},
        // A press on a menu seen by a tick, then its release and a click on
        // the map before the next: the click is the tool's, whole.
        ButtonCase{"MenuReleaseAndMapClickInOneTick", {"menu", "L+", "t", "L-", "map", "L+", "L-", "t", "t"},
                   {kPress, "leftRelease"}},
        // Two quick clicks between two ticks are two clicks.
        ButtonCase{"TwoClicksInOneTick", {"L+", "L-", "L+", "L-", "t"}, {kPress, "leftRelease", kPress, "leftRelease"}},
        // A drag made whole between two ticks: each move while held is a
        // drag step of its own.
        ButtonCase{"DragInOneTick", {"L+", "a", "b", "map", "L-", "t", "t"},
                   {kPress, "leftDrag", "leftDrag", "leftDrag", "leftRelease"}}),
    [](const ::testing::TestParamInfo<ButtonCase>& info) { return std::string(info.param.name); });

TEST_F(InputPass, EveryPassMovesThePointerFirst)
{
    run({"R+", "L+", "t"});
    EXPECT_EQ(calls, (std::vector<std::string>{"move", "rightPress", kPress}));
}

// However late the tick, a press, each move while held and the release
// reach the tool where the pointer was as each of them happened.
TEST_F(InputPass, EachButtonStepIsTakenWhereItHappened)
{
    pointAt(300, 300);
    button(GLUT_LEFT_BUTTON, true);
    pointAt(320, 310);
    pointAt(340, 330);
    button(GLUT_LEFT_BUTTON, false);
    pointAt(700, 500);
    step();
    step();
    EXPECT_EQ(buttonCalls(), (std::vector<std::string>{kPress, "leftDrag", "leftDrag", "leftRelease"}));
    EXPECT_EQ(leftPoints, (std::vector<Vec2>{worldAt(300, 300), worldAt(320, 310), worldAt(340, 330), worldAt(340, 330)}));
}

// A press on the map and a move onto a menu between two ticks: the press
// is the tool's, as it was made on the map.
TEST_F(InputPass, APressOnTheMapFollowedByAMoveOntoAMenuIsTheTools)
{
    button(GLUT_LEFT_BUTTON, true);
    pointAt(100, 10);
    step();
    EXPECT_EQ(buttonCalls(), std::vector<std::string>{kPress});
}

// A click as the GLUT callbacks keep it, for the tick to hand on.
void queueClick(AppState& app, int x, int y)
{
    app.pendingInput.push_back({InputEvent::Kind::Motion, 0, 0, x, y, 0, 0});
    app.pendingInput.push_back({InputEvent::Kind::MouseButton, GLUT_LEFT_BUTTON, GLUT_DOWN, x, y, 0, 0});
    app.pendingInput.push_back({InputEvent::Kind::MouseButton, GLUT_LEFT_BUTTON, GLUT_UP, x, y, 0, 0});
}

// A click on the map and then a type chosen from the create-object panel,
// both between two ticks: the click is made with the type it was made
// with, not with the one chosen after it.
TEST_F(InputPass, AChoiceOnAMenuAfterAClickOnTheMapIsNotThatClicks)
{
    menus->showMenu(kCreateObjectMenu, true);
    const auto& panel = dynamic_cast<const EditorCreateObjectMenu&>(*menus->menu(kCreateObjectMenu));
    const Zorir::Vector2 box = panel.objectTypeBox().rectangle().center();
    const int boxX = static_cast<int>(box.x), boxY = static_cast<int>(box.y);
    constexpr int kSecondLineBelowBox = 34;
    queueClick(*app, 600, 450);
    queueClick(*app, boxX, boxY);
    queueClick(*app, boxX, boxY + kSecondLineBelowBox);
    step();
    step();
    EXPECT_EQ(buttonCalls(), (std::vector<std::string>{kPress, "leftRelease"}));
    EXPECT_EQ(panel.objectTypeText(), "rectangle");
}

TEST_F(InputPass, NoInputReachesTheToolWhileThePointerIsOutsideTheWindow)
{
    app->pointerInWindow = 0;
    run({"L+", "t", "t", "L-", "t"});
    EXPECT_TRUE(calls.empty());
}

// Dragged out of the window, where no pass runs, the press still ends.
TEST_F(InputPass, APressReleasedOutsideTheWindowEndsForTheTool)
{
    run({"L+", "t", "t"});
    app->pointerInWindow = 0;
    run({"t", "L-", "t", "t"});
    EXPECT_EQ(buttonCalls(), (std::vector<std::string>{kPress, "leftDrag", "leftRelease"}));
}

TEST_F(InputPass, TheClockAddsTheTimeBetweenTicks)
{
    app->simTime = 0;
    app->lastTickTime = 1000;
    tick(*app, 1016);
    tick(*app, 1056);  // a tick 40 ms late still counts every millisecond
    EXPECT_EQ(app->simTime, 56u);
    EXPECT_EQ(rearmDelay(16, 40), 0u);
    EXPECT_EQ(rearmDelay(16, 16), 0u);
    EXPECT_EQ(rearmDelay(16, 3), 13u);
}

}  // namespace
