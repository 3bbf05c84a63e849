/*
 * A textured polygon or quad list, drawn at the depth of its layer plus a sub-layer offset. It is
 * built either from an outline used as the points themselves or as border strips of four points
 * per outline edge. finishConstruction then queries the texture size, derives texture coordinates
 * in tile or stretch mode, records the layer pointer and takes a sub-layer. Sub-layers come from
 * one counter shared by every instance, stepping by 0.001 and wrapping after a thousand steps.
 * Moves, turns and scales do nothing while locked. The layer is either the drawable's own or read
 * through a pointer to its owner's layer.
 */
#include "editor/world/ImageGeometry.h"

#include "editor/world/Geometry.h"
#include "editor/world/GlDraw.h"
#include "editor/world/LayerDepth.h"
#include "editor/world/TextureQuery.h"

#include <algorithm>
#include <iostream>

namespace {

// World units covered by one texture repeat in tile mode.
constexpr float kTileSize = 400.0f;
// Every drawable takes the next of these depth steps; the thousandth wraps.
constexpr int kSubLayerSteps = 1000;
// Index 999 gives 0.999, so the offset stays in [0, 1), the range layerDepth expects.
constexpr float kSubLayerStep = 0.001f;

// Incremented before it is read, so the first drawable gets index 1.
int subLayerIndex = 0;

// Primitive of a stored drawing kind; false for kinds that draw nothing.
bool primitiveOf(int32_t drawtype, GlPrimitive& primitive)
{
    switch (drawtype) {
    case kDrawPolygon: primitive = GlPrimitive::Polygon; return true;
    case kDrawQuads: primitive = GlPrimitive::Quads; return true;
    default: return false;
    }
}

}  // namespace

// Takes only a sub-layer; points and texture coordinates start empty.
ImageGeometry::ImageGeometry()
{
    subLayer = takeSubLayer();
}

// As a border, an outline of n points becomes 4n strip points; either way, the texture coordinates
// use tile mode.
ImageGeometry::ImageGeometry(const std::vector<Vec2>& outline, uint32_t textureId,
                             const uint16_t* ref, int32_t type, bool asBorder, float width)
{
    if (asBorder) {
        appendOutlineStrips(outline, width);
        borderSize = width;
    } else {
        points = outline;
    }
    finishConstruction(textureId, ref, kUvTile, type);
}

// Unlike the outline constructor, the caller chooses the texture mode here.
ImageGeometry::ImageGeometry(const Vec2& c0, const Vec2& c1, const Vec2& c2, const Vec2& c3,
                             uint32_t textureId, const uint16_t* ref, uint16_t mode, int32_t type,
                             bool asBorder, float width)
{
    if (asBorder) {
        appendOutlineStrips({c0, c1, c2, c3}, width);
        borderSize = width;
    } else {
        points = {c0, c1, c2, c3};
    }
    finishConstruction(textureId, ref, mode, type);
}

// The copy takes a new sub-layer instead of sharing the source's depth, and its layer is read
// through newLayerRef.
ImageGeometry::ImageGeometry(const ImageGeometry& source, const uint16_t* newLayerRef)
    : locked(source.locked),
      brightness(source.brightness),
      ownLayer(source.ownLayer),
      drawEnabled(source.drawEnabled),
      points(source.points),
      uvs(source.uvs),
      uvMapMode(source.uvMapMode),
      layerRef(newLayerRef),
      img(source.img),
      texWidth(source.texWidth),
      texHeight(source.texHeight),
      borderSize(source.borderSize),
      subLayer(takeSubLayer()),
      drawtype(source.drawtype),
      animating(source.animating)
{
}

// The constructors fill points before this runs, since the texture coordinates are derived from
// them.
void ImageGeometry::finishConstruction(uint32_t textureId, const uint16_t* ref, uint16_t mode,
                                       int32_t type)
{
    img = textureId;
    queryTextureSize(textureId, texWidth, texHeight);
    uvMapMode = mode;
    computeTexCoords(mode);
    layerRef = ref;
    subLayer = takeSubLayer();
    drawtype = type;
}

