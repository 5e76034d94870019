/*
 * Turns saved passwords into stored text and back, in three formats chosen by an integer kept
 * beside the text. Plain text passes through unchanged. The DES format pads Latin-1 bytes with
 * zeros to whole 8-byte blocks and enciphers them under a key made from the MD5 hex of the
 * passphrase. The key-file format seals UTF-8 with AES-256-GCM under a random nonce, binding the
 * Purpose text as associated data. Both cipher formats store upper-case hex, and buffers that held
 * the password are cleansed when they go out of scope.
 */
#include "UCryptUtil.h"

#include <memory>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include "DESUnit.h"
#include "MD5Unit.h"
#include "UException.h"
#include "UPasswordKey.h"
#include "UTarnwickSettings.h"

namespace {

constexpr int NonceSize = 12;
constexpr int TagSize = 16;
// Binds a stored text to its use: a text made for something else under the
// same key does not decipher as a password.
const QByteArray Purpose = QByteArrayLiteral("Sorvanto saved password");

// The DES key is the first 8 characters of the hex text, each taken as one byte. PasswordKeyText
// yields 32 digits for any input, since an MD5 digest is 16 bytes, so the zero fill never applies.
TDES CipherFor(const QString& passphrase) {
  QString keyText = PasswordKeyText(passphrase);
  QByteArray key;
  for (int i = 0; i < 8; ++i)
    key.append(static_cast<char>(i < keyText.size() ? keyText[i].unicode() & 0xFF : 0));
  return TDES(key);
}

int HexDigit(QChar c) {
  ushort u = c.unicode();
  if (u >= '0' && u <= '9')
    return u - '0';
  if (u >= 'A' && u <= 'F')
    return u - 'A' + 10;
  if (u >= 'a' && u <= 'f')
    return u - 'a' + 10;
  return -1;
}

// Two digits a byte; a trailing odd digit is ignored.
QByteArray HexBytes(const QString& stored) {
  QByteArray bytes;
  // The condition i + 1 < size stops before a lone last digit, so "ABC" yields the single byte
  // 0xAB.
  for (int i = 0; i + 1 < stored.size(); i += 2) {
    int hi = HexDigit(stored[i]);
    int lo = HexDigit(stored[i + 1]);
    if (hi < 0 || lo < 0)
      throw Exception(QStringLiteral("Error: not a Hex String"));
    // Example: "3f" gives 3 * 16 + 15 = 63.
    bytes.append(static_cast<char>(hi * 16 + lo));
  }
  return bytes;
}

QString UpperHex(const QByteArray& bytes) {
  return QString::fromLatin1(bytes.toHex()).toUpper();
}

// Clears a buffer that held a password once it is no longer needed.
struct TWipe {
  QByteArray& Data;
  // OPENSSL_cleanse overwrites the bytes in a way the compiler may not drop as a dead store.
  ~TWipe() {
    if (!Data.isEmpty())
      OPENSSL_cleanse(Data.data(), size_t(Data.size()));
  }
};

using TCipherCtx = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

// The nonce length is set to 12 between the two init calls, before key and nonce go in. The last
// update, with a null output pointer, feeds Purpose as associated data, so it counts toward the
// tag without being enciphered. Any failing step throws.
TCipherCtx NewCipher(bool encrypt, const QByteArray& key, const QByteArray& nonce) {
  if (key.size() != TPasswordKey::Size)
    throw Exception(QStringLiteral("The password key must be %1 bytes.").arg(TPasswordKey::Size));
  TCipherCtx ctx(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
  const auto* k = reinterpret_cast<const unsigned char*>(key.constData());
  const auto* iv = reinterpret_cast<const unsigned char*>(nonce.constData());
  int len = 0;
  const bool ok = ctx &&
                  EVP_CipherInit_ex(ctx.get(), EVP_aes_256_gcm(), nullptr, nullptr, nullptr,
                                    encrypt ? 1 : 0) == 1 &&
                  EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_IVLEN, NonceSize, nullptr) == 1 &&
                  EVP_CipherInit_ex(ctx.get(), nullptr, nullptr, k, iv, encrypt ? 1 : 0) == 1 &&
                  EVP_CipherUpdate(ctx.get(), nullptr, &len,
                                   reinterpret_cast<const unsigned char*>(Purpose.constData()),
                                   int(Purpose.size())) == 1;
  if (!ok)
    throw Exception(QStringLiteral("The password cipher could not be set up."));
  return ctx;
}

} // namespace

int PasswordSaveFormat() {
  // Any setting other than pfDes, pfPlain included, saves in the key-file format.
  return TTarnwickSettings::PasswordFormat() == pfDes ? pfDes : pfKeyFile;
}

QString EncryptPassword(const QString& plain, int format) {
  if (plain.isEmpty())
    return QString();
  switch (format) {
  case pfPlain:
    return plain;
  case pfDes:
    return EncryptPasswordDes(plain);
  // Takes pfKeyFile and any other number; ReadOrCreate makes the key file when it is needed first.
  default:
    return EncryptPasswordAes(plain, TPasswordKey::ReadOrCreate());
  }
}

QString DecryptPassword(const QString& stored, int format) {
  // An empty text stays empty in every format, which matches how EncryptPassword stores the empty
  // password.
  if (stored.isEmpty() || format == pfPlain)
    return stored;
  if (format == pfKeyFile)
    return DecryptPasswordAes(stored, TPasswordKey::Read());
  if (format > pfKeyFile)
    throw Exception(QStringLiteral("The saved password is in a format this version of the "
                                   "program does not know (PasswordEncrypted=%1). Enter the "
                                   "password again.")
                        .arg(format));
  // 1, and any other value older copies took for "enciphered".
  return DecryptPasswordDes(stored);
}

