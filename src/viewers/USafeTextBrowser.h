#pragma once

#include <QTextBrowser>

// A browser for pages that come out of the database: it never loads
// anything a page refers to (pictures, style sheets, links), neither from
// disk nor from the network.
class TSafeTextBrowser : public QTextBrowser {
  Q_OBJECT
public:
  explicit TSafeTextBrowser(QWidget* parent = nullptr);
  QVariant loadResource(int type, const QUrl& name) override;
  // How many loads were refused.
  int RefusedLoads() const { return FRefused; }

private:
  int FRefused = 0;
};
