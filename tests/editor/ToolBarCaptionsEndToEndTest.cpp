// The tool bar's captions as a user sees them, read from the editor's
// window: each one whole inside its button, whichever of its looks the
// button shows: chosen or not, with the pointer over it or not.
#include "tests/editor/support/EditorSession.h"
#include "tests/editor/support/EditorUser.h"
#include "tests/editor/support/WindowPicture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace quillow::test;

// The buttons sit 8 pixels inside the frame's corner at (10, 100), 39 by 26
// pixels and 32 apart, each outlined by a one-pixel line.
constexpr int kButtonLeft = 18, kFirstButtonTop = 108, kButtonWidth = 39, kButtonHeight = 26, kButtonPitch = 32;
const std::vector<std::string> kCaptions = {"Select", "Create", "Image", "Geo"};

// A button's inside, clear of its outline.
Area insideOf(size_t row)
{
    const int top = kFirstButtonTop + kButtonPitch * static_cast<int>(row);
    return {kButtonLeft + 1, top + 1, kButtonWidth - 2, kButtonHeight - 2};
}

Pixel centreOf(size_t row)
{
    const Area inside = insideOf(row);
    return {inside.x + inside.width / 2, inside.y + inside.height / 2};
}

// A point of the button's ground, above its caption.
Colour groundOf(const WindowPicture& picture, size_t row)
{
    const Area inside = insideOf(row);
    return picture.at(inside.x + 1, inside.y + 1);
}

bool sameColour(const Colour& a, const Colour& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b;
}

// A caption cut by its button runs into the button's edge; one drawn whole
// keeps a column of ground on either side and, centred, about as much on
// the left as on the right.
testing::AssertionResult readsWhole(const WindowPicture& picture, size_t row)
{
    const Area inside = insideOf(row);
    const std::vector<ColumnRun> glyphs = picture.inkRuns(inside);
    std::string seen;
    for (const ColumnRun& run : glyphs) seen += " " + std::to_string(run.first) + ".." + std::to_string(run.last);
    auto failure = [&] {
        return testing::AssertionFailure() << "\"" << kCaptions[row] << "\", inside columns " << inside.x << ".."
                                           << inside.x + inside.width - 1 << ", ink at" << seen << ": ";
    };
    if (glyphs.empty()) return failure() << "no caption";
    const int leftGap = glyphs.front().first - inside.x;
    const int rightGap = inside.x + inside.width - 1 - glyphs.back().last;
    if (leftGap < 1) return failure() << "cut at the left";
    if (rightGap < 1) return failure() << "cut at the right";
    if (std::abs(leftGap - rightGap) > 2) return failure() << "not centred";
    return testing::AssertionSuccess();
}

class ToolBarCaptionsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(editor.start()); }

    // The window once the button shows another look than in the last one.
    WindowPicture pictureOnceRedrawn(size_t row, const WindowPicture& last)
    {
        const Colour before = groundOf(last, row);
        auto redrawn = [&](const WindowPicture& p) { return !p.empty() && !sameColour(groundOf(p, row), before); };
        WindowPicture shown = user.pictureOnce(redrawn);
        EXPECT_TRUE(redrawn(shown)) << "\"" << kCaptions[row] << "\" kept its look";
        return shown;
    }

    void expectAllWhole(const WindowPicture& picture, const std::string& situation)
    {
        SCOPED_TRACE(situation);
        for (size_t row = 0; row < kCaptions.size(); ++row) EXPECT_TRUE(readsWhole(picture, row));
    }

    EditorSession editor;
    EditorUser user{editor};
};

// Each button in turn, Select last so that it is not the chosen one then:
// rolled over, chosen with the pointer still over it, then chosen with the
// pointer gone, while the others show their plain looks.
TEST_F(ToolBarCaptionsEndToEnd, EveryCaptionReadsWholeInEveryLookOfItsButton)
{
    editor.moveTo(kFreeMapPoint.x, kFreeMapPoint.y);
    // On a busy machine the window can show before its captions are drawn.
    auto toolBarDrawn = [](const WindowPicture& p) {
        if (p.empty()) return false;
        for (size_t row = 0; row < kCaptions.size(); ++row) {
            if (p.inkRuns(insideOf(row)).empty()) return false;
        }
        return true;
    };
    WindowPicture shown = user.pictureOnce(toolBarDrawn);
    ASSERT_FALSE(shown.empty());
    expectAllWhole(shown, "at start, Select chosen");
    for (size_t row : {1u, 2u, 3u, 0u}) {
        const std::string& caption = kCaptions[row];
        const Pixel centre = centreOf(row);
        editor.moveTo(centre.x, centre.y);
        shown = pictureOnceRedrawn(row, shown);
        expectAllWhole(shown, "the pointer over " + caption);

        editor.click(centre.x, centre.y);
        shown = pictureOnceRedrawn(row, shown);
        expectAllWhole(shown, caption + " chosen, the pointer over it");

        editor.moveTo(kFreeMapPoint.x, kFreeMapPoint.y);
        shown = pictureOnceRedrawn(row, shown);
        expectAllWhole(shown, caption + " chosen");
    }
}

}  // namespace
