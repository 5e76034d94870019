/*
 * A viewer tab that shows a field's text as an HTML page in a text browser and offers HTML, text
 * and all-file filters.
 */
#include "UHtmlDBViewForm.h"

#include <QVBoxLayout>

#include "UPgField.h"
#include "USafeTextBrowser.h"
#include "UStringUtils.h"

THtmlDBViewForm::THtmlDBViewForm(QWidget* parent)
    : TDBViewForm(parent, "HtmlDBViewForm", QStringLiteral("Html")) {
  WebBrowser = new TSafeTextBrowser(this);
  WebBrowser->setObjectName(QStringLiteral("WebBrowser"));
  Layout()->addWidget(WebBrowser);
}

QString THtmlDBViewForm::GetFileFilter() const {
  return QStringLiteral(
      "Html file (*.htm;*.html)|*.htm;*.html|Text file (*.txt)|*.txt|All (*.*)|*.*");
}

// The text is trimmed first and the check is case-sensitive: " <p>x</p> " becomes
// "<html><p>x</p>", and "<HTML>..." gets the prefix too.
QString THtmlDBViewForm::HtmlPage(const QString& text) {
  QString page = Trim(text);
  if (!page.startsWith(QLatin1String("<html>")))
    page.prepend(QLatin1String("<html>"));
  return page;
}

void THtmlDBViewForm::LoadHtmlText(QTextBrowser* browser, const QString& text) {
  if (browser)
    browser->setHtml(HtmlPage(text));
}

void THtmlDBViewForm::Attach(TPgDataLink* link) {
  TDBViewForm::Attach(link);
  TPgField* field = Field();
  // A missing field shows an empty page.
  LoadHtmlText(WebBrowser, field ? field->AsString() : QString());
}
