/*
 * Draws a label: background and border over the whole rectangle, then the owner's text wrapped at
 * words, clipped to the rectangle and laid inside it. textArea uses the same inner rectangle, so
 * measurements match what is drawn. Without an owner or text look, only background and border
 * appear.
 */
#include "libs/zorir/StaticTextDesc.h"

#include "libs/zorir/Renderer.h"
#include "libs/zorir/Window.h"
#include "libs/zorir/core/XMLInputArchive.h"
#include "libs/zorir/core/XMLOutputArchive.h"

namespace Zorir {

namespace {

// The text keeps a pixel off the label's edges, inside its own margin.
Rectangle innerRectangle(const Rectangle& rectangle)
{
    Rectangle inner = rectangle;
    inner.expand(-1.0f);
    return inner;
}

}  // namespace

StaticTextDesc::StaticTextDesc() : textDesc(std::make_unique<TextDesc>()) {}

void StaticTextDesc::draw(const Rectangle& rectangle)
{
    drawIfSet(background, rectangle);
    drawIfSet(border, rectangle);
    if (!owner || !textDesc) return;
    // Wrapped lines that run past the label are cut at its rectangle; clipping is turned off again
    // right after.
    enableClipping(rectangle);
    textDesc->text = owner->text();
    textDesc->wordWrap = true;
    textDesc->draw(innerRectangle(rectangle));
    disableClipping();
    // Leaves the drawing color opaque white for whatever draws next.
    setColor(Color(1, 1, 1, 1));
}

Rectangle StaticTextDesc::textArea(const Rectangle& rectangle) const
{
    // Without a text look the whole rectangle is returned, with no inset.
    return textDesc ? textDesc->textArea(innerRectangle(rectangle)) : rectangle;
}

template <class Archive>
void StaticTextDesc::serialize(Archive& archive)
{
    archive.description("background", background);
    archive.description("border", border);
    archive.description("textDesc", textDesc);
}

ZORIR_REGISTER_SERIALIZABLE(StaticTextDesc, "StaticTextDesc")

}  // namespace Zorir
