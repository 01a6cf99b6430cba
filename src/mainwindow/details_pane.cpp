/*
 * Builds the hero block for the chosen channel, episode, film or series and fills it from list
 * records, kept answers and the panel's replies. An update fades the block out, runs the queued
 * fill and fades it back in; the fill branches on the item's type. Films and series go on to a
 * details request, which applies a cached answer at once or fetches one in the background. A
 * request counter lets late answers be recognised and dropped, and a second token does the same
 * for a delayed poster. The current item must be set before the fill runs, since answers are
 * merged with it.
 */
#include "mainwindow/details_pane.h"

#include "catalogue/episode_model.h"
#include "catalogue/item_details.h"
#include "core/api.h"
#include "core/background_task.h"
#include "core/i18n.h"
#include "core/item_text.h"
#include "core/stores.h"
#include "mainwindow/details_text.h"
#include "ui/theme.h"
#include "mainwindow/details_widgets.h"
#include "mainwindow/live_guide_card.h"
#include "mainwindow/browse_widgets.h"
#include "mainwindow/task_runner.h"
#include "ui/artwork_loader.h"
#include "ui/chip_label.h"
#include "ui/hero_backdrop.h"
#include "ui/hero_widgets.h"
#include "ui/widget_helpers.h"

#include <QEasingCurve>
#include <QFrame>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace orvu {

namespace {

// |shortens|: the badge shows a panel text, which ends in "…" when the row
// has no room for it; the fixed badges keep their width.
QLabel* make_live_badge(const QString& text, const QString& background, const QString& color, const QString& border,
                   int weight, const QString& spacing, QWidget* parent, bool shortens = false) {
    auto* label = shortens ? new ChipLabel(text, parent) : new QLabel(text, parent);
    label->setFixedHeight(24);
    // The three-string arg() fills %1 to %3 in one pass, then each further arg() takes the lowest
    // marker left: the weight goes to %4 and the spacing rule to %5. A spacing of "0.6px" becomes
    // "letter-spacing: 0.6px;" and an empty one adds no rule, so the order of the calls matters.
    label->setStyleSheet(QStringLiteral("QLabel { font-size: 11.5px; border-radius: 8px; padding: 3px 12px; "
                                        "background: %1; color: %2; border: %3; font-weight: %4; %5 }")
                             .arg(background, color, border)
                             .arg(weight)
                             .arg(spacing.isEmpty() ? QString() : QStringLiteral("letter-spacing: %1;").arg(spacing)));
    // Badges start hidden because the block opens without a channel; fill_channel shows them.
    label->hide();
    return label;
}


// How long a film or series without a picture waits for its details before its list poster is used
// instead.
constexpr int GRACE_POSTER_MS = 240;

bool anim_running(const QVariantAnimation* a) { return a && a->state() == QAbstractAnimation::Running; }

void set_visible(std::initializer_list<QWidget*> widgets, bool on) {
    // Null entries are skipped, so callers can pass member pointers without checking each one.
    for (QWidget* widget : widgets)
        if (widget) widget->setVisible(on);
}

void set_credit(QLabel* label, const char* label_key, const QString& names) {
    if (!label) return;
    const QString html = credit_line_html(t(QString::fromLatin1(label_key)), names);
    // The line is built as HTML, so the format is set to rich text instead of being left to Qt's
    // detection. An empty result hides the label, which keeps it from taking up a row.
    label->setTextFormat(Qt::RichText);
    label->setText(html);
    label->setVisible(!html.isEmpty());
}

}  // namespace

// ---- the widgets ---------------------------------------------------------------------------

