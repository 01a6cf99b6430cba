/*
 * Drives the confirm, resume and parental PIN dialogs with simulated keys and clicks, then checks
 * their results, texts, sizes and the PIN that ends up in the settings. Dialogs opened with show()
 * do not block, so a test sends events and reads result() straight after. The static ask() and
 * info() calls block in a modal loop, so their answer has to be queued before the call. The tests
 * run on the DialogTest fixture, whose ScopedAppDir gives access to the settings.json that the PIN
 * tests read or prepare. The last tests cover growth: they show a dialog, wait for its layout to
 * settle and then compare label and button geometry.
 */
#include "ui/dialogs.h"

#include "core/i18n.h"
#include "core/parental_pin.h"
#include "core/settings_manager.h"
#include "support/temp_app_dir.h"
#include "support/wait_until.h"
#include "ui/window_fit.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFrame>
#include <QGuiApplication>
#include <QScreen>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace orvu;
using orvu::test::ScopedAppDir;

namespace {

// Runs |answer| on the dialog that the next modal loop shows.
void answer_next_modal(std::function<void(QWidget*)> answer) {
    // The zero timer fires only when an event loop runs next, which is the loop inside the
    // blocking call. So this must be called before ask() or info(), once for each dialog, and
    // |answer| has to close the dialog or that call does not return. Locals captured by reference
    // stay alive, because the test is still waiting in the call.
    QTimer::singleShot(0, [answer] {
        QWidget* modal = QApplication::activeModalWidget();
        ASSERT_NE(modal, nullptr);
        answer(modal);
    });
}

// The search goes through all levels of children, so buttons nested in the card are counted, the
// "✕" among them.
QList<QPushButton*> buttons_of(QWidget* dialog) { return dialog->findChildren<QPushButton*>(); }

// Paints a widget onto a transparent image without its window background, so pixels that the
// widget does not draw keep alpha 0. The fill is needed because a new QImage holds undefined
// pixels, which would make comparing two images meaningless.
QImage render_widget(QWidget* widget) {
    QImage image(widget->size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

// The ways to end the confirm dialog. The order matters only for reading a failure, which prints
// the number: 0 is Return, 3 is Confirm.
enum class Act { Return, Enter, Escape, Confirm, Cancel, Close };

// Return goes to the cancel button and is still expected to accept, which shows that the dialog
// decides about the key and not the button that receives it. Return is the main key and Enter the
// one on the keypad; Qt reports them as different keys, so both are tried.
void act(ModernConfirmDialog& d, Act a) {
    switch (a) {
        case Act::Return:  // sent to a button: it must not swallow the key
            QTest::keyClick(d.btn_cancel(), Qt::Key_Return);
            break;
        case Act::Enter:
            QTest::keyClick(d.btn_confirm(), Qt::Key_Enter);
            break;
        case Act::Escape:
            QTest::keyClick(&d, Qt::Key_Escape);
            break;
        case Act::Confirm:
            QTest::mouseClick(d.btn_confirm(), Qt::LeftButton);
            break;
        case Act::Cancel:
            QTest::mouseClick(d.btn_cancel(), Qt::LeftButton);
            break;
        case Act::Close:
            QTest::mouseClick(d.btn_close(), Qt::LeftButton);
            break;
    }
}

}  // namespace

class DialogTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so a fresh directory object exists
    // before the body starts and is destroyed after it ends.
    ScopedAppDir dir;
};

TEST_F(DialogTest, ConfirmKeysAndButtonsGiveTheirResults) {
    const std::vector<std::pair<Act, int>> cases = {
        {Act::Return, QDialog::Accepted}, {Act::Enter, QDialog::Accepted},  {Act::Confirm, QDialog::Accepted},
        {Act::Escape, QDialog::Rejected}, {Act::Cancel, QDialog::Rejected}, {Act::Close, QDialog::Rejected},
    };
    for (const auto& [action, expected] : cases) {
        ModernConfirmDialog dialog(QStringLiteral("Çıkış"), QStringLiteral("Emin misiniz?"));
        // A new QDialog already has result 0, which equals Rejected. With -1, neither Accepted nor
        // Rejected, the check passes only if the action really set a result.
        dialog.setResult(-1);
        dialog.show();
        act(dialog, action);
        EXPECT_EQ(dialog.result(), expected) << static_cast<int>(action);
        // A result alone is not enough: the action must also have closed the dialog.
        EXPECT_FALSE(dialog.isVisible());
    }
}

TEST_F(DialogTest, ConfirmDialogLooksAndDefaults) {
    // Both texts carry tags on purpose, so the plain text checks below have something that could
    // be misread. The other arguments are left out, which makes the mode and button labels below
    // the defaults.
    ModernConfirmDialog dialog(QStringLiteral("<b>Profil</b>"), QStringLiteral("<i>Ev</i> silinsin mi?"));
    EXPECT_EQ(dialog.size(), QSize(480, 210));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    EXPECT_TRUE(dialog.testAttribute(Qt::WA_TranslucentBackground));
    EXPECT_EQ(dialog.mode(), QStringLiteral("logout"));
    EXPECT_EQ(dialog.card()->objectName(), QStringLiteral("ConfirmCard"));
    EXPECT_EQ(dialog.btn_confirm()->text(), QStringLiteral("Evet"));
    ASSERT_NE(dialog.btn_cancel(), nullptr);
    EXPECT_EQ(dialog.btn_cancel()->text(), QStringLiteral("Vazgeç"));
    EXPECT_EQ(dialog.btn_close()->text(), QStringLiteral("✕"));
    EXPECT_EQ(dialog.btn_close()->size(), QSize(28, 28));
    EXPECT_EQ(dialog.icon_widget()->size(), QSize(44, 44));
    // Names and panel texts are never read as markup.
    EXPECT_EQ(dialog.title_lbl()->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.msg_lbl()->textFormat(), Qt::PlainText);
    EXPECT_EQ(dialog.title_lbl()->text(), QStringLiteral("<b>Profil</b>"));
}

TEST_F(DialogTest, ConfirmDialogPaintsASoftShadowUnderTheCard) {
    ModernConfirmDialog dialog(QStringLiteral("Onay"), QStringLiteral("Mesaj"));
    dialog.show();
    // Lets the pending show and layout events run, so that the card has its final geometry before
    // the picture is taken.
    QApplication::processEvents();
    const QImage image = dialog.grab().toImage();
    const QRect card = dialog.card()->geometry();
    // Below the card the shadow falls further (i + 4) than at its sides (i).
    EXPECT_GT(qAlpha(image.pixel(card.center().x(), card.bottom() + 6)), 0);
    // The side shadow is narrow: two pixels left of the card it still shows, nine pixels left it
    // has ended. Below the card it is still visible at six pixels.
    EXPECT_GT(qAlpha(image.pixel(card.left() - 2, card.center().y())), 0);
    EXPECT_EQ(qAlpha(image.pixel(card.left() - 9, card.center().y())), 0);
    // The window's corner must stay fully transparent, or the see-through window would show as a
    // box around the card.
    EXPECT_EQ(qAlpha(image.pixel(1, 1)), 0);
    // The card itself is opaque dark.
    const QColor inside = image.pixelColor(card.center().x(), card.top() + 30);
    EXPECT_EQ(inside.alpha(), 255);
    // Dark is judged by the red channel alone, on a scale of 0 to 255.
    EXPECT_LT(inside.red(), 30);
}

TEST_F(DialogTest, AskWithoutCancelTextShowsOnlyTheConfirmButton) {
    // Starts at a count that no dialog can give, so a callback that never ran cannot pass as a
    // real number of buttons.
    int seen = -1;
    answer_next_modal([&](QWidget* modal) {
        seen = buttons_of(modal).size();
        QTest::keyClick(modal, Qt::Key_Return);
    });
    EXPECT_TRUE(ModernConfirmDialog::ask(nullptr, QStringLiteral("Onay"), QStringLiteral("?"),
                                         QStringLiteral("Sil"), QString(), QStringLiteral("danger")));
    // With a cancel button the count would be 3, since the search also finds the "✕".
    EXPECT_EQ(seen, 2);  // the confirm button and the "✕"

    // The first answer was used up by the first dialog, so the second call needs its own. It also
    // runs with the default texts, and Escape has to come back as false.
    answer_next_modal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
    EXPECT_FALSE(ModernConfirmDialog::ask(nullptr));
}

TEST_F(DialogTest, InfoHasOneButtonAndFalseOnEscape) {
    // One call of info(): the button text given, the label it should show, the key that ends the
    // dialog and the value returned.
    struct Case {
        QString ok_text;
        QString expected_label;
        Qt::Key key;
        bool result;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("Tamam"), QStringLiteral("Tamam"), Qt::Key_Escape, false},
        {QStringLiteral("Anladım"), QStringLiteral("Anladım"), Qt::Key_Return, true},
    };
    for (const Case& c : cases) {
        QString label;
        QString mode;
        // Starts as true, the wrong answer, so the check after the call fails if the callback did
        // not get as far as reading the dialog.
        bool has_cancel = true;
        answer_next_modal([&](QWidget* modal) {
            auto* dialog = qobject_cast<ModernConfirmDialog*>(modal);
            ASSERT_NE(dialog, nullptr);
            label = dialog->btn_confirm()->text();
            mode = dialog->mode();
            has_cancel = dialog->btn_cancel() != nullptr;
            // The key comes last because it ends the dialog; label, mode and buttons have to be
            // copied out while it still exists.
            QTest::keyClick(dialog, c.key);
        });
        EXPECT_EQ(ModernConfirmDialog::info(nullptr, QStringLiteral("Bilgi"), QStringLiteral("PIN kaydedildi."),
                                            c.ok_text),
                  c.result);
        EXPECT_EQ(label, c.expected_label);
        EXPECT_EQ(mode, QStringLiteral("info"));
        EXPECT_FALSE(has_cancel);
    }
    answer_next_modal([](QWidget* modal) {
        auto* dialog = qobject_cast<ModernConfirmDialog*>(modal);
        // No button text was passed to this call, so the label seen here is the default one.
        EXPECT_EQ(dialog->btn_confirm()->text(), QStringLiteral("Tamam"));
        QTest::mouseClick(dialog->btn_close(), Qt::LeftButton);
    });
    // Closing with the "✕" counts as no confirmation, the same as Escape, although the notice has
    // only one button to agree with.
    EXPECT_FALSE(ModernConfirmDialog::info(nullptr));
}

