// A film played on the real libVLC engine with the program's own audio
// output choice (no dummy output): nothing of libVLC or of the libraries
// under it reaches the terminal, while the debug switch is not set. On a
// machine without a sound device (as the test machines are) the sound
// library does report its errors: they reach the engine's log instead.
#include "core/settings_manager.h"
#include "player/vlc_engine.h"
#include "player/vlc_options.h"
#include "support/media_fixtures.h"
#include "support/stderr_capture.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <cstdio>
#include <mutex>
#include <string>

using namespace orvu;
using test::stderr_during;

namespace {

// A sound card, or a sound server the audio output could reach instead.
bool has_sound_output() {
    if (!QDir(QStringLiteral("/dev/snd")).entryList({QStringLiteral("pcm*")}, QDir::System).isEmpty()) return true;
    if (qEnvironmentVariableIsSet("PULSE_SERVER")) return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && (QFileInfo::exists(runtime + QStringLiteral("/pulse/native")) ||
                                  QFileInfo::exists(runtime + QStringLiteral("/pipewire-0")));
}

}  // namespace

TEST(QuietEngine, AFilmWithSoundPrintsNothingOnTheTerminal) {
    ASSERT_FALSE(qEnvironmentVariableIsSet(VLC_LOG_SWITCH)) << "run without the debug switch";
    test::ScopedAppDir dir;
    QTemporaryDir media;
    const QString film = media.filePath(QStringLiteral("film.mp4"));
    ASSERT_TRUE(test::make_faststart_mp4(film, 3));

    std::mutex lock;
    QStringList logged;
    VlcEngine::set_log_sink_for_tests([&](const QString& line) {
        std::lock_guard<std::mutex> guard(lock);
        logged << line;
    });
    qint64 reached = -1;
    const std::string printed = stderr_during([&] {
        // The program's arguments and audio output; only the picture goes
        // nowhere (no window is given).
        VlcEngine engine(get_vlc_args(SettingsManager::instance()) + QStringList{QStringLiteral("--vout=dummy")});
        ASSERT_TRUE(engine.is_valid());
        ASSERT_TRUE(engine.set_media(QUrl::fromLocalFile(film).toString(), {}));
        ASSERT_TRUE(engine.play());
        test::wait_until([&] { return engine.time() >= 1500 || engine.state() == EngineState::Ended; }, 15000);
        reached = engine.time();
        engine.stop();
    });
    VlcEngine::set_log_sink_for_tests({});

    EXPECT_GE(reached, 1000) << "the film played";
    EXPECT_EQ(printed, "") << "nothing reaches the terminal";
    std::lock_guard<std::mutex> guard(lock);
    const QStringList alsa = logged.filter(QStringLiteral("ALSA: "));
    if (!has_sound_output()) {
        EXPECT_FALSE(alsa.isEmpty()) << "without a sound device the sound library reports (to the log)";
    }
}
