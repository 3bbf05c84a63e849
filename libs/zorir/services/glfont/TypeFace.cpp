/*
 * Rasterises the glyphs of one scalable face at one size with FreeType, caches them on first use
 * and packs their coverage into alpha-texture pages that are drawn with OpenGL. Every measure and
 * the drawing walk the text the same way: the pen adds kerning between glyph pairs and then each
 * glyph's advance. glyph looks an index up in the cache and loads it when missing. loadGlyph
 * copies the bitmap into the last page at a cursor, and makeRoom and newPage move that cursor or
 * start a new page. bindPage creates each texture on first draw and uploads the page's texels
 * again whenever they changed.
 */
#include "libs/zorir/services/glfont/TypeFace.h"

#include "libs/zorir/Renderer.h"
#include "libs/zorir/core/StandardException.h"
#include "libs/zorir/services/glfont/FreeType.h"

#include FT_GLYPH_H

#include <GL/gl.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace Zorir::Font {

namespace {

// Pages are never larger than this, so a few of them hold a whole face.
constexpr int32_t pageSideLimit = 512;
// Keeps the 26.6 arithmetic of the character size far from overflow.
constexpr uint32_t largestPointSize = 0xFFFF;

// Smallest power of two not below value, but never above the limit. For example, 300 gives 512,
// 700 is capped at 512, and 0 or 1 gives 1.
int32_t nextPowerOfTwo(int64_t value)
{
    int32_t power = 1;
    while (power < value && power < pageSideLimit) power *= 2;
    return power;
}

// Pixels of a 26.6 length scaled from font units, rounded up.
int32_t scaledPixels(FT_Pos fontUnits, FT_Fixed scale)
{
    // FT_MulFix gives 26.6 pixels, and adding 63 before dividing by 64 rounds up. For example, 900
    // (14.06 pixels) gives 963 / 64 = 15.
    return static_cast<int32_t>((FT_MulFix(fontUnits, scale) + 63) / 64);
}

}  // namespace

// Per-face state: the FreeType face, the glyph cache keyed by glyph index and the texture pages
// the cached glyphs point into.
struct TypeFace::Data {
    // One texture's worth of texels, one byte of coverage per texel, in rows of width_.
    struct Page {
        uint32_t texture_ = 0;  // 0 until the page is first drawn
        int32_t width_ = 0;
        int32_t height_ = 0;
        std::vector<uint8_t> texels_;
        bool changed_ = false;  // texels not yet in the texture
    };

    // Owned: opened in the constructor and closed in the destructor.
    FT_Face face_ = nullptr;
    bool hasKerning_ = false;
    // Holds an entry for every index ever asked for, failed loads included, so each glyph is
    // loaded at most once.
    std::map<uint32_t, CacheEntry> characterCache_;
    // Glyphs are only ever added to the last page.
    std::vector<Page> textures_;
    // Top-left texel of the next glyph in the last page; starting at 1 keeps a one-texel border at
    // the page's edge.
    int32_t cursorX_ = 1;
    int32_t cursorY_ = 1;
    // Room one glyph may take, from the face's bounding box at this size.
    int32_t cellWidth_ = 0;
    // Rows in a page are cellHeight_ apart, and makeRoom checks for a whole cell before each
    // glyph.
    int32_t cellHeight_ = 0;
};

