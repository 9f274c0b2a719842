/*
 * Makes P-256 keys and X.509 v3 certificates with OpenSSL for the test servers. There are two
 * kinds: a self-signed CA certificate, written as PEM into a new temporary directory, and server
 * leaf certificates signed either by that CA or by their own key. makeCertificate fills the common
 * fields: a random serial, a validity window relative to now, the public key and the CN. Each
 * caller then sets the issuer name, adds extensions through addExtension, and signs last. The
 * authority owns its key and certificate, and its destructor deletes the directory holding the PEM
 * file.
 */
#include "tools/testserver/test_ca.h"

#include <openssl/ec.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <stdexcept>

namespace testserver {
namespace {

// Turns the failure of any OpenSSL step into a runtime_error naming that step, so the builders
// below need no error returns.
void check(bool ok, const char* what) {
  if (!ok) throw std::runtime_error(std::string("test CA: ") + what + " failed");
}

void addExtension(X509* cert, X509* issuer, int nid, const std::string& value) {
  X509V3_CTX ctx;
  X509V3_set_ctx_nodb(&ctx);
  // The context names both issuer and subject so that extension values that depend on the
  // certificates, such as "hash" for the subject key identifier, can be worked out.
  X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
  X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value.c_str());
  check(ext != nullptr, "extension");
  // X509_add_ext stores its own copy, so the extension built here is freed straight after.
  X509_add_ext(cert, ext, -1);
  X509_EXTENSION_free(ext);
}

X509Ptr makeCertificate(EVP_PKEY* subjectKey, const std::string& commonName, long notBefore, long notAfter) {
  X509Ptr cert(X509_new());
  check(cert != nullptr, "X509_new");
  // The version field counts from zero: 2 means X.509 v3, which the extensions require.
  X509_set_version(cert.get(), 2);
  // A random 64-bit serial keeps certificates of one run apart.
  unsigned char serial[8];
  FILE* urandom = std::fopen("/dev/urandom", "rb");
  check(urandom && std::fread(serial, 1, sizeof serial, urandom) == sizeof serial, "serial");
  std::fclose(urandom);
  // Clearing the top bit keeps the DER integer positive, for example a first byte of 0xF3 becomes
  // 0x73.
  serial[0] &= 0x7f;
  BIGNUM* bn = BN_bin2bn(serial, sizeof serial, nullptr);
  BN_to_ASN1_INTEGER(bn, X509_get_serialNumber(cert.get()));
  BN_free(bn);
  // Offsets are seconds from now: the option defaults of -3600 and 86400 make a certificate valid
  // from an hour ago until a day ahead.
  X509_gmtime_adj(X509_getm_notBefore(cert.get()), notBefore);
  X509_gmtime_adj(X509_getm_notAfter(cert.get()), notAfter);
  X509_set_pubkey(cert.get(), subjectKey);
  X509_NAME* name = X509_get_subject_name(cert.get());
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_UTF8,
                             reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
  return cert;
}

std::string subjectAltNames(const CertificateOptions& options) {
  std::string san;
  for (const auto& dns : options.dnsNames) san += (san.empty() ? "" : ",") + std::string("DNS:") + dns;
  for (const auto& ip : options.ipAddresses) san += (san.empty() ? "" : ",") + std::string("IP:") + ip;
  return san;
}

TestCertificate makeLeaf(const CertificateOptions& options, X509* issuer, EVP_PKEY* issuerKey) {
  TestCertificate leaf;
  leaf.key = makeKey();
  std::string cn = !options.dnsNames.empty() ? options.dnsNames.front()
                   : !options.ipAddresses.empty() ? options.ipAddresses.front() : "test";
  leaf.certificate = makeCertificate(leaf.key.get(), cn, options.notBeforeOffsetSeconds,
                                     options.notAfterOffsetSeconds);
  // Without an issuer the leaf is self-signed: its own subject becomes the issuer name, and below
  // its own key signs it.
  X509* signer = issuer ? issuer : leaf.certificate.get();
  X509_set_issuer_name(leaf.certificate.get(), X509_get_subject_name(signer));
  addExtension(leaf.certificate.get(), signer, NID_basic_constraints, "critical,CA:FALSE");
  addExtension(leaf.certificate.get(), signer, NID_key_usage, "critical,digitalSignature,keyEncipherment");
  addExtension(leaf.certificate.get(), signer, NID_ext_key_usage, "serverAuth");
  std::string san = subjectAltNames(options);
  if (!san.empty()) addExtension(leaf.certificate.get(), signer, NID_subject_alt_name, san);
  // Signing must come after every field and extension, because the signature covers them all.
  check(X509_sign(leaf.certificate.get(), issuerKey ? issuerKey : leaf.key.get(), EVP_sha256()) > 0, "sign");
  return leaf;
}

}  // namespace

KeyPtr makeKey() {
  KeyPtr key(EVP_EC_gen("P-256"));
  check(key != nullptr, "EVP_EC_gen");
  return key;
}

TestCertificate makeSelfSigned(const CertificateOptions& options) { return makeLeaf(options, nullptr, nullptr); }

TestCertificateAuthority::TestCertificateAuthority(const std::string& commonName) {
  key_ = makeKey();
  // The CA is valid from an hour ago to 7 * 86400 = 604800 seconds ahead, a week against the leaf
  // default of a day.
  certificate_ = makeCertificate(key_.get(), commonName, -3600, 7 * 86400);
  X509_set_issuer_name(certificate_.get(), X509_get_subject_name(certificate_.get()));
  addExtension(certificate_.get(), certificate_.get(), NID_basic_constraints, "critical,CA:TRUE");
  addExtension(certificate_.get(), certificate_.get(), NID_key_usage, "critical,keyCertSign,cRLSign");
  addExtension(certificate_.get(), certificate_.get(), NID_subject_key_identifier, "hash");
  check(X509_sign(certificate_.get(), key_.get(), EVP_sha256()) > 0, "sign CA");

  // mkdtemp replaces the trailing XXXXXX in place, so the string's own buffer is passed, and it
  // creates the directory readable only by its owner.
  std::string pattern = (std::filesystem::temp_directory_path() / "vell-test-ca-XXXXXX").string();
  check(mkdtemp(pattern.data()) != nullptr, "mkdtemp");
  directory_ = pattern;
  certificateFile_ = directory_ / "ca.pem";
  FILE* file = std::fopen(certificateFile_.c_str(), "wb");
  check(file != nullptr, "open CA file");
  // Only the certificate goes to disk; the private key stays in memory.
  PEM_write_X509(file, certificate_.get());
  std::fclose(file);
}

TestCertificateAuthority::~TestCertificateAuthority() {
  std::error_code ignored;
  // Errors are ignored so that destruction never throws.
  std::filesystem::remove_all(directory_, ignored);
}

TestCertificate TestCertificateAuthority::issue(const CertificateOptions& options) const {
  // The CA's certificate and key are only borrowed for signing; the authority keeps owning them.
  return makeLeaf(options, certificate_.get(), key_.get());
}

}  // namespace testserver
