#pragma once

#include "UDBViewForm.h"

class QTextBrowser;
class TSafeTextBrowser;

// The Html tab: the value, read as text, shown as a page.
class THtmlDBViewForm : public TDBViewForm {
  Q_OBJECT
public:
  explicit THtmlDBViewForm(QWidget* parent = nullptr);

  QString GetFileFilter() const override;
  void Attach(TPgDataLink* link) override;

  // Shows text as a page, with "<html>" put in front unless it starts so.
  static void LoadHtmlText(QTextBrowser* browser, const QString& text);
  // The page LoadHtmlText shows for a text.
  static QString HtmlPage(const QString& text);

  TSafeTextBrowser* WebBrowser;
};
