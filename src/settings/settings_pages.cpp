// Information tiles and the pages that hold preferences or fixed facts:
// general and language (0), subtitles, audio, player, playback (1 to 4) and
// about (8), with the write-through of every preference control.
#include "core/i18n.h"
#include "core/settings_manager.h"
#include "core/version.h"
#include "core/text_case.h"
#include "settings/language_card.h"
#include "settings/settings_controls.h"
#include "settings/settings_dialog.h"
#include "settings/settings_host.h"
#include "ui/brand_logo.h"
#include "ui/theme.h"
#include "ui/eliding_combo.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace orvu {

namespace settings_ui {

// Makes a child label of |parent|. The plain text format turns off Qt's guessing of rich text, so
// a "<b>" inside a translation or a value shows as typed instead of turning into markup.
QLabel* label(const QString& text, const QString& style, QWidget* parent, bool wrap) {
    auto* l = new QLabel(text, parent);
    l->setTextFormat(Qt::PlainText);
    l->setStyleSheet(style);
    l->setWordWrap(wrap);
    return l;
}

// The style selects the frame by its object name on purpose. A style sheet also reaches a widget's
// children, and QLabel derives from QFrame, so a bare "QFrame" rule would draw this border and
// background around the labels inside the box as well.
QFrame* content_box(QWidget* parent) {
    auto* box = new QFrame(parent);
    box->setObjectName(QStringLiteral("SettingsContentBox"));
    box->setStyleSheet(QStringLiteral("QFrame#SettingsContentBox { background-color: rgba(255, 255, 255, 0.03); "
                                      "border: 1px solid rgba(255, 255, 255, 0.07); border-radius: 14px; }"));
    return box;
}

QString heading_style() { return QStringLiteral("color: #ffffff; font-size: 15px; font-weight: 700;"); }

// The size is a double so that half pixels work: arg() writes 11.5 as "11.5" and 12 as "12", with
// a point as the decimal sign whatever the locale, which is what a style sheet needs.
QString description_style(double px) {
    return QStringLiteral("color: #94a3b8; font-size: %1px;").arg(px);
}

QString row_label_style(double px) {
    return QStringLiteral("color: #cbd5e1; font-size: %1px; font-weight: 600;").arg(px);
}

// Makes the outer widget of a page and hands its column back through |layout|, which must not be
// null. The widget has no parent yet, so the caller passes on the ownership; the column belongs to
// the widget and goes with it.
QWidget* page(QVBoxLayout** layout) {
    auto* w = new QWidget();
    auto* column = new QVBoxLayout(w);
    column->setContentsMargins(4, 0, 4, 0);
    column->setSpacing(14);
    *layout = column;
    return w;
}

QString version_text() { return QStringLiteral("v") + QString::fromLatin1(APP_VERSION); }

QString upper_title(const QString& text) { return display_upper(text); }

}  // namespace settings_ui

using namespace settings_ui;

namespace {

// Style of an information tile. The name selector keeps the border off the labels inside, and the
// :hover block repeats the whole border because it replaces the resting one.
const char* const TILE_QSS = R"QSS(
QFrame#SpecTile {
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(255, 255, 255, 0.035), stop:1 rgba(255, 255, 255, 0.012));
    border: 1px solid rgba(255, 255, 255, 0.07);
    border-radius: 13px;
}
QFrame#SpecTile:hover {
    background-color: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 rgba(255, 255, 255, 0.055), stop:1 rgba(255, 255, 255, 0.022));
    border: 1px solid rgba(255, 255, 255, 0.14);
}
)QSS";

QString badge_style(const QString& colour) {
    return QStringLiteral("color: %1; font-size: 11px; font-weight: 600;").arg(colour);
}

// Heading over description, with an optional control at the right, centred.
QHBoxLayout* heading_row(QFrame* box, const QString& heading, const QString& desc, double desc_px, QLabel** heading_out,
                         QLabel** desc_out, QWidget* right = nullptr) {
    // The row is made without a parent: the caller must add it to a layout of |box|, which then
    // owns it. The two labels are children of |box| from the start.
    auto* row = new QHBoxLayout();
    row->setSpacing(14);
    auto* texts = new QVBoxLayout();
    texts->setSpacing(4);
    QLabel* h = label(heading, heading_style(), box);
    QLabel* d = label(desc, description_style(desc_px), box, true);
    texts->addWidget(h);
    texts->addWidget(d);
    // The texts take the stretch, so they fill the free width and the optional control is pushed
    // to the right edge at its own size.
    row->addLayout(texts, 1);
    if (right) row->addWidget(right, 0, Qt::AlignVCenter);
    // The out pointers are optional. The general page passes members to keep hold of its labels;
    // the preference pages pass null because they don't need the labels again.
    if (heading_out) *heading_out = h;
    if (desc_out) *desc_out = d;
    return row;
}

}  // namespace

