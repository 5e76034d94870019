#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

class TStringList;
class QHttpMultiPart;

// Sends a report's fields as one multipart form post and waits for the
// answer, keeping the window painted meanwhile.
class TReportSender {
public:
  // Throws with the network's message when the post fails; response then
  // holds what arrived before the failure.
  static void Send(const QUrl& url, const TStringList& fields, const QByteArray& screenshot,
                   QString& response);
  // A field whose name holds "screenshot" is a file part of that picture,
  // named by the field's value.
  static QHttpMultiPart* BuildBody(const TStringList& fields, const QByteArray& screenshot);
  static QString ImageContentType(const QString& path);
  static int TimeoutMs;
};
