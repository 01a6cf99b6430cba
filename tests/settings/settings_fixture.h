#pragma once
// Shared pieces of the settings window tests: a host window that records the
// live subtitle calls, and answering the modal dialogs the window opens
// (support/when_modal.h).
#include "settings/settings_dialog.h"
#include "settings/settings_host.h"

#include "core/settings_manager.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"
#include "support/when_modal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

namespace orvu::test {

class RecordingHost : public QWidget, public SettingsHost {
public:
    bool media_player = true;
    bool stream = true;  // a stream is in the player
    QStringList calls;
    bool settings_has_media_player() const override { return media_player; }
    bool settings_stream_loaded() const override { return stream; }
    void settings_apply_subtitle_styles_live() override { calls << QStringLiteral("restyle"); }
    void settings_set_spu_track(int id) override {
        calls << QStringLiteral("spu %1").arg(id);
        if (id == -1) SettingsManager::instance().set(QStringLiteral("subtitles.enabled"), false);
    }
    void settings_auto_select_subtitle_track(const QString& code) override { calls << QStringLiteral("auto ") + code; }
};

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(app.is_valid()); }
    SettingsManager& settings() { return SettingsManager::instance(); }
    ScopedAppDir app;
};

}  // namespace orvu::test
