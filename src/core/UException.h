#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// The one failure type of the program: a plain message shown to the user
// unchanged.
class Exception : public std::exception {
public:
  explicit Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}
  const QString& Message() const { return FMessage; }
  const char* what() const noexcept override { return FUtf8.constData(); }

private:
  QString FMessage;
  QByteArray FUtf8;
};

// Ends an operation quietly: handlers never show it.
class EAbort : public Exception {
public:
  EAbort() : Exception(QStringLiteral("Operation aborted")) {}
};

// Message of any exception, for handlers that log or show it.
inline QString ExceptionMessage(const std::exception& e) {
  if (auto* ex = dynamic_cast<const Exception*>(&e))
    return ex->Message();
  return QString::fromUtf8(e.what());
}
