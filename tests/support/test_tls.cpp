// A self-signed certificate for loopback https peers, made with OpenSSL.
#include "fake_http.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

namespace orvu::test {

namespace {

// Throws, so the checks that call it need no return after them.
void fail(const char* what) { throw std::runtime_error(std::string("loopback certificate: ") + what); }

void add_extension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    // Issuer and subject are the same certificate, as it signs itself.
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext) fail("extension");
    // X509_add_ext stores a copy, so the extension made here is still freed below; -1 appends it.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

}  // namespace

TlsFiles make_loopback_certificate(const std::string& dir) {
    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), &EVP_PKEY_free);
    if (!key) fail("key");
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), &X509_free);
    // The field counts from zero: 2 means X.509 v3, the version that allows extensions.
    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    // Starting an hour in the past keeps a small clock difference from making the certificate not
    // yet valid; it ends seven days from now.
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 7 * 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);
    // Clients check the host against these names, and an address matches only an IP entry, so both
    // forms of loopback are listed.
    add_extension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost");
    add_extension(cert.get(), NID_basic_constraints, "critical,CA:TRUE");
    // Signing comes last because the signature covers every field set above.
    if (!X509_sign(cert.get(), key.get(), EVP_sha256())) fail("sign");

    TlsFiles files{dir + "/loopback-cert.pem", dir + "/loopback-key.pem"};
    FILE* c = std::fopen(files.cert.c_str(), "wb");
    if (!c) fail("cannot write the certificate");
    const bool cert_ok = PEM_write_X509(c, cert.get()) == 1;
    std::fclose(c);
    FILE* k = std::fopen(files.key.c_str(), "wb");
    if (!k) fail("cannot write the key");
    const bool key_ok = PEM_write_PrivateKey(k, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1;
    std::fclose(k);
    // Checked only after both files are closed, so a failed write leaks no handle.
    if (!cert_ok || !key_ok) fail("PEM");
    return files;
}

}  // namespace orvu::test
