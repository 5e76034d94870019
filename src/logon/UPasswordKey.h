#pragma once

#include <QByteArray>
#include <QString>

// The random key that enciphers saved passwords: 32 bytes, kept as 64 hex
// digits in a file only its owner may read. Whoever holds a task file or the
// settings file without this key learns nothing about the passwords in it.
class TPasswordKey {
public:
  static constexpr int Size = 32;

  // $XDG_CONFIG_HOME/Sorvanto/password.key (default ~/.config).
  static QString FileName();
  // The key. Throws when the file is missing, can be read by other users or
  // holds no key.
  static QByteArray Read();
  // The key, made on first need. Processes that make it at the same moment
  // all end up with the one that was stored first; an existing key is never
  // replaced, as every password saved with it would be lost.
  static QByteArray ReadOrCreate();

private:
  static void Create(const QString& fileName);
};
