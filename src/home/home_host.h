#pragma once
// What the home widgets (cards, rails, the showcase) ask of the page that
// hosts them, and what they ask of its image service. The home page
// implements HomeHost; the defaults stand for "the host has no such
// operation", which the widgets then skip.
// No widget headers here.
#include "core/json_io.h"

#include <QPixmap>
#include <QString>

class QObject;

namespace orvu {

// A widget that asks the image service for pictures. The service keeps a
// weak reference to the requesting QObject and calls on_image on the GUI
// thread once the picture is there (a null pixmap: it failed); a requester
// destroyed in between is skipped.
class ImageRequester {
public:
    virtual void on_image(const QString& cleaned_url, const QPixmap& picture) = 0;

protected:
    ~ImageRequester() = default;
};

// The page's picture source (the home image service).
class HomeImageSource {
public:
    virtual ~HomeImageSource() = default;
    // The picture at once when it is in memory; otherwise a null pixmap and a
    // later on_image on |requester|, which must also be an ImageRequester.
    // An empty address gives null and no call-back.
    virtual QPixmap request(const QString& url, QObject* requester) = 0;
    // True when the cleaned address is empty, in memory or failed.
    virtual bool is_settled(const QString& url) const = 0;
};

class HomeHost {
public:
    virtual ~HomeHost() = default;

    virtual HomeImageSource* images() { return nullptr; }
    virtual bool is_favorite(const ordered_json& item) const { return false; }
    virtual void toggle_favorite(const ordered_json& item) {}
    // A film card of the newest-films rail: the film detail pop-up.
    virtual void open_movie_modal(const ordered_json& item) { open_item(item); }
    // A series card, a continue card, a click on a showcase slide.
    virtual void open_item(const ordered_json& item) {}
    // The showcase's play button (full screen).
    virtual void play_item(const ordered_json& item) { open_item(item); }
    virtual void remove_continue_item(const ordered_json& item) {}
    // The showcase's items, details, pictures or position changed.
    virtual void glow_update() {}
};

}  // namespace orvu
