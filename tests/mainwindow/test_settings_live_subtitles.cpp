// The subtitle page of the settings window, opened over a film that plays a
// real Matroska file with subtitle tracks: the new style reaches the playing
// stream's own variables without a restart.
#include "main_window_fixture.h"

#include "player/subtitle_restyle.h"
#include "player/vlc_engine.h"
#include "settings/settings_controls.h"
#include "settings/settings_dialog.h"
#include "support/media_fixtures.h"
#include "support/when_modal.h"

#include <QListWidgetItem>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

using namespace orvu;
using orvu::test::MainWindowTest;
using orvu::test::wait_until;

namespace {

// The suite makes one Matroska file with subtitle tracks, and each test registers it on the panel
// as movie 5004, so a row with that id and the "mkv" extension plays a real film whose subtitle
// style can be read back.
class LiveSubtitlesTest : public test::MediaWindowTest {
protected:
    static void SetUpTestSuite() {
        make_media([](const QTemporaryDir& folder) {
            return test::make_mkv_with_subtitles(folder.filePath(QStringLiteral("film.mkv")), 8);
        });
    }
    void SetUp() override {
        MediaWindowTest::SetUp();
        // A fatal assertion in the base SetUp leaves only that function, so without this check the
        // stream would be registered on a fixture that is not ready.
        if (HasFatalFailure()) return;
        panel.add_stream_file("movie", "5004", "mkv", media_path(QStringLiteral("film.mkv")), "video/x-matroska");
    }
};

}  // namespace

TEST_F(LiveSubtitlesTest, SubtitlePageRestylesThePlayingFilm) {
    ASSERT_TRUE(subtitle_restyle_available()) << "libvlccore next to libVLC: " << libvlccore_path().toStdString();
    MainWindow* w = build_shown();
    QListWidgetItem row;
    // The row belongs to no list: the film is described by the JSON under Qt::UserRole, whose id
    // and extension must match the file registered in SetUp.
    row.setData(Qt::UserRole, QVariant::fromValue(ordered_json{{"type", "vod"}, {"id", 5004}, {"name", "Film"}, {"ext", "mkv"}}));
    w->on_item_double_clicked(&row);
    ASSERT_TRUE(wait_until([&] { return w->player()->engine() && w->player()->engine()->is_playing(); }, 10000));
    // Playing does not yet mean that the input carries the style variable, so its presence gets a
    // wait of its own before a new value is looked for.
    ASSERT_TRUE(
        wait_until([&] { return w->player()->engine()->input_style_variable("freetype-color").has_value(); }, 5000));

    int page = -1;
    // This has to be armed before the window opens, because control comes back from
    // open_settings_dialog only once this callback has closed it.
    test::when_modal<ModernSettingsDialog>([&](ModernSettingsDialog* d) {
        page = d->current_page();
        QTest::mouseClick(d->segments_for(QStringLiteral("subtitles.color"))->buttons()[1], Qt::LeftButton);  // #facc15
        QTest::mouseClick(d->segments_for(QStringLiteral("subtitles.outline"))->buttons()[2], Qt::LeftButton);  // box
        d->close();
    }, w);
    w->open_settings_dialog(ModernSettingsDialog::PAGE_SUBTITLES);
    EXPECT_EQ(page, 1);
    // The colour is expected as one packed number with red in the highest byte: #facc15 reads back
    // as 0xfacc15.
    EXPECT_TRUE(wait_until(
        [&] {
            return w->player()->engine()->input_style_variable("freetype-color") == std::optional<qint64>(0xfacc15);
        },
        5000));
    // The player's variable is checked apart from the input's, so a change that reached only the
    // running input would fail here.
    EXPECT_EQ(w->player()->engine()->player_style_variable("freetype-color"), std::optional<qint64>(0xfacc15));
    // A variable that is not there counts as 0 and fails just as a fully transparent box would.
    EXPECT_GT(w->player()->engine()->input_style_variable("freetype-background-opacity").value_or(0), 0);
    EXPECT_TRUE(w->player()->engine()->is_playing()) << "the film goes on without a restart";
    w->player()->stop_playback();
}
