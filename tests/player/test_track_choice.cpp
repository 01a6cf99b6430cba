// The automatic subtitle choice against track lists as libVLC names them,
// the delay steps and texts, and the speed labels.
#include "player/track_choice.h"

#include <gtest/gtest.h>

using namespace orvu;

namespace {

// Checks the track helpers with literal tables and needs no player or media. The helper below
// turns id and UTF-8 name pairs into a track list and keeps their order, which matters because the
// earlier of two equally scored tracks wins. The delay test depends on order too, as each step
// starts from the delay the one before it left.
QList<TrackDescription> tracks(std::initializer_list<std::pair<int, const char*>> list) {
    QList<TrackDescription> out;
    for (const auto& [id, name] : list) out.push_back({id, QString::fromUtf8(name)});
    return out;
}

}  // namespace

TEST(SubtitleChoice, ScoresWholeWordsAndPrefersOrdinaryTracks) {
    struct Case {
        QList<TrackDescription> list;
        const char* lang;
        int expected;  // -2: none
    };
    const Case cases[] = {
        {tracks({{-1, "Disable"}, {2, "English (Forced)"}, {3, "English SDH"}}), "en", 3},
        {tracks({{-1, "Disable"}, {2, "English (Forced)"}}), "en", 2},
        // libVLC's untitled tracks: "tr" must not match "Track".
        {tracks({{-1, "Disable"}, {4, "Track 1 - [English]"}, {5, "Track 2 - [Türkçe]"}}), "tr", 5},
        {tracks({{-1, "Disable"}, {4, "Track 1 - [English]"}}), "tr", -2},
        {tracks({{4, "Altyazı [tr]"}, {5, "Turkish"}}), "TR", 4},  // first of equal scores
        {tracks({{6, "Français"}}), "fr", 6},
        {tracks({{7, "Deutsch forced"}, {8, "German"}}), "de", 8},
        {tracks({{9, "Português"}}), "pt", -2},
        {tracks({{9, "Track 3 - [pt]"}}), "pt", 9},  // any other code: itself
        {tracks({{-1, "tr"}}), "tr", -2},            // -1 is never a track
        {{}, "tr", -2},
    };
    for (const Case& c : cases) {
        const std::optional<int> chosen = choose_subtitle_track(c.list, QString::fromLatin1(c.lang));
        // An empty result becomes -2 and not -1, because -1 is the id of the "Disable" entry and a
        // wrong choice of it would look like no choice.
        EXPECT_EQ(chosen.value_or(-2), c.expected) << c.lang;
    }
}

TEST(TrackSteps, DelaysAndTheirTexts) {
    qint64 us = 0;
    QStringList shown;
    // A step of 0 resets the delay: 300 ms goes back to 0, and -200 and -500 then add up to -700
    // ms.
    for (int step : {100, 100, 100, 0, -200, -500}) {
        us = stepped_delay_us(us, step);
        shown << delay_text_ms(us);
    }
    EXPECT_EQ(shown, (QStringList{"+100 ms", "+200 ms", "+300 ms", "0 ms", "-200 ms", "-700 ms"}));
    // The input is in microseconds: 1500 gives 1 ms, and -1 gives -1 ms where cutting towards zero
    // would give 0.
    EXPECT_EQ(delay_text_ms(1500), QStringLiteral("+1 ms"));
    EXPECT_EQ(delay_text_ms(-1), QStringLiteral("-1 ms")) << "whole ms by floor";
    EXPECT_EQ(subtitle_delay_steps().size(), 9u);
    EXPECT_EQ(audio_delay_steps().size(), 7u);
}

TEST(TrackSteps, SpeedTexts) {
    QStringList labels;
    for (double r : speed_entries()) labels << speed_entry_label(r);
    EXPECT_EQ(labels, (QStringList{QString::fromUtf8("0.5x Hız"), QString::fromUtf8("0.75x Hız"),
                                   QString::fromUtf8("1x Hız"), QString::fromUtf8("1.25x Hız"),
                                   QString::fromUtf8("1.5x Hız"), QString::fromUtf8("2x Hız")}));
    // The on-screen value keeps at least one decimal, unlike the menu label, which writes the same
    // speed as "1x".
    EXPECT_EQ(speed_osd_value(1.0), QStringLiteral("1.0"));
    EXPECT_EQ(speed_osd_value(1.25), QStringLiteral("1.25"));
    EXPECT_EQ(speed_osd_value(2.0), QStringLiteral("2.0"));
}
