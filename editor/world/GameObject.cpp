/*
 * Implements a scene object: its center and layer, its parallax anchor, its children, components
 * and drawables, and the rewinding of its collision position through a history of snapshots. Moves
 * go through translate, and the object passes them on to its drawables and to those children that
 * inherit them. For parallax, the object stores an anchor together with the center it had when
 * anchored, and followParallax places the center at that anchor plus the camera position scaled by
 * para. Drawables hold a pointer to the object's layer field, so they draw at whatever layer the
 * object has at the time. rewindPair chooses one past time for two objects, and rewindToTime
 * places each object's collision position at that time.
 */
#include "editor/world/GameObject.h"

#include "editor/world/LayerDepth.h"
#include "editor/world/SimulationClock.h"
#include "editor/world/TextureManager.h"

#include "vornet/vornet_node.h"

#include <algorithm>
#include <iostream>

namespace {

// Pair tests compare networked objects on this grid of past times.
constexpr uint32_t kRewindStep = 17;

// Texture of every collision outline.
constexpr const char* kOutlineImage = "greyPixel200a";

}  // namespace

// Each object gets its own network node and, from simulationClock(), its clock; its collision
// position starts at its center.
GameObject::GameObject() : clock(simulationClock()), node_(std::make_unique<VNet_Node>())
{
    collisionPosition = center;
}

// The copy gets a fresh network node rather than sharing the source's, and it deep-clones its
// children, components and drawables.
GameObject::GameObject(const GameObject& other)
    : locked(other.locked),
      clock(other.clock),
      networked(other.networked),
      para(other.para),
      center(other.center),
      layer(other.layer),
      alignment(other.alignment),
      id(other.id),
      type(other.type),
      geometry(other.geometry),
      inheritRot(other.inheritRot),
      inheritTrans(other.inheritTrans),
      followFactor(other.followFactor),
      draw(other.draw),
      owned(other.owned),
      markedForDelete(other.markedForDelete),
      node_(std::make_unique<VNet_Node>())
{
    collisionPosition = center;
    // A copy's anchor is its own, wherever it is put.
    setOriginalCenter(center);
    // A copy rebuilds its body as the original does; without this a copied
    // animated box became a plain quad at its next corner edit.
    animatedBody = other.animatedBody;
    // Cloned children belong to whoever registers them; they get no parent.
    for (const GameObject* child : other.children) children.push_back(child->clone().release());
    // Components are cloned with this copy as their owner, so they act on the copy and not on the
    // source.
    for (const auto& component : other.components) components.push_back(component->clone(this));
    // Cloned drawables point at this copy's layer, so changing the source's layer no longer moves
    // them.
    for (const auto& drawable : other.drawables) drawables.push_back(drawable->clone(&layer));
}

GameObject::~GameObject()
{
    // The node goes first, as the network library expects of its users.
    node_.reset();
}

// Writes the center into out and returns out as well, so the call can be used inside an
// expression.
Vec2& GameObject::getCenter(Vec2& out) const
{
    out = center;
    return out;
}

Vec2* GameObject::centerPtr()
{
    return &center;
}

void GameObject::translateXY(float x, float y, int32_t passOn, bool skipDrawables)
{
    translate(Vec2(x, y), passOn, skipDrawables);
}

// Becomes a translate by the offset from the current center: moving from (2,3) to (5,3) translates
// by (3,0).
void GameObject::moveTo(const Vec2& position, int32_t passOn, bool skipDrawables)
{
    translate(position - center, passOn, skipDrawables);
}

// Rotation leaves this object unchanged; rotateChildren calls this for each child that inherits
// rotation.
void GameObject::rotate(const Vec2&, float, int32_t, bool)
{
}

void GameObject::drawDrawables()
{
    for (const auto& drawable : drawables) drawable->draw();
}

// Does nothing here; rewindToTime passes the collision offset from the center to it.
void GameObject::updateCornerOffsets(const Vec2&)
{
}

// onAlignmentChanged runs before the children are visited, and only owned children take the new
// alignment.
void GameObject::setAlignment(uint16_t value)
{
    alignment = value;
    onAlignmentChanged();
    for (GameObject* child : children) {
        if (child->owned) child->setAlignment(value);
    }
}

// A nonzero factor on either axis sets type to kParallaxType; setting both factors to zero leaves
// type as it is.
void GameObject::setParallax(float x, float y)
{
    para = Vec2(x, y);
    for (GameObject* child : children) {
        if (child->owned) child->setParallax(x, y);
    }
    if (x != 0.0f || y != 0.0f) type = kParallaxType;
}

