// Every label and check box text of the editor's menus reads whole in the
// cell the menu gives it, measured with the font the look names, through
// FreeType: one line, every glyph's pixels inside the text's room, and a
// check box's text right of its check mark. So do the tool bar's captions,
// in each of their buttons' looks, in the part of the button that shows
// inside the bar's frame, and every line of every list the menus' combo
// boxes drop down, in the width the list leaves its lines.
#include "editor/app/menus/MenuWindow.h"
#include "libs/zorir/ButtonDesc.h"
#include "libs/zorir/ButtonStateDesc.h"
#include "libs/zorir/CheckBox.h"
#include "libs/zorir/CheckBoxDesc.h"
#include "libs/zorir/ComboBox.h"
#include "libs/zorir/FrameWindow.h"
#include "libs/zorir/ListBox.h"
#include "libs/zorir/Panel.h"
#include "libs/zorir/PropertyScheme.h"
#include "libs/zorir/StaticText.h"
#include "libs/zorir/StaticTextDesc.h"
#include "libs/zorir/TextDesc.h"
#include "libs/zorir/WindowManager.h"
#include "libs/zorir/services/glfont/GLTextRenderer.h"
#include "libs/zorir/services/glfont/TypeFace.h"
#include "tests/editor/EditorFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace {

using quillow::test::EditorFixture;
using Zorir::Rectangle;

// One text as a menu shows it: the look that draws it, the room the look
// gives it, and the rectangle it is clipped to.
struct Caption {
    size_t menu;
    std::string text;
    Zorir::TextDesc* look;
    Rectangle room;
    Rectangle clip;
    // Nothing of the text may lie left of this: the check mark's right edge.
    float leftLimit;
    // The panel the menu lays its widgets out in.
    Rectangle panel;
    // Which of a button's looks draws it; empty for a label or a list line.
    std::string state = {};
};

// The part of a that lies inside b.
Rectangle overlap(const Rectangle& a, const Rectangle& b)
{
    const float left = std::max(a.x, b.x), top = std::max(a.y, b.y);
    const float right = std::min(a.x + a.width, b.x + b.width), bottom = std::min(a.y + a.height, b.y + b.height);
    return Rectangle(left, top, std::max(left, right), std::max(top, bottom));
}

// The rectangle less the one-pixel line its look outlines it with.
Rectangle insideOutline(Rectangle r)
{
    r.expand(-1.0f);
    return r;
}

std::string shown(const Rectangle& r)
{
    std::ostringstream out;
    out << "(" << r.x << ", " << r.y << ", " << r.width << " x " << r.height << ")";
    return out.str();
}

// Where the font puts the text's pen in its room, by the look's alignment,
// as the renderer lays out one line.
float penStart(const Zorir::TextDesc& look, const Rectangle& room, float width)
{
    switch (look.horizontalAlignment) {
    case Zorir::TextDesc::HCenter:
        return std::floor(0.5f * room.width + (room.x - 0.5f * width));
    case Zorir::TextDesc::Right:
        return room.x + room.width - width;
    default:
        return room.x;
    }
}

testing::AssertionResult readsWhole(const Caption& caption)
{
    auto* font = dynamic_cast<Zorir::Font::GLTextRenderer*>(caption.look->font());
    if (!font) return testing::AssertionFailure() << "no font for \"" << caption.text << "\"";
    const float width = font->textWidth(caption.text);
    const float height = font->lineHeight();
    const Zorir::Font::TypeFace::InkSpan ink = font->typeFace().inkSpan(caption.text);
    const float pen = penStart(*caption.look, caption.room, width);
    const float inkLeft = pen + static_cast<float>(ink.left), inkRight = pen + static_cast<float>(ink.right);
    const Rectangle& room = caption.room;
    auto failure = [&] {
        return testing::AssertionFailure() << "menu " << caption.menu << ", \"" << caption.text << "\""
                                           << (caption.state.empty() ? "" : " " + caption.state) << ": " << width
                                           << " x " << height << " pixels, ink " << inkLeft << ".." << inkRight
                                           << ", room " << shown(room)
                                           << ", clip " << shown(caption.clip) << ": ";
    };
    // A label wraps once its room is no wider than its text.
    if (!(width < room.width)) return failure() << "wider than its room";
    if (height > room.height) return failure() << "taller than its room";
    // A glyph may reach a pixel past the room (a "T" left of its pen), but
    // never past the rectangle the look clips to.
    if (inkLeft < caption.clip.x || inkRight > caption.clip.x + caption.clip.width) return failure() << "clipped";
    if (inkLeft < caption.leftLimit) return failure() << "under the check mark, which ends at " << caption.leftLimit;
    return testing::AssertionSuccess();
}

