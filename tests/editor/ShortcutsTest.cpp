// Keyboard shortcuts, polled once per tick and told by key events.
#include "editor/app/menus/FileDialogMenu.h"
#include "editor/app/menus/MenuWindow.h"
#include "editor/app/selections/ObjectSelection.h"
#include "editor/app/simulation/ViewCamera.h"
#include "editor/world/Map.h"
#include "editor/world/Map_Aabb.h"
#include "platform/KeyCodes.h"
#include "libs/zorir/EditField.h"
#include "libs/zorir/WindowManager.h"
#include "tests/editor/EditorFixture.h"
#include "tests/editor/support/MapText.h"

#include <GL/freeglut.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using quillow::test::EditorFixture;
namespace vk = platform::vk;

class Shortcuts : public EditorFixture {
public:
    // For the table of taps below.
    using EditorFixture::app;
    using EditorFixture::hold;
    using EditorFixture::let;
    using EditorFixture::sim;
    using EditorFixture::step;

    Shortcuts()
    {
        sim->addNewObject(new Map_Aabb(Vec2(0.0f, 0.0f), 40.0f, 20.0f, 3, 0, 0, 0.0f, kUvTile));
        sim->saveMapAs("shortcuts.xml");
    }

    // A key as the keyboard callbacks keep it: pressed, and let go before
    // the next tick unless the test holds it.
    void typed(int character, int modifiers = 0)
    {
        app->pendingInput.push_back({InputEvent::Kind::Key, 0, 0, 0, 0, character, modifiers});
    }
    void typedSpecial(int glutKey) { app->pendingInput.push_back({InputEvent::Kind::SpecialKey, 0, 0, 0, 0, glutKey, 0}); }

    GameObject& box() const { return *sim->map->objects.front(); }
    void selectBox() { sim->MapSimulationManager::selections.append(std::make_unique<ObjectSelection>(*sim, box())); }

    // Runs ticks with the output captured; how many saves they made.
    template <class Steps>
    size_t savesDuring(Steps steps)
    {
        testing::internal::CaptureStdout();
        steps();
        const std::string output = testing::internal::GetCapturedStdout();
        size_t count = 0;
        for (size_t at = output.find("saving map"); at != std::string::npos; at = output.find("saving map", at + 1))
            ++count;
        return count;
    }
};

TEST_F(Shortcuts, CtrlSSavesOncePerPressOfS)
{
    EXPECT_EQ(savesDuring([&] {
                  hold(vk::kControl);
                  hold('S');
                  step();
                  step();
                  step();
                  let('S');
                  step();
                  hold('S');
                  step();
              }),
              2u);
}

TEST_F(Shortcuts, CtrlSSavesAgainAfterCtrlWasLetGoFirst)
{
    EXPECT_EQ(savesDuring([&] {
                  hold(vk::kControl);
                  hold('S');
                  step();
                  let(vk::kControl);
                  step();
                  pointAt(100, 10);  // over the top bar: no input pass
                  step();
                  let('S');
                  step();
                  pointAtMap();
                  step();
                  hold(vk::kControl);
                  hold('S');
                  step();
              }),
              2u);
}

TEST_F(Shortcuts, AHeldControlShortcutStopsTheOtherKeys)
{
    const Vec2 before = app->camera->position;
    hold(vk::kControl);
    hold('S');  // also "pan down" without Ctrl
    hold('A');
    savesDuring([&] {
        step();
        step();
    });
    EXPECT_FLOAT_EQ(app->camera->position.x, before.x);
    EXPECT_FLOAT_EQ(app->camera->position.y, before.y);
    let(vk::kControl);
    let('S');
    step();
    EXPECT_LT(app->camera->position.x, before.x);
}

TEST_F(Shortcuts, CtrlSWithoutANameOpensTheSaveAsDialog)
{
    sim->newMap();
    hold(vk::kControl);
    hold('S');
    EXPECT_EQ(savesDuring([&] { step(); }), 0u);
    EXPECT_TRUE(menus->menu(kSaveMenu)->shownByManager);
}

TEST_F(Shortcuts, GridKeysActOnReleaseWithinTheirBounds)
{
    const auto tap = [&](int key) {
        hold(key);
        step();
        let(key);
        step();
    };
    hold(vk::kOemMinus);
    step();
    EXPECT_EQ(sim->gridSize, 128);
    let(vk::kOemMinus);
    step();
    EXPECT_EQ(sim->gridSize, 64);
    for (int i = 0; i < 6; ++i) tap(vk::kOemMinus);
    EXPECT_EQ(sim->gridSize, 4);
    for (int i = 0; i < 12; ++i) tap(vk::kOemPlus);
    EXPECT_EQ(sim->gridSize, 2048);
}

// A key pressed and let go between two ticks is in no poll; its event
// still makes it act, once, whatever the kind of action.
struct TappedKey {
    const char* name;
    std::function<void(Shortcuts&)> tap;
    std::function<void(Shortcuts&, size_t saves, const Vec2& panned)> check;
};

void PrintTo(const TappedKey& tapped, std::ostream* out)
{
    *out << tapped.name;
}

constexpr int kCtrlS = 19, kCtrlC = 3, kCtrlV = 22, kAsciiDelete = 127;