TEST_F(DialogTest, ModeChangesOnlyTheGlyph) {
    std::vector<QImage> icons;
    for (const char* mode : {"logout", "danger", "info", "whatever"}) {
        ConfirmDialogIcon icon(QString::fromLatin1(mode));
        // The icon lives for one round of the loop only; its picture is kept by value for the
        // comparisons below.
        icons.push_back(render_widget(&icon));
    }
    // The indexes follow the mode list above: 0 logout, 1 danger, 2 info, 3 an unknown word.
    EXPECT_NE(icons[0], icons[1]);
    EXPECT_NE(icons[0], icons[2]);
    EXPECT_NE(icons[1], icons[2]);
    EXPECT_EQ(icons[2], icons[3]);  // any other word draws the info glyph
    // Same ring in every mode: probe the ring's left edge and an empty corner.
    for (const QImage& icon : icons) {
        // The icon is 44 pixels high, so row 22 is its middle, and column 3 lies close to the left
        // edge, away from the glyph in the centre.
        EXPECT_EQ(icon.pixel(3, 22), icons[0].pixel(3, 22));
        EXPECT_EQ(qAlpha(icon.pixel(0, 0)), 0);
    }
    ModernConfirmDialog logout(QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("Evet"),
                               QStringLiteral("Vazgeç"), QStringLiteral("logout"));
    ModernConfirmDialog danger(QStringLiteral("T"), QStringLiteral("M"), QStringLiteral("Evet"),
                               QStringLiteral("Vazgeç"), QStringLiteral("danger"));
    // The mode must not reach the style sheet either, so a "danger" dialog keeps the same button
    // colours as a "logout" one.
    EXPECT_EQ(logout.styleSheet(), danger.styleSheet());
    EXPECT_EQ(buttons_of(&logout).size(), buttons_of(&danger).size());
}