TypeFace::TypeFace(const std::string& aFaceName, uint32_t aPointSize, uint32_t aResolution)
    : data_(std::make_unique<Data>())
{
    // The size is shifted left by 6 below into 26.6, and the upper bound keeps that shift in
    // range.
    ZORIR_ASSERT(aPointSize > 0 && aPointSize <= largestPointSize);
    // Paired with the stop in the destructor, or in the catch when construction fails.
    FreeType::start();
    try {
        ZORIR_ASSERT(FT_New_Face(FreeType::library(), aFaceName.c_str(), 0, &data_->face_) == 0);
        ZORIR_ASSERT(FT_IS_SCALABLE(data_->face_));
        ZORIR_ASSERT(FT_IS_SFNT(data_->face_));
        // Without a selected charmap, FT_Get_Char_Index finds nothing; the face's first charmap is
        // taken instead.
        if (data_->face_->charmap == nullptr && data_->face_->num_charmaps > 0) {
            FT_Set_Charmap(data_->face_, data_->face_->charmaps[0]);
        }
        // A character width of 0 means the same as the height, and both resolutions are the same
        // value.
        ZORIR_ASSERT(FT_Set_Char_Size(data_->face_, 0L, static_cast<FT_F26Dot6>(aPointSize << 6), aResolution,
                                      aResolution) == 0);
        const FT_Face face = data_->face_;
        // Read once here, so kerning can skip the FreeType call for faces without kerning.
        data_->hasKerning_ = FT_HAS_KERNING(face);
        // One pixel more than the box: a glyph's bitmap may straddle pixel edges.
        data_->cellWidth_ = scaledPixels(face->bbox.xMax - face->bbox.xMin, face->size->metrics.x_scale) + 1;
        // The box is in font units, so each axis is scaled by its own factor.
        data_->cellHeight_ = scaledPixels(face->bbox.yMax - face->bbox.yMin, face->size->metrics.y_scale) + 1;
        // The page arithmetic needs a cell of at least a pixel that fits a
        // page with its one-texel border.
        const bool cellFitsPage = data_->cellWidth_ >= 1 && data_->cellHeight_ >= 1 &&
                                  data_->cellWidth_ <= pageSideLimit - 2 && data_->cellHeight_ <= pageSideLimit - 2;
        ZORIR_ASSERT(cellFitsPage);
    } catch (...) {
        // Undoes what succeeded before the failure, then passes the exception on, since the
        // destructor will not run for a half-built object.
        if (data_->face_) FT_Done_Face(data_->face_);
        FreeType::stop();
        throw;
    }
}

TypeFace::~TypeFace()
{
    // A page that was never drawn has no texture to delete.
    for (const Data::Page& page : data_->textures_) {
        if (page.texture_ != 0) glDeleteTextures(1, &page.texture_);
    }
    data_->characterCache_.clear();
    FT_Done_Face(data_->face_);
    FreeType::stop();
}

int32_t TypeFace::descender() const
{
    // FreeType's descender is a negative 26.6 length; this gives it as positive whole pixels. For
    // example, -256 gives 4.
    return static_cast<int32_t>(-data_->face_->size->metrics.descender / 64);
}

int32_t TypeFace::ascender() const
{
    // The height in pixels minus the descender; at 14 pixels with a descender of 4 this is 10.
    return static_cast<int32_t>(data_->face_->size->metrics.y_ppem) - descender();
}

int32_t TypeFace::lineHeight() const
{
    // Equal to the face's pixel size, since ascender was derived from it.
    return ascender() + descender();
}

int32_t TypeFace::textWidth(const std::string& text)
{
    // Sums kerning and advances only, so bearings that reach past the advance are not counted;
    // inkSpan measures those.
    int32_t pen = 0;
    uint32_t previous = 0;
    for (const char character : text) {
        const uint32_t index = glyphIndex(character);
        pen += kerning(previous, index) + glyph(index).advanceX_;
        previous = index;
    }
    return pen;
}

// Returns the index of the character whose advance first reaches width, or -1 when width is not
// positive or the whole text stays below it. For example, with width 10 and advances 6 and 6, the
// second character ends at 12, so 1 is returned.
int TypeFace::fittingCharacters(const std::string& text, float width)
{
    if (width <= 0.0f) return -1;
    int32_t pen = 0;
    uint32_t previous = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const uint32_t index = glyphIndex(text[i]);
        const int32_t before = pen;
        pen += kerning(previous, index) + glyph(index).advanceX_;
        previous = index;
        // Checking that the pen was below width before this character makes only the first
        // crossing count.
        if (static_cast<float>(before) < width && static_cast<float>(pen) >= width) return static_cast<int>(i);
    }
    return -1;
}