// Index 999 becomes 1000 and wraps to 0, so the indices run 1 to 999, then 0, 1 and on.
float ImageGeometry::takeSubLayer()
{
    if (++subLayerIndex >= kSubLayerSteps) {
        std::cout << "SETTING SUB LAYER BACK TO 0" << std::endl;
        subLayerIndex = 0;
    }
    return currentSubLayer();
}

float ImageGeometry::currentSubLayer()
{
    return static_cast<float>(subLayerIndex) * kSubLayerStep;
}

std::unique_ptr<ImageGeometry> ImageGeometry::clone(const uint16_t* newLayerRef) const
{
    return std::make_unique<ImageGeometry>(*this, newLayerRef);
}

// An own layer below kUseOwnerLayer wins; otherwise the owner's layer is read through the pointer,
// or 0 without one.
uint16_t ImageGeometry::drawLayer() const
{
    if (ownLayer < kUseOwnerLayer) return ownLayer;
    return layerRef ? *layerRef : 0;
}

void ImageGeometry::draw()
{
    drawWithTexture(img, drawLayer());
}

// Draws only vertices that have both a point and a texture coordinate, and only whole quads: 10
// points and 9 coordinates give 9, then 8.
size_t ImageGeometry::completeVertexCount() const
{
    size_t count = std::min(points.size(), uvs.size());
    if (drawtype == kDrawQuads) count -= count % 4;
    return count;
}

// A drawtype other than polygon or quads draws nothing.
void ImageGeometry::drawWithTexture(uint32_t textureId, uint16_t layer)
{
    GlPrimitive primitive;
    if (!primitiveOf(drawtype, primitive)) return;
    emitTinted(primitive, textureId, uvs.data(), completeVertexCount(), layer);
}

// Brightness is applied as a grey tint and reset to 1 afterwards, so later draws are untinted.
// Layer 3 with sub-layer 0.005 gives depth -3.005.
void ImageGeometry::emitTinted(GlPrimitive primitive, uint32_t textureId, const Vec2* texCoords,
                               size_t count, uint16_t layer) const
{
    setGrey(brightness);
    emitTextured(primitive, textureId, points.data(), texCoords, count, layerDepth(subLayer + layer));
    setGrey(1.0f);
}

// A delta of (400,0) shifts each texture coordinate by (1,0).
void ImageGeometry::translate(const Vec2& delta, bool moveUVs)
{
    if (locked) return;
    for (Vec2& p : points) p += delta;
    // Tiled texture stays fixed to the world while the drawable moves.
    if (moveUVs) {
        for (Vec2& uv : uvs) uv += delta * (1.0f / kTileSize);
    }
}

// Texture coordinates turn about their own mean, not about centre.
void ImageGeometry::rotate(const Vec2& centre, float angle, bool rotateUVs)
{
    if (locked) {
        std::cout << "DSKLFJDSLKFJSDKJFLDSJ LKDSJFL KJSDLKF J" << std::endl;
        return;
    }
    for (Vec2& p : points) p = rotatePoint(p, centre, angle);
    if (rotateUVs && !uvs.empty()) {
        const Vec2 uvCentre = meanOf(uvs);
        for (Vec2& uv : uvs) uv = rotatePoint(uv, uvCentre, angle);
    }
}

namespace {

void scaleAbout(std::vector<Vec2>& values, const Vec2& centre, float sx, float sy)
{
    for (Vec2& v : values) v = scalePoint(v, centre, sx, sy);
}

}  // namespace

// As with rotation, texture coordinates are scaled about their own mean.
void ImageGeometry::scale(const Vec2& centre, float sx, float sy, bool scaleUVs)
{
    if (locked) return;
    scaleAbout(points, centre, sx, sy);
    if (scaleUVs && !uvs.empty()) scaleAbout(uvs, meanOf(uvs), sx, sy);
}

// The strip lies on the side of (d.y, -d.x): a=(0,0), b=(10,0) and width 4 give (0,-2), (10,-2),
// (10,0), (0,0).
void ImageGeometry::appendEdgeStrip(const Vec2& a, const Vec2& b, float width)
{
    const Vec2 d = b - a;
    const Vec2 off = Vec2::normalize(Vec2(d.y, -d.x)) * (width * 0.5f);
    // The last two points lie on the edge; setBorderWidth relies on that.
    points.push_back(a + off);
    points.push_back(b + off);
    points.push_back(b);
    points.push_back(a);
}

