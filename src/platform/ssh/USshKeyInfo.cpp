/*
 * Works out what a user is shown about a public key. libssh supplies the SHA-256 fingerprint and
 * the type name. For RSA and DSA keys, the size in bits is read from the exported public key blob:
 * the code walks its length-prefixed fields and counts the significant bits of one integer.
 * Elliptic-curve and Ed25519 types get a fixed size for each type.
 */
#include "USshKeyInfo.h"

#include <QByteArray>

namespace {

// The public key blob: string type, then the key's fields as SSH strings.
QByteArray PublicKeyBlob(ssh_key key) {
  // The blob comes from decoding libssh's base64 export; any failure gives an empty blob, which
  // ends up as 0 bits.
  char* b64 = nullptr;
  if (ssh_pki_export_pubkey_base64(key, &b64) != SSH_OK || !b64)
    return QByteArray();
  QByteArray blob = QByteArray::fromBase64(QByteArray(b64));
  ssh_string_free_char(b64);
  return blob;
}

// The field-th SSH string of the blob (0 is the type name); empty when short.
QByteArray BlobField(const QByteArray& blob, int field) {
  // Each field is a 4-byte big-endian length followed by that many bytes; a length that runs past
  // the end stops the walk with an empty result instead of reading out of range.
  qsizetype pos = 0;
  for (int i = 0;; ++i) {
    if (pos + 4 > blob.size())
      return QByteArray();
    const auto* p = reinterpret_cast<const unsigned char*>(blob.constData() + pos);
    quint32 len = (quint32(p[0]) << 24) | (quint32(p[1]) << 16) | (quint32(p[2]) << 8) | p[3];
    pos += 4;
    if (len > quint32(blob.size() - pos))
      return QByteArray();
    if (i == field)
      return blob.mid(pos, len);
    pos += len;
  }
}

// Counts bits from the highest set bit after skipping leading zero bytes, e.g. bytes 00 80 01 give
// 8 for the last byte plus 8 for 0x80, 16 in all; empty or all-zero input gives 0.
int MpintBits(const QByteArray& mpint) {
  int i = 0;
  while (i < mpint.size() && mpint[i] == 0)
    ++i;
  if (i == mpint.size())
    return 0;
  auto top = static_cast<unsigned char>(mpint[i]);
  int bits = (mpint.size() - i - 1) * 8;
  while (top) {
    ++bits;
    top >>= 1;
  }
  return bits;
}

} // namespace

QString SshSha256Fingerprint(ssh_key key) {
  unsigned char* hash = nullptr;
  size_t len = 0;
  if (ssh_get_publickey_hash(key, SSH_PUBLICKEY_HASH_SHA256, &hash, &len) != SSH_OK || !hash)
    return QString();
  char* text = ssh_get_fingerprint_hash(SSH_PUBLICKEY_HASH_SHA256, hash, len);
  ssh_clean_pubkey_hash(&hash);
  if (!text)
    return QString();
  const QString fingerprint = QString::fromLatin1(text);
  ssh_string_free_char(text);
  return fingerprint;
}

int SshKeyBits(ssh_key key) {
  switch (ssh_key_type(key)) {
  case SSH_KEYTYPE_RSA:
  case SSH_KEYTYPE_RSA_CERT01:
    // string "ssh-rsa", mpint e, mpint n
    return MpintBits(BlobField(PublicKeyBlob(key), 2));
  case SSH_KEYTYPE_DSS:
  case SSH_KEYTYPE_DSS_CERT01:
    // string "ssh-dss", mpint p, q, g, y
    return MpintBits(BlobField(PublicKeyBlob(key), 1));
  case SSH_KEYTYPE_ECDSA_P256:
  case SSH_KEYTYPE_ECDSA_P256_CERT01:
  case SSH_KEYTYPE_SK_ECDSA:
  case SSH_KEYTYPE_SK_ECDSA_CERT01:
    return 256;
  case SSH_KEYTYPE_ECDSA_P384:
  case SSH_KEYTYPE_ECDSA_P384_CERT01:
    return 384;
  case SSH_KEYTYPE_ECDSA_P521:
  case SSH_KEYTYPE_ECDSA_P521_CERT01:
    return 521;
  case SSH_KEYTYPE_ED25519:
  case SSH_KEYTYPE_ED25519_CERT01:
  case SSH_KEYTYPE_SK_ED25519:
  case SSH_KEYTYPE_SK_ED25519_CERT01:
    return 256;
  default:
    return 0;
  }
}

QString SshKeyTypeName(ssh_key key) {
  const char* name = ssh_key_type_to_char(ssh_key_type(key));
  return name ? QString::fromLatin1(name) : QString();
}
