// A combo box's open list over the widgets of its own window, drawn under
// Xvfb and read back: it hides whatever lies under it, in the default look
// and in the editor's, and a click on it reaches the list, not the widget
// beneath.
#include "tests/zorir/Screen.h"
#include "tests/zorir/TestWindow.h"

#include "libs/zorir/CheckBox.h"
#include "libs/zorir/ComboBox.h"
#include "libs/zorir/ComplexGridCellInfo.h"
#include "libs/zorir/ComplexGridLayouter.h"
#include "libs/zorir/EditField.h"
#include "libs/zorir/FrameWindow.h"
#include "libs/zorir/ListBox.h"
#include "libs/zorir/Panel.h"
#include "libs/zorir/PropertyScheme.h"
#include "libs/zorir/SpinBox.h"
#include "libs/zorir/StaticText.h"
#include "tests/support/GlTestContext.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Zorir::Rectangle;
using zorirtest::clearScreen;
using zorirtest::side;

const std::string sans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

std::string shipped(const std::string& name)
{
    return std::string(std::getenv("QUILLOW_RUNTIME_DIR")) + "/bin/editor/data/" + name;
}

// The pixels of an area of the screen (screen coordinates), row by row.
std::vector<uint8_t> pixelsOf(const Rectangle& area)
{
    const int x = static_cast<int>(area.x), y = static_cast<int>(area.y);
    const int w = static_cast<int>(area.width), h = static_cast<int>(area.height);
    std::vector<uint8_t> block(static_cast<size_t>(w * h * 3));
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(x, side - (y + h), w, h, GL_RGB, GL_UNSIGNED_BYTE, block.data());
    return block;
}

// How many pixels of two equal blocks differ.
int differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b)
{
    int count = 0;
    for (size_t i = 0; i + 2 < a.size() && i + 2 < b.size(); i += 3) {
        count += a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2] ? 1 : 0;
    }
    return count;
}

// The create-object panel's top in small: "Obj Type" and its box, then
// rows the open list hangs over: a spin box, a check box across both
// columns and a text field, in cells of 90 and 140 by 32 pixels.
struct Scene {
    Scene()
    {
        auto* grid = new Zorir::ComplexGridLayouter(Zorir::Vector2(2, 2));
        grid->setColumnWidths({90, 140});
        grid->setRowHeights({32, 32, 32, 32, 32, 32});
        client.setLayouter(grid);
        place(&typeLabel, 0, 0);
        place(&objectType, 1, 0);
        place(&layerLabel, 0, 1);
        place(&layer, 1, 1);
        place(&hasBorder, 0, 2, 2);
        place(&nameLabel, 0, 3);
        place(&name, 1, 3);
        for (const char* type : {"circle", "rectangle", "polygon", "True Being Spawn", "Enlighted One Spawn"}) {
            objectType.addString(type);
        }
        objectType.setCurrentItem(0);
        frame.setClientWindow(&client);
        Zorir::WindowManager::instance().addWindow(&frame);
    }
    ~Scene()
    {
        if (objectType.isListShown()) objectType.closeUp();
        Zorir::WindowManager::instance().removeWindow(&frame);
    }

    void place(Zorir::Window* widget, uint32_t column, uint32_t row, uint32_t span = 1)
    {
        Zorir::ComplexGridCellInfo cell;
        cell.column = column;
        cell.row = row;
        cell.columnSpan = span;
        client.addChildWindow(widget, cell);
    }

    // What the widgets under the list hold, or that there are none.
    void fill()
    {
        layer.setValue(88888);
        hasBorder.check();
        name.setText("WWWWWWWWWWWWWWWW");
    }
    void hideUnderList()
    {
        for (Zorir::Window* widget : std::vector<Zorir::Window*>{&layerLabel, &layer, &hasBorder, &nameLabel, &name}) {
            widget->hide();
        }
    }

    // A press and a release, as the host hands them on.
    static void click(const Zorir::Vector2& at)
    {
        Zorir::WindowManager& manager = Zorir::WindowManager::instance();
        manager.onMouseMove(static_cast<int>(at.x), static_cast<int>(at.y));
        manager.onLeftButtonDown(static_cast<int>(at.x), static_cast<int>(at.y));
        manager.onLeftButtonUp(static_cast<int>(at.x), static_cast<int>(at.y));
    }
    void open() { click(objectType.rectangle().center()); }

