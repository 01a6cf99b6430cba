// The parental lock page: what loosens the lock asks for the PIN, what
// tightens it does not; changing the PIN; a PIN that could not be saved.
#include "settings_fixture.h"

#include "core/i18n.h"
#include "core/parental_pin.h"
#include "settings/settings_controls.h"
#include "ui/confirm_dialog.h"
#include "ui/parental_pin_dialog.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

using namespace orvu;
using orvu::test::SettingsTest;
using orvu::test::wait_until;
using orvu::test::when_modal;

namespace {

using Dialog = ModernSettingsDialog;

// Enters |pin| as the dialog asks for it: once to verify, twice to set.
void enter_pin(ParentalPinDialog* d, const QString& pin) {
    const int entries = d->mode() == QLatin1String("set") ? 2 : 1;
    for (int i = 0; i < entries; ++i) {
        d->pin_input()->setText(pin);
        d->validate_and_accept();
    }
}

// How the next PIN dialog is answered: with digits, or refused.
void answer_pin(const QString& pin, QStringList* modes = nullptr) {
    when_modal<ParentalPinDialog>([pin, modes](ParentalPinDialog* d) {
        if (modes) *modes << d->mode();
        if (pin.isEmpty()) {
            d->reject();
            return;
        }
        enter_pin(d, pin);
    });
}

// A PIN of the user's in the settings, as after an earlier change.
void choose_pin(const QString& pin) { ASSERT_TRUE(store_parental_pin(pin).ok); }

bool enabled() { return SettingsManager::instance().get_bool(QStringLiteral("parental_control.enabled"), false); }

}  // namespace

TEST_F(SettingsTest, MainSwitchAsksOnlyWhenTurnedOff) {
    choose_pin(QStringLiteral("7391"));
    auto d = std::make_unique<Dialog>(nullptr, nullptr, Dialog::PAGE_PARENTAL);
    d->show();
    ModernSwitchButton* sw = d->par_enable_switch();
    ASSERT_FALSE(sw->isChecked());
    // On: no PIN.
    QTest::mousePress(sw, Qt::LeftButton);
    EXPECT_TRUE(enabled());
    EXPECT_EQ(QApplication::activeModalWidget(), d.get());
    // Off, refused: the switch shows on again and the lock stays.
    QStringList modes;
    answer_pin(QString(), &modes);
    QTest::mousePress(sw, Qt::LeftButton);
    EXPECT_EQ(modes, QStringList{QStringLiteral("verify")});
    EXPECT_TRUE(sw->isChecked());
    EXPECT_TRUE(enabled());
    // Off, the default PIN entered: stored off.
    answer_pin(QStringLiteral("7391"));
    QTest::mousePress(sw, Qt::LeftButton);
    EXPECT_FALSE(sw->isChecked());
    EXPECT_FALSE(enabled());
}

TEST_F(SettingsTest, AdultSwitchesAskOnlyWhileTheLockIsOn) {
    struct Case {
        bool lock_on;
        const char* key;
        const char* pin;  // "" refuses; null: no dialog may open
        bool stored_after;
    };
    const Case cases[] = {
        {true, "parental_control.lock_adult", "", true},
        {true, "parental_control.lock_adult", "7391", false},
        {true, "parental_control.hide_adult", "", true},
        {true, "parental_control.hide_adult", "7391", false},
        {false, "parental_control.lock_adult", nullptr, false},
        {false, "parental_control.hide_adult", nullptr, false},
    };
    for (const Case& c : cases) {
        const QString key = QString::fromLatin1(c.key);
        settings().set(QStringLiteral("parental_control.enabled"), c.lock_on);
        settings().set(key, true);
        auto d = std::make_unique<Dialog>(nullptr, nullptr, Dialog::PAGE_PARENTAL);
        d->show();
        ModernSwitchButton* sw = d->switch_for(key);
        ASSERT_NE(sw, nullptr);
        ASSERT_TRUE(sw->isChecked());
        QStringList modes;
        if (c.pin) answer_pin(QString::fromLatin1(c.pin), &modes);
        QTest::mousePress(sw, Qt::LeftButton);
        EXPECT_EQ(modes.size(), c.pin ? 1 : 0) << c.key << " " << c.lock_on;
        EXPECT_EQ(settings().get_bool(key, !c.stored_after), c.stored_after) << c.key << " " << c.lock_on;
        EXPECT_EQ(sw->isChecked(), c.stored_after);
        // Turning it on again never asks.
        if (!sw->isChecked()) {
            QTest::mousePress(sw, Qt::LeftButton);
            EXPECT_TRUE(settings().get_bool(key, false));
        }
    }
}

