// The update window's change-notes box: as tall as its notes within 58 to
// 120 pixels, with a scroll bar only when the notes do not fit.
#include "services/update/update_dialog.h"

#include "support/temp_app_dir.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <gtest/gtest.h>

using namespace orvu;

TEST(UpdateNotesBox, ScrollBarOnlyWhenTheNotesDoNotFit) {
    test::ScopedAppDir app;
    const std::string long_note =
        "Film ve dizi sayfalarında kapak resimleri artık daha hızlı yükleniyor ve kaydırma sırasında takılma olmuyor";
    struct Row {
        const char* what;
        ordered_json notes;
        bool scrolls;
    };
    const std::vector<Row> rows = {
        {"no notes: the default line", ordered_json::array(), false},
        {"one short note", {"Yeni oynatıcı"}, false},
        {"two notes", {"Yeni oynatıcı", "Daha hızlı açılış"}, false},
        {"one wrapped note", {long_note}, false},
        {"three notes, one wrapped", {"Yeni oynatıcı", long_note, "Daha hızlı açılış"}, false},
        {"eight notes", {"1", "2", "3", "4", "5", "6", "7", "8"}, true},
        {"five wrapped notes", {long_note, long_note, long_note, long_note, long_note}, true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        UpdateDialog d(ordered_json{{"version", "1.0.13"}, {"release_notes", row.notes}, {"mandatory", false}});
        d.show();
        auto* scroll = d.notes_box()->findChild<QScrollArea*>();
        ASSERT_NE(scroll, nullptr);
        // As soon as the window shows (a picture taken now is what a first
        // frame may look like), and once its layout has settled.
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), row.scrolls) << "on show";
        QApplication::processEvents();
        EXPECT_GE(d.notes_box()->height(), 58);
        EXPECT_LE(d.notes_box()->height(), 120);
        EXPECT_EQ(scroll->verticalScrollBar()->isVisible(), row.scrolls)
            << "box " << d.notes_box()->height() << ", content " << scroll->widget()->height() << " in viewport "
            << scroll->viewport()->height();
        if (!row.scrolls) {
            EXPECT_GE(scroll->viewport()->height(), scroll->widget()->heightForWidth(scroll->viewport()->width()))
                << "every line is in view";
        }
        d.close();
    }
}