DetailsPane::DetailsPane(Parts parts, DetailsHost& host, QWidget* parent)
    : QObject(parent), _parts(std::move(parts)), _host(host) {
    _hero_container = new HeroBackdrop(parent);
    // Each resize recomputes the width of the text column and cuts the plot again to fit it.
    _hero_container->set_on_resized([this](int w, int h) { _on_hero_resized(w, h); });
    _current_hero_raw_plot.clear();
    auto* outer = new QVBoxLayout(_hero_container);
    outer->setContentsMargins(32, 24, 0, 14);
    outer->setSpacing(0);
    _hero_content_widget = new QWidget(_hero_container);
    _hero_content_widget->setObjectName(QStringLiteral("HeroContent"));
    outer->addWidget(_hero_content_widget);

    // The effect belongs to the content widget, not to the backdrop, so the fades touch the texts
    // and buttons while the picture behind them stays as it is.
    _hero_content_opacity = new QGraphicsOpacityEffect(_hero_content_widget);
    _hero_content_opacity->setOpacity(1.0);
    _hero_content_widget->setGraphicsEffect(_hero_content_opacity);
    // The fade-out does more than look good: its finished signal is what runs the queued fill.
    // Stopping an animation midway does not emit finished, and the transition code relies on that
    // to replace a queued fill without running it.
    _hero_fade_out_anim = new QVariantAnimation(this);
    _hero_fade_out_anim->setDuration(80);
    _hero_fade_out_anim->setEasingCurve(QEasingCurve::InQuad);
    connect(_hero_fade_out_anim, &QVariantAnimation::finished, this, &DetailsPane::_on_hero_fade_out_finished);
    connect(_hero_fade_out_anim, &QVariantAnimation::valueChanged, this, &DetailsPane::_on_hero_content_opacity_step);
    // This one animation serves both the cross-fade and the shorter fade for late details, so each
    // start sets its duration and end values again.
    _hero_fade_in_anim = new QVariantAnimation(this);
    _hero_fade_in_anim->setDuration(280);
    _hero_fade_in_anim->setEasingCurve(QEasingCurve::OutQuad);
    connect(_hero_fade_in_anim, &QVariantAnimation::finished, this, &DetailsPane::_on_hero_content_fade_finished);
    connect(_hero_fade_in_anim, &QVariantAnimation::valueChanged, this, &DetailsPane::_on_hero_content_opacity_step);
    _pending_hero_swap_fn = nullptr;

    auto* col = new QVBoxLayout(_hero_content_widget);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    _hero_title = new QLabel(QString::fromUtf8("İçerik Seçin"), _hero_content_widget);
    _hero_title->setObjectName(QStringLiteral("HeroTitle"));
    _hero_title->setWordWrap(true);
    col->addWidget(_hero_title);

    auto* meta = new QHBoxLayout();
    meta->setSpacing(10);
    meta->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _rating_badge = new HeroRatingBadge(_hero_content_widget);
    meta->addWidget(_rating_badge);
    _hero_meta = new HeroMetaChipsWidget(_hero_content_widget);
    _hero_meta->setObjectName(QStringLiteral("HeroMeta"));
    meta->addWidget(_hero_meta);
    _hero_progress_badge = new HeroProgressBadge(_hero_content_widget);
    meta->addWidget(_hero_progress_badge);
    _live_indicator_badge = make_live_badge(
        QString::fromUtf8("🔴 CANLI YAYIN"),
        QStringLiteral("qlineargradient(x1:0, y1:0, x2:1, y2:0, stop:0 rgba(239, 68, 68, 0.25), "
                       "stop:1 rgba(220, 38, 38, 0.15))"),
        QStringLiteral("#f87171"), QStringLiteral("1px solid rgba(239, 68, 68, 0.50)"), 800, QStringLiteral("0.6px"),
        _hero_content_widget);
    // The quality and category texts given here are starting values; fill_channel writes the
    // channel's own texts before it shows these badges.
    _live_quality_badge = make_live_badge(QString::fromUtf8("FHD • 1080P"), QStringLiteral("rgba(255, 255, 255, 0.08)"),
                                    QStringLiteral("#e2e8f0"), QStringLiteral("1px solid rgba(255, 255, 255, 0.16)"), 700,
                                    QStringLiteral("0.4px"), _hero_content_widget);
    _live_category_badge = make_live_badge(QStringLiteral("SPOR"), QStringLiteral("rgba(203, 213, 225, 0.18)"),
                                     QStringLiteral("#f1f5f9"), QStringLiteral("1px solid rgba(203, 213, 225, 0.35)"), 700,
                                     QString(), _hero_content_widget, true);
    meta->addWidget(_live_indicator_badge);
    meta->addWidget(_live_quality_badge);
    meta->addWidget(_live_category_badge);
    meta->addStretch(1);
    col->addLayout(meta);

    // The task runner is dereferenced here and again when a request starts, so it must be present
    // in the parts. The API, artwork loader and catalogue may be null and are tested before use.
    _epg_card = new LiveGuideCard(*_parts.tasks, _parts.api, _hero_content_widget);
    col->addWidget(_epg_card);

    _hero_plot = new HoverableHeroPlot(
        QString::fromUtf8("Aşağıdaki listeden bir film, dizi veya kanal seçtiğinizde detayları burada "
                          "görüntülenecektir."),
        _hero_content_widget);
    _hero_plot->setObjectName(QStringLiteral("HeroPlot"));
    _hero_plot->setWordWrap(true);
    // The 920 pixel limit holds until the first resize, when _on_hero_resized replaces it with the
    // computed column width. The same goes for the cast and director labels below.
    _hero_plot->setMaximumWidth(920);
    _hero_plot->setMinimumHeight(0);
    _hero_plot->setMaximumHeight(95);
    QFont plot_font;
    plot_font.setFamilies({QStringLiteral("-apple-system"), QStringLiteral("BlinkMacSystemFont"),
                           QStringLiteral("Segoe UI"), QStringLiteral("Roboto"), QStringLiteral("sans-serif")});
    plot_font.setPixelSize(15);
    _hero_plot->setFont(plot_font);
    col->addWidget(_hero_plot);

    _hero_cast = styled_label(QString(), QStringLiteral("font-size: 13.5px; color: #f1f5f9; font-weight: 500;"),
                             _hero_content_widget);
    _hero_cast->setWordWrap(true);
    _hero_cast->setMaximumWidth(920);
    _hero_cast->hide();
    col->addWidget(_hero_cast);
    _hero_director = styled_label(QString(), QStringLiteral("font-size: 13.5px; color: #cbd5e1; font-weight: 500;"),
                                 _hero_content_widget);
    _hero_director->setWordWrap(true);
    _hero_director->setMaximumWidth(920);
    _hero_director->hide();
    col->addWidget(_hero_director);

    _action_row = new QWidget(_hero_content_widget);
    _action_row->setObjectName(QStringLiteral("ActionRow"));
    _action_layout = new QHBoxLayout(_action_row);
    _action_layout->setContentsMargins(0, 4, 0, 0);
    _action_layout->setSpacing(14);
    _action_layout->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    _play_btn = new HeroPlayButton(QString::fromUtf8("Hemen İzle"), _action_row);
    // Clicks are passed on as signals; the pane itself neither starts playback nor changes a
    // favourite.
    connect(_play_btn, &QPushButton::clicked, this, &DetailsPane::play_requested);
    _action_layout->addWidget(_play_btn);
    _fav_btn = new HeroFavoriteButton(_action_row);
    _fav_btn->hide();
    connect(_fav_btn, &QPushButton::clicked, this, &DetailsPane::heart_clicked);
    _action_layout->addWidget(_fav_btn);
    _action_layout->addStretch(1);
    col->addWidget(_action_row);
    col->addStretch(1);  // the block keeps to the top of a taller hero
}

