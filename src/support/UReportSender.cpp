/*
 * Turns report fields into a multipart form-data body and posts it, waiting through TReplyWait
 * under TimeoutMs. The server's text comes back through response. A network failure becomes an
 * exception, raised after the reply has been deleted.
 */
#include "UReportSender.h"

#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

#include "UException.h"
#include "UReplyWait.h"
#include "UStringList.h"

// 60 seconds; public, so callers can change it.
int TReportSender::TimeoutMs = 60000;

QString TReportSender::ImageContentType(const QString& path) {
  // Matches by substring, in the order jpg, gif, png, so any path holding one of them, such as
  // "a.PNG", gets that type. Any other path gets an empty result, and the part is sent without a
  // Content-Type.
  if (path.contains(QLatin1String("jpg"), Qt::CaseInsensitive))
    return QStringLiteral("mime/jpeg");
  if (path.contains(QLatin1String("gif"), Qt::CaseInsensitive))
    return QStringLiteral("mime/gif");
  if (path.contains(QLatin1String("png"), Qt::CaseInsensitive))
    return QStringLiteral("mime/png");
  return QString();
}

QHttpMultiPart* TReportSender::BuildBody(const TStringList& fields, const QByteArray& screenshot) {
  auto* body = new QHttpMultiPart(QHttpMultiPart::FormDataType);
  for (int i = 0; i < fields.Count(); ++i) {
    const QString name = fields.Names(i);
    const QString value = fields.ValueFromIndex(i);
    QHttpPart part;
    // This is the same case-insensitive field-name test as in TReportFolderWriter, so a saved
    // report and a sent one pick the same screenshot field.
    if (name.contains(QLatin1String("screenshot"), Qt::CaseInsensitive)) {
      part.setHeader(QNetworkRequest::ContentDispositionHeader,
                     QStringLiteral("form-data; name=\"%1\"; filename=\"%2\"")
                         .arg(name, QFileInfo(value).fileName()));
      const QString type = ImageContentType(value);
      if (!type.isEmpty())
        part.setHeader(QNetworkRequest::ContentTypeHeader, type);
      part.setBody(screenshot);
    } else {
      part.setHeader(QNetworkRequest::ContentDispositionHeader,
                     QStringLiteral("form-data; name=\"%1\"").arg(name));
      part.setHeader(QNetworkRequest::ContentTypeHeader,
                     QStringLiteral("text/plain; charset=UTF-8"));
      part.setRawHeader("Content-Transfer-Encoding", "8bit");
      part.setBody(value.toUtf8());
    }
    body->append(part);
  }
  return body;
}

void TReportSender::Send(const QUrl& url, const TStringList& fields, const QByteArray& screenshot,
                         QString& response) {
  response.clear();
  QHttpMultiPart* body = BuildBody(fields, screenshot);
  QNetworkAccessManager manager;
  QNetworkRequest request(url);
  // Redirects are followed, but not from https to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                       QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = manager.post(request, body);
  // With the reply as its parent, the body is freed by the delete below.
  body->setParent(reply);
  const bool timedOut = TReplyWait::Wait(reply, TimeoutMs);
  // Read before the error check, so response holds whatever arrived even when Send throws.
  response = QString::fromUtf8(reply->readAll());
  const QNetworkReply::NetworkError error = reply->error();
  const QString errorText = reply->errorString();
  delete reply;
  // A timeout aborts the reply, which leaves an error; that case gets its own message.
  if (timedOut && error != QNetworkReply::NoError)
    throw Exception(QStringLiteral("The report server did not answer in time."));
  if (error != QNetworkReply::NoError)
    throw Exception(errorText);
}
