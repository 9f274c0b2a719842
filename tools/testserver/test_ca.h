// A certificate authority made at run time for the HTTPS tests: an EC key and a self-signed CA
// certificate, and server certificates it issues for chosen host names. Nothing is read from or kept
// on disk except the CA's public certificate, written to a temporary file so that clients can trust it.
#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <openssl/evp.h>
#include <openssl/x509.h>

namespace testserver {

struct X509Deleter {
  void operator()(X509* cert) const { X509_free(cert); }
};
struct KeyDeleter {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using X509Ptr = std::unique_ptr<X509, X509Deleter>;
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyDeleter>;

// A certificate with its private key.
struct TestCertificate {
  X509Ptr certificate;
  KeyPtr key;
};

struct CertificateOptions {
  std::vector<std::string> dnsNames;     // subjectAltName DNS entries; the first is also the CN
  std::vector<std::string> ipAddresses;  // subjectAltName IP entries ("127.0.0.1")
  long notBeforeOffsetSeconds = -3600;   // relative to now
  long notAfterOffsetSeconds = 86400;
};

class TestCertificateAuthority {
 public:
  explicit TestCertificateAuthority(const std::string& commonName = "Vell Test CA");
  ~TestCertificateAuthority();
  TestCertificateAuthority(const TestCertificateAuthority&) = delete;
  TestCertificateAuthority& operator=(const TestCertificateAuthority&) = delete;

  // A server certificate signed by this CA.
  TestCertificate issue(const CertificateOptions& options) const;
  // The usual loopback certificate: DNS "localhost", IP 127.0.0.1.
  TestCertificate issueLoopback() const { return issue({{"localhost"}, {"127.0.0.1"}}); }

  // PEM file holding only the CA certificate (no key); removed with the authority.
  const std::filesystem::path& certificateFile() const { return certificateFile_; }
  X509* certificate() const { return certificate_.get(); }

 private:
  KeyPtr key_;
  X509Ptr certificate_;
  std::filesystem::path directory_;
  std::filesystem::path certificateFile_;
};

// A fresh P-256 key.
KeyPtr makeKey();
// A self-signed certificate that no CA vouches for.
TestCertificate makeSelfSigned(const CertificateOptions& options);

}  // namespace testserver
