#pragma once
// Adding cards to a card grid: one list row per item, holding the item's
// record, with the size of its shape, its picture asked of the artwork loader.
#include "catalogue/content_item.h"

#include <QSize>
#include <QString>

class QListWidget;
class QListWidgetItem;

namespace orvu {

class ArtworkLoader;

// The two card shapes: picture (icon) size and grid cell size.
struct CardShape {
    QSize icon;
    QSize cell;
};
CardShape poster_card_shape();  // 150 x 225 in 178 x 262
CardShape wide_card_shape();    // 252 x 142 in 276 x 174
// A card takes the wide shape when its own type is "live".
CardShape card_shape_for(const ContentItem& item);

// Appends items [begin, end) of |items| to |list| in order. |fallback_type|
// stands for the type of an item that has none. |loader| may be null.
void append_cards(QListWidget* list, ArtworkLoader* loader, const ItemSeq& items, int begin, int end,
                  const QString& fallback_type);
// The pictures of rows [begin, end) of |list|, which hold items [begin, end)
// of |items| (appended with a null loader).
void request_card_pictures(QListWidget* list, ArtworkLoader* loader, const ItemSeq& items, int begin, int end,
                           const QString& fallback_type);

// The record a card row holds; null for no row or a row without one.
ordered_json card_record(const QListWidgetItem* row);

}  // namespace orvu