TEST_F(DialogTest, ResumeDialogAnswers) {
    // Restart and Escape both end in Rejected, so a caller that looks only at result() cannot tell
    // them apart.
    const std::vector<std::pair<std::function<void(ModernResumeDialog&)>, int>> cases = {
        {[](ModernResumeDialog& d) { QTest::mouseClick(d.btn_continue(), Qt::LeftButton); }, QDialog::Accepted},
        {[](ModernResumeDialog& d) { QTest::mouseClick(d.btn_restart(), Qt::LeftButton); }, QDialog::Rejected},
        {[](ModernResumeDialog& d) { QTest::keyClick(&d, Qt::Key_Escape); }, QDialog::Rejected},
    };
    for (const auto& [action, expected] : cases) {
        ModernResumeDialog dialog(QStringLiteral("12:34"));
        // As in the confirm test, -1 keeps the initial 0 from passing as Rejected.
        dialog.setResult(-1);
        dialog.show();
        action(dialog);
        EXPECT_EQ(dialog.result(), expected);
    }
}

TEST_F(DialogTest, ResumeDialogTexts) {
    ModernResumeDialog dialog(QStringLiteral("1:02:03"));
    // 460 x 210 is where it starts: it grows to what its texts need.
    EXPECT_EQ(dialog.width(), 460);
    // Only a lower limit, because the height needed depends on the font and on how the texts wrap.
    EXPECT_GE(dialog.height(), 210);
    EXPECT_EQ(dialog.title_lbl()->text(), QStringLiteral("Kaldığınız Yerden Devam Edin"));
    EXPECT_EQ(dialog.btn_restart()->text(), QStringLiteral("Baştan Başlat"));
    EXPECT_EQ(dialog.btn_continue()->text(), QStringLiteral("▶  Devam Et"));
    EXPECT_EQ(dialog.btn_continue()->objectName(), QStringLiteral("PrimaryBtn"));
    EXPECT_EQ(dialog.btn_restart()->objectName(), QStringLiteral("ActionBtn"));
    EXPECT_EQ(dialog.btn_continue()->height(), 42);
    // Unlike the labels of the confirm dialog, this one does read markup. Whatever is put into it
    // has to be escaped first, which resume_description_html is checked for below.
    EXPECT_EQ(dialog.desc_lbl()->textFormat(), Qt::RichText);
    EXPECT_TRUE(dialog.desc_lbl()->text().contains(QStringLiteral("Bu içeriği daha önce izliyordunuz.")));
    // The search text stops after "<b", so attributes on the tag can change without breaking the
    // test.
    EXPECT_TRUE(dialog.desc_lbl()->text().contains(QStringLiteral("Kaldığınız Yer: <b")));
    EXPECT_TRUE(dialog.desc_lbl()->text().contains(QStringLiteral(">1:02:03</b>")));

    // The time text is escaped, never markup.
    EXPECT_TRUE(resume_description_html(QStringLiteral("<i>9</i>")).contains(QStringLiteral("&lt;i&gt;9")));

    // The language is switched before the second dialog is built, so its texts are looked up in
    // English from the start.
    set_language(QStringLiteral("en"));
    ModernResumeDialog english(QStringLiteral("5:00"));
    EXPECT_EQ(english.title_lbl()->text(), QStringLiteral("Resume Playback"));
    EXPECT_TRUE(english.desc_lbl()->text().contains(QStringLiteral("Left off at: <b")));
}

