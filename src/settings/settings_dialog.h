#pragma once
// The settings window. For now it only carries the entry points the main
// window uses: it is made per opening, runs modally and may ask for a logout
// or a reload of all data.
#include <QDialog>

namespace orvu {

class XtreamAPI;

class ModernSettingsDialog final : public QDialog {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ModernSettingsDialog)

public:
    static constexpr int WIDTH = 900;
    static constexpr int HEIGHT = 630;

    // |first_page|: 0 general and language, 1 subtitles, 2 audio, then the
    // player, playback, parental control, provider account, image cache and
    // about pages.
    ModernSettingsDialog(XtreamAPI* api, QWidget* parent = nullptr, int first_page = 0);

    int first_page() const { return _first_page; }
    XtreamAPI* api() const { return _api; }

    // Runs the window modally and returns when it closes. The pages are not
    // built yet, so nothing is shown and the answer is "rejected".
    int exec_();

Q_SIGNALS:
    void logout_requested();
    void resync_requested();

private:
    XtreamAPI* _api;
    int _first_page;
};

}  // namespace orvu