// ---- fill helpers ----------------------------------------------------------------------------

// No picture, and no backdrop still expected from the loader.
void DetailsPane::show_no_picture(bool is_live) {
    if (!_hero_container) return;
    if (_parts.artwork) {
        _parts.artwork->load_backdrop(_hero_container, QString(), is_live);
    } else {
        // Without a loader both halves are done here: the expected address is cleared and the
        // picture is removed.
        _hero_container->set_expected_backdrop_url(QString());
        _hero_container->set_artwork(QPixmap(), is_live);
    }
}

void DetailsPane::load_picture(const QString& url, const QString& fallback, bool is_live) {
    if (!_hero_container) return;
    // The main address decides: if it is not a web address the picture is cleared, even when the
    // fallback would be usable. A fallback that is not a web address is passed on as empty.
    if (!is_web_address(url)) {
        show_no_picture(is_live);
        return;
    }
    if (_parts.artwork)
        _parts.artwork->load_backdrop(_hero_container, url, is_live, is_web_address(fallback) ? fallback : QString());
}


void DetailsPane::set_plot(const QString& plot) {
    // The whole text is kept next to the cut one, because a later, wider column has to be filled
    // from the full plot and not from a text that already lost its end.
    _current_hero_raw_plot = plot;
    if (_hero_plot) elide_multiline(_hero_plot, plot, 3);
}


void DetailsPane::set_progress_pill(const ordered_json& item) {
    if (!_hero_progress_badge) return;
    // The progress is asked of the host at each call, so the badge shows the state at the time of
    // the fill or of the arriving answer.
    const ProgressPill pill = progress_pill_for(_host.watch_progress(item));
    _hero_progress_badge->set_progress(pill.text, pill.finished);
}

void DetailsPane::set_meta(const QString& text) {
    if (!_hero_meta) return;
    _hero_meta->setText(text);  // an empty text hides the chips
}

// The live category of a channel (see the channel fill).
QString DetailsPane::live_category_for(const ItemDetails& channel) {
    QString category = channel.category_name;
    // The sources are tried from the most to the least specific: the name in the record, the
    // catalogue's lists, the API's cached lists and last the category on screen. Whatever is
    // found, even nothing, goes through clean_live_category.
    if (category.isEmpty()) {
        const QString& id = channel.category_id;
        auto find_in = [&id](const ordered_json& list) { return category_name_in(list, id); };
        if (!id.isEmpty()) {
            if (_parts.catalogue) {
                // Live comes first, so an id that occurs in several lists takes its live name. A
                // match that is blank after trimming counts as no match and the search goes on.
                for (const char* m : {"live", "vod", "series"}) {
                    if (CategoryList list = _parts.catalogue->categories(QString::fromLatin1(m))) {
                        category = find_in(*list).trimmed();
                        if (!category.isEmpty()) break;
                    }
                }
            }
            // Reads the lists the client already holds, for when the catalogue is absent or does
            // not know the id.
            if (category.isEmpty() && _parts.api) {
                for (const char* kind : {"live", "vod", "series"}) {
                    category = find_in(_parts.api->cached_categories(QString::fromLatin1(kind))).trimmed();
                    if (!category.isEmpty()) break;
                }
            }
        }
        // In a search the results need not belong to the category on screen, so its name is not
        // borrowed there.
        if (category.isEmpty() && _host.browse_mode() != QLatin1String("search"))
            category = _host.shown_category_name();
    }
    return clean_live_category(category);
}

void DetailsPane::update_heart(const ItemDetails& item) {
    if (!_fav_btn) return;
    // While the episode view is active the heart is hidden whatever the item's type, and no
    // favourite state is looked up.
    if (_host.episode_view_active()) {
        _fav_btn->hide();
        return;
    }
    const QString& type = item.type;
    // Favourites are looked up per type. A type outside these three falls back to the browse mode:
    // an "episode" record met in the "series" mode is looked up under "series".
    const QString bucket = (type == QLatin1String("vod") || type == QLatin1String("series") ||
                            type == QLatin1String("live"))
                               ? type
                               : _host.browse_mode();
    const bool fav = _host.is_favorite(bucket, item.identity);
    _fav_btn->set_favorite(fav);
    _fav_btn->show();
}

