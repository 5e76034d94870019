/*
 * Keeps one OpenSSL digest context for the object's whole life. The constructor starts it, Add
 * feeds it bytes, and Result finishes the hash and restarts the context at once, so one object can
 * hash one piece after another.
 */
#include "USha256.h"

#include <openssl/evp.h>

#include "UException.h"

TSha256::TSha256() : FContext(EVP_MD_CTX_new()) {
  if (!FContext)
    throw Exception(QStringLiteral("Out of memory for a SHA-256 hash."));
  Begin();
}

TSha256::~TSha256() {
  EVP_MD_CTX_free(FContext);
}

void TSha256::Begin() {
  if (EVP_DigestInit_ex(FContext, EVP_sha256(), nullptr) != 1)
    throw Exception(QStringLiteral("SHA-256 is not available from OpenSSL."));
}

void TSha256::Add(const char* data, qint64 size) {
  if (size > 0)
    EVP_DigestUpdate(FContext, data, size_t(size));
}

QByteArray TSha256::Result() {
  QByteArray hash(Size, Qt::Uninitialized);
  unsigned int length = 0;
  EVP_DigestFinal_ex(FContext, reinterpret_cast<unsigned char*>(hash.data()), &length);
  Begin();
  return hash;
}

QByteArray TSha256::Of(QByteArrayView data) {
  TSha256 h;
  h.Add(data);
  return h.Result();
}

const QByteArray& TSha256::Empty() {
  // Computed once, on the first call, and shared after that.
  static const QByteArray empty = Of(QByteArrayView());
  return empty;
}
