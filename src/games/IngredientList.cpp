/*
 * Supplies the cells of a scrolling table: build() creates the table with this object as its data
 * source and reloads it, and the table then asks back for sizes and cells. Cells are recycled, so
 * a picture is found again by its tag and only its image is swapped.
 */
#include "games/IngredientList.h"

#include "engine/Sprite.h"
#include "frame/ParviRes.h"
#include "games/GameHelpers.h"

namespace {
const eng::Size kListSize{130, 450};
const eng::Size kCellSize{100, 100};
const eng::Vec2 kPictureAt{65, 30};
}  // namespace

eng::TableView* IngredientList::build(eng::Node* parent, eng::TableViewDelegate* delegate, eng::Vec2 at) {
    eng::TableView* list = eng::TableView::create(this, kListSize);
    if (!list) return nullptr;
    list->setDirection(eng::ScrollView::Direction::VERTICAL);
    list->setVerticalFillOrder(style_.fillOrder);
    list->setPosition(at);
    list->setDelegate(delegate);
    if (style_.addedBeforeFilling) parent->addChild(list);
    list->reloadData();
    list->setContentOffset(eng::Vec2(0, 0), false);
    if (!style_.addedBeforeFilling) parent->addChild(list);
    return list;
}

eng::Size IngredientList::cellSizeForTable(eng::TableView*) { return kCellSize; }

eng::TableViewCell* IngredientList::tableCellAtIndex(eng::TableView* table, ssize_t idx) {
    // Table indices start at 0 and picture numbers at 1: index 0 shows Bahan1.png, index 15
    // Bahan16.png.
    const std::string image = games::format("Bahan%d.png", static_cast<int>(idx) + 1);
    eng::TableViewCell* cell = table->dequeueCell();
    if (cell) {
        if (auto* picture = cell->getChildByTag<eng::Sprite>(kPictureTag)) {
            ParviRes::initSprite(picture, image);
            return cell;
        }
        if (!style_.refillsBareCell) return cell;
    } else {
        cell = eng::TableViewCell::create();
    }
    // Reached by new cells and by recycled ones without a picture; a missing image leaves the cell
    // bare but still returned.
    if (eng::Sprite* picture = ParviRes::createSprite(image)) {
        picture->setPosition(kPictureAt);
        picture->setTag(kPictureTag);
        cell->addChild(picture);
    }
    return cell;
}
