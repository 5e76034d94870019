#pragma once

#include <QTextBrowser>

// Shows HTML that came from elsewhere (a server's answer) without loading
// anything it names: no pictures, style sheets or pages, local or remote,
// and links are not followed.
class TOfflineTextBrowser : public QTextBrowser {
public:
  explicit TOfflineTextBrowser(QWidget* parent = nullptr);
  QVariant loadResource(int type, const QUrl& name) override;
  // Every resource the text asked for, refused.
  QList<QUrl> Refused;
};
