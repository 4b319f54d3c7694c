/*
 * Builds a self-signed P-256 certificate in memory with OpenSSL, then writes its private key and
 * itself as PEM files. The order matters: the public key comes before the extensions, and the
 * signature after every field. Files are opened only after signing, so a failure before that
 * leaves existing ones untouched. Each failure returns its text at once, and the owning pointers
 * free what was made.
 */
#include "certificate.h"

#include <fcntl.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

namespace maker {
namespace {

template <class T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Key = std::unique_ptr<EVP_PKEY, Deleter<EVP_PKEY, EVP_PKEY_free>>;
using Cert = std::unique_ptr<X509, Deleter<X509, X509_free>>;
using Number = std::unique_ptr<BIGNUM, Deleter<BIGNUM, BN_free>>;

struct FileClose {
    void operator()(std::FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// The mode is given at creation, so a new key file is not open to others even briefly. Returns
// null on failure.
File OpenForWrite(const std::filesystem::path& path, mode_t mode) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        return nullptr;
    File file(::fdopen(fd, "w"));
    if (!file)
        ::close(fd);
    return file;
}

// The certificate is both issuer and subject because it signs itself. The "hash" value is computed
// from its public key, which must be set before.
bool AddExtension(X509* cert, int nid, const char* value) {
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    if (!ext)
        return false;
    // X509_add_ext stores a copy, so ours is freed whether or not it was added.
    const bool added = X509_add_ext(cert, ext, -1) == 1;
    X509_EXTENSION_free(ext);
    return added;
}

}  // namespace

std::string MakeSelfSignedCertificate(const std::filesystem::path& certFile,
                                      const std::filesystem::path& keyFile) {
    Key key(EVP_EC_gen("P-256"));
    Cert cert(X509_new());
    Number serial(BN_new());
    if (!key || !cert || !serial)
        return "OpenSSL could not allocate the key or certificate";
    // Version 2 means X.509 v3, which extensions need. Validity starts an hour back, for clients
    // whose clock is slightly behind, and ends in 730 days.
    if (BN_rand(serial.get(), 120, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) != 1 ||
        !BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) ||
        X509_set_version(cert.get(), 2) != 1 || !X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) ||
        !X509_gmtime_adj(X509_getm_notAfter(cert.get()), 2L * 365 * 24 * 3600) ||
        X509_set_pubkey(cert.get(), key.get()) != 1) {
        return "OpenSSL could not fill in the certificate";
    }
    X509_NAME* name = X509_get_subject_name(cert.get());
    if (X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC,
                                   reinterpret_cast<const unsigned char*>("Tumbrix maker dev server"), -1, -1,
                                   0) != 1 ||
        X509_set_issuer_name(cert.get(), name) != 1) {
        return "OpenSSL could not name the certificate";
    }
    // Trusted as its own authority by the client's extra CA file, so it is marked as a CA as well.
    if (!AddExtension(cert.get(), NID_basic_constraints, "critical,CA:TRUE") ||
        !AddExtension(cert.get(), NID_key_usage, "critical,digitalSignature,keyCertSign") ||
        !AddExtension(cert.get(), NID_ext_key_usage, "serverAuth") ||
        !AddExtension(cert.get(), NID_subject_key_identifier, "hash") ||
        !AddExtension(cert.get(), NID_subject_alt_name, "IP:127.0.0.1,DNS:localhost")) {
        return "OpenSSL could not add the certificate's extensions";
    }
    // Returns the signature's length, so 0 is the failure.
    if (X509_sign(cert.get(), key.get(), EVP_sha256()) == 0)
        return "OpenSSL could not sign the certificate";

    // The key is written without a passphrase. A buffered write may fail only when flushed, and
    // the deleter drops the result of fclose, so the flush is checked.
    File keyOut = OpenForWrite(keyFile, 0600);
    if (!keyOut ||
        PEM_write_PrivateKey(keyOut.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1 ||
        std::fflush(keyOut.get()) != 0) {
        return "cannot write the key to " + keyFile.string();
    }
    File certOut = OpenForWrite(certFile, 0644);
    if (!certOut || PEM_write_X509(certOut.get(), cert.get()) != 1 || std::fflush(certOut.get()) != 0) {
        return "cannot write the certificate to " + certFile.string();
    }
    return {};
}

}  // namespace maker