// Builds one tile from the top down: icon and title, value, badge. The returned struct holds plain
// pointers to the frame and its three labels so that their texts can be set later; the labels
// belong to the frame. The frame itself has no parent until the caller's layout is attached to a
// widget, so a tile that is never placed is never freed.
SpecTile ModernSettingsDialog::_make_spec_tile(const QString& icon_type, const QString& title, const QString& value,
                                               const QString& badge, const QString& badge_colour) {
    SpecTile tile;
    tile.frame = new QFrame();
    tile.frame->setObjectName(QStringLiteral("SpecTile"));
    // Asks Qt to repaint the frame when the pointer enters or leaves, which the :hover rule
    // depends on; a plain QFrame doesn't request this by itself.
    tile.frame->setAttribute(Qt::WA_Hover);
    tile.frame->setStyleSheet(QLatin1String(TILE_QSS));
    auto* column = new QVBoxLayout(tile.frame);
    column->setContentsMargins(15, 13, 15, 13);
    column->setSpacing(6);
    auto* top = new QHBoxLayout();
    top->setSpacing(10);
    top->addWidget(new ModernSpecIcon(icon_type, tile.frame));
    tile.title = label(upper_title(title),
                       QStringLiteral("color: #94a3b8; font-size: 10.5px; font-weight: 700; letter-spacing: 0.7px;"),
                       tile.frame);
    top->addWidget(tile.title, 1);
    column->addLayout(top);
    tile.value = label(value, QStringLiteral("color: #f8fafc; font-size: 14px; font-weight: 700; letter-spacing: -0.2px;"),
                       tile.frame);
    column->addWidget(tile.value);
    // The dot is part of the label's text and takes its colour from the badge style. Code that
    // sets a new badge text has to put the dot in front again.
    tile.badge = label(QStringLiteral("●  ") + badge, badge_style(badge_colour), tile.frame);
    column->addWidget(tile.badge);
    return tile;
}

// ---- page 0: general and language ----------------------------------------------------------