    // The list as the screen shows it once open.
    std::vector<uint8_t> openList()
    {
        clearScreen();
        open();
        Zorir::WindowManager::instance().draw();
        return pixelsOf(objectType.list().rectangle());
    }

    Zorir::FrameWindow frame{Rectangle(0, 0, 256, 256), nullptr, ""};
    Zorir::Panel client{Rectangle(0, 0, 1, 1), &frame, ""};
    Zorir::StaticText typeLabel{&client, "Obj Type"};
    Zorir::ComboBox objectType{&client, Rectangle(10, 10, 20, 20)};
    Zorir::StaticText layerLabel{&client, "Layer"};
    Zorir::SpinBox layer{&client, 0};
    Zorir::CheckBox hasBorder{&client, "Has Border"};
    Zorir::StaticText nameLabel{&client, "Name"};
    Zorir::EditField name{&client, ""};
};

class DropDownPixelTest : public zorirtest::ManagerTest, public ::testing::Test {
protected:
    DropDownPixelTest() { clearScreen(); }
    ~DropDownPixelTest() override
    {
        manager().initialize(sans, nullptr, nullptr, nullptr);
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }

    // The default looks, whose list ground lets half of what lies beneath
    // through, and the looks the editor ships, one after the other.
    static std::vector<std::string> schemes() { return {"", shipped("ingameMenus.xml")}; }
    static void useScheme(const std::string& file)
    {
        manager().initialize(sans, nullptr, nullptr, nullptr);
        if (!file.empty()) {
            EXPECT_TRUE(manager().propertyScheme()->load(file)) << file;
        }
    }
    // Each gesture a second after the last, so that none makes a double click.
    std::vector<uint8_t> openList(Scene& scene)
    {
        now_ += 1000;
        return scene.openList();
    }
    void click(const Zorir::Vector2& at)
    {
        now_ += 1000;
        Scene::click(at);
    }
};

TEST_F(DropDownPixelTest, TheOpenListLooksTheSameOverFilledWidgetsAsOverNone)
{
    for (const std::string& scheme : schemes()) {
        useScheme(scheme);
        std::vector<uint8_t> overFilled, overNone;
        {
            Scene scene;
            scene.fill();
            overFilled = openList(scene);
            ASSERT_EQ(manager().popupWindow(), &scene.objectType.list()) << scheme;
            // The list does lie over all three.
            const Rectangle list = scene.objectType.list().rectangle();
            for (Zorir::Window* under : std::vector<Zorir::Window*>{&scene.layer, &scene.hasBorder, &scene.name}) {
                EXPECT_TRUE(list.contains(under->rectangle().topRight() + Zorir::Vector2(-5, 5))) << scheme;
            }
        }
        {
            Scene scene;
            scene.hideUnderList();
            overNone = openList(scene);
        }
        ASSERT_EQ(overFilled.size(), overNone.size());
        EXPECT_EQ(differences(overFilled, overNone), 0) << (scheme.empty() ? "the default looks" : scheme);
    }
}

TEST_F(DropDownPixelTest, AClickOnTheOpenListOverAnotherWidgetChoosesFromTheList)
{
    for (const std::string& scheme : schemes()) {
        useScheme(scheme);
        for (bool checked : {false, true}) {
            Scene scene;
            if (checked) scene.hasBorder.check();
            openList(scene);
            ASSERT_TRUE(scene.objectType.isListShown());
            // A line whose middle lies on the check box, right of its mark.
            Zorir::ListBox& list = scene.objectType.list();
            const Rectangle lines = list.linesArea(), box = scene.hasBorder.rectangle();
            int32_t line = -1;
            Zorir::Vector2 at;
            for (int32_t i = 0; i < list.numberOfLines() && line < 0; ++i) {
                at = Zorir::Vector2(lines.x + 0.5f * lines.width, lines.y + (static_cast<float>(i) + 0.5f) * list.linePitch());
                if (box.contains(at) && lines.contains(at)) line = i;
            }
            ASSERT_GE(line, 1) << "no line of the list lies over the check box";

            click(at);
            EXPECT_EQ(scene.objectType.text(), list.stringAt(line)) << scheme;
            EXPECT_FALSE(scene.objectType.isListShown());
            EXPECT_EQ(manager().popupWindow(), nullptr);
            EXPECT_EQ(scene.hasBorder.isToggledOn(), checked) << "the click reached the check box under the list";
            EXPECT_EQ(manager().windowCapture(), nullptr);
        }
    }
}

}  // namespace
