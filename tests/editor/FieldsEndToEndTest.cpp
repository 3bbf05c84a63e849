// The number fields of the panels as a user sees them, read from the
// editor's window: each shows its whole value, from the field's left margin,
// before anything has been clicked in it and after a value past its range
// was typed into it.
#include "tests/editor/support/EditorSession.h"
#include "tests/editor/support/EditorUser.h"
#include "tests/editor/support/MapText.h"
#include "tests/editor/support/WindowPicture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace {

using namespace quillow::test;

// The side panels' value column: the inside of a field, clear of its edges
// and of the arrows; rows are 32 pixels apart, the first field edge at 8.
constexpr int kPanelFieldLeft = 873, kPanelFieldWidth = 118, kRowPitch = 32, kFirstRowTop = 8, kFieldHeight = 24;
// The Mirror dialog's axis field, inside its edges.
constexpr Area kMirrorAxisArea{267, 121, 138, 24};

struct Field {
    const char* name;
    int row;
    std::string value;
};

Area panelField(int row)
{
    return {kPanelFieldLeft, kFirstRowTop + kRowPitch * row + 1, kPanelFieldWidth, kFieldHeight};
}

// One run of ink per digit, each as wide as a digit is drawn, the first
// at the left margin: the whole value, not the sliver of its last digit
// that a field scrolled out of view shows.
testing::AssertionResult showsWhole(const WindowPicture& picture, const Area& area, const std::string& value)
{
    constexpr int kDigitWidth = 5, kMargin = 8;
    const std::vector<ColumnRun> glyphs = picture.inkRuns(area);
    std::string seen;
    for (const ColumnRun& run : glyphs) seen += " " + std::to_string(run.first) + ".." + std::to_string(run.last);
    if (glyphs.size() != value.size()) {
        return testing::AssertionFailure() << glyphs.size() << " glyphs at" << seen << " for \"" << value << "\"";
    }
    for (const ColumnRun& run : glyphs) {
        if (run.width() < kDigitWidth) return testing::AssertionFailure() << "a glyph cut off at" << seen;
    }
    if (glyphs.front().first > area.x + kMargin) {
        return testing::AssertionFailure() << "the value starts right of the margin, at" << seen;
    }
    return testing::AssertionSuccess();
}

class FieldsEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(editor.start()); }

    void expectWhole(const std::vector<Field>& fields)
    {
        const WindowPicture shown = user.pictureOnce([&](const WindowPicture& candidate) {
            for (const Field& field : fields) {
                if (!showsWhole(candidate, panelField(field.row), field.value)) return false;
            }
            return true;
        });
        ASSERT_FALSE(shown.empty());
        for (const Field& field : fields) {
            EXPECT_TRUE(showsWhole(shown, panelField(field.row), field.value)) << field.name;
        }
    }

    EditorSession editor;
    EditorUser user{editor};
};

TEST_F(FieldsEndToEnd, TheCreatePanelShowsEveryValueWholeBeforeAnyClick)
{
    ASSERT_TRUE(user.chooseCreateTool());
    expectWhole({
        {"Layer", 2, "30"},
        {"Type", 3, "0"},
        {"Border Width", 6, "0"},
        {"Parallax X", 7, "100"},
        {"Parallax Y", 8, "100"},
        {"Snap X", 9, "0"},
        {"Snap Y", 10, "0"},
        {"Anim X", 12, "1"},
        {"Anim Y", 13, "1"},
        {"Anim cells", 14, "1"},
    });
}

TEST_F(FieldsEndToEnd, ThePropertyPanelShowsEveryValueWholeBeforeAnyClick)
{
    ASSERT_TRUE(user.chooseSelectTool());
    expectWhole({
        {"Layer", 5, "0"},
        {"Type", 6, "0"},
        {"Border Width", 9, "0"},
        {"Parallax X", 10, "0"},
        {"Parallax Y", 11, "0"},
        {"Width", 12, "0"},
        {"Height", 13, "0"},
        {"Anim X", 16, "0"},
        {"Anim Y", 17, "0"},
        {"Anim cells", 18, "1"},
    });
}

// Values typed past either end of the property panel's fields: each field
// shows the end of its range, whole and from its margin, a minus sign
// included, and the map is saved with just that (the Width is only shown).
TEST_F(FieldsEndToEnd, ThePropertyPanelKeepsTypedValuesToTheirRangesAndShowsThemWhole)
{
    const MapBox framed{0.0f, 0.0f, 200.0f, 7.0f};
    editor.tree().writeMap("fields.xml", boxMapText({framed}));
    ASSERT_TRUE(user.openMap("fields.xml"));
    ASSERT_TRUE(user.chooseSelectTool());
    ASSERT_TRUE(user.selectAt(pixelOf(framed.x, framed.y)));
    const std::vector<std::pair<Field, std::string>> typed{
        {{"Layer", 5, "65535"}, "99999"},
        {{"Border Width", 9, "30000"}, "99999999"},
        {{"Parallax X", 10, "-900"}, "-99999999"},
        {{"Parallax Y", 11, "1100"}, "99999999"},
        {{"Width", 12, "9999999"}, "99999999"},
    };
    std::vector<Field> shown;
    for (const auto& [field, text] : typed) {
        user.typeInto({kPanelFieldLeft + kPanelFieldWidth / 2, panelField(field.row).y + kFieldHeight / 2}, text);
        editor.tapKey("Return");
        shown.push_back(field);
    }
    expectWhole(shown);

    ASSERT_TRUE(user.saveWithCtrlS());
    const std::string saved = fileText(editor.mapPath("fields.xml"));
    EXPECT_EQ(valuesOf(saved, "Layer"), (std::vector<std::string>{"65535"}));
    EXPECT_EQ(valuesOf(saved, "BorderSize"), (std::vector<std::string>{"30000", "0"}));
    const std::vector<Position> parallax = pointsOf(saved, "Parallax");
    ASSERT_EQ(parallax.size(), 1u);
    EXPECT_FLOAT_EQ(parallax.front().x, -10.0f);
    EXPECT_FLOAT_EQ(parallax.front().y, 10.0f);
}

TEST_F(FieldsEndToEnd, TheMirrorDialogShowsItsAxisWholeBeforeAnyClick)
{
    const size_t before = editor.lineCount();
    ASSERT_TRUE(user.chooseFromMenu(kEditTop, kMirrorEntry));
    ASSERT_TRUE(editor.waitForLine("showmenu 9", before));
    const WindowPicture shown =
        user.pictureOnce([](const WindowPicture& candidate) { return bool(showsWhole(candidate, kMirrorAxisArea, "0")); });
    ASSERT_FALSE(shown.empty());
    EXPECT_TRUE(showsWhole(shown, kMirrorAxisArea, "0"));
}

}  // namespace