// --- Parental PIN -------------------------------------------------------

namespace {

// Replaces the content of the PIN field and submits it, by Return in the field or by a click on
// the OK button. The field is cleared first because it holds four characters at most, and
// leftovers would crowd out the new ones. An empty |text| types nothing and submits an empty
// field.
void type_and_submit(ParentalPinDialog& dialog, const QString& text, bool with_return) {
    dialog.pin_input()->clear();
    bool ascii = true;
    // One character above 127 is enough to leave the typing path: the first of "١٢٣٤" has the code
    // 1633, so that text is set directly.
    for (const QChar ch : text) ascii = ascii && ch.unicode() < 128;
    if (ascii)
        QTest::keyClicks(dialog.pin_input(), text);
    else
        dialog.pin_input()->setText(text);  // QTest types ASCII only
    if (with_return)
        QTest::keyClick(dialog.pin_input(), Qt::Key_Return);
    else
        QTest::mouseClick(dialog.btn_ok(), Qt::LeftButton);
}

}  // namespace

TEST_F(DialogTest, PinFormatErrorsKeepTheTextInBothLanguages) {
    // A letter among digits, too few digits, nothing at all, and four Arabic-Indic digits. The
    // last one has the right length and Unicode counts its characters as digits, so only a test
    // for plain 0 to 9 turns it away.
    const QStringList bad = {QStringLiteral("12a4"), QStringLiteral("123"), QString(), QStringLiteral("١٢٣٤")};
    for (const char* lang : {"tr", "en"}) {
        set_language(QString::fromLatin1(lang));
        for (const QString& text : bad) {
            ParentalPinDialog dialog;
            dialog.setResult(-1);
            dialog.show();
            // isHidden() tells whether the label itself was hidden, while isVisible() would also
            // depend on its parents being on screen.
            EXPECT_TRUE(dialog.err_lbl()->isHidden());
            type_and_submit(dialog, text, true);
            EXPECT_EQ(dialog.result(), -1) << text.toStdString();
            EXPECT_TRUE(dialog.isVisible());
            EXPECT_FALSE(dialog.err_lbl()->isHidden());
            // The same Turkish sentence is expected in both rounds, also after the switch to "en".
            EXPECT_EQ(dialog.err_lbl()->text(), QStringLiteral("PIN 4 basamaklı rakamlardan oluşmalıdır."));
            // A badly formed entry stays in the field for correction, while a well-formed but
            // wrong PIN is cleared, as the verify test checks.
            EXPECT_EQ(dialog.pin_input()->text(), text);
        }
    }
}

