#pragma once
// What a card grid (SmoothListWidget + SmoothCardDelegate) asks of the
// windows around it. The main window implements the "main window" part
// (watch progress, favourite state, favourite toggle); the library pages
// implement the "page" part (heart and remove clicks). Every method has a
// harmless default, so an implementer overrides only what it offers.
// No widget headers here.
#include <QString>
#include <QVariant>
#include <optional>

class QListWidget;

namespace orvu {

// The fields of a card's record that the grid reads.
struct CardRecordInfo {
    bool is_map = false;  // the record is a mapping (film, series, channel, episode)
    QString type;         // its "type"
    QString id;           // first non-empty of "id", "stream_id", "series_id", in its normal form
};

// Ratio 0..1 and finished flag of an item's watch record.
struct CardProgress {
    double ratio = 0.0;
    bool finished = false;
};

class CardHost {
public:
    virtual ~CardHost() = default;

    // --- main window part -------------------------------------------------
    // False when this host has no watch records at all (no bar is painted).
    virtual bool card_offers_watch_progress() const { return false; }
    virtual CardProgress card_watch_progress(const QVariant& record) const { return {}; }
    // Favourite state of (type, item id) in the favourites store.
    virtual bool card_is_favorite(const QString& type, const QString& id) const { return false; }
    // Toggles the record's favourite (toggle_favorite_item); false when not offered.
    virtual bool card_toggle_favorite(const QVariant& record, QListWidget* source_list) { return false; }

    // --- page part -----------------------------------------------------------
    // Heart click on a film, series or channel card; false when not offered.
    virtual bool card_heart_click(const QVariant& record) { return false; }
    // Click on the remove badge (history grid); false when not offered.
    virtual bool card_remove_click(const QVariant& record) { return false; }

    // --- records -----------------------------------------------------------
    // Reads a record kept in a list item's Qt::UserRole. The default reader
    // understands QVariantMap, QVariantHash, QJsonObject and ordered_json;
    // override for another record type.
    virtual std::optional<CardRecordInfo> card_record_info(const QVariant& record) const { return std::nullopt; }
};

// The default reader (see CardHost::card_record_info).
CardRecordInfo read_card_record(const QVariant& record);

}  // namespace orvu