QString PasswordKeyText(const QString& passphrase) {
  // Only the first half of the UTF-16LE bytes enter the digest: one byte per
  // character of the passphrase.
  QByteArray utf16(reinterpret_cast<const char*>(passphrase.utf16()), passphrase.size() * 2);
  // Example: "ab" has UTF-16LE bytes 61 00 62 00, and left(2) keeps 61 00, so the digest is of "a"
  // followed by a zero byte, not of "ab".
  return QString::fromLatin1(MD5Digest(utf16.left(passphrase.size())).toHex()).toUpper();
}

QString EncryptPasswordDes(const QString& plain, const QString& passphrase) {
  // Deciphering strips trailing zero bytes, so a trailing U+0000 could not survive the round trip
  // and is refused instead.
  if (plain.endsWith(QChar(0)))
    throw Exception(QStringLiteral("Error: the last char is NULL char."));
  for (QChar c : plain)
    if (c.unicode() > 0xFF)
      throw Exception(QStringLiteral("The password cannot be saved: it contains the character "
                                     "\"%1\", and saved passwords can hold only characters up to "
                                     "U+00FF. Enter it at each logon instead.")
                          .arg(c));
  QByteArray bytes;
  TWipe wipe{bytes};
  for (QChar c : plain)
    bytes.append(static_cast<char>(c.unicode()));
  // Example: a 10-character password becomes 16 bytes with six zero bytes, giving 32 hex digits.
  while (bytes.size() % 8 != 0)
    bytes.append('\0');
  return UpperHex(CipherFor(passphrase).EncryptECB(bytes));
}

QString DecryptPasswordDes(const QString& stored, const QString& passphrase) {
  QByteArray plain = CipherFor(passphrase).DecryptECB(HexBytes(stored));
  TWipe wipe{plain};
  // Strips the padding zeros added before enciphering.
  while (plain.endsWith('\0'))
    plain.chop(1);
  return QString::fromLatin1(plain);
}

QString EncryptPasswordDes(const QString& plain) {
  return EncryptPasswordDes(plain, TTarnwickSettings::PasswordPassphrase());
}

QString DecryptPasswordDes(const QString& stored) {
  return DecryptPasswordDes(stored, TTarnwickSettings::PasswordPassphrase());
}

QString EncryptPasswordAes(const QString& plain, const QByteArray& key) {
  QByteArray nonce(NonceSize, '\0');
  // Each call draws a fresh nonce, so enciphering the same password twice gives different texts.
  if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), NonceSize) != 1)
    throw Exception(QStringLiteral("No random numbers to encipher the password with."));
  TCipherCtx ctx = NewCipher(true, key, nonce);
  QByteArray text = plain.toUtf8();
  TWipe wipe{text};
  // GCM adds no padding: the cipher text has the plain text's length, and the tag is written
  // straight after it.
  QByteArray out(text.size() + TagSize, '\0');
  auto* o = reinterpret_cast<unsigned char*>(out.data());
  int len = 0, last = 0;
  if (EVP_CipherUpdate(ctx.get(), o, &len, reinterpret_cast<const unsigned char*>(text.constData()),
                       int(text.size())) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), o + len, &last) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_GET_TAG, TagSize, o + len + last) != 1)
    throw Exception(QStringLiteral("The password could not be enciphered."));
  // Example: a 5-byte password gives 5 cipher bytes and 16 tag bytes, with the 12-byte nonce in
  // front: 33 bytes, or 66 hex digits.
  out.resize(len + last + TagSize);
  return UpperHex(nonce + out);
}

QString DecryptPasswordAes(const QString& stored, const QByteArray& key) {
  const QByteArray bytes = HexBytes(stored);
  const auto unreadable = [] {
    return Exception(QStringLiteral("The saved password cannot be read with the key file \"%1\": "
                                    "it was saved with another key file, or changed since. Enter "
                                    "the password again, or copy the key file of the computer "
                                    "and account that saved it.")
                         .arg(TPasswordKey::FileName()));
  };
  // Fewer than 28 bytes cannot hold a nonce and a tag, so such text is reported as unreadable
  // before any cipher is set up.
  if (bytes.size() < NonceSize + TagSize)
    throw unreadable();
  TCipherCtx ctx = NewCipher(false, key, bytes.left(NonceSize));
  const QByteArray data = bytes.mid(NonceSize, bytes.size() - NonceSize - TagSize);
  QByteArray tag = bytes.right(TagSize);
  QByteArray plain(data.size() + 16, '\0');
  TWipe wipe{plain};
  auto* p = reinterpret_cast<unsigned char*>(plain.data());
  int len = 0, last = 0;
  if (EVP_CipherUpdate(ctx.get(), p, &len, reinterpret_cast<const unsigned char*>(data.constData()),
                       int(data.size())) != 1 ||
      EVP_CIPHER_CTX_ctrl(ctx.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) != 1 ||
      EVP_CipherFinal_ex(ctx.get(), p + len, &last) != 1)
    throw unreadable();
  // Only len + last bytes are deciphered output; the rest of the buffer stays zero.
  return QString::fromUtf8(plain.constData(), len + last);
}
