#pragma once

#include <QByteArray>
#include <QString>

// Saved passwords. The format of a stored text is kept beside it (the
// "PasswordEncrypted" value of logons and task files), so every format ever
// written stays readable.
enum TPasswordFormat {
  pfPlain = 0,
  // DES-ECB under a key derived from the passphrase setting, upper-case hex.
  // The stored text alone gives the password away; written only on request
  // ([Security] PasswordFormat=1 of config.ini), for files that older copies
  // of the program must read.
  pfDes = 1,
  // AES-256-GCM under the user's key file (TPasswordKey): upper-case hex of a
  // random 12-byte nonce, the cipher text of the UTF-8 password and the
  // 16-byte tag.
  pfKeyFile = 2,
};

// The format passwords are saved in now.
int PasswordSaveFormat();
// The empty password is stored as the empty text in every format. Throws
// as the format's own functions below do; the key file is made on first
// need.
QString EncryptPassword(const QString& plain, int format);
// Throws for a format this program does not know, and as the format's own
// functions below do.
QString DecryptPassword(const QString& stored, int format);

// pfDes under the passphrase setting or a given passphrase. Throws "Error:
// the last char is NULL char." for a text ending in U+0000, refuses
// characters above U+00FF, which the format cannot carry, and throws
// "Error: not a Hex String" for a non-hexadecimal character.
QString EncryptPasswordDes(const QString& plain);
QString DecryptPasswordDes(const QString& stored);
QString EncryptPasswordDes(const QString& plain, const QString& passphrase);
QString DecryptPasswordDes(const QString& stored, const QString& passphrase);
// The 32 upper-case hex digits pfDes derives from a passphrase.
QString PasswordKeyText(const QString& passphrase);

// pfKeyFile under a given 32-byte key. Deciphering fails with a message
// when the text was made with another key or changed since.
QString EncryptPasswordAes(const QString& plain, const QByteArray& key);
QString DecryptPasswordAes(const QString& stored, const QByteArray& key);