QWidget* ModernSettingsDialog::_build_page_general() {
    QVBoxLayout* column = nullptr;
    QWidget* page_widget = page(&column);
    // The language is read once, while the page is built. The texts chosen with |tr| stay as they
    // are after a language change until something sets them again.
    const bool tr = get_current_language() == QLatin1String("tr");
    // Chooses between two texts written here in the code rather than looked up by a translation
    // key. fromUtf8 is needed for the Turkish letters, which Latin-1 decoding would garble.
    auto pick = [tr](const char* turkish, const char* english) { return QString::fromUtf8(tr ? turkish : english); };

    QFrame* lang_box = content_box(page_widget);
    auto* lang_col = new QVBoxLayout(lang_box);
    lang_col->setContentsMargins(18, 14, 18, 16);
    lang_col->setSpacing(12);
    lang_col->addLayout(heading_row(lang_box, t(QStringLiteral("settings_language")),
                                    t(QStringLiteral("settings_language_desc")), 12, &_lang_heading_lbl, &_lang_desc_lbl));
    auto* cards = new QHBoxLayout();
    cards->setSpacing(12);
    // Each card names its language in that language, so a user who can't read the present one
    // still finds their own. These names therefore don't go through t().
    _card_tr = new LanguageCardButton(QStringLiteral("tr"), QStringLiteral("Türkçe"), QStringLiteral("Türkiye • Varsayılan"),
                                     lang_box);
    _card_en = new LanguageCardButton(QStringLiteral("en"), QStringLiteral("English"), QStringLiteral("United Kingdom"),
                                     lang_box);
    // A click only calls set_language(); neither the cards nor the texts of this page are changed
    // in these handlers.
    connect(_card_tr, &QPushButton::clicked, this, [] { set_language(QStringLiteral("tr")); });
    connect(_card_en, &QPushButton::clicked, this, [] { set_language(QStringLiteral("en")); });
    cards->addWidget(_card_tr);
    cards->addWidget(_card_en);
    lang_col->addLayout(cards);
    column->addWidget(lang_box);

    QFrame* sys_box = content_box(page_widget);
    auto* sys_col = new QVBoxLayout(sys_box);
    sys_col->setContentsMargins(18, 14, 18, 16);
    sys_col->setSpacing(12);
    sys_col->addLayout(heading_row(sys_box, t(QStringLiteral("settings_sys_title")), t(QStringLiteral("settings_sys_desc")),
                                   12, &_sys_heading_lbl, &_sys_desc_lbl));
    auto* grid = new QGridLayout();
    grid->setSpacing(10);
    _sys_tiles[0] = _make_spec_tile(QStringLiteral("engine"), t(QStringLiteral("settings_sys_engine")),
                                   QStringLiteral("VLC Media Core"),
                                   pick("Donanım Hızlandırma Aktif", "Hardware Decode Active"));
    _sys_tiles[1] = _make_spec_tile(QStringLiteral("protocol"), t(QStringLiteral("settings_sys_protocols")),
                                   QStringLiteral("HLS / MPEG-TS / MP4"),
                                   pick("Dinamik Adaptif Stream", "Dynamic Adaptive Stream"));
    _sys_tiles[2] = _make_spec_tile(QStringLiteral("latency"), t(QStringLiteral("settings_sys_network")),
                                   pick("Ultra Düşük Gecikme", "Ultra Low Latency"),
                                   pick("Anti-Jitter Koruması Açık", "Anti-Jitter Protection On"));
    _sys_tiles[3] = _make_spec_tile(QStringLiteral("rocket"), QStringLiteral("ORVU PLAYER PRO"),
                                   QStringLiteral("Sürüm ") + version_text(), pick("En Güncel Sürüm", "Up to date"));
    // Fills the grid row by row with two tiles in each: index 1 goes to row 0, column 1 and index
    // 2 to row 1, column 0. The frames get their parent when the grid is added to the box's column
    // below.
    for (int i = 0; i < 4; ++i) grid->addWidget(_sys_tiles[i].frame, i / 2, i % 2);
    sys_col->addLayout(grid);
    column->addWidget(sys_box);
    // Keeps both boxes at their own height on the tall page.
    column->addStretch(1);
    return page_widget;
}

// ---- pages 1 to 4: preferences --------------------------------------------------------------

QWidget* ModernSettingsDialog::_build_preference_control(const PreferenceControl& c, QWidget* parent) {
    // Builds the control for one table entry, shows the stored value in it and connects it for
    // writing back. The handlers keep a reference to |c|, not a copy, so |c| must outlive the
    // control: pass an element of the preference_controls() list, never a temporary.
    SettingsManager& s = SettingsManager::instance();
    const ordered_json stored = s.get(c.key, c.fallback);
    QWidget* control = nullptr;
    switch (c.kind) {
        case PreferenceKind::Switch: {
            // The fallback's boolean is the starting point, and a stored boolean or number
            // overrides it. A stored 1 or 0.5 counts as on and 0 as off; a text or null leaves the
            // fallback in force.
            bool on = c.fallback.is_boolean() && c.fallback.get<bool>();
            if (stored.is_boolean())
                on = stored.get<bool>();
            else if (stored.is_number())
                on = stored.get<double>() != 0.0;
            auto* sw = new ModernSwitchButton(on, parent);
            connect(sw, &ModernSwitchButton::toggled, this, [this, &c](bool v) { _on_preference_changed(c, v); });
            control = sw;
            break;
        }
        case PreferenceKind::Segments: {
            // The stored value is converted first because the segments work with QVariant values,
            // while the settings hold JSON. A stored 24 arrives as an int and a stored text as a
            // QString.
            auto* seg = new ModernSegmentedControl(c.options, setting_value_variant(stored), parent);
            connect(seg, &ModernSegmentedControl::selection_changed, this,
                    [this, &c](const QVariant& v) { _on_preference_changed(c, v); });
            control = seg;
            break;
        }
        case PreferenceKind::Combo: {
            auto* combo = new ElidingComboBox(parent);
            combo->setStyleSheet(COMBO_DARK_STYLE);
            combo->setFixedHeight(c.page == PAGE_SUBTITLES ? 30 : 32);
            combo->setCursor(Qt::PointingHandCursor);
            // The option's value travels as item data next to its label, so the change handler
            // stores the value and not the translated or shortened text on screen.
            for (const SettingOption& o : c.options) combo->addItem(o.label, o.value);
            // Options are matched by text form, so a stored "24" still finds the option 24. A
            // value that matches no option shows the first row; the setting itself keeps its old
            // value until the user picks something.
            const int row = matching_option(c.options, setting_value_variant(stored));
            combo->setCurrentIndex(row >= 0 ? row : 0);
            // Connected only once every row is in, so building stores nothing.
            connect(combo, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this, &c, combo](int r) {
                // Qt reports index -1 when a combo loses its selection, for instance when it is
                // cleared. That is not a choice of the user and must not be stored.
                if (r < 0) return;
                // The subtitle language is routed by row number because its handler reads the code
                // from the combo itself. For this reason the key has no branch in
                // _on_preference_changed().
                if (c.key == QLatin1String("subtitles.default_lang")) {
                    _on_sub_lang_changed(r);
                    return;
                }
                _on_preference_changed(c, combo->itemData(r));
            });
            control = combo;
            break;
        }
    }
    // The settings key serves both as the object name and as the key in _controls. Keys must be
    // unique in the table, since a second control with the same key would replace the first one in
    // the map.
    control->setObjectName(c.key);
    _controls[c.key] = control;
    return control;
}