void DetailsPane::fill_channel(const ItemDetails& item, const ChannelNameParts& parts) {
    set_meta(QString());
    if (_hero_progress_badge) _hero_progress_badge->set_progress(QString());
    set_visible({_hero_meta, _hero_progress_badge, _hero_cast, _hero_director, _hero_plot}, false);
    // With the kept plot emptied, a later resize does not write the previous film's text back into
    // the hidden plot label.
    _current_hero_raw_plot.clear();

    if (_live_indicator_badge) _live_indicator_badge->show();
    if (_live_quality_badge) {
        // The text comes from the channel's name, so it is set as plain text and any markup in it
        // shows literally.
        _live_quality_badge->setTextFormat(Qt::PlainText);
        _live_quality_badge->setText(parts.quality_label);
        _live_quality_badge->setVisible(!parts.quality_label.isEmpty());
    }
    if (_live_category_badge) {
        _live_category_badge->setTextFormat(Qt::PlainText);
        _live_category_badge->setText(live_category_badge_text(parts.country_tag, live_category_for(item)));
        _live_category_badge->show();
    }
    // The waiting state is set before the guide is fetched at the end of this method, so the card
    // does not show the previous channel's programme meanwhile.
    if (_epg_card) _epg_card->show_epg_waiting_state();
    _host.hide_season_combo();

    // Nothing of a film or series still under way may land on the channel.
    ++_detail_request_token;
    // Zero means that no grace poster is due, so a timer set by a film shown just before finds no
    // match and does nothing.
    _pending_poster_token = 0;
    load_picture(item.list_poster, QString(), true);
    if (_epg_card) _epg_card->fetch_live_epg(item.id_text);
}

// An episode is filled from its own record, with no request. The request counter is left alone on
// purpose of its effect: a series answer still under way passes the token check, leaves the
// episode's texts untouched and still reaches series_details_applied.
void DetailsPane::fill_episode(const ordered_json& item, const ItemDetails& details) {
    set_visible({_live_indicator_badge, _live_quality_badge, _live_category_badge, _hero_cast, _hero_director,
                 _epg_card},
                false);
    if (_hero_plot) _hero_plot->show();
    set_meta(hero_meta_text(details));
    set_progress_pill(item);
    set_plot(details.plot);
    // Cancels the grace poster of a film or series shown just before, which would otherwise land
    // on top of the episode's picture.
    _pending_poster_token = 0;
    load_picture(details.list_poster, QString(), false);
}

void DetailsPane::fill_film_or_series(const ordered_json& item, const ItemDetails& details) {
    set_visible({_live_indicator_badge, _live_quality_badge, _live_category_badge, _epg_card}, false);
    if (_hero_progress_badge) _hero_progress_badge->set_progress(QString());
    if (_hero_plot) _hero_plot->show();

    // Type and id together form the key, since a film and a series may carry the same id.
    // request_item_details builds its key the same way, from the raw record.
    const std::pair<QString, QString> key{details.type, details.id};
    const auto cached_it = _details_cache.find(key);
    // Holding the shared pointer keeps the answer alive for this fill without copying it, even if
    // the cache lets the entry go.
    const std::shared_ptr<const ordered_json> reply = cached_it != _details_cache.end() ? cached_it->second : nullptr;
    const bool cached = reply != nullptr;
    // Without a kept answer the list's texts fill the block until the details arrive, and the
    // credits stay hidden. With one, the texts are left to the request at the end, which sets them
    // before this method returns.
    if (!cached) {
        set_visible({_hero_cast, _hero_director}, false);
        set_meta(hero_meta_text(details));
        set_plot(details.plot);
    }

    // With a kept answer the pictures are the details' (a series' come from its answer alone).
    const HeroArtwork art = fill_artwork(!cached                                    ? details
                                         : details.type == QLatin1String("vod") ? film_details(item, *reply)
                                                                                 : series_details(item, *reply, item));
    if (!art.main.isEmpty()) {
        _pending_poster_token = 0;
        load_picture(art.main, art.fallback, false);
    } else if (cached) {
        // The answer is already here and has no picture, so there is nothing to wait for and no
        // timer is set.
        _pending_poster_token = 0;
        show_no_picture(false);
    } else {
        // Grace poster: the item's own poster 240 ms later, unless details,
        // another fill or a list change cancel it first.
        show_no_picture(false);
        // The request at the end of this method raises the counter by one, so this is that
        // request's number in advance. With the counter at 7, the poster gets token 8 and the
        // request then becomes number 8.
        const int token = _detail_request_token + 1;
        _pending_poster_token = token;
        const QString poster = details.list_poster;
        QPointer<DetailsPane> self(this);
        // A single-shot timer is not cancelled but made void by its token. If another film is
        // filled within the 240 ms, the pending token moves from 8 to 9, and the first timer wakes
        // with 8 and returns. Details applied in time set it to 0, with the same result.
        QTimer::singleShot(GRACE_POSTER_MS, this, [self, token, poster] {
            if (!self || self->_pending_poster_token != token || !is_web_address(poster)) return;
            self->load_picture(poster, QString(), false);
        });
    }
    // A kept answer is applied once, here, by the request (its picture comes
    // last, over the item's own); otherwise the request asks the panel.
    request_item_details(item);
}

// The late-details fade-in, unless a cross-fade is under way.
void DetailsPane::late_details_fade_in() {
    // Starting a fade-in stops a running fade-out, and with it the fill waiting for its end.
    // During a cross-fade the new texts therefore go in without a fade of their own.
    if (anim_running(_hero_fade_out_anim) || anim_running(_hero_fade_in_anim)) return;
    _trigger_hero_content_fade_in(0.35, 240);
}

// Whether the block shows the kind of item whose details arrived: details of
// a film or series never go onto an episode or channel shown meanwhile.
bool DetailsPane::hero_shows(const char* type) const {
    // The type is read from the current item, not from the request, because the user may have
    // opened an episode since the request was sent.
    return item_type_of(_current_item) == QLatin1String(type);
}

// ---- cross-fade ------------------------------------------------------------------------------