class KeyTaps : public Shortcuts, public ::testing::WithParamInterface<TappedKey> {};

TEST_P(KeyTaps, ActOnceThoughLetGoBeforeTheTick)
{
    selectBox();
    const Vec2 before = app->camera->position;
    const size_t saves = savesDuring([&] {
        GetParam().tap(*this);
        for (int i = 0; i < 4; ++i) step();
    });
    const Vec2 now = app->camera->position;
    GetParam().check(*this, saves, Vec2(now.x - before.x, now.y - before.y));
}

INSTANTIATE_TEST_SUITE_P(
    Taps, KeyTaps,
    ::testing::Values(
        TappedKey{"CtrlS", [](Shortcuts& t) { t.typed(kCtrlS, GLUT_ACTIVE_CTRL); },
                  [](Shortcuts&, size_t saves, const Vec2&) { EXPECT_EQ(saves, 1u); }},
        // The poll sees Ctrl and S still held at the first tick, as well.
        TappedKey{"CtrlSStillHeldAtTheFirstTick",
                  [](Shortcuts& t) {
                      t.typed(kCtrlS, GLUT_ACTIVE_CTRL);
                      t.hold(vk::kControl);
                      t.hold('S');
                      t.step();
                      t.let('S');
                      t.let(vk::kControl);
                  },
                  [](Shortcuts&, size_t saves, const Vec2&) { EXPECT_EQ(saves, 1u); }},
        // Two chords in one tick: each acts, in order.
        TappedKey{"CtrlCThenCtrlV",
                  [](Shortcuts& t) {
                      t.typed(kCtrlC, GLUT_ACTIVE_CTRL);
                      t.typed(kCtrlV, GLUT_ACTIVE_CTRL);
                  },
                  [](Shortcuts& t, size_t, const Vec2&) { EXPECT_EQ(t.sim->map->objects.size(), 2u); }},
        TappedKey{"Delete", [](Shortcuts& t) { t.typed(kAsciiDelete); },
                  [](Shortcuts& t, size_t, const Vec2&) { EXPECT_TRUE(t.sim->map->objects.empty()); }},
        // One pan step of a hundredth of the view, as one tick of a held D.
        TappedKey{"PanRight", [](Shortcuts& t) { t.typed('d'); },
                  [](Shortcuts& t, size_t, const Vec2& panned) {
                      EXPECT_FLOAT_EQ(panned.x, 0.01f * t.app->camera->viewWidth);
                      EXPECT_FLOAT_EQ(panned.y, 0.0f);
                  }},
        TappedKey{"GridMinus", [](Shortcuts& t) { t.typed('-'); },
                  [](Shortcuts& t, size_t, const Vec2&) { EXPECT_EQ(t.sim->gridSize, 64); }},
        // The select tool moves the selected box one unit per arrow step.
        TappedKey{"ArrowRight", [](Shortcuts& t) { t.typedSpecial(GLUT_KEY_RIGHT); },
                  [](Shortcuts& t, size_t, const Vec2&) { EXPECT_FLOAT_EQ(t.box().center.x, 1.0f); }}),
    [](const ::testing::TestParamInfo<TappedKey>& info) { return std::string(info.param.name); });

// A pointer move, Delete tapped, then Ctrl+S still held at the tick: the
// save comes after the Delete, as typed, and holds no box.
TEST_F(Shortcuts, AHeldKeyActsAfterTheKeysTypedBeforeIt)
{
    selectBox();
    app->pendingInput.push_back({InputEvent::Kind::Motion, 0, 0, 610, 460, 0, 0});
    typed(kAsciiDelete);
    typed(kCtrlS, GLUT_ACTIVE_CTRL);
    hold(vk::kControl);
    hold('S');
    EXPECT_EQ(savesDuring([&] { step(); }), 1u);
    EXPECT_EQ(quillow::test::countOf(quillow::test::fileText(tree.mapPath("shortcuts.xml")), "<Aabb>"), 0u);
}

// With a name field of the Save As dialog focused, letters, Delete and
// the grid keys are the name; Ctrl+S still saves.
TEST_F(Shortcuts, KeysTypedIntoAFocusedTextFieldAreItsText)
{
    selectBox();
    menus->showMenu(kSaveMenu, true);
    auto& dialog = dynamic_cast<FileDialogMenu&>(*menus->menu(kSaveMenu));
    Zorir::WindowManager::instance().setFocus(&dialog.fileNameField());
    dialog.fileNameField().setText("");
    pointAt(450, 650);  // on the map, where the keys are read
    const Vec2 before = app->camera->position;
    const size_t saves = savesDuring([&] {
        for (int character : {int{'d'}, int{'-'}, int{'b'}, kAsciiDelete}) typed(character);
        typed(kCtrlS, GLUT_ACTIVE_CTRL);
        for (int i = 0; i < 4; ++i) step();
    });
    EXPECT_EQ(dialog.fileNameField().text(), "d-b");
    EXPECT_EQ(saves, 1u);
    EXPECT_FLOAT_EQ(app->camera->position.x, before.x);
    EXPECT_EQ(sim->gridSize, 128);
    EXPECT_EQ(sim->map->objects.size(), 1u);
}

}  // namespace