QWidget* ModernSettingsDialog::_build_preference_page(int page_index) {
    struct PageTexts {
        const char* heading;
        const char* desc;
    };
    // Indexed directly by page number, so the order must follow the page numbers and |page_index|
    // must be from 1 to 4. The blank first entry only fills the place of page 0, which has its own
    // builder.
    static const PageTexts texts[] = {{"", ""},
                                      {"settings_sub_title", "settings_sub_desc"},
                                      {"settings_audio_title", "settings_audio_desc"},
                                      {"settings_player_title", "settings_player_desc"},
                                      {"settings_playback_title", "settings_playback_desc"}};
    const bool subtitles = page_index == PAGE_SUBTITLES;
    QVBoxLayout* column = nullptr;
    QWidget* page_widget = page(&column);
    QFrame* box = content_box(page_widget);
    auto* box_col = new QVBoxLayout(box);
    box_col->setContentsMargins(18, 14, 18, 14);
    box_col->setSpacing(14);

    QWidget* heading_switch = nullptr;
    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(14);
    grid->setVerticalSpacing(12);
    grid->setColumnStretch(1, 1);
    int row = 0;
    for (const PreferenceControl& c : preference_controls()) {
        if (c.page != page_index) continue;
        QWidget* control = _build_preference_control(c, box);
        // A control without a row label is the page's main switch. It is set aside for the heading
        // and |row| isn't advanced, so the grid gets no gap. Only one such control per page can be
        // placed: a second would take over the pointer.
        if (c.label_key.isEmpty()) {
            heading_switch = control;
            continue;
        }
        grid->addWidget(label(t(c.label_key), row_label_style(subtitles ? 11.5 : 12), box), row, 0, Qt::AlignVCenter);
        // An empty alignment lets a grid cell's widget fill the cell, which suits segments and
        // combos. A switch is held at the left at its own size, as it would otherwise be stretched
        // across the column.
        const bool stretch = c.kind != PreferenceKind::Switch;
        grid->addWidget(control, row, 1, stretch ? Qt::Alignment() : Qt::AlignLeft | Qt::AlignVCenter);
        ++row;
    }
    // The heading is made after the loop because only then is the main switch known. It still
    // stands above the grid, since the column keeps the order in which its layouts are added.
    box_col->addLayout(heading_row(box, t(QString::fromLatin1(texts[page_index].heading)),
                                   t(QString::fromLatin1(texts[page_index].desc)), subtitles ? 11 : 11.5, nullptr,
                                   nullptr, heading_switch));
    box_col->addLayout(grid);
    if (subtitles) {
        SettingsManager& s = SettingsManager::instance();
        const QVariant size = setting_value_variant(s.get(QStringLiteral("subtitles.font_size"), 24));
        bool size_ok = false;
        int size_px = size.toInt(&size_ok);
        if (!size_ok) size_px = static_cast<int>(size.toDouble(&size_ok));
        if (!size_ok) size_px = 24;
        _sub_live_preview = new SubtitleLivePreview(size_px,
                                                   s.get_string(QStringLiteral("subtitles.color"), QStringLiteral("#ffffff")),
                                                   s.get_string(QStringLiteral("subtitles.outline"), QStringLiteral("thick")),
                                                   box);
        box_col->addWidget(_sub_live_preview);
    }
    column->addWidget(box);
    column->addStretch(1);
    return page_widget;
}