// Horizontal extent of the drawn pixels relative to the pen start, from the leftmost bitmap edge
// to the rightmost. A text without any inked glyph returns the span as default-constructed.
TypeFace::InkSpan TypeFace::inkSpan(const std::string& text)
{
    // The pen walks as drawText moves it.
    InkSpan span;
    bool inked = false;
    int32_t pen = 0;
    uint32_t previous = 0;
    for (const char character : text) {
        const uint32_t index = glyphIndex(character);
        pen += kerning(previous, index);
        const CacheEntry& entry = glyph(index);
        // Glyphs without a bitmap, such as a space or a failed load, move the pen but add no ink.
        if (entry.width_ != 0 && entry.height_ != 0) {
            const int32_t left = pen + entry.leftBearing_;
            const int32_t right = left + static_cast<int32_t>(entry.width_);
            span.left = inked ? std::min(span.left, left) : left;
            span.right = inked ? std::max(span.right, right) : right;
            inked = true;
        }
        pen += entry.advanceX_;
        previous = index;
    }
    return span;
}

void TypeFace::drawText(const std::string& text, float x, float y)
{
    // Load every glyph first: loading may add a page.
    for (const char character : text) glyph(glyphIndex(character));

    // Saves the enable, blend and hint state changed below, so the caller's state is back after
    // drawing.
    glPushAttrib(GL_LINE_BIT | GL_PIXEL_MODE_BIT | GL_ENABLE_BIT | GL_COLOR_BUFFER_BIT | GL_HINT_BIT);
    glEnable(GL_TEXTURE_2D);
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    glPushMatrix();
    // Quads are then placed in pen coordinates from the baseline at (x, y).
    glTranslatef(x, y, 0.0f);
    GLint bound = 0;
    // Starting from the texture already bound lets bindPage skip a bind that would change nothing.
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    uint32_t boundTexture = static_cast<uint32_t>(bound);
    int32_t penX = 0, penY = 0;
    uint32_t previous = 0;
    for (const char character : text) {
        const uint32_t index = glyphIndex(character);
        penX += kerning(previous, index);
        const CacheEntry& entry = glyph(index);
        if (entry.width_ != 0 && entry.height_ != 0) {
            bindPage(entry.textureIndex_, boundTexture);
            const Vector2 topLeft(static_cast<float>(penX + entry.leftBearing_),
                                  static_cast<float>(penY + entry.topOffset_));
            const Vector2 size(static_cast<float>(entry.width_), static_cast<float>(entry.height_));
            // s0_..t1_ cover exactly the glyph's texels in its page.
            drawTexturedQuad(Rectangle(topLeft, topLeft + size), entry.s0_, entry.t0_, entry.s1_, entry.t1_);
        }
        penX += entry.advanceX_;
        penY += entry.advanceY_;
        previous = index;
    }
    glPopMatrix();
    glPopAttrib();
}

// Takes the byte as unsigned before the lookup, so it is never a negative code.
uint32_t TypeFace::glyphIndex(char character) const
{
    // Bytes above 127 are taken as Latin-1 code points.
    return FT_Get_Char_Index(data_->face_, static_cast<unsigned char>(character));
}

const TypeFace::CacheEntry& TypeFace::glyph(uint32_t index)
{
    auto cached = data_->characterCache_.find(index);
    if (cached == data_->characterCache_.end()) {
        // loadGlyph always creates the entry, even when loading fails, so the second find
        // succeeds.
        loadGlyph(index);
        cached = data_->characterCache_.find(index);
        ZORIR_ASSERT(cached != data_->characterCache_.end());
    }
    return cached->second;
}

std::size_t TypeFace::pageCount() const
{
    return data_->textures_.size();
}

