/*
 * Drives the editor through an EditorSession the way a person would: each gesture becomes clicks,
 * moves and key presses, with a pause of a few ticks between steps. Most gestures note the
 * session's line count before acting and then wait for a line the editor prints from there on, so
 * a test goes on only once the editor has taken the gesture. Gestures that open a list or a panel
 * also poll the window's picture through pictureOnce. Pixels and world positions convert through
 * the fixed start view, and the panel checks read fixed pixels of the chosen tool's side panel.
 */
#include "tests/editor/support/EditorUser.h"

#include <chrono>
#include <cmath>
#include <thread>

namespace quillow::test {

namespace {

constexpr auto kKeyHold = std::chrono::milliseconds(300);
// How long a starved editor may take to draw what a gesture changed.
constexpr auto kPictureTimeout = std::chrono::seconds(20);

// The side panel of the chosen tool: its left edge runs down the window
// from the top, in the frame's colour, as far as the panel reaches. The
// create-object panel ends above a point that the property panel covers.
constexpr int kPanelEdgeX = 774, kCreatePanelFootY = 575, kPropertyPanelFootY = 640;

bool isPanelEdge(const WindowPicture& shown, int y)
{
    const Colour c = shown.at(kPanelEdgeX, y);
    // Only an exact match of the frame's colour counts as the edge; any other colour, including
    // the black that WindowPicture::at gives outside the picture, counts as no edge.
    return c.r == 140 && c.g == 140 && c.b == 178;
}

bool showsCreatePanel(const WindowPicture& shown)
{
    return isPanelEdge(shown, kCreatePanelFootY) && !isPanelEdge(shown, kPropertyPanelFootY);
}

bool showsPropertyPanel(const WindowPicture& shown)
{
    return isPanelEdge(shown, kPropertyPanelFootY);
}

}  // namespace

Pixel pixelOf(float worldX, float worldY)
{
    // World y grows upward while window y grows downward, hence the subtraction. With 3150/1024
    // units a pixel, world (-315, 315) gives -102.4, rounded to -102, so pixel (410, 282).
    return {kWindowCentre.x + static_cast<int>(std::lround(worldX / kUnitsPerPixel)),
            kWindowCentre.y - static_cast<int>(std::lround(worldY / kUnitsPerPixel))};
}

Position worldOf(const Pixel& pixel)
{
    return {static_cast<float>(pixel.x - kWindowCentre.x) * kUnitsPerPixel,
            static_cast<float>(kWindowCentre.y - pixel.y) * kUnitsPerPixel};
}

void EditorUser::settle()
{
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
}

WindowPicture EditorUser::pictureOnce(const std::function<bool(const WindowPicture&)>& check) const
{
    const auto deadline = std::chrono::steady_clock::now() + kPictureTimeout;
    settle();
    WindowPicture shown = editor_.picture();
    while (!check(shown) && std::chrono::steady_clock::now() < deadline) {
        settle();
        shown = editor_.picture();
    }
    return shown;
}

bool EditorUser::chooseFromMenu(const TopBarButton& button, const Pixel& entry)
{
    const size_t before = editor_.lineCount();
    editor_.click(button.at.x, button.at.y);
    if (!editor_.waitForLine(button.shown, before)) return false;
    settle();
    editor_.click(entry.x, entry.y);
    settle();
    return true;
}

void EditorUser::typeInto(const Pixel& field, const std::string& text)
{
    editor_.click(field.x, field.y);
    settle();
    // End then shift+Home selects the field's whole text, which BackSpace erases before the new
    // text is typed.
    editor_.tapKey("End");
    editor_.tapKey("shift+Home");
    editor_.tapKey("BackSpace");
    editor_.type(text);
    settle();
}

bool EditorUser::nameInDialog(const Pixel& entry, const std::string& shown, const std::string& name,
                              const std::string& expected)
{
    const size_t before = editor_.lineCount();
    if (!chooseFromMenu(kFileTop, entry) || !editor_.waitForLine(shown, before)) return false;
    typeInto(kDialogNameField, name);
    // Counted after typing, so the awaited line must come after the confirm click and not from
    // anything the typing printed.
    const size_t typed = editor_.lineCount();
    editor_.click(kDialogConfirm.x, kDialogConfirm.y);
    return editor_.waitForLine(expected, typed);
}

bool EditorUser::openMap(const std::string& name, const std::string& expected)
{
    return nameInDialog(kOpenEntry, "showmenu 7", name, expected);
}

bool EditorUser::saveAs(const std::string& name)
{
    return nameInDialog(kSaveAsEntry, "showmenu 6", name, "saving map");
}

bool EditorUser::newMap()
{
    const size_t before = editor_.lineCount();
    return chooseFromMenu(kFileTop, kNewEntry) && editor_.waitForLine("unloading old map", before);
}

bool EditorUser::pickFromList(const Pixel& combo, int line)
{
    // The list's 8-pixel text makes lines 14 pixels apart; the list hangs
    // from the box's lower edge, 13 pixels below the middle of a box 26
    // pixels high, so the first line's middle lies 20 below the box's. It
    // is 110 pixels high and covers the widgets below the box: most of its
    // pixels differ from theirs.
    constexpr int kLinePitch = 14, kFirstLineBelowBox = 20;
    // With the list dropped down, more than half of this 130 by 104 area changes, that is more
    // than 6760 pixels; the area starts 60 pixels left of the box's middle and 16 below it.
    const Area list{combo.x - 60, combo.y + 16, 130, 104};
    const int mostOfTheList = list.width * list.height / 2;
    const WindowPicture closed = editor_.picture();
    editor_.click(combo.x, combo.y);
    const WindowPicture open = pictureOnce(
        [&](const WindowPicture& shown) { return shown.differencesFrom(closed, list) > mostOfTheList; });
    // pictureOnce also returns when it times out, so the change is tested again: false when the
    // list never showed.
    if (open.differencesFrom(closed, list) <= mostOfTheList) return false;
    editor_.click(combo.x, combo.y + kFirstLineBelowBox + kLinePitch * line);
    const WindowPicture picked = pictureOnce(
        [&](const WindowPicture& shown) { return shown.differencesFrom(open, list) > mostOfTheList; });
    // The list going away changes most of the area again, this time against the open picture;
    // false when the list stayed.
    return picked.differencesFrom(open, list) > mostOfTheList;
}

bool EditorUser::chooseCreateTool()
{
    const size_t before = editor_.lineCount();
    editor_.click(kCreateTool.x, kCreateTool.y);
    // Both must hold: the printed menu line and the create panel in the picture. The picture is
    // tested again, since pictureOnce may have returned it on timeout.
    return editor_.waitForLine("showmenu 1", before) && showsCreatePanel(pictureOnce(showsCreatePanel));
}

void EditorUser::clickPolygon(const std::vector<Pixel>& points)
{
    // points must not be empty: after each point gets its left click, the last point is clicked
    // again with button 3 to finish the outline.
    for (const Pixel& p : points) clickMap(p);
    clickMap(points.back(), 3);
}

bool EditorUser::chooseTool(const Pixel& button)
{
    const size_t before = editor_.lineCount();
    editor_.click(button.x, button.y);
    return editor_.waitForLine("showmenu 8", before) && showsPropertyPanel(pictureOnce(showsPropertyPanel));
}

void EditorUser::holdClick(const Pixel& at, int button)
{
    editor_.moveTo(at.x, at.y);
    settle();
    // The press and the release each follow a pause, so the editor sees the pointer at the point
    // before the press, and sees the press on a tick before the release.
    editor_.press(at.x, at.y, button);
    settle();
    editor_.release(at.x, at.y, button);
    settle();
}

bool EditorUser::drag(const Pixel& from, const std::vector<Pixel>& through, const std::string& afterRelease,
                      const std::string& afterPress)
{
    editor_.moveTo(from.x, from.y);
    settle();
    const size_t beforePress = editor_.lineCount();
    editor_.press(from.x, from.y);
    if (!afterPress.empty() && !editor_.waitForLine(afterPress, beforePress)) return false;
    settle();
    Pixel last = from;
    for (const Pixel& p : through) {
        editor_.moveTo(p.x, p.y);
        settle();
        last = p;
    }
    const size_t before = editor_.lineCount();
    editor_.release(last.x, last.y);
    if (afterRelease.empty()) {
        settle();
        return true;
    }
    return editor_.waitForLine(afterRelease, before);
}

void EditorUser::holdKeys(const std::string& keys)
{
    // The pointer moves to a free map point first, so the keys reach the map and not a field or
    // menu under the pointer.
    editor_.moveTo(kFreeMapPoint.x, kFreeMapPoint.y);
    settle();
    editor_.keyDown(keys);
    std::this_thread::sleep_for(kKeyHold);
    editor_.keyUp(keys);
    settle();
}

bool EditorUser::saveAfter(const std::function<void()>& gesture, const std::function<bool()>& seen)
{
    gesture();
    return saveWithCtrlS() && seen();
}

bool EditorUser::saveWithCtrlS(const Pixel& at, std::chrono::milliseconds timeout)
{
    editor_.moveTo(at.x, at.y);
    settle();
    const size_t before = editor_.lineCount();
    // The keys stay down through the whole wait, since the editor polls held keys once a tick.
    // They are let go whether or not the save line came.
    editor_.keyDown("ctrl+s");
    const bool saved = editor_.waitForLine("saving map", before, timeout);
    editor_.keyUp("ctrl+s");
    settle();
    return saved;
}

bool EditorUser::selectAt(const Pixel& at)
{
    // A plain click first picks the object. The second click, made with something selected, prints
    // the awaited line only when the first click picked it.
    clickMap(at);
    return clickSeenWithSelection(at);
}

bool EditorUser::addToSelectionAt(const Pixel& at)
{
    editor_.keyDown("shift");
    const bool seen = clickSeenWithSelection(at);
    editor_.keyUp("shift");
    settle();
    return seen;
}

bool EditorUser::clickSeenWithSelection(const Pixel& at)
{
    const size_t before = editor_.lineCount();
    clickMap(at);
    return editor_.waitForLine("base mr", before);
}

}  // namespace quillow::test