TEST_F(SettingsTest, ChangingThePin) {
    choose_pin(QStringLiteral("7391"));
    auto d = std::make_unique<Dialog>(nullptr, nullptr, Dialog::PAGE_PARENTAL);
    d->show();
    // The current PIN is asked even while the lock is off; refusing it ends there.
    QStringList modes;
    answer_pin(QString(), &modes);
    QTest::mouseClick(d->change_pin_btn(), Qt::LeftButton);
    EXPECT_EQ(modes, QStringList{QStringLiteral("verify")});
    // Refusing the new PIN changes nothing and shows no message.
    modes.clear();
    when_modal<ParentalPinDialog>([&modes](ParentalPinDialog* v) {
        modes << v->mode();
        QTimer::singleShot(0, [&modes] { answer_pin(QString(), &modes); });
        v->pin_input()->setText(QStringLiteral("7391"));
        v->validate_and_accept();
    });
    QTest::mouseClick(d->change_pin_btn(), Qt::LeftButton);
    EXPECT_EQ(modes, QStringList({QStringLiteral("verify"), QStringLiteral("set")}));
    EXPECT_TRUE(pin_matches(QStringLiteral("7391"), stored_parental_pin()));
    // Both answered: the new PIN is stored and the success is shown.
    QString message;
    when_modal<ParentalPinDialog>([&message](ParentalPinDialog* v) {
        QTimer::singleShot(0, [&message] {
            when_modal<ParentalPinDialog>([&message](ParentalPinDialog* s) {
                when_modal<ModernConfirmDialog>([&message](ModernConfirmDialog* info) {
                    message = info->msg_lbl()->text();
                    info->accept();
                });
                enter_pin(s, QStringLiteral("2468"));
            });
        });
        v->pin_input()->setText(QStringLiteral("7391"));
        v->validate_and_accept();
    });
    QTest::mouseClick(d->change_pin_btn(), Qt::LeftButton);
    EXPECT_EQ(message, t(QStringLiteral("parental_pin_set_success")));
    EXPECT_TRUE(pin_matches(QStringLiteral("2468"), stored_parental_pin()));
    EXPECT_FALSE(pin_matches(QStringLiteral("7391"), stored_parental_pin()));
    // The new PIN is the one the lock asks for.
    settings().set(QStringLiteral("parental_control.enabled"), true);
    auto e = std::make_unique<Dialog>(nullptr, nullptr, Dialog::PAGE_PARENTAL);
    e->show();
    answer_pin(QStringLiteral("2468"));
    QTest::mousePress(e->par_enable_switch(), Qt::LeftButton);
    EXPECT_FALSE(enabled());
}

TEST_F(SettingsTest, PinThatCouldNotBeSavedIsAFailure) {
    choose_pin(QStringLiteral("7391"));
    auto d = std::make_unique<Dialog>(nullptr, nullptr, Dialog::PAGE_PARENTAL);
    d->show();
    // A folder where settings.json must go: every save fails.
    const QString path = settings().settings_path();
    QFile::remove(path);
    ASSERT_TRUE(QDir().mkpath(path + QStringLiteral("/blocked")));

    bool info_shown = false;
    QString error_text;
    bool stayed_open = false;
    when_modal<ParentalPinDialog>([&](ParentalPinDialog* v) {
        QTimer::singleShot(0, [&] {
            when_modal<ParentalPinDialog>([&](ParentalPinDialog* s) {
                // Owned by the settings window: a notice that never comes
                // leaves no waiting hook behind for the next test.
                when_modal<ModernConfirmDialog>(
                    [&](ModernConfirmDialog* info) {
                        info_shown = true;
                        info->accept();
                    },
                    d.get());
                enter_pin(s, QStringLiteral("1357"));
                error_text = s->err_lbl()->text();
                stayed_open = s->isVisible();
                s->reject();
            });
        });
        v->pin_input()->setText(QStringLiteral("7391"));
        v->validate_and_accept();
    });
    QTest::mouseClick(d->change_pin_btn(), Qt::LeftButton);
    QTest::qWait(100);
    EXPECT_TRUE(stayed_open);
    EXPECT_EQ(error_text, ParentalPinDialog::save_error_text());
    EXPECT_FALSE(info_shown);
    EXPECT_TRUE(pin_matches(QStringLiteral("7391"), stored_parental_pin()));
    QDir(path).removeRecursively();
}

