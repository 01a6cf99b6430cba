/*
 * Drives one form that serves both sign-in states and turns its buttons into account requests. A
 * submit or a sign-out builds an AccountCall on the GUI thread, _start runs it in the background,
 * and a watcher brings the answer back to the GUI thread, where a callback updates the account and
 * closes the dialog or shows an error. _busy keeps a second request from starting, _request_id
 * tells a current answer from an abandoned one, and the shared cancel flag ends a transfer early.
 * Closing invalidates the answer without waiting; the destructor waits for the thread.
 */
#include "services/account/orvu_account_dialog.h"

#include "services/account/orvu_account.h"
#include "core/background_run.h"
#include "ui/confirm_dialog.h"

#include <QCheckBox>
#include <QFontMetrics>
#include <QMetaObject>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

namespace orvu {
namespace {

// The QPushButton padding and border set here are counted again in fix_button_width, so the two
// must change together.
const char* const DIALOG_STYLE = R"(
QDialog { background: #0f1115; }
QLabel { color: #e8eaed; background: transparent; }
QLineEdit { background: #1a1d24; color: #f1f5f9; border: 1px solid #2a2f3a; border-radius: 8px;
            padding: 0 12px; font-size: 13px; }
QLineEdit:focus { border-color: #3D7BFF; }
QLineEdit:disabled { color: #94a3b8; }
QCheckBox { color: #cbd5e1; font-size: 12px; }
QPushButton { background: #1f232b; color: #e8eaed; border: 1px solid #2a2f3a; border-radius: 8px;
              padding: 0 18px; font-size: 13px; font-weight: 600; }
QPushButton:hover { background: #262b35; }
QPushButton:default { background: #3D7BFF; border-color: #3D7BFF; color: #ffffff; }
QPushButton:default:hover { background: #5a8fff; }
QPushButton:disabled { background: #2a2f3a; color: #94a3b8; }
)";

// Gives |button| one width, that of the widest of |texts| in its style.
void fix_button_width(QPushButton* button, std::initializer_list<QString> texts) {
    // The style sheet's font reaches the button when it is polished; measured earlier, the text
    // would be sized in the default font and could be cut off.
    button->ensurePolished();
    const QFontMetrics metrics = button->fontMetrics();
    int widest = 0;
    for (const QString& text : texts) widest = std::max(widest, metrics.horizontalAdvance(text));
    // This makes 46 px in all: a widest text of 100 px gives a button 146 px wide.
    constexpr int kPaddingAndBorder = 2 * 18 + 2 + 8;  // the style's padding, its border and a little air
    button->setFixedWidth(widest + kPaddingAndBorder);
}

}  // namespace

// |account| is kept as a plain pointer and must outlive the dialog. With a null one the form opens
// signed out, and submit() and _logout() return at once.
OrvuAccountDialog::OrvuAccountDialog(OrvuAccount* account, QWidget* parent) : QDialog(parent), _account(account) {
    const QString title = QStringLiteral("Orvu Hesabı");
    setWindowTitle(title);
    setModal(true);
    setMinimumWidth(420);
    // Set before the widgets are measured further down, since the label height and the button
    // widths depend on its fonts.
    setStyleSheet(QString::fromLatin1(DIALOG_STYLE));

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(26, 24, 26, 22);
    column->setSpacing(12);

    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setStyleSheet(QStringLiteral("font-size: 19px; font-weight: 800;"));
    column->addWidget(heading);

    auto* description = new QLabel(
        QStringLiteral("Hesabınıza giriş yapın; kaldığınız yer televizyon ve telefonla ortak olsun. "
                       "Televizyonda bıraktığınız bölüm burada kaldığı yerden devam eder."),
        this);
    description->setTextFormat(Qt::PlainText);
    description->setWordWrap(true);
    description->setStyleSheet(QStringLiteral("font-size: 12px; color: #9aa0a6;"));
    column->addWidget(description);
    column->addSpacing(6);

    _email_edit = new QLineEdit(this);
    _email_edit->setPlaceholderText(QStringLiteral("E-posta adresiniz"));
    _email_edit->setMinimumHeight(38);
    column->addWidget(_email_edit);

    _password_edit = new QLineEdit(this);
    _password_edit->setPlaceholderText(QStringLiteral("Şifreniz"));
    _password_edit->setEchoMode(QLineEdit::Password);
    _password_edit->setMinimumHeight(38);
    column->addWidget(_password_edit);

    _register_check = new QCheckBox(QStringLiteral("Yeni hesap oluştur"), this);
    column->addWidget(_register_check);

    _status_label = new QLabel(this);
    _status_label->setTextFormat(Qt::PlainText);
    _status_label->setWordWrap(true);
    _status_label->setStyleSheet(QStringLiteral("font-size: 12px; color: #ff8a80;"));
    _status_label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // The error line has its room kept, shown or not (two lines, the longest
    // message's), so that it never moves or squeezes the controls around it.
    _status_label->ensurePolished();
    _status_label->setFixedHeight(2 * _status_label->fontMetrics().lineSpacing());
    QSizePolicy keep_room = _status_label->sizePolicy();
    keep_room.setRetainSizeWhenHidden(true);
    _status_label->setSizePolicy(keep_room);
    _status_label->hide();
    column->addWidget(_status_label);
    column->addSpacing(4);

    auto* buttons = new QHBoxLayout();
    buttons->addStretch(1);
    _close_button = new QPushButton(QStringLiteral("Kapat"), this);
    // Buttons in a QDialog are auto-default, so with the focus here Enter would close the window;
    // turned off, Enter stays with the submit button.
    _close_button->setAutoDefault(false);
    _close_button->setMinimumHeight(36);
    _submit_button = new QPushButton(QStringLiteral("Giriş Yap"), this);
    _submit_button->setDefault(true);
    _submit_button->setMinimumHeight(36);
    // Fixed widths: the submit button fits the longest of its texts, so the
    // waiting text neither widens it nor moves "Kapat".
    fix_button_width(_close_button, {_close_button->text()});
    fix_button_width(_submit_button, {QStringLiteral("Giriş Yap"), QStringLiteral("Hesap Oluştur"),
                                     QStringLiteral("Çıkış Yap"), QStringLiteral("Lütfen bekleyin...")});
    buttons->addWidget(_close_button);
    buttons->addWidget(_submit_button);
    column->addLayout(buttons);

    connect(_close_button, &QPushButton::clicked, this, &QDialog::reject);
    // The signed-in form keeps its sign-out text whatever the box says; otherwise the text follows
    // the choice between login and register.
    connect(_register_check, &QCheckBox::toggled, this, [this] {
        if (!_signed_in_form)
            _submit_button->setText(_idle_button_text());
    });
    // Return also travels on to the dialog's default button. Once the first trigger has started a
    // request, submit() ignores a second one because _busy is set.
    connect(_password_edit, &QLineEdit::returnPressed, this, [this] {
        if (!_signed_in_form)
            submit();
    });
    // The meaning of the button is decided at the click, not at construction, so one connection
    // serves both forms.
    connect(_submit_button, &QPushButton::clicked, this, [this] {
        if (_signed_in_form)
            _logout();
        else
            submit();
    });

    _notice = [](QWidget* parent_widget, const QString& notice_title, const QString& text) {
        ModernConfirmDialog::info(parent_widget, notice_title, text);
    };
    // Comes last because it changes widgets that must already exist.
    if (_account && _account->is_logged_in())
        _show_logged_in();
}

QString OrvuAccountDialog::_idle_button_text() const {
    return _register_check->isChecked() ? QStringLiteral("Hesap Oluştur") : QStringLiteral("Giriş Yap");
}

int OrvuAccountDialog::exec_() { return exec() == QDialog::Accepted ? 1 : 0; }

// Turns the form into the sign-out form. Nothing turns it back: a sign-out ends by closing the
// dialog, and a new sign-in needs a new one.
void OrvuAccountDialog::_show_logged_in() {
    _signed_in_form = true;
    _email_edit->setText(_account ? _account->email() : QString());
    _email_edit->setEnabled(false);
    _password_edit->hide();
    _register_check->hide();
    _submit_button->setText(QStringLiteral("Çıkış Yap"));
}

void OrvuAccountDialog::show_error(const QString& code) {
    _status_label->setText(account_message_for(code));
    _status_label->show();
}

OrvuAccountDialog::~OrvuAccountDialog() { _end_worker(); }

// Raises the flag before waiting; without it the GUI thread could be held for the request's whole
// time limit. Before the first request there is no flag and the empty future returns at once.
void OrvuAccountDialog::_end_worker() {
    if (_cancel)
        _cancel->store(true);
    _worker.waitForFinished();  // a cancelled transfer ends within a few ms
}

// accept() and reject() both end up here. A running request is told to stop but not waited for, so
// the window closes at once; the next _start or the destructor does the waiting.
void OrvuAccountDialog::done(int result) {
    if (_busy) {
        ++_request_id;  // its answer, when it comes, changes nothing
        if (_cancel)
            _cancel->store(true);
        // Needed here because the dropped answer returns before it would end the waiting state,
        // and a dialog opened again would stay busy.
        _set_waiting(false);
    }
    QDialog::done(result);
}

void OrvuAccountDialog::_set_waiting(bool waiting) {
    _busy = waiting;
    _submit_button->setEnabled(!waiting);
    if (waiting)
        _submit_button->setText(QStringLiteral("Lütfen bekleyin..."));
    else
        _submit_button->setText(_signed_in_form ? QStringLiteral("Çıkış Yap") : _idle_button_text());
}

void OrvuAccountDialog::_start(AccountCall call, Reply then) {
    _end_worker();  // the previous request has answered; its thread is ending
    _set_waiting(true);
    // The number is captured by value with the answer's handler: a request started as 1 finds 2
    // after the dialog was closed, and its answer is dropped.
    const unsigned id = ++_request_id;
    // A new flag for this request: _end_worker has just set the previous one to true, and reusing
    // it would cancel this transfer at its start.
    _cancel = std::make_shared<std::atomic<bool>>(false);
    // The request holds a bare pointer, so the work below also captures the shared pointer; the
    // flag then lives until the work ends, even if _cancel is replaced.
    call.request.cancel = _cancel.get();
    // The work never touches the dialog: its answer comes back through a
    // watcher the dialog owns (whose destructor waits for the work first).
    _worker = start_background([cancel = _cancel, call = std::move(call)]() -> std::pair<bool, ordered_json> {
        const auto [ok, reply] = OrvuAccount::run_call(call);
        return {ok, reply};
    });
    auto* watcher = new QFutureWatcher<std::pair<bool, ordered_json>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, id, then = std::move(then)] {
        watcher->deleteLater();
        if (id != _request_id || background_work_stopped())
            return;
        const auto [ok, reply] = watcher->result();
        // Waiting ends before the callback runs, because the callback may close the dialog, and
        // done() would treat a still busy dialog as an abandoned request.
        _set_waiting(false);
        then(ok, reply);
    });
    // Given to the watcher after the connection is made, so that a request which ends at once
    // still has its finished signal handled.
    watcher->setFuture(_worker);
}

void OrvuAccountDialog::submit() {
    if (!_account || _busy || !_submit_button->isEnabled())
        return;
    // The e-mail loses spaces around it, while the password is taken exactly as typed, since
    // spaces may belong to it.
    const QString email = _email_edit->text().trimmed();
    const QString password = _password_edit->text();
    if (email.isEmpty() || password.isEmpty()) {
        _status_label->setText(QStringLiteral("E-posta ve şifre gerekli."));
        _status_label->show();
        return;
    }
    _status_label->hide();
    const QString operation = _register_check->isChecked() ? QStringLiteral("register") : QStringLiteral("login");
    // The reply is taken into the account inside this callback, so a sign-in whose dialog was
    // closed before the answer leaves the account as it was.
    _start(_account->sign_in_call(operation, email, password), [this](bool ok, const ordered_json& reply) {
        const auto [signed_in, code] = _account->finish_sign_in(ok, reply);
        if (signed_in)
            accept();
        else
            show_error(code);
    });
}

void OrvuAccountDialog::_logout() {
    if (!_account || _busy)
        return;
    // Signed out here at once: the service hears of it with the token taken
    // just before, and closing the dialog while it does changes nothing.
    std::optional<AccountCall> call = _account->logout_call();
    _account->clear_sign_in();
    // The notice may run an event loop of its own, in which the dialog can be deleted; the
    // QPointer then turns null and accept() is not called on a dead object.
    auto finish = [this] {
        QPointer<OrvuAccountDialog> self(this);
        if (_notice)
            _notice(this, QStringLiteral("Orvu Hesabı"), QStringLiteral("Çıkış yapıldı."));
        if (self)
            accept();
    };
    // With no token held there is nothing to send, so the notice and the closing follow directly,
    // without a waiting state.
    if (!call) {
        finish();
        return;
    }
    // The service's answer does not matter: signed out here either way.
    _start(std::move(*call), [finish](bool, const ordered_json&) { finish(); });
}

}  // namespace orvu
