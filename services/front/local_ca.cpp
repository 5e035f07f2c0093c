/*
 * Provides the TLS keys and certificates, reusing those on disk where they still serve.
 * EnsureTlsFiles loads or makes the CA, then the server key, and then tests the server certificate
 * against both, issuing another only when that test fails. The order matters: the certificate
 * carries the server's public key and is signed with the CA's private key. OpenSSL objects are
 * owned by smart pointers, and a failed step in making one throws through Check.
 */
#include "services/front/local_ca.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>
#include <sys/stat.h>

#include <memory>
#include <stdexcept>
#include <system_error>
#include <tuple>
#include <utility>

#include "services/store/file_io.h"

namespace {

// One overload for each OpenSSL type, so a unique_ptr picks the matching free function by its
// pointer type.
struct OpenSslFree {
  void operator()(X509* p) const { X509_free(p); }
  void operator()(EVP_PKEY* p) const { EVP_PKEY_free(p); }
  void operator()(BIO* p) const { BIO_free(p); }
  void operator()(BIGNUM* p) const { BN_free(p); }
  void operator()(X509_EXTENSION* p) const { X509_EXTENSION_free(p); }
};
using CertPtr = std::unique_ptr<X509, OpenSslFree>;
using KeyPtr = std::unique_ptr<EVP_PKEY, OpenSslFree>;
using BioPtr = std::unique_ptr<BIO, OpenSslFree>;

constexpr long kCaDays = 3650;
constexpr long kServerDays = 825;

void Check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("certificate set-up failed: ") + what);
}

// Null means either that the file did not open or that it holds no PEM certificate. The caller
// decides what follows: LoadCa throws, while EnsureTlsFiles issues a new server certificate.
CertPtr ReadCert(const std::filesystem::path& path) {
  BioPtr bio(BIO_new_file(path.c_str(), "r"));
  if (!bio) return nullptr;
  return CertPtr(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr));
}

KeyPtr ReadKey(const std::filesystem::path& path) {
  BioPtr bio(BIO_new_file(path.c_str(), "r"));
  if (!bio) return nullptr;
  return KeyPtr(PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr));
}

// X509_cmp_current_time returns a negative number for a past time, a positive one for a future
// time and 0 on error, so a date it cannot read counts as not current.
bool IsCurrent(X509* cert) {
  return X509_cmp_current_time(X509_get0_notBefore(cert)) < 0 &&
         X509_cmp_current_time(X509_get0_notAfter(cert)) > 0;
}

// symlink_status does not follow links, so a dangling link counts as existing. For a key or the CA
// this ends in an error instead of a new file taking the link's place.
bool Exists(const std::filesystem::path& path) {
  std::error_code error;
  return std::filesystem::exists(std::filesystem::symlink_status(path, error));
}

[[noreturn]] void Refuse(const std::filesystem::path& path, const std::string& problem) {
  throw std::runtime_error(path.string() + " " + problem +
                           ". Every client trusts the local CA: repair it, or move ca.pem and "
                           "ca.key away to make a new CA that clients must trust anew");
}

// The existing CA, whole and usable, or an exception naming what is wrong with it.
std::pair<CertPtr, KeyPtr> LoadCa(const TlsFiles& files) {
  // Reached when at least one of the two files was found, so a missing one means half a pair,
  // which is reported and not completed.
  if (!Exists(files.caCert)) Refuse(files.caCert, "is missing while ca.key exists");
  if (!Exists(files.caKey)) Refuse(files.caKey, "is missing while ca.pem exists");
  CertPtr ca = ReadCert(files.caCert);
  if (!ca) Refuse(files.caCert, "cannot be read as a PEM certificate");
  KeyPtr key = ReadKey(files.caKey);
  if (!key) Refuse(files.caKey, "cannot be read as a PEM private key");
  if (X509_check_private_key(ca.get(), key.get()) != 1) {
    Refuse(files.caKey, "does not belong to ca.pem");
  }
  if (!IsCurrent(ca.get())) Refuse(files.caCert, "is expired or not yet valid");
  // X509_check_ca returns 0 for a certificate that is no CA and different positive values for the
  // kinds of CA it recognises.
  if (X509_check_ca(ca.get()) < 1) Refuse(files.caCert, "is not a certificate authority");
  return {std::move(ca), std::move(key)};
}