TEST_F(DialogTest, PinFieldTakesNoFifthCharacterAndHidesTheDigits) {
    ParentalPinDialog dialog;
    QTest::keyClicks(dialog.pin_input(), QStringLiteral("123456"));
    // Six keys were typed and the last two are dropped; the first four stay as they were.
    EXPECT_EQ(dialog.pin_input()->text(), QStringLiteral("1234"));
    EXPECT_EQ(dialog.pin_input()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(dialog.pin_input()->height(), 42);
    // This is the starting size, read before show(). Once shown, the dialog may be taller if its
    // texts need it.
    EXPECT_EQ(dialog.size(), QSize(360, 230));
    // Differs from the confirm dialog, which is expected to stay on top of other windows.
    EXPECT_FALSE(dialog.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
}

TEST_F(DialogTest, VerifyAcceptsTheDefaultPinAndRejectsOthers) {
    ParentalPinDialog dialog(QStringLiteral("verify"));
    EXPECT_EQ(dialog.title_lbl()->text(), QStringLiteral("🔒 Ebeveyn Kilidi"));
    EXPECT_EQ(dialog.desc_lbl()->text(), QStringLiteral("Lütfen 4 Haneli Ebeveyn PIN Kodunu Giriniz"));
    dialog.setResult(-1);
    dialog.show();
    type_and_submit(dialog, QStringLiteral("1111"), true);
    // A wrong PIN sets no result, so the -1 from above is still there and the dialog goes on
    // waiting.
    EXPECT_EQ(dialog.result(), -1);
    EXPECT_EQ(dialog.err_lbl()->text(), QStringLiteral("Hatalı PIN Kodu! Lütfen tekrar deneyin."));
    EXPECT_TRUE(dialog.pin_input()->text().isEmpty());
    // The dialog stays open across wrong attempts.
    type_and_submit(dialog, QStringLiteral("7391"), false);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

// The PIN dialog opens centred over the window it belongs to, whatever that
// window's size and place on the screen.
TEST_F(DialogTest, PinDialogIsCentredOverItsWindow) {
    const QRect avail = QGuiApplication::primaryScreen()->availableGeometry();
    // The third place starts at the middle of the screen. On an area of 1920 by 1080 its centre is
    // near x 1279, not 959, so a dialog that was merely centred on the screen would be caught.
    const QRect places[] = {QRect(avail.topLeft(), avail.size()),  // as a maximised window stands
                            QRect(avail.x() + 40, avail.y() + 30, avail.width() / 2, avail.height() / 2),
                            QRect(avail.center(), QSize(avail.width() / 3, avail.height() / 3))};
    for (const QRect& place : places) {
        SCOPED_TRACE(place.width());
        QWidget owner;
        // Without a frame the window's geometry() is its whole outline, so it can be compared with
        // |place| directly.
        owner.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
        owner.setGeometry(place);
        owner.show();
        // A window system may apply a new geometry some time after show(). The dialog must not be
        // built before that, or it would be placed over the old position.
        ASSERT_TRUE(test::wait_until([&] { return owner.geometry() == place; }, 5000));
        // Declared after |owner|, so it is destroyed first. In the other order the owner would
        // delete its child, which lives on the stack.
        ParentalPinDialog dialog(QStringLiteral("verify"), &owner);
        dialog.show();
        ASSERT_TRUE(test::wait_until([&] { return dialog.isVisible(); }, 5000));
        const QRect shown = dialog.frameGeometry();
        EXPECT_TRUE(avail.contains(shown));
        // Centred where the screen lets it be; moved inside it only as far as needed.
        const QPoint expected = dialog_place(shown.size(), place, avail);
        // dialog_place gives the expected corner from the size actually shown, so growth of the
        // dialog does not disturb the check.
        EXPECT_EQ(shown.topLeft(), expected);
        QRect centred(QPoint(0, 0), shown.size());
        centred.moveCenter(place.center());
        // Checks the centring without relying on dialog_place, but only where the centred
        // rectangle fits the screen. manhattanLength adds both axes, so 2 leaves room for a pixel
        // of rounding on each.
        if (avail.contains(centred)) EXPECT_LE((shown.center() - place.center()).manhattanLength(), 2);
        dialog.reject();
    }
}

TEST_F(DialogTest, PinDialogCancelAndEscapeReject) {
    for (const bool escape : {false, true}) {
        ParentalPinDialog dialog;
        dialog.setResult(-1);
        dialog.show();
        // Escape is sent to the input field, not to the dialog, so the field has to let the key
        // through to its parent.
        if (escape)
            QTest::keyClick(dialog.pin_input(), Qt::Key_Escape);
        else
            QTest::mouseClick(dialog.btn_cancel(), Qt::LeftButton);
        EXPECT_EQ(dialog.result(), QDialog::Rejected);
    }
}

TEST_F(DialogTest, SetStoresOnlyTheProtectedForm) {
    ParentalPinDialog set_dialog(QStringLiteral("set"));
    EXPECT_EQ(set_dialog.title_lbl()->text(), QStringLiteral("Ebeveyn Denetimi & Güvenlik Kilidi"));
    set_dialog.show();
    // The "set" mode asks twice: the first entry moves on to the repeat question, the second
    // stores the PIN and accepts.
    type_and_submit(set_dialog, QStringLiteral("0427"), true);
    type_and_submit(set_dialog, QStringLiteral("0427"), true);
    ASSERT_EQ(set_dialog.result(), QDialog::Accepted);

    // Reads the file itself and not the settings in memory, so this also shows that the PIN was
    // written out by the time the dialog closed.
    const QByteArray file = dir.read_file(QStringLiteral("settings.json"));
    EXPECT_FALSE(file.contains("0427"));
    const QString stored = SettingsManager::instance().get_string(QString::fromLatin1(PARENTAL_PIN_KEY));
    EXPECT_TRUE(is_protected_pin(stored));
    // Ties the two views together: the value held in memory is the one in the file.
    EXPECT_TRUE(file.contains(stored.toUtf8()));

    // Two protected forms of one PIN differ by their salt.
    EXPECT_NE(make_protected_pin(QStringLiteral("0427")), stored);

    // The right PIN, one differing in its last digit, the built-in default, which must stop
    // working once a PIN is set, and the same digits in another order. The leading zero matters as
    // well: read as a number, 0427 would become 427.
    const std::vector<std::pair<QString, int>> attempts = {
        {QStringLiteral("0427"), QDialog::Accepted},
        {QStringLiteral("0428"), -1},
        {QStringLiteral("7391"), -1},
        {QStringLiteral("4270"), -1},
    };
    for (const auto& [pin, expected] : attempts) {
        ParentalPinDialog verify;
        verify.setResult(-1);
        verify.show();
        type_and_submit(verify, pin, true);
        EXPECT_EQ(verify.result(), expected) << pin.toStdString();
    }
}

TEST_F(DialogTest, SetAsksForTheNewPinTwice) {
    // The texts expected in one language for the two questions and for the message after unequal
    // entries.
    struct Case {
        const char* lang;
        const char* first_prompt;
        const char* second_prompt;
        const char* mismatch;
    };
    const Case cases[] = {
        {"tr", "Yeni 4 Haneli PIN Kodunu Giriniz", "Yeni PIN Kodunu Tekrar Giriniz",
         "PIN kodları eşleşmedi. Yeni PIN kodunu baştan giriniz."},
        {"en", "Enter a new 4-digit PIN", "Enter the new PIN again",
         "The PINs did not match. Enter the new PIN from the start."},
    };
    for (const Case& c : cases) {
        set_language(QString::fromLatin1(c.lang));
        ParentalPinDialog dialog(QStringLiteral("set"));
        dialog.setResult(-1);
        dialog.show();
        // In the second round a PIN from the first is already stored, yet the dialog starts with
        // the question for the new PIN and does not ask for the old one.
        EXPECT_EQ(dialog.desc_lbl()->text(), QString::fromUtf8(c.first_prompt));
        // The first entry only leads to the second question; nothing is stored.
        type_and_submit(dialog, QStringLiteral("1122"), true);
        EXPECT_TRUE(dialog.repeating());
        EXPECT_TRUE(dialog.pin_input()->text().isEmpty());
        EXPECT_EQ(dialog.desc_lbl()->text(), QString::fromUtf8(c.second_prompt));
        // Compares with the stored value, not with the dialog's own state, to prove that one entry
        // alone changes nothing.
        EXPECT_FALSE(pin_matches(QStringLiteral("1122"), stored_parental_pin()));
        // A different second entry starts over with the first question.
        type_and_submit(dialog, QStringLiteral("1123"), false);
        EXPECT_EQ(dialog.result(), -1);
        EXPECT_TRUE(dialog.isVisible());
        // After a mismatch the first entry is forgotten as well: 1122 then 1123 leads back to the
        // first question, and two equal entries are needed again.
        EXPECT_FALSE(dialog.repeating());
        EXPECT_EQ(dialog.err_lbl()->text(), QString::fromUtf8(c.mismatch));
        EXPECT_EQ(dialog.desc_lbl()->text(), QString::fromUtf8(c.first_prompt));
        EXPECT_FALSE(pin_matches(QStringLiteral("1122"), stored_parental_pin()));
        // Twice alike: stored and accepted.
        type_and_submit(dialog, QStringLiteral("3344"), true);
        // A well-formed first entry takes the mismatch message away before the repeat question is
        // answered.
        EXPECT_TRUE(dialog.err_lbl()->isHidden());
        type_and_submit(dialog, QStringLiteral("3344"), false);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_TRUE(pin_matches(QStringLiteral("3344"), stored_parental_pin()));
    }
}

TEST_F(DialogTest, PinChosenOrNot) {
    // Covers a missing value, the default as text and as a number, values that are no PIN, other
    // digits in both types, and a protected form. The default in protected form counts as chosen,
    // so the form decides there and not the digits behind it.
    const std::vector<std::pair<ordered_json, bool>> cases = {
        {nullptr, false},
        {"7391", false},  // the built-in default
        {7391, false},
        {"garbage", false},
        {ordered_json::object(), false},
        {"2580", true},  // plain digits of an earlier version
        {2580, true},
        {make_protected_pin(QStringLiteral("7391")).toStdString(), true},
    };
    for (const auto& [stored, chosen] : cases) EXPECT_EQ(pin_was_chosen(stored), chosen) << stored.dump();
}

TEST_F(DialogTest, PlainPinOfAnEarlierVersionStillVerifies) {
    // Written before this test first touches the settings, so that the PIN read below comes from
    // this file.
    ASSERT_TRUE(dir.write_file(QStringLiteral("settings.json"), R"({"parental_control": {"pin": "2580"}})"));
    EXPECT_TRUE(pin_matches(QStringLiteral("2580"), stored_parental_pin()));
    // Once another PIN is stored the built-in default no longer opens the lock, even if the stored
    // one is in plain digits.
    EXPECT_FALSE(pin_matches(QStringLiteral("7391"), stored_parental_pin()));
    ParentalPinDialog dialog;
    dialog.setResult(-1);
    dialog.show();
    type_and_submit(dialog, QStringLiteral("2580"), true);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
}

TEST_F(DialogTest, PinMatchingRules) {
    const QString hashed = make_protected_pin(QStringLiteral("0007"));
    // Stops here if the value is not in protected form, since the cases below would then test
    // something else.
    ASSERT_TRUE(is_protected_pin(hashed));
    struct Case {
        QString entered;
        ordered_json stored;
        bool matches;
    };
    // With nothing stored the built-in default counts; plain digits and protected forms must match
    // exactly, so 0070 fails against 0007. Values of no usable form, a damaged hash among them,
    // have to give false and not an exception, which would fail the test.
    const std::vector<Case> cases = {
        {QStringLiteral("7391"), nullptr, true},
        {QStringLiteral("7390"), nullptr, false},
        {QStringLiteral("1234"), "1234", true},
        {QStringLiteral("0007"), hashed.toStdString(), true},
        {QStringLiteral("0070"), hashed.toStdString(), false},
        {QStringLiteral("1234"), "garbage", false},
        {QStringLiteral("1234"), "$argon2id$broken", false},
        {QStringLiteral("1234"), ordered_json::object(), false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pin_matches(c.entered, c.stored), c.matches) << c.entered.toStdString() << " " << c.stored.dump();
}

TEST_F(DialogTest, SetThatCannotBeSavedIsReportedAsFailure) {
    SettingsManager& settings = SettingsManager::instance();
    const QString path = settings.settings_path();
    // The file has to go first, because mkpath cannot make a folder where a file stands. With
    // "blocked" inside it, the folder is not empty and so cannot simply be replaced by a file.
    QFile::remove(path);
    // A folder where the file should be: the replace step fails.
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/blocked")));

    set_language(QStringLiteral("en"));
    ParentalPinDialog dialog(QStringLiteral("set"));
    dialog.setResult(-1);
    dialog.show();
    type_and_submit(dialog, QStringLiteral("1357"), true);
    type_and_submit(dialog, QStringLiteral("1357"), true);
    // The two entries are equal and well formed, so only the failed save can keep the dialog from
    // accepting.
    EXPECT_EQ(dialog.result(), -1);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(dialog.err_lbl()->text(), ParentalPinDialog::save_error_text());
    EXPECT_EQ(dialog.err_lbl()->text(), QStringLiteral("The PIN could not be saved. Please try again."));
    // Memory is back in step with the file: the old PIN still holds.
    EXPECT_TRUE(pin_matches(QStringLiteral("7391"), stored_parental_pin()));
    // The new PIN must not linger in memory, or it would work until the program ends and then be
    // lost.
    EXPECT_FALSE(pin_matches(QStringLiteral("1357"), stored_parental_pin()));

    // Calls the storing function without the dialog, to see that the failure is reported with a
    // text and not only by the flag.
    const SaveResult direct = store_parental_pin(QStringLiteral("2468"));
    EXPECT_FALSE(direct.ok);
    EXPECT_FALSE(direct.error.isEmpty());
    QDir(path).removeRecursively();
}

// ---- growing to the message --------------------------------------------------------------------

namespace {

// Every line of |label| fits in the height it was given.
bool shows_whole(const QLabel* label) { return label->height() >= label->heightForWidth(label->width()); }

// Maps the child's top left corner into the coordinates of |ancestor|, which must be one of its
// parents, and asks whether the whole rectangle lies within. In an ancestor 400 wide, a child at x
// 300 may be 100 wide but not 101.
bool inside(const QWidget* child, const QWidget* ancestor) {
    const QRect r(child->mapTo(ancestor, QPoint(0, 0)), child->size());
    return ancestor->rect().contains(r);
}

}  // namespace

// The notice that changes cannot be saved: its message (with a long folder
// path) and its advice show whole, the buttons stay on the card.
TEST_F(DialogTest, ConfirmDialogGrowsToShowItsWholeMessage) {
    const QString folder = QStringLiteral("/home/kullanici/.local/share/orvu Player/profiller/yedekler");
    // The long folder path goes into the translated message, which makes it wrap over several
    // lines.
    const QString message = t(QStringLiteral("save_failed_message"), {{QStringLiteral("file"), folder}});
    ModernConfirmDialog dialog(t(QStringLiteral("save_failed_title")), message, t(QStringLiteral("dialog_ok")),
                               QString(), QStringLiteral("info"));
    dialog.show();
    // Label heights settle only after show(), as events are handled. The result of the wait is not
    // used: the checks below repeat its conditions one by one, so a failure names the part that
    // did not fit.
    test::wait_until([&dialog] {
        return shows_whole(dialog.msg_lbl()) && shows_whole(dialog.title_lbl()) && inside(dialog.btn_confirm(), dialog.card());
    });
    EXPECT_EQ(dialog.width(), 480) << "the width stays while the height is enough";
    EXPECT_GT(dialog.height(), 210) << "a message of five lines needs more than the starting height";
    EXPECT_TRUE(shows_whole(dialog.msg_lbl())) << dialog.msg_lbl()->height() << " < "
                                             << dialog.msg_lbl()->heightForWidth(dialog.msg_lbl()->width());
    EXPECT_TRUE(shows_whole(dialog.title_lbl()));
    EXPECT_TRUE(inside(dialog.msg_lbl(), dialog.card()));
    EXPECT_TRUE(inside(dialog.btn_confirm(), dialog.card()));
    // Both positions are mapped to the card, so they compare even if the two widgets have
    // different parents. The label's y plus its height is the first row below it.
    EXPECT_GE(dialog.btn_confirm()->mapTo(dialog.card(), QPoint(0, 0)).y(),
              dialog.msg_lbl()->mapTo(dialog.card(), QPoint(0, 0)).y() + dialog.msg_lbl()->height())
        << "the button stands below the message";
    // The extra height must go to the text and not stretch the button.
    EXPECT_EQ(dialog.btn_confirm()->height(), 38);
}

// A message longer than the screen: the dialog widens first, and never passes
// the screen's available area.
TEST_F(DialogTest, ADialogNeverGrowsPastTheScreen) {
    QStringList words;
    // Makes "kelime0" to "kelime1399", which with the spaces is over 14,000 characters.
    for (int i = 0; i < 1400; ++i) words << QStringLiteral("kelime%1").arg(i);
    ModernConfirmDialog dialog(QStringLiteral("Uzun"), words.join(QLatin1Char(' ')), QStringLiteral("Tamam"), QString(),
                               QStringLiteral("info"));
    dialog.show();
    // Waits for size and position together, since a dialog that has grown may also have to be
    // moved to stay on the screen.
    test::wait_until([&dialog] { return dialog.screen()->availableGeometry().contains(dialog.frameGeometry()); });
    const QRect avail = dialog.screen()->availableGeometry();
    // Only the outline is checked in this test; nothing here requires the whole message to be
    // visible.
    EXPECT_LE(dialog.height(), avail.height());
    EXPECT_LE(dialog.width(), avail.width());
    EXPECT_GT(dialog.width(), 480) << "widened before it ran out of height";
    EXPECT_TRUE(avail.contains(dialog.frameGeometry())) << "on the screen";
}

// The resume question and the PIN dialog grow the same way; a PIN error
// keeps the buttons on the card.
TEST_F(DialogTest, ResumeAndPinDialogsShowTheirWholeTexts) {
    ModernResumeDialog resume(QStringLiteral("01:02:03"));
    resume.show();
    // The button is part of the condition because a growing description could push it off the
    // card.
    test::wait_until([&resume] { return shows_whole(resume.desc_lbl()) && inside(resume.btn_continue(), resume.card()); });
    EXPECT_GE(resume.width(), 460);
    EXPECT_GE(resume.height(), 210);
    EXPECT_TRUE(shows_whole(resume.desc_lbl()));
    EXPECT_TRUE(inside(resume.btn_continue(), resume.card()));

    ParentalPinDialog pin(QStringLiteral("set"));
    pin.show();
    test::wait_until([&pin] { return shows_whole(pin.title_lbl()) && shows_whole(pin.desc_lbl()); });
    EXPECT_GE(pin.height(), 230);
    EXPECT_TRUE(shows_whole(pin.title_lbl()));
    EXPECT_TRUE(shows_whole(pin.desc_lbl()));
    // Three characters with a letter among them give a format error, so the error label, hidden
    // until now, needs room in a layout that had already settled.
    pin.pin_input()->setText(QStringLiteral("12a"));
    QTest::keyClick(pin.pin_input(), Qt::Key_Return);
    // The error must leave the dialog open; in a closed one the geometry checks below would say
    // nothing.
    ASSERT_TRUE(pin.isVisible());
    // A second wait is needed because the error label appears after the first layout, and the card
    // has to make room for it again.
    test::wait_until([&pin] {
        return shows_whole(pin.err_lbl()) && inside(pin.err_lbl(), pin.card()) && inside(pin.btn_ok(), pin.card());
    });
    EXPECT_TRUE(shows_whole(pin.err_lbl()));
    EXPECT_TRUE(inside(pin.err_lbl(), pin.card()));
    EXPECT_TRUE(inside(pin.btn_ok(), pin.card()));
}