TEST_F(SettingsTest, WithNoPinChosenTheNewPinIsAskedTwice) {
    // Neither the lock nor the change button asks for the built-in default:
    // both ask for a new PIN (entered twice); refusing changes nothing.
    enum class Control { LockSwitch, ChangeButton };
    for (const Control control : {Control::LockSwitch, Control::ChangeButton}) {
        settings().set(QStringLiteral("parental_control.enabled"), false);
        settings().set(QString::fromLatin1(PARENTAL_PIN_KEY), DEFAULT_PARENTAL_PIN);
        auto d = std::make_unique<Dialog>(nullptr, nullptr, Dialog::PAGE_PARENTAL);
        d->show();
        auto use = [&] {
            if (control == Control::LockSwitch)
                QTest::mousePress(d->par_enable_switch(), Qt::LeftButton);
            else
                QTest::mouseClick(d->change_pin_btn(), Qt::LeftButton);
        };
        const int at = control == Control::LockSwitch ? 0 : 1;

        QStringList modes;
        answer_pin(QString(), &modes);
        use();
        EXPECT_EQ(modes, QStringList{QStringLiteral("set")}) << at;
        EXPECT_FALSE(enabled()) << at;
        EXPECT_FALSE(d->par_enable_switch()->isChecked()) << at;
        EXPECT_FALSE(pin_was_chosen(stored_parental_pin())) << at;

        modes.clear();
        QString message;
        when_modal<ParentalPinDialog>([&](ParentalPinDialog* s) {
            modes << s->mode();
            when_modal<ModernConfirmDialog>([&message](ModernConfirmDialog* info) {
                message = info->msg_lbl()->text();
                info->accept();
            });
            enter_pin(s, QStringLiteral("5802"));
        });
        use();
        EXPECT_EQ(modes, QStringList{QStringLiteral("set")}) << at;
        EXPECT_EQ(message, t(QStringLiteral("parental_pin_set_success"))) << at;
        EXPECT_TRUE(pin_matches(QStringLiteral("5802"), stored_parental_pin())) << at;
        EXPECT_FALSE(pin_matches(QStringLiteral("7391"), stored_parental_pin())) << at;
        EXPECT_EQ(enabled(), control == Control::LockSwitch) << at;
        EXPECT_EQ(d->par_enable_switch()->isChecked(), control == Control::LockSwitch) << at;

        // From now on the chosen PIN is asked first.
        modes.clear();
        answer_pin(QString(), &modes);
        QTest::mouseClick(d->change_pin_btn(), Qt::LeftButton);
        EXPECT_EQ(modes, QStringList{QStringLiteral("verify")}) << at;
    }
}

TEST_F(SettingsTest, PlainPinOfAnEarlierVersionIsKept) {
    settings().set(QString::fromLatin1(PARENTAL_PIN_KEY), "2580");
    auto d = std::make_unique<Dialog>(nullptr, nullptr, Dialog::PAGE_PARENTAL);
    d->show();
    // Turning the lock on asks nothing; changing the PIN asks for 2580 first.
    QTest::mousePress(d->par_enable_switch(), Qt::LeftButton);
    EXPECT_TRUE(enabled());
    QStringList modes;
    answer_pin(QString(), &modes);
    QTest::mouseClick(d->change_pin_btn(), Qt::LeftButton);
    EXPECT_EQ(modes, QStringList{QStringLiteral("verify")});
    EXPECT_EQ(stored_parental_pin(), ordered_json("2580"));
}

