#pragma once
// The film detail pop-up: over the whole window a dimming overlay and, in
// its middle, a card with a banner picture, the title, badges, "Hemen İzle"
// and the favourite button, then the plot and credits (scrolling inside the
// card when long). Details that arrive after the opening are applied in
// place. Playing and toggling the favourite are the opener's work: the
// buttons emit play_requested and favorite_toggled with the opened item.
//
// Entry for an opener: build one MovieDetailModal over the window (or use
// make_movie_modal with a MovieModalHost), call open_movie for each film,
// set_details when its details arrive, close_modal(false) when the opening
// page hides.
#include "core/background_task.h"  // ordered_json as a Qt meta type
#include "core/json_io.h"
#include "home/home_host.h"
#include "home/popup/movie_fields.h"
#include "home/popup/movie_modal_widgets.h"

#include <QHash>
#include <QPointer>
#include <QRect>
#include <QWidget>

#include <functional>

class QGraphicsOpacityEffect;
class QPropertyAnimation;
class QScrollArea;
class QVariantAnimation;

namespace orvu {

class MovieDetailModal final : public QWidget, public modal::ButtonOwner, public ImageRequester {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(MovieDetailModal)

public:
    static constexpr int OVERLAY_ALPHA = 191;
    static constexpr int WINDOW_MARGIN_V = 24;
    static constexpr int BANNER_H = 360;
    static constexpr int PAD_X = 32;
    static constexpr int MIN_BODY_H = 168;
    static constexpr int SB_W = 11;
    static constexpr double CLICK_GUARD_S = 0.3;
    static constexpr int OPEN_MS = 200;
    static constexpr int CLOSE_MS = 130;
    static constexpr int RESIZE_MS = 180;
    static const QString PLOT_LOADING;  // "Özet yükleniyor…"
    static const QString PLOT_MISSING;  // "Konu bilgisi bulunmuyor."

    using FavoriteTest = std::function<bool(const ordered_json&)>;
    using Clock = std::function<double()>;  // monotonic seconds

    // |images| may be null (no banner pictures); |is_favorite| defaults to
    // always false. The pop-up follows |parent_window|'s size.
    explicit MovieDetailModal(QWidget* parent_window, HomeImageSource* images = nullptr,
                              FavoriteTest is_favorite = FavoriteTest());
    ~MovieDetailModal() override;

    // Opens for |item|; |details| that are not a map count as none.
    void open_movie(const ordered_json& item, const ordered_json& details = ordered_json());
    // Details that arrive after the opening (ignored while hidden).
    void set_details(const ordered_json& details, bool ok = true);
    void set_favorite(bool fav);
    void close_modal(bool animated = true);
    // The image service's call-back for the banner pictures.
    void on_image(const QString& address, const QPixmap& picture) override;

    // ButtonOwner.
    bool accepting_clicks() const override;
    bool cycle_focus(QWidget* button, bool forward) override;

    // State.
    const ordered_json& item() const { return _item; }
    const MovieFields& fields() const { return _fields; }
    QString details_state() const { return _state; }
    double open_progress() const { return _t; }
    bool closing() const { return _closing; }
    int banner_rank() const { return _banner_rank; }
    QRect target_rect() const { return _target; }
    bool app_filter_installed() const { return _app_filter; }
    bool body_scrolls() const { return _body_scrolls; }

    void set_clock_for_tests(Clock clock) { _clock = std::move(clock); }

    modal::ModalCard* card() const { return _card; }
    QWidget* hero() const { return _hero; }
    modal::TitleBlock* title_block() const { return _title_block; }
    modal::BadgeRow* badge_row() const { return _badge_row; }
    modal::ActionButton* play_btn() const { return _play_btn; }
    modal::ActionButton* fav_btn() const { return _fav_btn; }
    QScrollArea* scroll() const { return _scroll; }
    QWidget* body() const { return _body; }
    modal::Heading* plot_heading() const { return _plot_heading; }
    modal::TextBlock* plot_text() const { return _plot_text; }
    modal::CreditRow* director_row() const { return _director_row; }
    modal::CreditRow* cast_row() const { return _cast_row; }
    modal::CloseButton* close_btn() const { return _close_btn; }

Q_SIGNALS:
    void play_requested(const orvu::ordered_json& item);
    void favorite_toggled(const orvu::ordered_json& item);
    void closed();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Tab and Shift+Tab from the pop-up itself or anything in it (a click on
    // the banner or the overlay leaves the focus on the pop-up) stay among
    // its buttons.
    bool focusNextPrevChild(bool next) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    modal::ModalCard* _card = nullptr;
    QWidget* _hero = nullptr;
    modal::TitleBlock* _title_block = nullptr;
    modal::BadgeRow* _badge_row = nullptr;
    modal::ActionButton* _play_btn = nullptr;
    modal::ActionButton* _fav_btn = nullptr;
    QScrollArea* _scroll = nullptr;
    QWidget* _body = nullptr;
    modal::Heading* _plot_heading = nullptr;
    modal::TextBlock* _plot_text = nullptr;
    modal::CreditRow* _director_row = nullptr;
    modal::CreditRow* _cast_row = nullptr;
    modal::CloseButton* _close_btn = nullptr;
    double _now() const;
    void _build();
    void _apply_content(bool animate);
    void _request_banners();
    void _show_picture(int rank, const QPixmap& picture);
    int _layout_body(int width);
    void _relayout(bool animate);
    void _place_card();
    void _start_anim(bool opening);
    void _on_anim_value(double value);
    void _on_anim_finished();
    void _drop_effect();
    void _finish_close();
    void _update_fade();
    void _on_play();
    void _on_favorite();

    HomeImageSource* _images;
    FavoriteTest _is_favorite;
    Clock _clock;

    ordered_json _item;
    ordered_json _details;
    QString _state = QStringLiteral("idle");
    MovieFields _fields;
    double _t = 0.0;
    bool _closing = false;
    double _opened_at = -1e9;
    QPointer<QWidget> _restore_focus;
    bool _app_filter = false;
    int _banner_rank = 99;
    QHash<QString, int> _requested;  // cleaned address -> rank
    bool _press_outside = false;
    QRect _target;
    bool _body_scrolls = false;

    QVariantAnimation* _anim = nullptr;
    bool _anim_opening = true;
    QPropertyAnimation* _resize_anim = nullptr;
    QGraphicsOpacityEffect* _effect = nullptr;
};

// What an opener offers the pop-up (the home page implements it).
class MovieModalHost {
public:
    virtual ~MovieModalHost() = default;
    // Plays the film (full screen); the pop-up has already closed itself.
    virtual void movie_modal_play(const ordered_json& item) = 0;
    // Toggles the film's favourite.
    virtual void movie_modal_toggle_favorite(const ordered_json& item) = 0;
    virtual bool movie_modal_is_favorite(const ordered_json& item) const = 0;
};

// Builds a pop-up over |window| wired to |host|: play goes to
// movie_modal_play, the favourite button to movie_modal_toggle_favorite and
// then set_favorite with movie_modal_is_favorite. The connections live as
// long as |context| (the host as an object).
MovieDetailModal* make_movie_modal(QWidget* window, HomeImageSource* images, MovieModalHost* host, QObject* context);

}  // namespace orvu
