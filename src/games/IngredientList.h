// The scrolling list of the sixteen ingredient pictures ("Bahan1.png" .. "Bahan16.png") that the
// brewing games and the magic field share: it fills the cells, the scene answers their touches.
// Where the games differ, the difference is in Style.
#pragma once

#include "engine/TableView.h"

class IngredientList : public eng::TableViewDataSource {
public:
    static constexpr int kCount = 16;
    static constexpr int kPictureTag = 1;  // the picture inside a cell

    struct Style {
        // Brewing lists run from the top down (ingredient 1 at the top), the field's bottom up.
        eng::TableView::VerticalFillOrder fillOrder;
        // The field adds its list to the layer before it fills the cells; brewing after.
        bool addedBeforeFilling;
        // A reused cell that lost its picture gets a new one (brewing); the field leaves it bare.
        bool refillsBareCell;
    };

    explicit IngredientList(Style style) : style_(style) {}

    // Builds the list at `at` in the parent's frame, its touches answered by `delegate`, opened
    // at offset zero (the container's far end), and adds it to `parent`. Null when it cannot
    // be built.
    eng::TableView* build(eng::Node* parent, eng::TableViewDelegate* delegate, eng::Vec2 at);

    eng::Size cellSizeForTable(eng::TableView*) override;
    eng::TableViewCell* tableCellAtIndex(eng::TableView* table, ssize_t idx) override;
    ssize_t numberOfCellsInTableView(eng::TableView*) override { return kCount; }

private:
    Style style_;
};