TEST_F(SettingsTest, WhileTheLockIsOnTheBuiltInPinIsAskedBeforeANewOne) {
    // A settings file of an earlier version: the lock on, the built-in PIN
    // still in force.
    settings().set(QString::fromLatin1(PARENTAL_PIN_KEY), DEFAULT_PARENTAL_PIN);
    settings().set(QStringLiteral("parental_control.enabled"), true);
    auto d = std::make_unique<Dialog>(nullptr, nullptr, Dialog::PAGE_PARENTAL);
    d->show();

    // Without the PIN in force no new one can be set.
    QStringList modes;
    answer_pin(QString(), &modes);
    QTest::mouseClick(d->change_pin_btn(), Qt::LeftButton);
    EXPECT_EQ(modes, QStringList{QStringLiteral("verify")});
    EXPECT_EQ(stored_parental_pin(), ordered_json(DEFAULT_PARENTAL_PIN));
    // A wrong PIN is not taken for it: the dialog stays, and nothing changes.
    bool refused = false;
    when_modal<ParentalPinDialog>([&refused](ParentalPinDialog* v) {
        v->pin_input()->setText(QStringLiteral("1111"));
        v->validate_and_accept();
        refused = v->isVisible() && v->mode() == QLatin1String("verify");
        v->reject();
    });
    QTest::mouseClick(d->change_pin_btn(), Qt::LeftButton);
    EXPECT_TRUE(refused);
    EXPECT_EQ(stored_parental_pin(), ordered_json(DEFAULT_PARENTAL_PIN));
    // The lock still holds against any PIN but the one in force.
    auto answer_wrong = [](const QString& pin) {
        when_modal<ParentalPinDialog>([pin](ParentalPinDialog* v) {
            v->pin_input()->setText(pin);
            v->validate_and_accept();
            if (v->isVisible()) v->reject();
        });
    };
    answer_wrong(QStringLiteral("1111"));
    QTest::mousePress(d->par_enable_switch(), Qt::LeftButton);
    EXPECT_TRUE(enabled());

    // With the built-in PIN entered first, the new one is set and then guards the lock.
    modes.clear();
    when_modal<ParentalPinDialog>([&modes](ParentalPinDialog* v) {
        modes << v->mode();
        if (v->mode() != QLatin1String("verify")) {  // a new PIN asked without the one in force
            v->reject();
            return;
        }
        QTimer::singleShot(0, [&modes] {
            when_modal<ParentalPinDialog>([&modes](ParentalPinDialog* s) {
                modes << s->mode();
                when_modal<ModernConfirmDialog>([](ModernConfirmDialog* info) { info->accept(); });
                enter_pin(s, QStringLiteral("2468"));
            });
        });
        v->pin_input()->setText(QString::fromLatin1(DEFAULT_PARENTAL_PIN));
        v->validate_and_accept();
    });
    QTest::mouseClick(d->change_pin_btn(), Qt::LeftButton);
    EXPECT_EQ(modes, QStringList({QStringLiteral("verify"), QStringLiteral("set")}));
    EXPECT_TRUE(pin_matches(QStringLiteral("2468"), stored_parental_pin()));
    answer_wrong(QString::fromLatin1(DEFAULT_PARENTAL_PIN));
    QTest::mousePress(d->par_enable_switch(), Qt::LeftButton);
    ASSERT_TRUE(enabled());
    answer_pin(QStringLiteral("2468"));
    QTest::mousePress(d->par_enable_switch(), Qt::LeftButton);
    EXPECT_FALSE(enabled());
}

// The PIN dialog opens centred over the settings window it belongs to, and
// the page behind it keeps its layout while it is open (every text of the
// page where it stood, wrapped lines and all), in both languages.
TEST_F(SettingsTest, ThePinDialogIsCentredAndThePageBehindKeepsItsLayout) {
    for (const char* language : {"tr", "en"}) {
        SCOPED_TRACE(language);
        set_language(QString::fromLatin1(language));
        auto d = std::make_unique<Dialog>(nullptr, nullptr, Dialog::PAGE_PARENTAL);
        d->show();
        ASSERT_TRUE(wait_until([&] { return d->isVisible(); }, 3000));
        QWidget* page = d->par_enable_switch()->parentWidget();
        std::vector<std::pair<QLabel*, QRect>> before;
        for (QLabel* l : page->findChildren<QLabel*>()) before.emplace_back(l, l->geometry());
        ASSERT_FALSE(before.empty());
        bool inside_ran = false;
        when_modal<ParentalPinDialog>([&](ParentalPinDialog* pin) {
            inside_ran = true;
            QApplication::processEvents();  // the page had its chance to lay out again
            const QRect owner(d->mapToGlobal(QPoint(0, 0)), d->size());
            EXPECT_LE((pin->frameGeometry().center() - owner.center()).manhattanLength(), 2);
            for (const auto& [label, rect] : before)
                EXPECT_EQ(label->geometry(), rect) << label->text().toStdString();
            pin->reject();
        });
        QTest::mousePress(d->par_enable_switch(), Qt::LeftButton);  // no PIN chosen yet: "set"
        EXPECT_TRUE(inside_ran);
        EXPECT_FALSE(enabled());
    }
}
