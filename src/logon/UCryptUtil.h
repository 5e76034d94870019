#pragma once

#include <QString>

// Saved passwords: DES-ECB under a key derived from the passphrase setting,
// stored as upper-case hexadecimal. The format is shared with existing task
// files and saved logons, so it must not change.

// Throws "Error: the last char is NULL char." for a text ending in U+0000,
// and refuses characters above U+00FF, which the format cannot carry.
QString EncryptPassword(const QString& plain);
// Throws "Error: not a Hex String" for a non-hexadecimal character.
QString DecryptPassword(const QString& stored);

// The 32 upper-case hex digits derived from a passphrase.
QString PasswordKeyText(const QString& passphrase);
QString EncryptPassword(const QString& plain, const QString& passphrase);
QString DecryptPassword(const QString& stored, const QString& passphrase);