// Entry point for changes of switches and segments and for combos other than the subtitle
// language. Four subtitle keys go to handlers of their own, because they must also reach the
// preview or the running stream; the rest are just stored.
void ModernSettingsDialog::_on_preference_changed(const PreferenceControl& c, const QVariant& value) {
    if (c.key == QLatin1String("subtitles.enabled")) {
        _on_sub_enable_toggled(value.toBool());
        return;
    }
    if (c.key == QLatin1String("subtitles.font_size")) {
        _on_sub_size_changed(value);
        return;
    }
    if (c.key == QLatin1String("subtitles.color")) {
        _on_sub_color_changed(value);
        return;
    }
    if (c.key == QLatin1String("subtitles.outline")) {
        _on_sub_outline_changed(value);
        return;
    }
    if (c.kind == PreferenceKind::Switch) {
        SettingsManager::instance().set(c.key, value.toBool());
        return;
    }
    // The conversion keeps the option's type in the settings: the int 24 is written as a number
    // and a text option as a text.
    SettingsManager::instance().set(c.key, option_to_json(value));
}

// ---- live subtitle application -----------------------------------------------------------

void ModernSettingsDialog::_on_sub_size_changed(const QVariant& size) {
    const int px = size.toInt();
    // Storing comes first. The host's call below takes no argument, so it can't learn the new size
    // from here; run before the store, it could still find the old one.
    SettingsManager::instance().set(QStringLiteral("subtitles.font_size"), px);
    // The preview exists only once the subtitle page has been built, hence the check. Just the
    // size is given; the colour and outline are left out and so aren't changed by this call.
    if (_sub_live_preview) _sub_live_preview->set_style(px);
    if (SettingsHost* h = host()) h->settings_apply_subtitle_styles_live();
}

void ModernSettingsDialog::_on_sub_color_changed(const QVariant& colour) {
    const QString text = colour.toString();
    SettingsManager::instance().set(QStringLiteral("subtitles.color"), text.toStdString());
    if (_sub_live_preview) _sub_live_preview->set_style(std::nullopt, text);
    if (SettingsHost* h = host()) h->settings_apply_subtitle_styles_live();
}

void ModernSettingsDialog::_on_sub_outline_changed(const QVariant& outline) {
    const QString text = outline.toString();
    SettingsManager::instance().set(QStringLiteral("subtitles.outline"), text.toStdString());
    if (_sub_live_preview) _sub_live_preview->set_style(std::nullopt, std::nullopt, text);
    if (SettingsHost* h = host()) h->settings_apply_subtitle_styles_live();
}

void ModernSettingsDialog::_on_sub_lang_changed(int row) {
    QComboBox* combo = combo_for(QStringLiteral("subtitles.default_lang"));
    // The lookup by key can come back empty and the row is only a number, so both are checked
    // before the item data is read.
    if (!combo || row < 0 || row >= combo->count()) return;
    const QString code = combo->itemData(row).toString();
    const bool off = code == QLatin1String("off");
    SettingsManager& s = SettingsManager::instance();
    s.set(QStringLiteral("subtitles.default_lang"), code.toStdString());
    // "Kapalı" switches subtitles off for the next streams too, whether or not
    // one plays now (the switch above keeps its position).
    if (off) s.set(QStringLiteral("subtitles.enabled"), false);
    SettingsHost* h = host();
    // The choice is already stored at this point, so leaving here loses nothing: without a host, a
    // player or a loaded stream there is simply no track to switch.
    if (!h || !h->settings_has_media_player() || !h->settings_stream_loaded()) return;
    if (off)
        h->settings_set_spu_track(-1);
    else
        h->settings_auto_select_subtitle_track(code);
}