bool ServerUsable(X509* cert, EVP_PKEY* key, X509* ca, const std::string& region) {
  if (!cert || !key || X509_check_private_key(cert, key) != 1 || !IsCurrent(cert) ||
      X509_verify(cert, X509_get0_pubkey(ca)) != 1 ||
      X509_check_ip_asc(cert, "127.0.0.1", 0) != 1) {
    return false;
  }
  for (const std::string& name : ServerHostNames(region)) {
    // X509_check_host wants a host name, not a pattern, so a wildcard is tested through a sample:
    // "*.r1.localhost" becomes "any.r1.localhost".
    std::string probe = name[0] == '*' ? "any" + name.substr(1) : name;
    if (X509_check_host(cert, probe.c_str(), probe.size(), 0, nullptr) != 1) return false;
  }
  return true;
}

KeyPtr NewKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  Check(key != nullptr, "key generation");
  return key;
}

// The context supplies both certificates because "hash" is computed from the key in cert and
// "keyid" is taken from issuer. The public key must therefore be set before this is called.
void AddExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  std::unique_ptr<X509_EXTENSION, OpenSslFree> ext(
      X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str()));
  // X509_add_ext stores a copy, so ext still frees its own object; -1 appends it after the
  // extensions already there.
  Check(ext && X509_add_ext(cert, ext.get(), -1) == 1, "extension");
}

// An unsigned certificate for key, named commonName, issued by issuer (null: self-issued).
CertPtr NewCert(EVP_PKEY* key, const char* commonName, X509* issuer, long days) {
  CertPtr cert(X509_new());
  Check(cert != nullptr, "certificate");
  // The field counts from zero: 2 means X.509 version 3, the one that allows extensions.
  Check(X509_set_version(cert.get(), 2) == 1, "version");
  std::unique_ptr<BIGNUM, OpenSslFree> serial(BN_new());
  // 127 random bits fit 16 bytes with the sign bit clear, and make two equal serials from one CA
  // very unlikely.
  Check(serial && BN_rand(serial.get(), 127, BN_RAND_TOP_ANY, BN_RAND_BOTTOM_ANY) == 1 &&
            BN_to_ASN1_INTEGER(serial.get(), X509_get_serialNumber(cert.get())) != nullptr,
        "serial number");
  // Validity starts an hour back, so a client whose clock runs a little behind does not find the
  // certificate not yet valid.
  Check(X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600) != nullptr &&
            X509_gmtime_adj(X509_getm_notAfter(cert.get()), days * 24 * 3600) != nullptr,
        "validity");
  X509_NAME* name = X509_get_subject_name(cert.get());
  auto addEntry = [name](const char* field, const char* value) {
    return X509_NAME_add_entry_by_txt(name, field, MBSTRING_UTF8,
                                      reinterpret_cast<const unsigned char*>(value), -1, -1,
                                      0) == 1;
  };
  Check(addEntry("O", "PelornOCR local services") && addEntry("CN", commonName), "subject");
  // When self-issued, the subject is copied as the issuer, so its entries must have been added by
  // now.
  X509* signer = issuer ? issuer : cert.get();
  Check(X509_set_issuer_name(cert.get(), X509_get_subject_name(signer)) == 1, "issuer");
  Check(X509_set_pubkey(cert.get(), key) == 1, "public key");
  return cert;
}

// The signature covers the whole content, so this comes after the last AddExtension. X509_sign
// returns the signature's size, hence the test for more than 0.
void Sign(X509* cert, EVP_PKEY* key) { Check(X509_sign(cert, key, EVP_sha256()) > 0, "signature"); }

