#include "ReportServer.h"

#include <QFile>
#include <QProcess>
#include <QSslConfiguration>
#include <QSslSocket>

QByteArray TReportServer::TPart::Name() const {
  const QByteArray d = Headers.value("content-disposition");
  const int at = d.indexOf("name=\"");
  if (at < 0)
    return {};
  const int from = at + 6;
  return d.mid(from, d.indexOf('"', from) - from);
}

QStringList TReportServer::TRequest::PartNames() const {
  QStringList names;
  for (const TPart& p : Parts)
    names << QString::fromLatin1(p.Name());
  return names;
}

const TReportServer::TPart* TReportServer::TRequest::Part(const char* name) const {
  for (const TPart& p : Parts)
    if (p.Name() == name)
      return &p;
  return nullptr;
}

namespace {

QMap<QByteArray, QByteArray> ParseHeaders(const QByteArray& block) {
  QMap<QByteArray, QByteArray> headers;
  for (const QByteArray& line : block.split('\n')) {
    const int colon = line.indexOf(':');
    if (colon > 0)
      headers.insert(line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed());
  }
  return headers;
}

QList<TReportServer::TPart> ParseMultipart(const QByteArray& contentType, const QByteArray& body) {
  QByteArray boundary = contentType.mid(contentType.indexOf("boundary=") + 9);
  if (boundary.startsWith('"'))
    boundary = boundary.mid(1, boundary.indexOf('"', 1) - 1);
  const QByteArray delimiter = "--" + boundary;
  QList<TReportServer::TPart> parts;
  int pos = body.indexOf(delimiter);
  while (pos >= 0) {
    int start = pos + delimiter.size();
    if (body.mid(start, 2) == "--")
      break;
    start += 2; // CR LF after the delimiter
    const int next = body.indexOf("\r\n" + delimiter, start);
    if (next < 0)
      break;
    const QByteArray raw = body.mid(start, next - start);
    const int split = raw.indexOf("\r\n\r\n");
    TReportServer::TPart part;
    part.Headers = ParseHeaders(raw.left(split));
    part.Body = raw.mid(split + 4);
    parts << part;
    pos = next + 2;
  }
  return parts;
}

} // namespace

bool TReportServer::Start(const QString& folder, QString& error) {
  if (!QSslSocket::supportsSsl()) {
    error = "the TLS backend of Qt is missing";
    return false;
  }
  const QString key = folder + "/key.pem", cert = folder + "/cert.pem";
  QProcess openssl;
  openssl.start("openssl", {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out",
                            cert, "-days", "1", "-subj", "/CN=localhost", "-addext",
                            "subjectAltName=IP:127.0.0.1,DNS:localhost"});
  if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
    error = "openssl could not make a certificate: " +
            QString::fromLocal8Bit(openssl.readAllStandardError());
    return false;
  }
  QFile certFile(cert), keyFile(key);
  certFile.open(QIODevice::ReadOnly);
  keyFile.open(QIODevice::ReadOnly);
  const QSslCertificate certificate(certFile.readAll());
  const QSslKey privateKey(keyFile.readAll(), QSsl::Rsa);
  QSslConfiguration server = QSslConfiguration::defaultConfiguration();
  server.setLocalCertificate(certificate);
  server.setPrivateKey(privateKey);
  server.setPeerVerifyMode(QSslSocket::VerifyNone);
  FServer.setSslConfiguration(server);
  // The client side of this process trusts the certificate, as a user's
  // system would trust a real server's.
  QSslConfiguration client = QSslConfiguration::defaultConfiguration();
  client.addCaCertificate(certificate);
  QSslConfiguration::setDefaultConfiguration(client);
  QObject::connect(&FServer, &QSslServer::pendingConnectionAvailable, this, [this] {
    while (auto* s = qobject_cast<QSslSocket*>(FServer.nextPendingConnection()))
      Serve(s);
  });
  if (!FServer.listen(QHostAddress::LocalHost)) {
    error = FServer.errorString();
    return false;
  }
  return true;
}

QString TReportServer::Url() const {
  return QString("https://127.0.0.1:%1/report_exception.php").arg(FServer.serverPort());
}

void TReportServer::Serve(QSslSocket* socket) {
  auto buffer = std::make_shared<QByteArray>();
  QObject::connect(socket, &QSslSocket::readyRead, this, [this, socket, buffer] {
    *buffer += socket->readAll();
    const int end = buffer->indexOf("\r\n\r\n");
    if (end < 0)
      return;
    const QByteArray head = buffer->left(end);
    TRequest r;
    const QList<QByteArray> requestLine = head.left(head.indexOf("\r\n")).split(' ');
    r.Method = requestLine.value(0);
    r.Path = requestLine.value(1);
    r.Headers = ParseHeaders(head.mid(head.indexOf("\r\n") + 2));
    const int length = r.Headers.value("content-length").toInt();
    if (buffer->size() - end - 4 < length)
      return;
    r.Body = buffer->mid(end + 4, length);
    r.Parts = ParseMultipart(r.Headers.value("content-type"), r.Body);
    Requests << r;
    socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nContent-Length: " +
                  QByteArray::number(Answer.size()) + "\r\nConnection: close\r\n\r\n" + Answer);
    socket->disconnectFromHost();
  });
  QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
}
