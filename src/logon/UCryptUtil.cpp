#include "UCryptUtil.h"

#include "DESUnit.h"
#include "MD5Unit.h"
#include "UException.h"
#include "UTarnwickSettings.h"

namespace {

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

} // namespace

QString PasswordKeyText(const QString& passphrase) {
  // Only the first half of the UTF-16LE bytes enter the digest: one byte per
  // character of the passphrase.
  QByteArray utf16(reinterpret_cast<const char*>(passphrase.utf16()), passphrase.size() * 2);
  return QString::fromLatin1(MD5Digest(utf16.left(passphrase.size())).toHex()).toUpper();
}

QString EncryptPassword(const QString& plain, const QString& passphrase) {
  if (plain.endsWith(QChar(0)))
    throw Exception(QStringLiteral("Error: the last char is NULL char."));
  for (QChar c : plain)
    if (c.unicode() > 0xFF)
      throw Exception(QStringLiteral("The password cannot be saved: it contains the character "
                                     "\"%1\", and saved passwords can hold only characters up to "
                                     "U+00FF. Enter it at each logon instead.")
                          .arg(c));
  QByteArray bytes;
  for (QChar c : plain)
    bytes.append(static_cast<char>(c.unicode()));
  while (bytes.size() % 8 != 0)
    bytes.append('\0');
  return QString::fromLatin1(CipherFor(passphrase).EncryptECB(bytes).toHex()).toUpper();
}

QString DecryptPassword(const QString& stored, const QString& passphrase) {
  QByteArray bytes;
  for (int i = 0; i + 1 < stored.size(); i += 2) {
    int hi = HexDigit(stored[i]);
    int lo = HexDigit(stored[i + 1]);
    if (hi < 0 || lo < 0)
      throw Exception(QStringLiteral("Error: not a Hex String"));
    bytes.append(static_cast<char>(hi * 16 + lo));
  }
  QByteArray plain = CipherFor(passphrase).DecryptECB(bytes);
  while (plain.endsWith('\0'))
    plain.chop(1);
  return QString::fromLatin1(plain);
}

QString EncryptPassword(const QString& plain) {
  return EncryptPassword(plain, TTarnwickSettings::PasswordPassphrase());
}

QString DecryptPassword(const QString& stored) {
  return DecryptPassword(stored, TTarnwickSettings::PasswordPassphrase());
}