TypeFace::PageSize TypeFace::pageSize(std::size_t page) const
{
    ZORIR_ASSERT(page < data_->textures_.size());
    const Data::Page& found = data_->textures_[page];
    return {static_cast<uint32_t>(found.width_), static_cast<uint32_t>(found.height_)};
}

// Fills the cache entry for one glyph index and copies its bitmap into the last page.
void TypeFace::loadGlyph(uint32_t index)
{
    // Whatever fails below leaves this empty entry: the glyph draws nothing.
    CacheEntry& entry = data_->characterCache_[index];
    // Loaded without hinting, so shapes and advances follow the outline as scaled.
    if (FT_Load_Glyph(data_->face_, index, FT_LOAD_NO_HINTING) != 0) return;
    FT_Glyph glyph = nullptr;
    if (FT_Get_Glyph(data_->face_->glyph, &glyph) != 0) return;
    // An FT_Glyph's advance is 16.16 fixed point; the shift keeps whole pixels.
    entry.advanceX_ = static_cast<int32_t>(glyph->advance.x >> 16);
    entry.advanceY_ = static_cast<int32_t>(glyph->advance.y >> 16);
    // Renders in place: the last argument destroys the outline glyph and stores the bitmap glyph
    // in glyph.
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, nullptr, 1) != 0 ||
        glyph->format != FT_GLYPH_FORMAT_BITMAP) {
        FT_Done_Glyph(glyph);
        return;
    }
    const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(glyph);
    const FT_Bitmap& bitmap = bitmapGlyph->bitmap;
    const auto width = static_cast<int32_t>(bitmap.width);
    const auto rows = static_cast<int32_t>(bitmap.rows);
    // Only 8-bit coverage fits the pages, and only within one cell.
    const bool fits = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && width <= data_->cellWidth_ &&
                      rows <= data_->cellHeight_;
    if (fits) {
        // Called only for a glyph that will be stored, so a page is never started for nothing.
        makeRoom();
        Data::Page& page = data_->textures_.back();
        for (int32_t row = 0; row < rows; ++row) {
            // A negative pitch means the rows are stored bottom-up, so those are read from the
            // last row back and the page always holds top-down rows.
            const int32_t sourceRow = bitmap.pitch >= 0 ? row : rows - 1 - row;
            const uint8_t* source = bitmap.buffer + static_cast<std::ptrdiff_t>(sourceRow) * std::abs(bitmap.pitch);
            uint8_t* target = page.texels_.data() + (data_->cursorY_ + row) * page.width_ + data_->cursorX_;
            std::memcpy(target, source, static_cast<std::size_t>(width));
        }
        // An empty bitmap writes no texels and so does not force a new upload.
        page.changed_ = page.changed_ || (width > 0 && rows > 0);
        const float pageWidth = static_cast<float>(page.width_), pageHeight = static_cast<float>(page.height_);
        // Always the last page, the one makeRoom just made room in.
        entry.textureIndex_ = data_->textures_.size() - 1;
        entry.s0_ = static_cast<float>(data_->cursorX_) / pageWidth;
        entry.t0_ = static_cast<float>(data_->cursorY_) / pageHeight;
        entry.s1_ = static_cast<float>(data_->cursorX_ + width) / pageWidth;
        entry.t1_ = static_cast<float>(data_->cursorY_ + rows) / pageHeight;
        entry.width_ = static_cast<uint32_t>(width);
        entry.height_ = static_cast<uint32_t>(rows);
        entry.leftBearing_ = bitmapGlyph->left;
        entry.topOffset_ = -bitmapGlyph->top;
        // The extra texel keeps neighbouring glyphs apart in the page.
        data_->cursorX_ += width + 1;
    }
    FT_Done_Glyph(glyph);
}

