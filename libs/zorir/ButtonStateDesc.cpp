/*
 * Draws one state of a button: background and border over the whole rectangle, then the owner's
 * text through the text look. For a check box owner the text rectangle starts one rectangle height
 * further right, and textArea applies the same shift, so measuring and drawing agree. Without an
 * owner, with empty text or with no text look, only background and border are drawn.
 */
#include "libs/zorir/ButtonStateDesc.h"

#include "libs/zorir/CheckBox.h"
#include "libs/zorir/SolidSurfaceDesc.h"
#include "libs/zorir/core/XMLInputArchive.h"
#include "libs/zorir/core/XMLOutputArchive.h"

namespace Zorir {

ButtonStateDesc::ButtonStateDesc() : ButtonStateDesc(Color(0.35f, 0.35f, 0.35f, 0.5f), RectangleDesc::Normal) {}

ButtonStateDesc::ButtonStateDesc(const Color& backgroundColor, RectangleDesc::Style borderStyle)
    : background(std::make_unique<SolidSurfaceDesc>(backgroundColor)),
      border(std::make_unique<RectangleDesc>(borderStyle)),
      textDesc(std::make_unique<TextDesc>())
{
}

void ButtonStateDesc::draw(const Rectangle& rectangle)
{
    drawIfSet(background, rectangle);
    drawIfSet(border, rectangle);
    if (!owner || owner->text().empty() || !textDesc) return;
    // The owner's text is copied in on every draw, so the text look always shows the current text.
    textDesc->text = owner->text();
    textDesc->draw(textRectangle(rectangle));
}

Rectangle ButtonStateDesc::textArea(const Rectangle& rectangle) const
{
    return textDesc ? textDesc->textArea(textRectangle(rectangle)) : rectangle;
}

Rectangle ButtonStateDesc::textRectangle(const Rectangle& rectangle) const
{
    Rectangle area = rectangle;
    // A null or non-CheckBox owner fails the cast and keeps the full rectangle; for a check box at
    // x 10, 100 wide and 20 high, the text starts at x 30 and is 80 wide.
    if (dynamic_cast<CheckBox*>(owner)) {
        // Room for the check mark on the left.
        area.x += rectangle.height;
        area.width -= rectangle.height;
    }
    return area;
}

template <class Archive>
void ButtonStateDesc::serialize(Archive& archive)
{
    archive.description("background", background);
    archive.description("border", border);
    archive.description("textDesc", textDesc);
}

ZORIR_REGISTER_SERIALIZABLE(ButtonStateDesc, "ButtonStateDesc")

}  // namespace Zorir
