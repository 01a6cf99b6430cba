#pragma once
// The large artwork area at the top of the browse page, behind the details
// pane: the item's artwork in its layout (live tile, floating poster, wide
// backdrop), a bottom fade into the page and a 280 ms cross-fade between
// pictures. The artwork loader delivers pictures through set_artwork.
#include <QPixmap>
#include <QVariantAnimation>
#include <QWidget>
#include <functional>
#include <utility>

namespace orvu {

class HeroBackdrop : public QWidget {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(HeroBackdrop)

public:
    static constexpr int FADE_MS = 280;

    explicit HeroBackdrop(QWidget* parent = nullptr);

    // Shows |pixmap| with a cross-fade; a null or empty picture fades the
    // current one out. The same picture with the same flag changes nothing.
    void set_artwork(const QPixmap& pixmap, bool is_live = false);

    // |callback| is called with the widget's size after every resize and
    // change of artwork.
    void set_on_resized(std::function<void(int, int)> callback) { _on_resized = std::move(callback); }

    // Flags of the artwork shown (read by the details pane when resized).
    bool is_live_mode() const { return _is_live_mode; }
    bool is_portrait() const { return _is_portrait; }
    // The backdrop address awaited: written and compared only by the
    // artwork loader's stale-backdrop guard (empty: none).
    QString expected_backdrop_url() const { return _expected_backdrop_url; }
    void set_expected_backdrop_url(const QString& url) { _expected_backdrop_url = url; }

    // State, for the owner and tests.
    const QPixmap& pixmap() const { return _pixmap; }
    const QPixmap& current_layer() const { return _current_layer; }
    const QPixmap& old_layer() const { return _old_layer; }
    const QPixmap& old_pixmap() const { return _old_pixmap; }
    double transition_progress() const { return _transition_progress; }
    bool is_fading() const { return _fade.state() == QAbstractAnimation::Running; }
    QVariantAnimation* fade_animation() { return &_fade; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool _has_size() const { return width() > 0 && height() > 0; }
    void _notify_resized();
    void _restart_fade();

    std::function<void(int, int)> _on_resized;
    bool _is_live_mode = false;
    bool _is_portrait = false;
    QString _expected_backdrop_url;
    QPixmap _pixmap;
    QPixmap _current_layer;
    QPixmap _old_pixmap;
    bool _old_is_live_mode = false;
    bool _old_is_portrait = false;
    QPixmap _old_layer;
    double _transition_progress = 1.0;
    QVariantAnimation _fade;
};

}  // namespace orvu