class LabelFit : public EditorFixture {
protected:
    // Every label, check box, tool bar button and combo box list of the
    // window and of the windows it holds.
    void collect(size_t menu, Zorir::Window* window)
    {
        if (!window) return;
        if (auto* frame = dynamic_cast<Zorir::FrameWindow*>(window)) {
            // The frame draws its client inside its borders and nothing of it beyond.
            shown_ = frame->clientRectangle();
            collect(menu, frame->clientWindow());
        }
        if (auto* panel = dynamic_cast<Zorir::Panel*>(window)) {
            panel_ = panel->rectangle();
            for (Zorir::Window* child : panel->children()) collect(menu, child);
        }
        if (auto* label = dynamic_cast<Zorir::StaticText*>(window)) addLabel(menu, *label);
        if (auto* box = dynamic_cast<Zorir::CheckBox*>(window)) addCheckBox(menu, *box);
        auto* button = dynamic_cast<Zorir::Button*>(window);
        if (button && menu == kToolBarMenu) addToolBarButton(*button);
        if (auto* combo = dynamic_cast<Zorir::ComboBox*>(window)) addListLines(menu, *combo);
    }

    void addLabel(size_t menu, Zorir::StaticText& label)
    {
        Zorir::StaticTextDesc* look = label.description();
        if (!look) look = &Zorir::WindowManager::instance().propertyScheme()->staticTextDesc();
        ASSERT_TRUE(look->textDesc) << label.text();
        const Rectangle cell = label.rectangle();
        captions.push_back({menu, label.text(), look->textDesc.get(), look->textArea(cell), cell, cell.x, panel_});
    }

    // Each of the four states may have a text look of its own.
    void addCheckBox(size_t menu, Zorir::CheckBox& box)
    {
        Zorir::ButtonDesc* look = box.descriptionInForce();
        ASSERT_TRUE(look) << box.text();
        const Rectangle cell = box.rectangle();
        const Rectangle mark = Zorir::CheckBoxDesc::markArea(cell);
        for (Zorir::ButtonStateDesc* state :
             {&look->releasedLook, &look->pressedLook, &look->rollOverLook, &look->rollOverOnLook}) {
            ASSERT_TRUE(state->textDesc) << box.text();
            state->owner = &box;
            captions.push_back(
                {menu, box.text(), state->textDesc.get(), state->textArea(cell), cell, mark.x + mark.width, panel_});
        }
    }

    // A button's caption in each of its four looks, against the part of the
    // button on screen inside its border.
    void addToolBarButton(Zorir::Button& button)
    {
        Zorir::ButtonDesc* look = button.descriptionInForce();
        ASSERT_TRUE(look) << button.text();
        const Rectangle cell = button.rectangle();
        const Rectangle visible = insideOutline(overlap(cell, shown_));
        for (int32_t state = 0; state < 4; ++state) {
            Zorir::ButtonStateDesc& stateLook = look->look(state);
            ASSERT_TRUE(stateLook.textDesc) << button.text();
            stateLook.owner = &button;
            toolBarCaptions.push_back({kToolBarMenu, button.text(), stateLook.textDesc.get(),
                                       stateLook.textArea(cell), visible, visible.x, panel_, kLookNames[state]});
        }
    }

    // Every line of the list the box drops down, where the open list puts
    // it: inside the list's outline, left of its scroll bar.
    void addListLines(size_t menu, Zorir::ComboBox& combo)
    {
        combo.dropDown();
        Zorir::ListBox& list = combo.list();
        Zorir::ListBoxDesc* look = list.description();
        if (!look) look = &Zorir::WindowManager::instance().propertyScheme()->listBoxDesc();
        ASSERT_TRUE(look->textDesc) << combo.text();
        const Rectangle lines = list.linesArea(), inside = insideOutline(lines);
        const float pitch = list.linePitch();
        ASSERT_GT(pitch, 0.0f) << combo.text();
        for (int32_t index = 0; index < list.numberOfLines(); ++index) {
            const float top = lines.y + pitch * static_cast<float>(index);
            const Rectangle line(lines.x, top, lines.x + lines.width, top + pitch);
            listLines.push_back({menu, list.stringAt(index), look->textDesc.get(), look->textDesc->textArea(line),
                                 inside, inside.x, panel_, "in the list"});
        }
        combo.closeUp();
    }

    void collectAll()
    {
        for (size_t index = 0; index < menus->menus.size(); ++index) collect(index, menus->menus[index].get());
    }

    static constexpr const char* kLookNames[] = {"released", "pressed", "rolled over", "rolled over while on"};

    // Labels and check boxes; the tool bar's captions; the lines of the
    // drop-down lists.
    std::vector<Caption> captions;
    std::vector<Caption> toolBarCaptions;
    std::vector<Caption> listLines;
    Rectangle panel_;
    Rectangle shown_;
};

TEST_F(LabelFit, EveryLabelAndCheckBoxOfEveryMenuReadsWholeInItsCell)
{
    collectAll();
    for (const Caption& caption : captions) EXPECT_TRUE(readsWhole(caption));
}

