// The create-object panel's Obj Type list, opened by real clicks over the
// widgets below it, read from the editor's window: what those widgets hold
// does not show through the list, and a click on the list picks from it.
#include "tests/editor/support/EditorSession.h"
#include "tests/editor/support/EditorUser.h"
#include "tests/editor/support/MapText.h"
#include "tests/editor/support/WindowPicture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace quillow::test;

// The Obj Type list hangs 110 pixels below its box, over the Texture box,
// the Layer and Type fields and the top of the Has Border row: its inside,
// clear of its edge.
constexpr Area kOpenList{873, 35, 132, 108};
// The first line of the open list, right of its text, in the selection
// colour while "circle" is chosen.
constexpr Pixel kFirstLineEnd{980, 46};
// Two presses on one place this far apart never make a double click.
constexpr std::chrono::milliseconds kLongerThanADoubleClick{400};
// The create-object panel's Texture box and Layer and Type fields.
constexpr Pixel kCreateTextureBox{935, 51}, kCreateLayerField{930, 86}, kCreateTypeField{930, 120};

bool isSelectionColour(const Colour& c)
{
    return c.r > 200 && c.g > 200 && c.b > 200;
}

class DropDownEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(editor.start());
        ASSERT_TRUE(user.chooseCreateTool());
    }

    // Opens the list and returns the window with it open.
    WindowPicture openList()
    {
        editor.click(kObjTypeBox.x, kObjTypeBox.y);
        return user.pictureOnce([](const WindowPicture& p) { return isSelectionColour(p.at(kFirstLineEnd.x, kFirstLineEnd.y)); });
    }
    // Closes it again with a second click on its box, one the editor does
    // not take for the second half of a double click: that leaves the list
    // open.
    WindowPicture closeList()
    {
        std::this_thread::sleep_for(kLongerThanADoubleClick);
        editor.click(kObjTypeBox.x, kObjTypeBox.y);
        return user.pictureOnce([](const WindowPicture& p) { return !isSelectionColour(p.at(kFirstLineEnd.x, kFirstLineEnd.y)); });
    }

    EditorSession editor;
    EditorUser user{editor};
};

TEST_F(DropDownEndToEnd, TheObjTypeListLooksTheSameOverFilledWidgetsAsOverTheirFirstValues)
{
    // The widgets under the list as the panel starts.
    const WindowPicture openOverFirst = openList();
    ASSERT_TRUE(isSelectionColour(openOverFirst.at(kFirstLineEnd.x, kFirstLineEnd.y))) << "the list did not open";
    const WindowPicture closedOverFirst = closeList();

    // Each of them given something else to show.
    user.typeInto(kCreateLayerField, "88888");
    user.typeInto(kCreateTypeField, "7777");
    editor.click(kCreateHasBorderBox.x, kCreateHasBorderBox.y);
    ASSERT_TRUE(user.pickFromList(kCreateTextureBox, kHedge3Line));
    editor.moveTo(kObjTypeBox.x, kObjTypeBox.y);
    const WindowPicture closedOverFilled = user.pictureOnce(
        [&](const WindowPicture& p) { return p.differencesFrom(closedOverFirst, kOpenList) > 100; });
    ASSERT_GT(closedOverFilled.differencesFrom(closedOverFirst, kOpenList), 100)
        << "the widgets under the list show nothing new";

    const WindowPicture openOverFilled = openList();
    ASSERT_TRUE(isSelectionColour(openOverFilled.at(kFirstLineEnd.x, kFirstLineEnd.y))) << "the list did not open";
    EXPECT_EQ(openOverFilled.differencesFrom(openOverFirst, kOpenList), 0);
}

// "True Being Spawn" lies over the Layer field: the click picks the line, and
// the field under it neither takes the focus nor changes.
TEST_F(DropDownEndToEnd, AClickOnTheOpenListOverAFieldPicksTheLine)
{
    constexpr Area kLayerField{873, 73, 118, 24};
    const WindowPicture before = user.pictureOnce([](const WindowPicture& p) { return !p.empty(); });
    ASSERT_TRUE(user.pickFromList(kObjTypeBox, kTrueBeingSpawn));
    editor.moveTo(kFreeMapPoint.x, kFreeMapPoint.y);
    const WindowPicture after = user.pictureOnce([&](const WindowPicture& p) {
        return !isSelectionColour(p.at(kFirstLineEnd.x, kFirstLineEnd.y)) && p.differencesFrom(before, kLayerField) == 0;
    });
    EXPECT_EQ(after.differencesFrom(before, kLayerField), 0) << "the Layer field under the list changed";

    user.clickMap({300, 300});
    ASSERT_TRUE(user.saveAs("spawn.xml"));
    const std::string text = fileText(editor.mapPath("spawn.xml"));
    EXPECT_EQ(countOf(text, "<Spawn>"), 1u) << text;
}

}  // namespace
