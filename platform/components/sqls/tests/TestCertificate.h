#pragma once
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <string>

namespace nexa {

// A self-signed certificate for "localhost" and 127.0.0.1, and its key, as PEM files.
inline void MakeCertificate(const std::string& certificateFile, const std::string& keyFile) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* certificate = X509_new();
  ASN1_INTEGER_set(X509_get_serialNumber(certificate), 1);
  X509_gmtime_adj(X509_getm_notBefore(certificate), 0);
  X509_gmtime_adj(X509_getm_notAfter(certificate), 3600);
  X509_set_pubkey(certificate, key);
  X509_NAME* name = X509_get_subject_name(certificate);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("localhost"), -1, -1, 0);
  X509_set_issuer_name(certificate, name);
  X509V3_CTX context;
  X509V3_set_ctx(&context, certificate, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* names = X509V3_EXT_conf_nid(nullptr, &context, NID_subject_alt_name, "DNS:localhost,IP:127.0.0.1");
  X509_add_ext(certificate, names, -1);
  X509_EXTENSION_free(names);
  X509_sign(certificate, key, EVP_sha256());
  FILE* out = std::fopen(certificateFile.c_str(), "wb");
  PEM_write_X509(out, certificate);
  std::fclose(out);
  out = std::fopen(keyFile.c_str(), "wb");
  PEM_write_PrivateKey(out, key, nullptr, nullptr, 0, nullptr, nullptr);
  std::fclose(out);
  X509_free(certificate);
  EVP_PKEY_free(key);
}

// The suite openssl s_client settles on with a server on loopback over TLS 1.2 when it offers
// only the one given: "(NONE)" when the server takes none of it, empty when s_client said nothing.
inline std::string NegotiatedTLS12Suite(int port, const std::string& suite) {
  FILE* pipe = ::popen(("echo | timeout 20 openssl s_client -connect 127.0.0.1:" + std::to_string(port) +
                        " -tls1_2 -cipher " + suite + " 2>&1")
                           .c_str(),
                       "r");
  std::string out;
  char buffer[4096];
  for (size_t n; pipe && (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
  if (pipe) ::pclose(pipe);
  const size_t at = out.find(", Cipher is ");
  return at == std::string::npos ? std::string() : out.substr(at + 12, out.find('\n', at) - at - 12);
}

}  // namespace nexa