void DetailsPane::update_hero_details_instant(const ordered_json& item) {
    // One copy, carried into the fill (the caller's record may change before it runs).
    _smooth_transition_hero_content([this, copy = item] { _do_update_hero_details(copy); });
}

void DetailsPane::_smooth_transition_hero_content(std::function<void()> fill) {
    // A newer fill replaces one that has not run yet, so with quick moves through a list just the
    // last item is filled.
    _pending_hero_swap_fn = std::move(fill);
    // Without the effect or the animations the fill runs straight away, with no fade.
    if (!_hero_content_opacity || !_hero_fade_out_anim || !_hero_fade_in_anim) {
        _on_hero_fade_out_finished();
        return;
    }
    // The effect is switched off after each finished fade-in, and a disabled effect would ignore
    // the opacity steps.
    _hero_content_opacity->setEnabled(true);
    _hero_fade_out_anim->stop();
    _hero_fade_in_anim->stop();
    // The fade starts from the opacity now on screen, so an interrupted one does not jump. After
    // 40 of the 80 ms the quadratic curve is at 0.25 and the opacity at 0.75; a new item then
    // fades from 0.75 to 0 over a fresh 80 ms.
    const double current = _hero_content_opacity->opacity();
    // A block this faint is as good as gone, so the fill runs at once instead of after another 80
    // ms.
    if (current <= 0.08) {
        _on_hero_fade_out_finished();
        return;
    }
    _hero_fade_out_anim->setStartValue(current);
    _hero_fade_out_anim->setEndValue(0.0);
    _hero_fade_out_anim->start();
}

void DetailsPane::_on_hero_fade_out_finished() {
    // The fill is taken out of the slot before it runs, so it runs once and the slot is free again
    // while it does.
    std::function<void()> fill = std::move(_pending_hero_swap_fn);
    _pending_hero_swap_fn = nullptr;
    if (fill) {
        // An exception must not leave a slot called by Qt. Catching it also lets the fade-in below
        // run; otherwise the block would stay invisible after a failed fill.
        try {
            fill();
        } catch (...) {
        }
    }
    if (!_hero_content_opacity || !_hero_fade_in_anim) return;
    _hero_content_opacity->setEnabled(true);
    // A fill with a kept answer may just have started the late-details fade from 0.35. It is
    // stopped here and the full fade from 0 to 1 takes its place, with its own duration.
    _hero_fade_in_anim->stop();
    _hero_fade_in_anim->setDuration(280);
    _hero_fade_in_anim->setEasingCurve(QEasingCurve::OutQuad);
    _hero_fade_in_anim->setStartValue(0.0);
    _hero_fade_in_anim->setEndValue(1.0);
    // Set before the animation starts, so the new content is not painted at the old opacity first.
    _hero_content_opacity->setOpacity(0.0);
    _hero_fade_in_anim->start();
}

void DetailsPane::_on_hero_content_fade_finished() {
    if (!_hero_content_opacity) return;
    _hero_content_opacity->setOpacity(1.0);
    // At full opacity the effect changes nothing, yet while enabled it makes Qt draw the block
    // through an offscreen image. Disabled, the widgets paint directly.
    _hero_content_opacity->setEnabled(false);
}

void DetailsPane::_on_hero_content_opacity_step(const QVariant& value) {
    if (_hero_content_opacity) _hero_content_opacity->setOpacity(value.toDouble());
}

void DetailsPane::_trigger_hero_content_fade_in(double start, int duration_ms) {
    if (!_hero_content_opacity || !_hero_fade_in_anim) return;
    // Stopping the fade-out this way leaves its queued fill waiting, which is why
    // late_details_fade_in checks for a running fade before it calls this.
    if (_hero_fade_out_anim) _hero_fade_out_anim->stop();
    _hero_fade_in_anim->stop();
    _hero_content_opacity->setEnabled(true);
    _hero_content_opacity->setOpacity(start);
    _hero_fade_in_anim->setDuration(duration_ms);
    _hero_fade_in_anim->setEasingCurve(QEasingCurve::OutQuad);
    _hero_fade_in_anim->setStartValue(start);
    _hero_fade_in_anim->setEndValue(1.0);
    _hero_fade_in_anim->start();
}

// ---- fill ------------------------------------------------------------------------------------

void DetailsPane::_set_hero_title_text(const QString& text, bool is_live) {
    if (!_hero_title) return;
    // The style is chosen from the trimmed text that is shown, and its height limit is applied
    // along with the font. Plain text keeps markup in a title from being rendered.
    const QString trimmed = text.trimmed();
    const HeroTitleStyle style = hero_title_style(trimmed, is_live);
    _hero_title->setTextFormat(Qt::PlainText);
    _hero_title->setText(trimmed);
    _hero_title->setStyleSheet(hero_title_qss(style));
    _hero_title->setMaximumHeight(style.max_height);
}

void DetailsPane::_do_update_hero_details(const ordered_json& item) {
    // An episode's plot falls back to its series'.
    const ItemDetails details = item_details(item, _host.shown_series());
    // These refer into the local details record, which lives until the end of the fill.
    const QString& name = details.title;
    const QString& type = details.type;
    const bool live = type == QLatin1String("live");

    ChannelNameParts parts;
    if (live) {
        parts = parse_channel_name(name);
        // If nothing but spaces is left after the name is cleaned, the full name is shown, so the
        // title is not blank.
        _set_hero_title_text(parts.clean_name.trimmed().isEmpty() ? name : parts.clean_name, true);
    } else {
        _set_hero_title_text(name, false);
    }
    format_hero_rating_badge(_rating_badge, details.rating);
    // The message and search states hide the play button, so each fill brings it back.
    if (_play_btn) _play_btn->show();

    if (live)
        fill_channel(details, parts);
    else if (type == QLatin1String("episode"))
        fill_episode(item, details);
    else
        fill_film_or_series(item, details);

    update_heart(details);
}

