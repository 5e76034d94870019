#pragma once

#include <QString>
#include <QStringList>
#include <functional>

// Takes passwords out of what a report carries: "password=" values of
// logon texts, connection strings and command lines, PASSWORD '...' of SQL
// statements, the password part of URLs, and the passwords of the current
// logon wherever they appear.
class TReportRedactor {
public:
  static const QString Mask;
  static QString Redact(const QString& text, const QStringList& secrets);
  // Redact with the secrets the program knows now (OnKnownSecrets).
  static QString Clean(const QString& text);
  // The passwords in use (logon and tunnel); set by the application.
  static std::function<QStringList()> OnKnownSecrets;
  // Passwords this short are common words and letters; replacing them
  // everywhere would make a report unreadable.
  static constexpr int MinSecretLength = 4;
};