void ModernSettingsDialog::_on_sub_enable_toggled(bool on) {
    SettingsManager& s = SettingsManager::instance();
    // The setting is written before the check for a running stream, so the switch also counts when
    // nothing is playing.
    s.set(QStringLiteral("subtitles.enabled"), on);
    SettingsHost* h = host();
    if (!h || !h->settings_has_media_player() || !h->settings_stream_loaded()) return;
    if (!on) {
        // Track -1 is the player's value for showing no subtitle track.
        h->settings_set_spu_track(-1);
        return;
    }
    QString lang = s.get_string(QStringLiteral("subtitles.default_lang"), QStringLiteral("tr"));
    // With "off" as the stored language, switching subtitles on would have no language to look
    // for, so Turkish is used for this selection. The stored language isn't rewritten: it still
    // reads "off" afterwards.
    if (lang == QLatin1String("off")) lang = QStringLiteral("tr");
    h->settings_auto_select_subtitle_track(lang);
}

// ---- page 8: about ---------------------------------------------------------------------------

QWidget* ModernSettingsDialog::_build_page_about() {
    QVBoxLayout* column = nullptr;
    QWidget* page_widget = page(&column);
    const bool tr = get_current_language() == QLatin1String("tr");

    QFrame* brand = content_box(page_widget);
    auto* brand_col = new QVBoxLayout(brand);
    brand_col->setContentsMargins(20, 26, 20, 26);
    brand_col->setSpacing(4);
    auto* logo = new UltraSidebarLogo(brand, 76);
    brand_col->addWidget(logo, 0, Qt::AlignHCenter);
    brand_col->addSpacing(10);
    _about_name_lbl = label(QStringLiteral("orvu Player"),
                           QStringLiteral("color: #ffffff; font-size: 19px; font-weight: 800; letter-spacing: -0.3px;"), brand);
    _about_version_lbl = label(version_text(), QStringLiteral("color: #94a3b8; font-size: 12px; font-weight: 600;"), brand);
    _about_tagline_lbl = label(t(QStringLiteral("settings_about_tagline")),
                              QStringLiteral("color: #cbd5e1; font-size: 12px; margin-top: 8px;"), brand, true);
    // The three labels are centred and added in this order. The alignment is set on the label, not
    // in the layout, so the wrapping tagline keeps the full width and centres its lines within it.
    for (QLabel* l : {_about_name_lbl, _about_version_lbl, _about_tagline_lbl}) {
        l->setAlignment(Qt::AlignHCenter);
        brand_col->addWidget(l);
    }
    column->addWidget(brand);

    QFrame* info = content_box(page_widget);
    auto* info_col = new QVBoxLayout(info);
    info_col->setContentsMargins(20, 16, 20, 16);
    info_col->setSpacing(14);
    // |keys| and |values| belong together by index. A new row needs an entry in both, a higher
    // loop limit and room in _about_row_labels.
    const char* keys[3] = {"settings_about_publisher", "settings_about_engine", "settings_about_copyright"};
    const QString values[3] = {QStringLiteral("orvu"), QStringLiteral("VLC Media Player"),
                               tr ? QStringLiteral("© 2026 orvu. Tüm hakları saklıdır.")
                                  : QStringLiteral("© 2026 orvu. All rights reserved.")};
    for (int i = 0; i < 3; ++i) {
        // The line is drawn before every row but the first, so three rows get two lines and none
        // at the top or bottom edge.
        if (i > 0) {
            auto* line = new QFrame(info);
            line->setFixedHeight(1);
            line->setStyleSheet(QStringLiteral("background-color: rgba(255, 255, 255, 0.07); border: none;"));
            info_col->addWidget(line);
        }
        auto* row = new QHBoxLayout();
        _about_row_labels[i] = label(t(QString::fromLatin1(keys[i])),
                                    QStringLiteral("color: #94a3b8; font-size: 12px; font-weight: 600;"), info);
        QLabel* value = label(values[i], QStringLiteral("color: #e2e8f0; font-size: 12px; font-weight: 700;"), info);
        value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (i == 2) _about_copyright_val = value;
        row->addWidget(_about_row_labels[i]);
        row->addStretch(1);
        row->addWidget(value);
        info_col->addLayout(row);
    }
    column->addWidget(info);
    column->addStretch(1);
    return page_widget;
}

}  // namespace orvu