// The fill does not set this itself. Answers are merged with this record and a kept answer is
// applied during the fill, so the item must be set before the fill runs.
void DetailsPane::set_current_item(const ordered_json& item) { _current_item = item; }

// The assignment makes the record a JSON null, which the two apply methods test for: with no item,
// a late answer changes nothing in the block.
void DetailsPane::forget_current_item() { _current_item = nullptr; }

// ---- details requests --------------------------------------------------------------------------

void DetailsPane::request_item_details(const ordered_json& item) {
    // Raised for each call, even one that ends up sending nothing, so answers to earlier requests
    // no longer match.
    const int token = ++_detail_request_token;
    const QString type = item_type_of(item);
    const QString id = details_id_of(item);
    const std::pair<QString, QString> key{type, id};

    const auto cached = _details_cache.find(key);
    if (cached != _details_cache.end()) {
        // Shared, not copied: the kept answer itself is read.
        const std::shared_ptr<const ordered_json> reply = cached->second;
        if (type == QLatin1String("vod")) {
            _host.hide_season_combo();
            _apply_vod_details(*reply, token);
        } else if (type == QLatin1String("series")) {
            // The host must know the series first, because _apply_series_details reads it back
            // through shown_series.
            _host.set_shown_series(item);
            // Sent for kept answers as well as fetched ones, so listeners get the episodes
            // whichever way the answer came.
            Q_EMIT series_answer(id, reply);
            _apply_series_details(reply, token);
        }
        return;
    }
    const bool vod = type == QLatin1String("vod");
    // Channels and episodes have no details request; the season selector and the shown series stay
    // untouched.
    if (!vod && type != QLatin1String("series")) return;
    if (vod) {
        _host.hide_season_combo();
    } else {
        _host.set_shown_series(item);
    }
    // With no client or a blank id nothing is fetched. The list's texts stay, and a grace poster
    // already scheduled still comes, since its token is not cleared.
    if (!_parts.api || id.trimmed().isEmpty()) return;

    // The task holds its own reference, so the client outlives a change of account or the pane
    // while the call runs.
    std::shared_ptr<XtreamAPI> client = _parts.api;
    // A series' episode lists are built with its answer, on the pool: a series
    // of thousands of episodes takes long enough to stall the window.
    const ordered_json series = vod ? ordered_json() : item;
    // This body runs off the window's thread, so it works on captured copies and touches no member
    // or widget of the pane. The series record is copied for the same reason; films pass an empty
    // one.
    auto* task = new BackgroundTask([client, id, vod, series]() -> QVariant {
        if (vod) return QVariant::fromValue(client->get_vod_info(id));
        SeriesAnswer answer;
        auto reply = std::make_shared<ordered_json>(client->get_series_info(id));
        // An answer without its texts takes what the series' list gives.
        complete_series_answer(*client, series, *reply);
        // The lists are built after the missing texts are filled in and before the reply is moved
        // into the answer, as the move leaves the local pointer empty.
        answer.lists = std::make_shared<const ordered_json>(build_episode_lists(*reply, series));
        answer.reply = std::move(reply);
        return QVariant::fromValue(answer);
    });
    // With the pane as receiver, the handler runs in the pane's thread and is dropped if the pane
    // is destroyed first.
    connect(task->task_signals(), &TaskSignals::result, this, [this, token, key, vod, series](const QVariant& v) {
        if (vod) {
            _on_vod_details_fetched(std::make_shared<const ordered_json>(v.value<ordered_json>()), token, key);
            return;
        }
        const SeriesAnswer answer = v.value<SeriesAnswer>();
        if (!answer.reply) return;
        // Sent without a token check, so the lists are not lost when the user has moved on. The
        // flag tells the listener whether the answer passed the same test that decides on caching.
        Q_EMIT series_lists_built(series, answer.lists, details_answer_worth_keeping(*answer.reply));
        _on_series_details_fetched(answer.reply, token, key);
    });
    connect(task->task_signals(), &TaskSignals::error, this, [this, token, key, vod](const QString&) {
        // A failed request is treated as an empty answer and takes the normal path. The merge then
        // has just the list's data to work with, and a series that is still wanted gets its
        // series_details_applied signal.
        auto none = std::make_shared<const ordered_json>(ordered_json::object());
        if (vod)
            _on_vod_details_fetched(none, token, key);
        else
            _on_series_details_fetched(none, token, key);
    });
    // Started last, once both handlers are connected, so a quick result cannot be missed.
    _parts.tasks->start(task);
}

void DetailsPane::_on_vod_details_fetched(std::shared_ptr<const ordered_json> reply, int token,
                                          const std::pair<QString, QString>& key) {
    // Stored before the token check and under the key of the request, so an answer that comes too
    // late for the screen still serves the next visit to that film.
    if (details_answer_worth_keeping(*reply)) _details_cache.put(key, reply);
    _apply_vod_details(*reply, token);
}

