/*
 * Draws a check box as its button look, then the check mark over it, handing the mark the owner on
 * each draw.
 */
#include "libs/zorir/CheckBoxDesc.h"

#include "libs/zorir/BasicButton.h"
#include "libs/zorir/core/XMLInputArchive.h"
#include "libs/zorir/core/XMLOutputArchive.h"

namespace Zorir {

namespace {

constexpr float markShare = 0.66f;
constexpr float markIndent = 4.0f;

}  // namespace

CheckBoxDesc::CheckBoxDesc() : checkDesc(std::make_unique<CheckDesc>()) {}

void CheckBoxDesc::draw(const Rectangle& rectangle)
{
    ButtonDesc::draw(rectangle);
    BasicButton* owner = button();
    if (!owner || !checkDesc) return;
    checkDesc->owner = owner;
    // The mark's square comes from the owner's own rectangle, not from the rectangle passed in.
    checkDesc->draw(markArea(owner->rectangle()));
}

Rectangle CheckBoxDesc::markArea(const Rectangle& box)
{
    // For a box at 0, 0 and 30 high: side 19.8, x 4, y 5.1, so the arguments are 4, 5.1, 23.8 and
    // 24.9.
    const float side = markShare * box.height;
    const float x = box.x + markIndent, y = box.y + (box.height - side) / 2.0f;
    return Rectangle(x, y, x + side, y + side);
}

template <class Archive>
void CheckBoxDesc::serialize(Archive& archive)
{
    ButtonDesc::serialize(archive);
    archive.description("checkDesc", checkDesc);
}

ZORIR_REGISTER_SERIALIZABLE(CheckBoxDesc, "CheckBoxDesc")

}  // namespace Zorir
