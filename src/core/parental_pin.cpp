/*
 * Stores the parental PIN as a salted libsodium hash in the settings and checks entries against
 * it. A stored value may be absent, a plain four-digit PIN (string or integer) or a hash, and both
 * checks first turn it into text and then branch on that form. Saving validates, hashes, sets and
 * writes in that order, so a bad PIN or failed hash leaves the settings untouched.
 */
#include "core/parental_pin.h"

#include "core/settings_manager.h"

#include <sodium.h>

namespace orvu {

bool is_pin_format(const QString& text) {
    if (text.size() != 4) return false;
    for (const QChar ch : text) {
        // Compares with ASCII digits only, so digits of other scripts are refused.
        if (ch < QLatin1Char('0') || ch > QLatin1Char('9')) return false;
    }
    return true;
}

QString make_protected_pin(const QString& pin) {
    // sodium_init returns 1 when already initialised, so repeated calls are fine; only a negative
    // result is failure.
    if (sodium_init() < 0) return QString();
    const QByteArray secret = pin.toUtf8();
    char out[crypto_pwhash_STRBYTES] = {};
    if (crypto_pwhash_str(out, secret.constData(), static_cast<unsigned long long>(secret.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0) {
        return QString();
    }
    return QString::fromLatin1(out);
}

bool is_protected_pin(const QString& stored) { return stored.startsWith(QLatin1String("$argon2")); }

bool pin_matches(const QString& entered, const ordered_json& stored) {
    QString text;
    if (stored.is_null()) {
        text = QString::fromLatin1(DEFAULT_PARENTAL_PIN);
    } else if (stored.is_string()) {
        text = QString::fromStdString(stored.get<std::string>());
    } else if (stored.is_number_integer()) {
        text = QString::number(stored.get<long long>());
    } else {
        return false;
    }
    // A plain PIN is compared as text: stored integer 1234 becomes "1234" and matches, while 42
    // becomes "42", fits neither form and matches nothing.
    if (is_pin_format(text)) return entered == text;
    if (!is_protected_pin(text) || entered.isEmpty()) return false;
    if (sodium_init() < 0) return false;
    const QByteArray hash = text.toLatin1();
    // STRBYTES counts the terminating zero, so a longer text cannot be a hash from
    // crypto_pwhash_str.
    if (hash.size() >= static_cast<int>(crypto_pwhash_STRBYTES)) return false;
    const QByteArray secret = entered.toUtf8();
    return crypto_pwhash_str_verify(hash.constData(), secret.constData(),
                                    static_cast<unsigned long long>(secret.size())) == 0;
}

bool pin_was_chosen(const ordered_json& stored) {
    QString text;
    if (stored.is_string())
        text = QString::fromStdString(stored.get<std::string>());
    else if (stored.is_number_integer())
        text = QString::number(stored.get<long long>());
    if (is_pin_format(text)) return text != QLatin1String(DEFAULT_PARENTAL_PIN);
    // A hash counts as chosen even if made from the default PIN; null leaves the text empty and
    // gives false.
    return is_protected_pin(text);
}

ordered_json stored_parental_pin() {
    return SettingsManager::instance().get(QString::fromLatin1(PARENTAL_PIN_KEY), nullptr);
}

SaveResult store_parental_pin(const QString& pin) {
    if (!is_pin_format(pin)) return {false, QStringLiteral("PIN format")};
    const QString protected_pin = make_protected_pin(pin);
    if (protected_pin.isEmpty()) return {false, QStringLiteral("PIN hashing failed")};

    SettingsManager& settings = SettingsManager::instance();
    const QString key = QString::fromLatin1(PARENTAL_PIN_KEY);
    // Read before set overwrites it, for the rollback below; null if none was stored.
    const ordered_json previous = settings.get(key, nullptr);
    settings.set(key, protected_pin.toStdString());
    SaveResult saved = settings.save();
    if (!saved.ok) {
        // Keep memory in step with the file, which still holds the old PIN.
        settings.set(key, previous);
        if (saved.error.isEmpty()) saved.error = QStringLiteral("settings not saved");
    }
    return saved;
}

}  // namespace orvu