void DetailsPane::_on_series_details_fetched(std::shared_ptr<const ordered_json> reply, int token,
                                             const std::pair<QString, QString>& key) {
    // As with films, the answer is kept for its own series even if another item is shown by now.
    if (details_answer_worth_keeping(*reply)) _details_cache.put(key, reply);
    // The playing episode's series answered: its lists reach the player even
    // when the details pane has moved on to another item and drops the answer.
    Q_EMIT series_answer(key.second, reply);
    _apply_series_details(reply, token);
}

void DetailsPane::_apply_vod_details(const ordered_json& reply, int token) {
    // Two separate reasons to drop an answer: a newer request has been numbered since, or the pane
    // shows a text and has no item.
    if (token != _detail_request_token || _current_item.is_null()) return;
    // The details are here, so the grace poster is called off, even if an episode is on screen and
    // the rest is skipped.
    _pending_poster_token = 0;
    if (!hero_shows("vod")) return;
    const ItemDetails details = film_details(_current_item, reply);

    set_meta(hero_meta_text(details));
    set_progress_pill(_current_item);
    set_credit(_hero_cast, "hero_cast_label", details.cast);
    set_credit(_hero_director, "hero_director_label", details.director);
    set_plot(details.plot);
    // Applies the column width again and cuts the new plot to it, since filling the labels does
    // not itself cause a resize of the backdrop.
    if (_hero_container) _on_hero_resized(_hero_container->width(), _hero_container->height());
    late_details_fade_in();

    // The picture comes last and replaces the item's own poster if that was shown while waiting.
    const HeroArtwork art = applied_artwork(details);
    load_picture(art.main, art.fallback, false);
}

void DetailsPane::_apply_series_details(const std::shared_ptr<const ordered_json>& answer, int token) {
    if (token != _detail_request_token || _current_item.is_null()) return;
    const ordered_json& reply = *answer;
    _pending_poster_token = 0;
    // The pane may show an episode of this series by now. Its block is then left alone, but the
    // signal below still goes out.
    if (hero_shows("series")) {
        // An answer without `info` (or with empty texts) keeps what the list gave.
        const ItemDetails details = series_details(_current_item, reply, _host.shown_series());
        set_meta(hero_meta_text(details));
        // Watch progress belongs to single episodes and films here, so a series clears the badge.
        if (_hero_progress_badge) _hero_progress_badge->set_progress(QString());
        set_credit(_hero_cast, "hero_cast_label", details.cast);
        set_credit(_hero_director, "hero_director_label", details.director);
        set_plot(details.plot);
        if (_hero_container) _on_hero_resized(_hero_container->width(), _hero_container->height());
        late_details_fade_in();
        const HeroArtwork art = applied_artwork(details);
        load_picture(art.main, art.fallback, false);
    }
    // Sent after the block is filled, and not at all for an answer dropped above; series_answer is
    // the signal that goes out regardless of the token.
    Q_EMIT series_details_applied(answer);
}

// ---- states of the pane ------------------------------------------------------------------------

void DetailsPane::_set_hero_plot(const QString& text) {
    // Used for the pane's own messages, which are set uncut, unlike set_plot. The text is kept as
    // well, so a resize can fit it again; an empty text is skipped there.
    _current_hero_raw_plot = text;
    if (!_hero_plot) return;
    _hero_plot->setText(text);
    _hero_plot->set_full_plot(text);
}

void DetailsPane::reset_details_loading() {
    if (_hero_title) _hero_title->setText(QString::fromUtf8("Yükleniyor..."));
    _set_hero_plot(QString());
    if (_hero_meta) _hero_meta->setText(QString());
    if (_hero_container) _hero_container->set_artwork(QPixmap(), false);
    for (QWidget* w : std::initializer_list<QWidget*>{_hero_cast, _hero_director, _epg_card, _rating_badge,
                                                      _hero_progress_badge, _fav_btn})
        if (w) w->hide();
    if (_play_btn) _play_btn->show();
    // Calls off the grace poster, which would otherwise appear over the loading state. The request
    // counter and the current item are not changed here.
    _pending_poster_token = 0;
}

// A text in place of the details: no picture, meta, badges or buttons.
void DetailsPane::_clear_hero_for_text() {
    if (_hero_container) _hero_container->set_artwork(QPixmap(), false);
    if (_hero_meta) {
        // The chips are emptied as well as hidden, so the old item's data does not return when
        // show_list_details shows them again.
        _hero_meta->setText(QString());
        _hero_meta->hide();
    }
    for (QWidget* w : std::initializer_list<QWidget*>{_hero_cast, _hero_director, _rating_badge, _live_indicator_badge,
                                                      _live_quality_badge, _live_category_badge, _hero_progress_badge,
                                                      _epg_card, _fav_btn, _play_btn})
        if (w) w->hide();
}

void DetailsPane::show_message(const QString& title, const QString& plot) {
    // A message in place of the details: nothing to play or to like here, and
    // late details of the item before are dropped.
    forget_current_item();
    // The raised counter drops answers under way, and the zero below does the same for the grace
    // poster.
    ++_detail_request_token;
    _pending_poster_token = 0;
    _pending_hero_swap_fn = nullptr;  // a fill under way would bring the item back
    // The message shows at once, not from the middle of a cross-fade.
    if (_hero_fade_out_anim) _hero_fade_out_anim->stop();
    if (_hero_fade_in_anim) _hero_fade_in_anim->stop();
    if (_hero_content_opacity) _hero_content_opacity->setOpacity(1.0);
    if (_hero_title) _set_hero_title_text(title);
    if (_hero_plot) {
        _set_hero_plot(plot);
        _hero_plot->show();
    }
    // Hides what belongs to an item after the texts are set; the title and the plot are not among
    // the widgets it hides.
    _clear_hero_for_text();
}

