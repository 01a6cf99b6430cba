// Upper case of display texts in the interface language, and the case
// folding that name comparisons use.
#include "core/i18n.h"
#include "core/text_case.h"
#include "support/temp_app_dir.h"

#include <gtest/gtest.h>

using namespace orvu;

TEST(TextCase, DisplayUpperFollowsTheLanguage) {
    struct Row {
        const char* text;
        const char* tr;
        const char* en;
    };
    const Row rows[] = {
        {"Aksiyon (6)", "AKSİYON (6)", "AKSIYON (6)"},
        {"Yerli Diziler", "YERLİ DİZİLER", "YERLI DIZILER"},
        {"Bitiş Tarihi", "BİTİŞ TARİHİ", "BITIŞ TARIHI"},
        {"Maksimum", "MAKSİMUM", "MAKSIMUM"},
        {"Veri Kaynağı", "VERİ KAYNAĞI", "VERI KAYNAĞI"},
        {"Tüm İçerikler", "TÜM İÇERİKLER", "TÜM İÇERIKLER"},
        {"Kapalı ışık", "KAPALI IŞIK", "KAPALI IŞIK"},  // ı is I in both
        {"Expiry Date", "EXPİRY DATE", "EXPIRY DATE"},
        {"ALREADY UPPER İ I", "ALREADY UPPER İ I", "ALREADY UPPER İ I"},
        {"", "", ""},
    };
    for (const Row& r : rows) {
        const QString text = QString::fromUtf8(r.text);
        EXPECT_EQ(display_upper(text, QStringLiteral("tr")), QString::fromUtf8(r.tr)) << r.text;
        EXPECT_EQ(display_upper(text, QStringLiteral("en")), QString::fromUtf8(r.en)) << r.text;
    }
}

TEST(TextCase, DisplayUpperOfTheCurrentLanguage) {
    test::ScopedAppDir app;
    // Without a language argument the current one is read at the call, so the same text gives two
    // results here. The manager is one shared instance, and the test leaves it at English.
    LanguageManager::instance().set_language(QStringLiteral("tr"));
    EXPECT_EQ(display_upper(QStringLiteral("Filmler")), QString::fromUtf8("FİLMLER"));
    LanguageManager::instance().set_language(QStringLiteral("en"));
    EXPECT_EQ(display_upper(QStringLiteral("Filmler")), QStringLiteral("FILMLER"));
}

TEST(TextCase, FoldingMakesEveryIAlike) {
    // The last form writes each i as a plain i followed by a combining dot above, two characters
    // that must fold to one.
    const char* const forms[] = {"YETİŞKİN", "Yetişkin", "yetişkin", "YETIŞKIN", "yetışkın", "yeti\xCC\x87şki\xCC\x87n"};
    for (const char* form : forms) EXPECT_EQ(fold_case(QString::fromUtf8(form)), QString::fromUtf8("yetişkin")) << form;
    EXPECT_EQ(fold_case(QStringLiteral("XXX Live")), QStringLiteral("xxx live"));
    EXPECT_NE(fold_case(QStringLiteral("Spor")), fold_case(QStringLiteral("Sinema")));
}
