/*
 * Turns items into grid rows and asks the loader for their pictures, either at once in
 * append_cards or later in request_card_pictures for rows added without a loader. The later way
 * pairs row i with item i, so the list must hold the items from index 0 in the same order. Each
 * row carries its item as JSON under Qt::UserRole, which card_record reads back.
 */
#include "ui/card_batch.h"

#include "core/background_task.h"
#include "ui/artwork_loader.h"

#include <QListWidget>
#include <QListWidgetItem>

namespace orvu {

CardShape poster_card_shape() { return {QSize(150, 225), QSize(178, 262)}; }
CardShape wide_card_shape() { return {QSize(252, 142), QSize(276, 174)}; }

CardShape card_shape_for(const ContentItem& item) {
    return item.type == QLatin1String("live") ? wide_card_shape() : poster_card_shape();
}

namespace {

void load_card_picture(ArtworkLoader* loader, QListWidgetItem* row, const ContentItem& it,
                       const QString& fallback_type) {
    // The fallback replaces only the type passed on; the size follows the item's own type, so an
    // untyped item with fallback "live" still asks for 150 x 225.
    loader->load_item_card(row, it.artwork_url, card_shape_for(it).icon, it.name, it.rating,
                           it.type.isEmpty() ? fallback_type : it.type);
}

}  // namespace

void append_cards(QListWidget* list, ArtworkLoader* loader, const ItemSeq& items, int begin, int end,
                  const QString& fallback_type) {
    if (!list) return;
    for (int i = std::max(0, begin); i < end && i < int(items.size()); ++i) {
        const ContentItem it = items[size_t(i)];
        const CardShape shape = card_shape_for(it);
        auto* row = new QListWidgetItem(list);  // in its list before the loader is asked
        row->setData(Qt::UserRole, QVariant::fromValue(it.to_json()));
        row->setSizeHint(shape.cell);
        if (loader) load_card_picture(loader, row, it, fallback_type);
    }
}

void request_card_pictures(QListWidget* list, ArtworkLoader* loader, const ItemSeq& items, int begin, int end,
                           const QString& fallback_type) {
    if (!list || !loader) return;
    // The list's count is a limit too, since fewer rows than items may have been appended.
    for (int i = std::max(0, begin); i < end && i < int(items.size()) && i < list->count(); ++i)
        load_card_picture(loader, list->item(i), items[size_t(i)], fallback_type);
}

ordered_json card_record(const QListWidgetItem* row) {
    if (!row) return nullptr;
    const QVariant v = row->data(Qt::UserRole);
    // Only data stored as exactly this type, as append_cards does, is read.
    if (v.userType() != qMetaTypeId<ordered_json>()) return nullptr;
    return v.value<ordered_json>();
}

}  // namespace orvu