// The texts the panels were first seen to cut or to cover: each is found,
// so the check above cannot pass by missing them.
TEST_F(LabelFit, TheTextsOfBothSidePanelsAreAllChecked)
{
    collectAll();
    std::set<std::string> create, property;
    for (const Caption& caption : captions) {
        if (caption.menu == kCreateObjectMenu) create.insert(caption.text);
        if (caption.menu == kPropertyMenu) property.insert(caption.text);
    }
    for (const char* text : {"Obj Type", "Texture", "Layer", "Type", "Is Animation", "Snap X", "Snap Y", "Anim X",
                             "Anim Y", "Anim cells", "Has Border", "Border Width", "Border Tex", "Parallax X",
                             "Parallax Y", "Stretch UVs on Poly Line", "Alignment"}) {
        EXPECT_EQ(create.count(text), 1u) << text;
    }
    for (const char* text : {"Edit UV Mode (Image)", "Edit Vertex Mode", "Drag UV Mode", "Geo Only (Select)", "Texture",
                             "Layer", "Type", "Is Animation", "Width", "Height", "Anim X", "Anim Y", "Anim cells",
                             "Has Border", "Border Width", "Border Tex", "Parallax X", "Parallax Y", "Locked",
                             "Alignment"}) {
        EXPECT_EQ(property.count(text), 1u) << text;
    }
}

// The cells stay as the menus make them: columns of 90 and 140 pixels and
// rows of 32 from 2 pixels inside the panel, each widget 3 pixels inside
// its cell; labels and check boxes in the first column.
TEST_F(LabelFit, TheSidePanelsKeepTheirGrid)
{
    collectAll();
    for (const Caption& caption : captions) {
        if (caption.menu != kCreateObjectMenu && caption.menu != kPropertyMenu) continue;
        const bool spansBoth = caption.clip.width > 84.0f;
        EXPECT_FLOAT_EQ(caption.clip.width, spansBoth ? 224.0f : 84.0f) << caption.text;
        EXPECT_FLOAT_EQ(caption.clip.height, 26.0f) << caption.text;
        EXPECT_FLOAT_EQ(caption.clip.x - caption.panel.x, 5.0f) << caption.text;
        const float fromFirstRow = caption.clip.y - caption.panel.y - 5.0f;
        EXPECT_FLOAT_EQ(fromFirstRow, 32.0f * std::round(fromFirstRow / 32.0f)) << caption.text;
    }
}

TEST_F(LabelFit, EveryToolBarCaptionReadsWholeInThePartOfItsButtonOnScreenInEveryLook)
{
    collectAll();
    for (const Caption& caption : toolBarCaptions) EXPECT_TRUE(readsWhole(caption));
}

TEST_F(LabelFit, EveryLineOfEveryDropDownListReadsWholeInTheListsLineWidth)
{
    collectAll();
    for (const Caption& line : listLines) EXPECT_TRUE(readsWhole(line));
}

// The captions first seen cut: each is found, in every look of its button.
TEST_F(LabelFit, TheToolBarCaptionsAreAllChecked)
{
    collectAll();
    std::multiset<std::string> toolBar;
    for (const Caption& caption : toolBarCaptions) toolBar.insert(caption.text);
    for (const char* text : {"Select", "Create", "Image", "Geo"}) EXPECT_EQ(toolBar.count(text), 4u) << text;
}

// The longest lines of the lists, first seen cut: each is found in every
// list that holds it.
TEST_F(LabelFit, TheLongestListLinesAreAllChecked)
{
    collectAll();
    std::multiset<std::pair<size_t, std::string>> lines;
    for (const Caption& line : listLines) lines.insert({line.menu, line.text});
    for (const char* text : {"True Being Spawn", "Enlighted One Spawn"}) {
        EXPECT_EQ(lines.count({kCreateObjectMenu, text}), 1u) << text;
    }
    for (const char* text : {"greyPixel200a", "lightgreypixel"}) {
        // Each side panel's Texture and Border Tex lists.
        EXPECT_EQ(lines.count({kCreateObjectMenu, text}), 2u) << text;
        EXPECT_EQ(lines.count({kPropertyMenu, text}), 2u) << text;
    }
    EXPECT_EQ(lines.count({kMirrorMenu, "horizontal"}), 1u);
}

// The captions fit by their look, not by a wider bar: the frame stays 55
// pixels wide, its 90-pixel column gets what the panel holds, and each
// button, 3 pixels inside its cell, shows 37 pixels inside its outline.
TEST_F(LabelFit, TheToolBarKeepsItsFrame)
{
    collectAll();
    Zorir::Window* bar = menus->menus[kToolBarMenu].get();
    EXPECT_EQ(bar->rectangle(), Rectangle(10, 100, 65, 585));
    ASSERT_EQ(toolBarCaptions.size(), 16u);
    for (const Caption& caption : toolBarCaptions) {
        EXPECT_FLOAT_EQ(caption.clip.x - caption.panel.x, 6.0f) << caption.text;
        EXPECT_FLOAT_EQ(caption.clip.width, 37.0f) << caption.text;
    }
}

}  // namespace
