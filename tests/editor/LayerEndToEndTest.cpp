// Layers as a user meets them: whatever layer a map file can hold, typed
// into the property panel or read from a file, the object stays within
// reach of the select tool, and drawn on every layer but 0. The real editor
// under a private X server, driven with real X input; the maps it saves are
// the oracle.
#include "tests/editor/support/EditorSession.h"
#include "tests/editor/support/EditorUser.h"
#include "tests/editor/support/MapText.h"
#include "tests/editor/support/WindowPicture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace quillow::test;

// The property panel's Layer field.
constexpr Pixel kLayerField{930, 181};
constexpr MapBox kLifted{-400.0f, 0.0f, 256.0f}, kOther{300.0f, -500.0f, 200.0f, 7.0f};
constexpr const char* kMapName = "layers.xml";

Pixel centreOf(const MapBox& box)
{
    return pixelOf(box.x, box.y);
}

// A patch in the middle of the box, clear of the highlight at its edges.
Area middleOf(const MapBox& box)
{
    const Pixel centre = centreOf(box);
    return {centre.x - 15, centre.y - 15, 30, 30};
}

// Whether most of the area shows the box, grey stone or green hedge: the
// empty map is black but for the grid's blue lines.
bool showsBox(const WindowPicture& picture, const Area& area)
{
    int box = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            const Colour c = picture.at(x, y);
            box += c.r + c.g + c.b > 120 && c.b < c.r + 60 ? 1 : 0;
        }
    }
    return box * 4 > area.width * area.height * 3;
}

class LayerEndToEnd : public ::testing::Test {
protected:
    void startOn(const std::vector<MapBox>& boxes)
    {
        editor.tree().writeMap(kMapName, boxMapText(boxes));
        ASSERT_TRUE(editor.start());
        ASSERT_TRUE(user.openMap(kMapName));
        ASSERT_TRUE(user.chooseSelectTool());
    }

    // Whether the box shows, once the editor had a few seconds to draw it:
    // a box drawn once stays drawn, so the first picture that shows it tells.
    bool drawn(const MapBox& box) { return settlesOn(box, true); }
    // Whether the box is gone from the picture, likewise.
    bool hidden(const MapBox& box) { return settlesOn(box, false); }
    bool settlesOn(const MapBox& box, bool shown)
    {
        for (int tries = 0; tries < 20; ++tries) {
            EditorUser::settle();
            if (showsBox(editor.picture(), middleOf(box)) == shown) return true;
        }
        return false;
    }

    std::string savedText() { return fileText(editor.mapPath(kMapName)); }

    // The map saved with Ctrl+S, its layers in file order.
    std::vector<std::string> savedLayers()
    {
        if (!user.saveWithCtrlS()) return {"not saved"};
        return valuesOf(savedText(), "Layer");
    }

    // A rubber band around the box from its upper left to its lower right,
    // which selects it and nothing else.
    bool bandAround(const MapBox& box)
    {
        const Pixel low = pixelOf(box.x - box.size, box.y + box.size);
        const Pixel high = pixelOf(box.x + box.size, box.y - box.size);
        return user.drag(low, {{(low.x + high.x) / 2, low.y + 10}, {high.x - 10, high.y - 20}, high});
    }

    // Moves the selected box by dragging it from its centre, right and down.
    bool dragRightDown(const MapBox& box)
    {
        const Pixel from = centreOf(box);
        return user.drag(from, {{from.x + 20, from.y + 10}, {from.x + 60, from.y + 30}, {from.x + 90, from.y + 45}},
                         "base mr");
    }

    EditorSession editor;
    EditorUser user{editor};
};

// The largest layer, typed into the panel: the box stays in sight and can
// be picked again, is saved on that layer and, opened again, is still drawn
// and can be taken by a rubber band, dragged and deleted.
TEST_F(LayerEndToEnd, TheLargestLayerTypedIntoThePanelKeepsTheBoxDrawnAndWithinReach)
{
    startOn({kLifted, kOther});
    ASSERT_TRUE(user.selectAt(centreOf(kLifted)));
    user.typeInto(kLayerField, "65535");
    editor.tapKey("Return");
    EXPECT_TRUE(drawn(kLifted)) << "on the largest layer";
    user.clickMap(kFreeMapPoint);
    EXPECT_TRUE(user.selectAt(centreOf(kLifted))) << "picked again by a click";
    EXPECT_EQ(savedLayers(), (std::vector<std::string>{"65535", "1"}));

    ASSERT_TRUE(user.newMap());
    ASSERT_TRUE(user.openMap(kMapName));
    EXPECT_TRUE(drawn(kLifted)) << "once the map is opened again";
    ASSERT_TRUE(bandAround(kLifted));
    ASSERT_TRUE(dragRightDown(kLifted));
    ASSERT_TRUE(user.saveWithCtrlS());
    const std::vector<Position> moved = positionsOf(savedText(), "Aabb");
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_GT(moved[0].x, kLifted.x) << "dragged right";
    EXPECT_LT(moved[0].y, kLifted.y) << "and down";
    user.holdKeys("Delete");
    EXPECT_EQ(savedLayers(), (std::vector<std::string>{"1"})) << "deleted";
}

// Layer 0 keeps its meaning of an object that is not drawn (geometry the
// game uses unseen), which the panel turns off and on again: the box stays
// within reach of a click where it lies, and a layer above 0 shows it again.
TEST_F(LayerEndToEnd, LayerZeroHidesTheBoxButKeepsItWithinReach)
{
    startOn({kLifted, kOther});
    ASSERT_TRUE(user.selectAt(centreOf(kLifted)));
    user.typeInto(kLayerField, "0");
    editor.tapKey("Return");
    user.clickMap(kFreeMapPoint);
    EXPECT_TRUE(hidden(kLifted)) << "layer 0 is not drawn";
    ASSERT_TRUE(user.selectAt(centreOf(kLifted)));
    user.typeInto(kLayerField, "3");
    editor.tapKey("Return");
    EXPECT_TRUE(drawn(kLifted)) << "drawn again on layer 3";
    // The panel's value reached the box: the click had picked it.
    EXPECT_EQ(savedLayers(), (std::vector<std::string>{"3", "1"}));
}

// A map from elsewhere on the largest layer, on one above those the editor
// draws when it adds an object, and on a layer no 16-bit number holds:
// every box is drawn and can be picked, the first two keep their layers and
// the third the one the reader gives it; saved once more after being
// opened again, the file stays the same to the byte.
TEST_F(LayerEndToEnd, AMapOnTheLargestAndOnImpossibleLayersOpensWithEveryBoxInReach)
{
    const std::vector<MapBox> boxes{{-400.0f, 0.0f, 256.0f, 0.0f, "65535"},
                                    {300.0f, -500.0f, 200.0f, 7.0f, "60001"},
                                    {300.0f, 400.0f, 200.0f, 0.0f, "70000"}};
    startOn(boxes);
    for (const MapBox& box : boxes) {
        EXPECT_TRUE(drawn(box)) << "layer " << box.layer;
        EXPECT_TRUE(user.selectAt(centreOf(box))) << "layer " << box.layer;
    }
    EXPECT_EQ(savedLayers(), (std::vector<std::string>{"65535", "60001", "1"}));
    const std::string saved = savedText();

    ASSERT_TRUE(user.newMap());
    ASSERT_TRUE(user.openMap(kMapName));
    for (const MapBox& box : boxes) EXPECT_TRUE(drawn(box)) << "opened again, layer " << box.layer;
    ASSERT_TRUE(user.saveWithCtrlS());
    EXPECT_EQ(savedText(), saved);
}

}  // namespace
