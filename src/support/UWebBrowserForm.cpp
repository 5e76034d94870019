/*
 * A dialog with no margins around a TOfflineTextBrowser, so the server's HTML is shown without
 * loading anything it names.
 */
#include "UWebBrowserForm.h"

#include <QVBoxLayout>

#include "UOfflineTextBrowser.h"

TWebBrowserForm::TWebBrowserForm(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("WebBrowserForm"));
  setWindowTitle(QStringLiteral("Web Browser"));
  resize(584, 362);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  FBrowser = new TOfflineTextBrowser(this);
  FBrowser->setObjectName(QStringLiteral("WebBrowser1"));
  layout->addWidget(FBrowser);
}

QString TWebBrowserForm::AsDocument(const QString& response) {
  QString html = response.trimmed();
  // The test is literal and case-sensitive: "<HTML>" or a leading doctype also gets "<html>" put
  // in front.
  if (!html.startsWith(QLatin1String("<html>")))
    html.prepend(QLatin1String("<html>"));
  return html;
}

void TWebBrowserForm::LoadHtml(const QString& response) {
  FBrowser->clear();
  FBrowser->setHtml(AsDocument(response));
}
