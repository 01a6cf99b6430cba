/*
 * Widgets under test call the host, which logs the action in calls or hands out its image source.
 * The source cleans each URL first, then answers from memory or queues the request with its
 * requester. A test later calls deliver, which files the URL under memory or failed and passes the
 * picture to the queued requesters still alive. Toggling a favourite changes what is_favorite
 * answers next, so a widget that asks again sees the new state.
 */
#pragma once
// A scripted home host for the widget tests: records every call, answers
// favourites from a set, and serves pictures from memory at once or later.
#include "home/home_host.h"

#include "core/item_text.h"

#include <QHash>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVector>

namespace orvu::test {

class FakeImages final : public HomeImageSource {
public:
    // Keys are cleaned URLs, because lookups use the result of _clean_img_url; a test that fills
    // this directly must use that form.
    QHash<QString, QPixmap> memory;  // answered at once
    struct Pending {
        QString url;
        // Turns null when the requester is destroyed, so a late delivery passes it by.
        QPointer<QObject> requester;
    };
    QVector<Pending> pending;
    QSet<QString> failed;
    QStringList requested;

    QPixmap request(const QString& url, QObject* requester) override {
        const QString clean = _clean_img_url(url);
        if (clean.isEmpty()) return QPixmap();
        // Logged before the memory lookup, so hits and repeated requests appear too; empty URLs do
        // not.
        requested << clean;
        if (memory.contains(clean)) return memory.value(clean);
        // A failed URL is queued again, and two requests for one URL make two entries and two
        // callbacks.
        pending.append({clean, QPointer<QObject>(requester)});
        return QPixmap();
    }
    bool is_settled(const QString& url) const override {
        const QString clean = _clean_img_url(url);
        return clean.isEmpty() || memory.contains(clean) || failed.contains(clean);
    }
    // Delivers every pending request of |url| (a null picture: failure).
    void deliver(const QString& url, const QPixmap& pm) {
        const QString clean = _clean_img_url(url);
        // The outcome is stored before the callbacks run, so a requester that asks again from
        // on_image gets the picture from memory.
        if (pm.isNull())
            failed.insert(clean);
        else
            memory.insert(clean, pm);
        QVector<Pending> keep;
        for (const Pending& p : pending) {
            if (p.url != clean) {
                keep << p;
                continue;
            }
            // The cast goes from QObject across to ImageRequester; a dead requester or one without
            // that interface gives null and is dropped.
            if (auto* r = dynamic_cast<ImageRequester*>(p.requester.data())) r->on_image(clean, pm);
        }
        pending = keep;
    }
};

class FakeHost final : public HomeHost {
public:
    FakeImages image_source;
    bool with_images = true;
    QSet<QString> favourites;
    QStringList calls;  // "open_item:<id>", "toggle_favorite:<id>", ...
    int glow_updates = 0;
    bool throw_on_play = false;

    static QString id_of(const ordered_json& item) { return record_field_text(item, "id"); }

    HomeImageSource* images() override { return with_images ? &image_source : nullptr; }
    bool is_favorite(const ordered_json& item) const override { return favourites.contains(id_of(item)); }
    void toggle_favorite(const ordered_json& item) override {
        calls << QStringLiteral("toggle_favorite:") + id_of(item);
        const QString id = id_of(item);
        if (favourites.contains(id))
            favourites.remove(id);
        else
            favourites.insert(id);
    }
    void open_movie_modal(const ordered_json& item) override { calls << QStringLiteral("open_movie_modal:") + id_of(item); }
    void open_item(const ordered_json& item) override { calls << QStringLiteral("open_item:") + id_of(item); }
    void play_item(const ordered_json& item) override {
        // Throws before logging, so a failed play leaves no entry in calls.
        if (throw_on_play) throw std::runtime_error("boom");
        calls << QStringLiteral("play_item:") + id_of(item);
    }
    void remove_continue_item(const ordered_json& item) override {
        calls << QStringLiteral("remove_continue_item:") + id_of(item);
    }
    void glow_update() override { ++glow_updates; }
};

inline QPixmap solid_pixmap(int w, int h, const QColor& c) {
    QPixmap pm(w, h);
    pm.fill(c);
    return pm;
}

}  // namespace orvu::test
