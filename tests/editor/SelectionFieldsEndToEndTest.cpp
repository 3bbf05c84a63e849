// What the property panel shows as the selection changes, read from the
// real editor's window under a private X server, driven with real X input:
// the values of the selected object and of no other, and, with nothing
// selected, what it showed before.
#include "tests/editor/support/EditorSession.h"
#include "tests/editor/support/EditorUser.h"
#include "tests/editor/support/MapText.h"
#include "tests/editor/support/WindowPicture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace quillow::test;

// The texts of the property panel's Texture and Border Tex boxes, left of
// their arrows, and its Layer field.
constexpr Area kTextureText{874, 138, 100, 22}, kBorderTexText{874, 266, 100, 22}, kLayerText{874, 170, 100, 22};
// The panel's value column, from the Texture box down to the Alignment box.
constexpr Area kValueColumn{872, 134, 134, 348};
constexpr MapBox kBordered{300.0f, -500.0f, 200.0f, 7.0f, "45"}, kPlain{-400.0f, 0.0f, 256.0f, 0.0f, "300"};
constexpr const char* kMapName = "shown.xml";

Pixel centreOf(const MapBox& box)
{
    return pixelOf(box.x, box.y);
}

class SelectionFieldsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override
    {
        editor.tree().writeMap(kMapName, boxMapText({kPlain, kBordered}));
        ASSERT_TRUE(editor.start());
        ASSERT_TRUE(user.openMap(kMapName));
    }

    EditorSession editor;
    EditorUser user{editor};
};

// A circle has no border: selected after a box with one, the panel shows
// no border texture for it, not the box's.
TEST_F(SelectionFieldsEndToEnd, ACircleSelectedAfterABorderedBoxShowsNoBorderTexture)
{
    const Pixel circleCentre{200, 600};
    ASSERT_TRUE(user.chooseCreateTool());
    ASSERT_TRUE(user.drag(circleCentre, {{230, 630}, {260, 660}, {260, 660}}));
    ASSERT_TRUE(user.chooseSelectTool());

    ASSERT_TRUE(user.selectAt(centreOf(kBordered)));
    const WindowPicture box =
        user.pictureOnce([](const WindowPicture& shown) { return !shown.inkRuns(kBorderTexText).empty(); });
    ASSERT_FALSE(box.inkRuns(kBorderTexText).empty()) << "the box's border texture";

    ASSERT_TRUE(user.selectAt(circleCentre));
    const WindowPicture circle =
        user.pictureOnce([](const WindowPicture& shown) { return shown.inkRuns(kBorderTexText).empty(); });
    EXPECT_EQ(circle.inkRuns(kBorderTexText), std::vector<ColumnRun>{}) << "a border texture for the circle";
    EXPECT_FALSE(circle.inkRuns(kTextureText).empty()) << "the circle's own texture";
}

// A click on the empty map selects nothing, and the panel goes on showing
// the box it showed: each of its values as it was, not those of no object.
TEST_F(SelectionFieldsEndToEnd, AClickOnTheEmptyMapKeepsWhatTheFieldsShow)
{
    ASSERT_TRUE(user.chooseSelectTool());
    ASSERT_TRUE(user.selectAt(centreOf(kBordered)));
    // "45": the box's layer, two glyphs.
    const WindowPicture selected =
        user.pictureOnce([](const WindowPicture& shown) { return shown.inkRuns(kLayerText).size() == 2; });
    ASSERT_EQ(selected.inkRuns(kLayerText).size(), 2u);

    const size_t before = editor.lineCount();
    user.clickMap(kFreeMapPoint);
    ASSERT_TRUE(editor.waitForLine("base mr", before)) << "the release that ends the selection";
    EditorUser::settle();
    const WindowPicture nothing = editor.picture();
    ASSERT_FALSE(nothing.empty());
    int changed = 0;
    for (int y = kValueColumn.y; y < kValueColumn.y + kValueColumn.height; ++y) {
        for (int x = kValueColumn.x; x < kValueColumn.x + kValueColumn.width; ++x) {
            const Colour a = selected.at(x, y), b = nothing.at(x, y);
            changed += a.r != b.r || a.g != b.g || a.b != b.b ? 1 : 0;
        }
    }
    EXPECT_EQ(changed, 0) << "pixels of the fields changed by a click on the empty map";
}

}  // namespace
