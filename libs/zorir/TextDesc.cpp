/*
 * Draws and measures one text through a font renderer shared by file name and pixel height.
 * Construction acquires that renderer, and a failure leaves the description without a font.
 * setFont swaps the renderer, the destructor releases it, and serialization reloads it through
 * setFont after reading. Drawing and measuring go through the held renderer and do nothing without
 * one.
 */
#include "libs/zorir/TextDesc.h"

#include "libs/zorir/Renderer.h"
#include "libs/zorir/WindowManager.h"
#include "libs/zorir/core/XMLInputArchive.h"
#include "libs/zorir/core/XMLOutputArchive.h"
#include "libs/zorir/services/glfont/GLTextRenderer.h"

#include <iostream>
#include <set>
#include <utility>

namespace Zorir {

namespace {

// Also the height used by the default constructor, paired with the window manager's default font
// file.
constexpr int32_t defaultPixelHeight = 14;

// Many descriptions share a font: a missing one is told once, not once each.
void reportMissingFont(const std::string& fileName, int32_t pixelHeight, const std::exception& error)
{
    // Allocated once and never freed, so a report made late in the process still finds the set.
    // The key is file and height, so the same file at another height is reported on its own.
    static auto* reported = new std::set<std::pair<std::string, int32_t>>;
    // emplace gives false in second when the pair is already in the set, which means this font was
    // reported before.
    if (!reported->emplace(fileName, pixelHeight).second) return;
    std::cout << "Zorir: cannot open the font " << fileName << " at " << pixelHeight
              << " pixels, its texts are not drawn: " << error.what() << std::endl;
}

}  // namespace

TextDesc::TextDesc() : TextDesc(WindowManager::defaultFontFileName(), defaultPixelHeight) {}

TextDesc::TextDesc(const std::string& fontFileName, int32_t pixelHeight)
    : fontFileName_(fontFileName), pixelHeight_(pixelHeight)
{
    // Catching here keeps construction from throwing: font_ stays null, and draw and the measures
    // then do nothing.
    try {
        font_ = Font::GLTextRenderer::acquire(fontFileName, static_cast<uint32_t>(pixelHeight));
    } catch (const std::exception& error) {
        reportMissingFont(fontFileName, pixelHeight, error);
    }
}

TextDesc::~TextDesc()
{
    // Gives back the one use acquired for this description.
    if (font_) font_->release();
}

void TextDesc::setFont(const std::string& fontFileName, int32_t pixelHeight)
{
    // The same font again changes nothing, even when it could not be opened:
    // that was told when it was first asked for.
    if (fontFileName == fontFileName_ && pixelHeight == pixelHeight_) return;
    TextRenderer* newFont = Font::GLTextRenderer::acquire(fontFileName, static_cast<uint32_t>(pixelHeight));
    if (font_) font_->release();
    font_ = newFont;
    // The names change only after the acquire has returned, so a throw leaves both names and font
    // as they were.
    fontFileName_ = fontFileName;
    pixelHeight_ = pixelHeight;
}

Vector2 TextDesc::textExtent() const
{
    if (!font_) return {};
    return {font_->textWidth(text), font_->lineHeight()};
}

float TextDesc::textWidth() const
{
    return font_ ? font_->textWidth(text) : 0.0f;
}

void TextDesc::draw(const Rectangle& rectangle)
{
    if (text.empty() || !font_) return;
    setColor(color);
    const Rectangle area = textArea(rectangle);
    // Wrapping is asked for only when the text cannot fit on one line. For example, with wordWrap
    // set, an area 100 wide and a text 80 wide draw unwrapped.
    const bool wrap = wordWrap && area.width <= font_->textWidth(text);
    font_->render(text, area, wrap, static_cast<uint32_t>(horizontalAlignment),
                  static_cast<uint32_t>(verticalAlignment));
}

Rectangle TextDesc::textArea(const Rectangle& rectangle) const
{
    Rectangle area = rectangle;
    area.expand(-margin);
    area.x += xOffset;
    area.y += yOffset;
    area.round();
    return area;
}

template <class Archive>
void TextDesc::serialize(Archive& archive)
{
    // Reading fills these locals, not the members, so the font is changed only once, through
    // setFont, after all fields are read. Writing stores the current names. text and wordWrap are
    // not archived.
    std::string fontFileName = fontFileName_;
    int32_t pixelHeight = pixelHeight_;
    archive.field("fileName", fontFileName);
    archive.field("pixelHeight", pixelHeight);
    archive.field("xOffset", xOffset);
    archive.field("yOffset", yOffset);
    archive.field("margin", margin);
    archive.field("color", color);
    archive.enumeration("horizontalAlignment", horizontalAlignment, horizontalNames);
    archive.enumeration("verticalAlignment", verticalAlignment, verticalNames);
    if constexpr (Archive::reading) setFont(fontFileName, pixelHeight);
}

ZORIR_REGISTER_SERIALIZABLE(TextDesc, "TextDesc")

}  // namespace Zorir