// Shifts the stored anchor by how far the center has moved since it was anchored: anchor (10,0),
// anchored at (15,0), center now (18,0) gives (13,0).
Vec2 GameObject::originalCenter() const
{
    // An object anchored at itself stays so exactly, as a plain object's
    // anchor is written beside its position.
    if (anchor_ == anchoredCenter_) return center;
    return anchor_ + (center - anchoredCenter_);
}

// Records the anchor together with the current center, so that later moves shift the value
// originalCenter reports by the same amount.
void GameObject::setOriginalCenter(const Vec2& anchor)
{
    anchor_ = anchor;
    anchoredCenter_ = center;
}

// Sets the anchor so that following parallax at this camera position leaves the object where it
// is: center (50,0), camera (100,0), para (0.2,0) gives offset (20,0) and anchor (30,0).
void GameObject::anchorFor(const Vec2& cameraPosition)
{
    setOriginalCenter(center - parallaxOffset(cameraPosition));
}

// With anchor (30,0), camera (100,0) and para (0.2,0), the center moves to (50,0).
void GameObject::followParallax(const Vec2& cameraPosition)
{
    const Vec2 anchor = originalCenter();
    moveTo(anchor + parallaxOffset(cameraPosition));
    // Set again rather than derived, so that panning back and forth leaves
    // the anchor exactly where it was.
    setOriginalCenter(anchor);
}

// Multiplies each axis separately, so an axis with a zero factor never moves with the camera.
Vec2 GameObject::parallaxOffset(const Vec2& cameraPosition) const
{
    return {cameraPosition.x * para.x, cameraPosition.y * para.y};
}

// Unlike alignment and parallax, this reaches every child, owned or not, and every drawable as
// well.
void GameObject::setDrawEnabled(bool on)
{
    draw = on;
    for (GameObject* child : children) child->setDrawEnabled(on);
    for (const auto& drawable : drawables) drawable->drawEnabled = on;
}

// Returns 0 for t == 0 and 4 for t beyond the newest state, both using the current center. It
// returns 1 when no snapshot is at or before t, and then uses the oldest later snapshot it saw, or
// the center. It returns 2 when only an earlier snapshot exists and 3 when t lies between two. The
// history is walked from its end, so with times ascending laterSnapshot ends as the nearest one
// after t. Example: x=0 at time 100 and x=10 at time 200 give x=5 for t=150.
int32_t GameObject::rewindToTime(uint32_t t)
{
    int32_t code = 0;
    if (t == 0 || t > newestStateTime) {
        collisionPosition = center;
        code = t == 0 ? 0 : 4;
    } else {
        hasLater = false;
        hasEarlier = false;
        for (auto entry = history.rbegin(); entry != history.rend(); ++entry) {
            if (entry->time > t) {
                laterSnapshot = *entry;
                hasLater = true;
            } else {
                earlierSnapshot = *entry;
                hasEarlier = true;
                break;
            }
        }
        if (!hasEarlier) {
            collisionPosition =
                hasLater ? Vec2(laterSnapshot.x, laterSnapshot.y) : center;
            code = 1;
        } else {
            code = 3;
            if (!hasLater) {
                // With nothing later than t, the current center at newestStateTime is treated as
                // the later snapshot, with interpolation on.
                laterSnapshot = Snapshot{newestStateTime, center.x, center.y, 0, true};
                code = 2;
            }
            const Vec2 later(laterSnapshot.x, laterSnapshot.y);
            const Vec2 earlier(earlierSnapshot.x, earlierSnapshot.y);
            // When the later snapshot is not flagged for interpolation, the position jumps
            // straight to it.
            if (laterSnapshot.interpolate) {
                const uint32_t span = laterSnapshot.time - earlierSnapshot.time;
                const float f =
                    span == 0 ? 0.0f
                              : static_cast<float>(t - earlierSnapshot.time) /
                                    static_cast<float>(span);
                collisionPosition = earlier + (later - earlier) * f;
            } else {
                collisionPosition = later;
            }
        }
    }
    // The offset is zero when the collision position is the center itself.
    updateCornerOffsets(collisionPosition - center);
    return code;
}

// Sets the position, the anchor and the collision position together, so neither a stale parallax
// offset nor a stale rewind offset survives.
void GameObject::placeAt(const Vec2& c)
{
    center = c;
    setOriginalCenter(c);
    collisionPosition = c;
}

