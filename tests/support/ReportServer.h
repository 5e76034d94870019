#pragma once

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslServer>
#include <QString>

// A small HTTPS server for report tests: a certificate made for this run
// with openssl, trusted by the test process; it keeps the requests it got
// and answers each with a fixed page.
class TReportServer : public QObject {
public:
  struct TPart {
    QMap<QByteArray, QByteArray> Headers; // lower-case names
    QByteArray Body;
    QByteArray Name() const;
  };
  struct TRequest {
    QByteArray Method, Path;
    QMap<QByteArray, QByteArray> Headers;
    QByteArray Body;
    QList<TPart> Parts;
    QStringList PartNames() const;
    const TPart* Part(const char* name) const;
  };

  // Makes the certificate in folder and trusts it; false with a reason
  // when openssl or the TLS backend is missing.
  bool Start(const QString& folder, QString& error);
  QString Url() const;
  QByteArray Answer = "<p>Thank you, report 42 received.</p>";
  QList<TRequest> Requests;

private:
  void Serve(QSslSocket* socket);
  QSslServer FServer;
};
