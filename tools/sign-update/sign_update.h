#pragma once
// The maker's update-signing tool, orvu-sign-update: a new Ed25519 key pair
// (the secret half in a 0600 file, the public half printed for the build
// setting ORVU_UPDATE_PUBLIC_KEY), a detached signature over a whole package
// (the manifest's "signature"), and the program's own check of one.
// Not installed with the program.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdio>

namespace orvu {

// The first line of a secret key file; the second is the Base64 of the
// 64-byte libsodium secret key (seed followed by the public key).
extern const char* const SIGN_KEY_FILE_HEADER;  // "orvu-update-secret-key-ed25519"

// A secret key in guarded memory (sodium_malloc), wiped when it goes.
class SecretKey final {
public:
    SecretKey();
    ~SecretKey();
    SecretKey(const SecretKey&) = delete;
    SecretKey& operator=(const SecretKey&) = delete;
    bool valid() const { return _bytes != nullptr; }
    unsigned char* data() { return _bytes; }
    const unsigned char* data() const { return _bytes; }
    // The public half (32 bytes), as the build setting takes it: Base64.
    QString public_key_base64() const;

private:
    unsigned char* _bytes = nullptr;
};

// Creates |path| (mode 0600, never over an existing file) with a new key;
// "" on success and *public_key_base64 set, else the reason.
QString write_new_secret_key(const QString& path, QString* public_key_base64);

// Reads a key file written by write_new_secret_key; "" on success, else why
// the file is refused (missing, open to others, not a key file, damaged).
QString read_secret_key(const QString& path, SecretKey* key);

// The Base64 detached signature of the whole file at |package|; "" on success.
QString sign_package(const SecretKey& key, const QString& package, QString* signature_base64);

// The program's check of a signed package: the signature over the whole file,
// then its contents (the zip guards, the program file, a VERSION entry).
// "" when the program would accept it; *version gets the package's version.
QString verify_signed_package(const QString& public_key_base64, const QString& signature_base64,
                              const QString& package, QString* version = nullptr);

// The command line: keygen / sign / verify. Results go to |out|, messages to
// |err|; returns the exit code. The secret key is never written to either.
int run_sign_tool(const QStringList& args, std::FILE* out, std::FILE* err);

}  // namespace orvu
