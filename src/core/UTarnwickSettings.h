#pragma once

#include <QString>

// Program-wide settings kept in config.ini.
class TTarnwickSettings {
public:
  static bool UseLobValueAsName;
  // The field editor's first tab follows the value's type (PDF, XML, JSON,
  // HTML) as well as its column's kind (config.ini [Viewer]
  // TabFromContent, on unless set to 0).
  static bool TabFromContent;
  static void Load();
  // Creates config.ini when it does not exist.
  static void Save();

  // Passphrase of the saved-password cipher. Existing task files and logons
  // were enciphered with the default, so only change it together with them.
  static QString PasswordPassphrase();
  static const char* const DefaultPasswordPassphrase;
  // The format saved passwords are written in ([Security] PasswordFormat):
  // 2 unless it is set to 1, the older and weak format, for files that older
  // copies of the program must read.
  static int PasswordFormat();
};
