#pragma once

#include <QList>
#include <QTextDocument>
#include <QUrl>
#include <functional>

// A text document that loads nothing its HTML names: no picture, style
// sheet or page, local or remote; pictures show as empty ones. A browser's
// own loadResource is not enough: given nothing, the document and its
// picture layout read local files themselves (a FIFO hangs the program,
// /dev/zero exhausts its memory).
class TOfflineTextDocument : public QTextDocument {
  Q_OBJECT
public:
  explicit TOfflineTextDocument(QObject* parent = nullptr);

  // Every resource the text asked for, refused.
  const QList<QUrl>& Refused() const { return FRefused; }
  std::function<void(const QUrl&)> OnRefused;
  // Where a browser may read some resources itself (the manual's own
  // pictures): what it gives is used, and nothing else is tried.
  std::function<QVariant(int type, const QUrl& name)> Loader;

protected:
  QVariant loadResource(int type, const QUrl& name) override;

private:
  QList<QUrl> FRefused;
};