void DetailsPane::show_nothing_found(const QString& query) {
    // Late details are dropped and the pane says why.
    forget_current_item();
    ++_detail_request_token;
    // An empty query means an empty category and needs no further text. Otherwise a search failed,
    // and the plot quotes the query: for "abc" the sentence begins with 'abc'.
    if (_hero_title)
        _hero_title->setText(query.isEmpty() ? QString::fromUtf8("Bu kategoride içerik bulunamadı")
                                             : QString::fromUtf8("Sonuç bulunamadı"));
    if (_hero_plot)
        _set_hero_plot(query.isEmpty() ? QString()
                                       : QString::fromUtf8("'%1' aramasıyla eşleşen içerik bulunamadı.").arg(query));
    _clear_hero_for_text();
}

void DetailsPane::reset_search_hero() {
    // With no current item, details still under way for the previous one are dropped by the null
    // check in the apply methods.
    forget_current_item();
    if (_hero_container) _hero_container->set_artwork(QPixmap(), false);
    if (_hero_title) _hero_title->setText(QString::fromUtf8("Hızlı Evrensel Arama"));
    if (_hero_plot) {
        _set_hero_plot(QString::fromUtf8("Film, dizi ve canlı yayınlar arasında anında filtreleme yapın."));
        _hero_plot->show();
    }
    for (QWidget* w : std::initializer_list<QWidget*>{_hero_meta, _hero_cast, _hero_director, _epg_card, _rating_badge,
                                                      _live_indicator_badge, _live_quality_badge, _live_category_badge,
                                                      _hero_progress_badge, _fav_btn, _play_btn})
        if (w) w->hide();
}

void DetailsPane::reset_for_mode() {
    ++_detail_request_token;
    // The guide card has replies of its own under way, which the request counter does not cover.
    if (_epg_card) _epg_card->drop_pending_replies();
    _pending_poster_token = 0;
    if (_hero_container) _hero_container->set_artwork(QPixmap(), false);
    forget_current_item();
    for (QWidget* w : std::initializer_list<QWidget*>{_hero_cast, _hero_director, _epg_card, _live_indicator_badge,
                                                      _live_quality_badge, _live_category_badge, _hero_progress_badge})
        if (w) w->hide();
}

void DetailsPane::show_list_details() {
    for (QWidget* w : std::initializer_list<QWidget*>{_hero_cast, _hero_director, _epg_card})
        if (w) w->hide();
    // Undoes what the text states hid, so the chips and the play button are there again for an
    // item from the list.
    if (_hero_meta) _hero_meta->show();
    if (_play_btn) _play_btn->show();
}

void DetailsPane::hide_heart() {
    if (_fav_btn) _fav_btn->hide();
}

void DetailsPane::show_heart(bool favorite) {
    if (!_fav_btn) return;
    // The state is set while the button may still be hidden, so it does not appear with the
    // previous item's heart.
    _fav_btn->set_favorite(favorite);
    _fav_btn->show();
}

void DetailsPane::heart_follows(const QString& identity, bool favorite) {
    // The heart changes when the favourite concerns the item on screen and not another one. An
    // empty identity is refused first, because an item without a key would otherwise match it.
    if (_fav_btn && _current_item.is_object() && !identity.isEmpty() && store_item_key(_current_item) == identity)
        _fav_btn->set_favorite(favorite, true);
}

void DetailsPane::refit() {
    // Repeats the layout at the present size, for changes that alter the column without a resize,
    // such as a new browse mode.
    if (_hero_container) _on_hero_resized(_hero_container->width(), _hero_container->height());
}

// ---- text column -----------------------------------------------------------------------------

void DetailsPane::_on_hero_resized(int width, int height) {
    if (!_hero_container) return;
    // Before the first layout the width can be zero, so the window's is used, but at least 900: a
    // 640 pixel window counts as 900 and one of 1280 as 1280.
    if (width <= 0) width = std::max(_host.window_width(), 900);
    // Either sign is enough: a live picture state holds outside the live mode too, and the live
    // mode holds before a channel is shown.
    const bool live = _hero_container->is_live_mode() || _host.browse_mode() == QLatin1String("live");
    const bool portrait = _hero_container->is_portrait();
    int column = 0;
    if (live) {
        column = hero_live_column_width(width);
        if (_epg_card) _epg_card->setMaximumWidth(column);
    } else {
        // A portrait picture is passed on as its own case, since the width left for text depends
        // on it.
        column = hero_text_column_width(width, portrait);
    }
    if (_hero_content_widget) _hero_content_widget->setMaximumWidth(column);
    // These labels carry their own limit from the constructor, so widening the parent alone would
    // not let them grow past 920 pixels.
    for (QWidget* label : std::initializer_list<QWidget*>{_hero_cast, _hero_director, _hero_plot})
        if (label) label->setMaximumWidth(column);
    // Cut from the kept full text each time, so a wider column brings words back. A channel has no
    // kept plot and is skipped.
    if (!_current_hero_raw_plot.isEmpty() && _hero_plot) elide_multiline(_hero_plot, _current_hero_raw_plot, 3);
}

}  // namespace orvu