// Moves the cursor so that one whole cell fits before the right and bottom borders, first to the
// next row, then to a new page.
void TypeFace::makeRoom()
{
    if (data_->textures_.empty()) {
        newPage();
        return;
    }
    const Data::Page& page = data_->textures_.back();
    // The glyph still fits in this row when a cell and the one-texel border are left to the right
    // of the cursor.
    if (data_->cursorX_ <= page.width_ - data_->cellWidth_ - 1) return;
    data_->cursorX_ = 1;
    data_->cursorY_ += data_->cellHeight_;
    // Same test downward for the new row; without room, a new page is started.
    if (data_->cursorY_ <= page.height_ - data_->cellHeight_ - 1) return;
    newPage();
}

// Appends a page of zeroed texels and puts the cursor at its first cell.
void TypeFace::newPage()
{
    // Sized for the glyphs not cached yet, within the side limit.
    const int64_t remaining = std::max<int64_t>(
        1, static_cast<int64_t>(data_->face_->num_glyphs) - static_cast<int64_t>(data_->characterCache_.size()));
    const int32_t cellWidth = data_->cellWidth_, cellHeight = data_->cellHeight_;
    Data::Page page;
    // Wide enough for all remaining glyphs in one row with a texel between them and at the edges.
    // For example, 20 glyphs in cells 15 wide need 321, which gives 512.
    page.width_ = nextPowerOfTwo((cellWidth + 1) * remaining + 1);
    // Cells that fit in one row inside the border; the constructor keeps cellWidth_ between 1 and
    // the limit minus 2, so this is at least 1.
    const int64_t perRow = (page.width_ - 2) / cellWidth;
    // Rows for the remaining glyphs, but never less than one cell plus the border.
    page.height_ = nextPowerOfTwo(std::max<int64_t>((remaining / perRow + 1) * cellHeight, cellHeight + 2));
    page.texels_.assign(static_cast<std::size_t>(page.width_) * static_cast<std::size_t>(page.height_), 0);
    data_->textures_.push_back(std::move(page));
    data_->cursorX_ = 1;
    data_->cursorY_ = 1;
}

// Makes the page's texture current, creating it on first use and uploading the texels when they
// changed. boundTexture records what is bound, so repeated calls for the same page bind nothing.
void TypeFace::bindPage(std::size_t pageIndex, uint32_t& boundTexture)
{
    ZORIR_ASSERT(pageIndex < data_->textures_.size());
    Data::Page& page = data_->textures_[pageIndex];
    // A new texture gets nearest filtering and clamping, then a first upload of the whole page.
    if (page.texture_ == 0) {
        GLuint name = 0;
        glGenTextures(1, &name);
        page.texture_ = name;
        glBindTexture(GL_TEXTURE_2D, name);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
        page.changed_ = true;
    } else if (page.texture_ != boundTexture || page.changed_) {
        glBindTexture(GL_TEXTURE_2D, page.texture_);
    }
    boundTexture = page.texture_;
    if (!page.changed_) return;
    glPushClientAttrib(GL_CLIENT_PIXEL_STORE_BIT);
    // Page rows are tightly packed bytes, so no row padding is assumed.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    // Coverage goes to alpha only, so the current colour tints the glyphs through the blending
    // that drawText enables.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_ALPHA, page.width_, page.height_, 0, GL_ALPHA, GL_UNSIGNED_BYTE,
                 page.texels_.data());
    glPopClientAttrib();
    page.changed_ = false;
}

int32_t TypeFace::kerning(uint32_t previous, uint32_t index) const
{
    // Index 0 is the face's missing glyph, and a text's first character has no previous glyph.
    if (!data_->hasKerning_ || previous == 0 || index == 0) return 0;
    FT_Vector delta{};
    if (FT_Get_Kerning(data_->face_, previous, index, FT_KERNING_DEFAULT, &delta) != 0) return 0;
    // The default kerning mode gives a 26.6 length in pixels; the division keeps whole pixels.
    return static_cast<int32_t>(delta.x / 64);
}

}  // namespace Zorir::Font