std::string CertPem(X509* cert) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  Check(bio && PEM_write_bio_X509(bio.get(), cert) == 1, "certificate encoding");
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  // data points into the BIO's own buffer, so the text is copied before bio is freed on return.
  return std::string(data, static_cast<std::size_t>(size));
}

std::string KeyPem(EVP_PKEY* key) {
  BioPtr bio(BIO_new(BIO_s_mem()));
  // The null cipher writes the key unencrypted; its protection is the 0600 mode the callers pass
  // when storing it.
  Check(bio && PEM_write_bio_PrivateKey(bio.get(), key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "key encoding");
  char* data = nullptr;
  long size = BIO_get_mem_data(bio.get(), &data);
  return std::string(data, static_cast<std::size_t>(size));
}

}  // namespace

// Used both for issuing and by ServerUsable, so after a change of region the stored certificate
// fails the test and is replaced.
std::vector<std::string> ServerHostNames(const std::string& region) {
  return {"localhost", "*." + region + ".localhost", "iam." + region + ".localhost",
          "ocr." + region + ".localhost"};
}

TlsFiles EnsureTlsFiles(const std::filesystem::path& folder, const std::string& region) {
  TlsFiles files{folder / "ca.pem", folder / "ca.key", folder / "server.pem",
                 folder / "server.key"};
  CertPtr ca;
  KeyPtr caKey;
  if (!Exists(files.caCert) && !Exists(files.caKey)) {
    caKey = NewKey();
    ca = NewCert(caKey.get(), "PelornOCR local CA", nullptr, kCaDays);
    // pathlen:0 lets this CA sign server certificates but no further CA below it.
    AddExtension(ca.get(), ca.get(), NID_basic_constraints, "critical,CA:TRUE,pathlen:0");
    AddExtension(ca.get(), ca.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
    AddExtension(ca.get(), ca.get(), NID_subject_key_identifier, "hash");
    Sign(ca.get(), caKey.get());
    // If the process stops between these two writes, ca.key stands alone, and the next start
    // reports that through LoadCa instead of making a second CA.
    WriteFileAtomically(files.caKey, KeyPem(caKey.get()), 0600);
    WriteFileAtomically(files.caCert, CertPem(ca.get()), 0644);
  } else {
    std::tie(ca, caKey) = LoadCa(files);
    chmod(files.caKey.c_str(), 0600);
  }

  KeyPtr serverKey;
  if (Exists(files.serverKey)) {
    serverKey = ReadKey(files.serverKey);
    if (!serverKey) {
      throw std::runtime_error(files.serverKey.string() +
                               " cannot be read as a PEM private key. Repair it, or move it "
                               "away to make a new one");
    }
    chmod(files.serverKey.c_str(), 0600);
  } else {
    serverKey = NewKey();
    WriteFileAtomically(files.serverKey, KeyPem(serverKey.get()), 0600);
  }
  // The certificate is public and signed by the CA: a new one for the same key is harmless.
  CertPtr server = ReadCert(files.serverCert);
  if (ServerUsable(server.get(), serverKey.get(), ca.get(), region)) return files;

  server = NewCert(serverKey.get(), "localhost", ca.get(), kServerDays);
  std::string altNames = "IP:127.0.0.1";
  for (const std::string& name : ServerHostNames(region)) altNames += ",DNS:" + name;
  AddExtension(server.get(), ca.get(), NID_basic_constraints, "critical,CA:FALSE");
  AddExtension(server.get(), ca.get(), NID_key_usage, "critical,digitalSignature");
  AddExtension(server.get(), ca.get(), NID_ext_key_usage, "serverAuth");
  AddExtension(server.get(), ca.get(), NID_subject_key_identifier, "hash");
  // Copied from the CA's subject key identifier, which is why a new CA gets that extension before
  // it is signed.
  AddExtension(server.get(), ca.get(), NID_authority_key_identifier, "keyid");
  AddExtension(server.get(), ca.get(), NID_subject_alt_name, altNames);
  Sign(server.get(), caKey.get());
  WriteFileAtomically(files.serverCert, CertPem(server.get()), 0644);
  return files;
}