// When both objects are networked, the time is the older of their newest states rounded down to a
// multiple of 17: 100 and 120 give 100, then 85. Otherwise it is 0, which makes rewindToTime use
// each object's current center.
void GameObject::rewindPair(GameObject& other)
{
    uint32_t t = 0;
    if (networked && other.networked) {
        t = std::min(newestStateTime, other.newestStateTime);
        t -= t % kRewindStep;
    }
    rewindTime = t;
    other.rewindTime = t;
    rewindToTime(t);
    other.rewindToTime(t);
}

// Removes every drawable whose borderSize is nonzero, that is, every border strip.
void GameObject::dropBorderStrips()
{
    std::erase_if(drawables, [](const auto& drawable) { return drawable->borderSize != 0.0f; });
}

// After the border is put at the front, each drawable calls takeNewSubLayer, the border first.
void GameObject::putBorderFirst(std::unique_ptr<ImageGeometry> border)
{
    drawables.insert(drawables.begin(), std::move(border));
    for (const auto& drawable : drawables) drawable->takeNewSubLayer();
}

// A nonzero passOn becomes the flag that also moves the drawables' texture coordinates.
void GameObject::translateDrawables(const Vec2& delta, int32_t passOn, bool skipDrawables)
{
    if (skipDrawables) return;
    for (const auto& drawable : drawables) drawable->translate(delta, passOn != 0);
}

void GameObject::rotateDrawables(const Vec2& centre, float angle, int32_t passOn,
                                 bool skipDrawables)
{
    if (skipDrawables) return;
    for (const auto& drawable : drawables) drawable->rotate(centre, angle, passOn != 0);
}

void GameObject::scaleDrawables(const Vec2& centre, float sx, float sy, int32_t passOn,
                                bool skipDrawables)
{
    if (skipDrawables) return;
    for (const auto& drawable : drawables) drawable->scale(centre, sx, sy, passOn != 0);
}

// A child moves by the delta scaled by its inheritTrans: 0.5 moves it half as far. A child with
// zero or negative inheritTrans does not move.
void GameObject::translateChildren(const Vec2& delta, int32_t passOn, bool skipDrawables)
{
    for (GameObject* child : children) {
        if (child->inheritTrans > 0.0f) {
            child->translate(delta * child->inheritTrans, passOn, skipDrawables);
        }
    }
}

// Rotation is only gated by inheritRot and is not scaled by it; each qualifying child turns by the
// full angle.
void GameObject::rotateChildren(const Vec2& centre, float angle, int32_t passOn,
                                bool skipDrawables)
{
    for (GameObject* child : children) {
        if (child->inheritRot > 0.0f) child->rotate(centre, angle, passOn, skipDrawables);
    }
}

// The texture is looked up by name on every call, and the outline is drawn at the object's layer
// depth with no sub-layer offset.
void GameObject::drawOutline(GlPrimitive primitive, const Vec2* points, const Vec2* uvs,
                             size_t count) const
{
    const int32_t texture = TextureManager::instance()->getTextureId(kOutlineImage);
    emitTextured(primitive, static_cast<uint32_t>(texture), points, uvs, count,
                 layerDepth(static_cast<float>(layer)));
}

void GameObject::drawQuadOutline(const Vec2* corners) const
{
    // One texture corner per quad corner, in the order the corners are passed.
    static const Vec2 kOutlineUvs[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    drawOutline(GlPrimitive::Quads, corners, kOutlineUvs, 4);
}

void GameObject::dump() const
{
    // Prints the object's state to standard output, then calls each drawable's dump.
    std::cout << "\n\n\n\n" << std::endl
              << "para" << para.x << " " << para.y << std::endl
              << "VornOwner " << vornOwner << std::endl
              << "center" << center.x << " " << center.y << std::endl
              << "originalCenter" << originalCenter().x << " " << originalCenter().y << std::endl
              << "layer" << layer << std::endl
              << "comp.size" << components.size() << std::endl
              << "DRAWABLES:" << std::endl;
    for (const auto& drawable : drawables) drawable->dump();
    std::cout << "id " << id << std::endl
              << "collided" << collided << std::endl
              << "collisionPendingTime" << collisionPendingTime << std::endl
              << "lastCollTime" << lastCollTime << std::endl
              << "type " << type << std::endl
              << "geometry" << geometry << std::endl
              << "markedForDelete" << markedForDelete << std::endl
              << "draw" << draw << std::endl
              << "inheritRot" << inheritRot << std::endl
              << "inheritTrans" << inheritTrans << std::endl
              << "followFactor" << followFactor << std::endl
              << "parentadr" << static_cast<const void*>(parentadr) << std::endl
              << "children.size" << children.size() << std::endl
              << "owned" << owned << std::endl
              << "\n\n\n\n\n\n" << std::endl;
}