void ImageGeometry::appendOutlineStrips(const std::vector<Vec2>& outline, float width)
{
    for (size_t i = 0; i < outline.size(); ++i) {
        // The index wraps, so the last edge joins the last point back to the first.
        appendEdgeStrip(outline[i], outline[(i + 1) % outline.size()], width);
    }
}

// Clears the old strips and coordinates, then recomputes the coordinates with the stored mode.
void ImageGeometry::buildBorder(const std::vector<Vec2>& outline, float width)
{
    points.clear();
    uvs.clear();
    appendOutlineStrips(outline, width);
    borderSize = width;
    computeTexCoords(uvMapMode);
}

void ImageGeometry::buildBoxBorder(const Vec2& c0, const Vec2& c1, const Vec2& c2, const Vec2& c3,
                                   float width)
{
    buildBorder({c0, c1, c2, c3}, width);
}

void ImageGeometry::buildRectBorder(const Vec2& a, const Vec2& b)
{
    // Orders the corners as top-left, top-right, bottom-right, bottom-left whatever a and b are,
    // and keeps the current border width.
    const Vec2 low(std::min(a.x, b.x), std::min(a.y, b.y));
    const Vec2 high(std::max(a.x, b.x), std::max(a.y, b.y));
    buildBorder({Vec2(low.x, high.y), high, Vec2(high.x, low.y), low}, borderSize);
}

// For each four-point strip, the outer points are put width away from the edge points, along the
// strip's existing outward direction. A three-point drawable is left alone, and a width that ends
// at zero becomes 1.
void ImageGeometry::setBorderWidth(float width)
{
    if (points.size() != 3) {
        for (size_t i = 0; i + 4 <= points.size(); i += 4) {
            const Vec2 d = Vec2::normalize(points[i + 1] - points[i + 2]) * width;
            borderSize = floatSqrt(dot(d, d));
            points[i] = points[i + 3] + d;
            points[i + 1] = points[i + 2] + d;
        }
    }
    if (borderSize == 0.0f) borderSize = 1.0f;
}

// With fewer than two points, or a mode other than tile or stretch, the coordinates stay as they
// are.
void ImageGeometry::computeTexCoords(uint16_t mode)
{
    if (points.size() < 2) return;
    if (mode == kUvTile) {
        uvs.clear();
        for (const Vec2& p : points) uvs.push_back(p * (1.0f / kTileSize));
    } else if (mode == kUvStretch) {
        Vec2 low = points[0];
        Vec2 high = points[0];
        for (const Vec2& p : points) {
            low = Vec2(std::min(low.x, p.x), std::min(low.y, p.y));
            high = Vec2(std::max(high.x, p.x), std::max(high.y, p.y));
        }
        // A flat outline still gets finite coordinates.
        if (high.x == low.x) high.x += 0.1f;
        if (high.y == low.y) high.y += 0.1f;
        uvs.clear();
        for (const Vec2& p : points) {
            uvs.emplace_back((p.x - low.x) / (high.x - low.x), (p.y - low.y) / (high.y - low.y));
        }
    }
}

void ImageGeometry::dump() const
{
    // Prints each point with its texture coordinate where there is one, then the other fields, to
    // standard output.
    std::cout << "POINTS:" << std::endl;
    for (size_t i = 0; i < points.size(); ++i) {
        std::cout << "po" << points[i].x << " " << points[i].y << std::endl;
        if (i < uvs.size()) std::cout << "uv" << uvs[i].x << " " << uvs[i].y << std::endl;
    }
    std::cout << "*layer" << (layerRef ? *layerRef : 0) << std::endl
              << "img" << img << std::endl
              << "texWidth" << texWidth << std::endl
              << "texHeight" << texHeight << std::endl
              << "borderSize" << borderSize << std::endl
              << "subLayer" << subLayer << std::endl
              << "currentSubLayer" << currentSubLayer() << std::endl
              << "drawtype" << drawtype << std::endl
              << "animating" << animating << std::endl;
}
