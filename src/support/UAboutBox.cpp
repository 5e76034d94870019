/*
 * Builds the About dialog in code: product, version and build labels, a short description, and a
 * read-only box with the library versions followed by LicenceText, closed by one OK button. Each
 * named widget can be found by its object name with findChild.
 */
#include "UAboutBox.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "UGuardedSlot.h"
#include "USupportInfo.h"
#include "USystemInfo.h"

// Fixed text, placed after the library versions in the details box.
QString TAboutBox::LicenceText() {
  return QStringLiteral("Sorvanto uses these libraries under their licences:\n"
                        "Qt: GNU LGPL version 3\n"
                        "QScintilla: GNU GPL version 3\n"
                        "libpq: PostgreSQL Licence\n"
                        "libssh: GNU LGPL version 2.1\n"
                        "PCRE2: BSD licence");
}

TAboutBox::TAboutBox(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("AboutBox"));
  setWindowTitle(QStringLiteral("About Sorvanto"));
  auto* layout = new QVBoxLayout(this);
  auto* product = new QLabel(QStringLiteral("<b>Sorvanto</b>"), this);
  product->setObjectName(QStringLiteral("lblProduct"));
  auto* version = new QLabel(QStringLiteral("Version ") + GetProgramVersionText(), this);
  version->setObjectName(QStringLiteral("lblVersion"));
  auto* build = new QLabel(GetProgramBuildText(), this);
  build->setObjectName(QStringLiteral("lblBuild"));
  build->setWordWrap(true);
  auto* about = new QLabel(QStringLiteral("Large-object columns of PostgreSQL: view, export, "
                                          "import and run tasks unattended."),
                           this);
  about->setWordWrap(true);
  auto* details = new QPlainTextEdit(this);
  details->setObjectName(QStringLiteral("memLibraries"));
  details->setReadOnly(true);
  // CRLF pairs in the version text become single newlines, and the licence text follows after a
  // blank line.
  details->setPlainText(
      QString(GetLibraryVersionsText()).replace(QLatin1String("\r\n"), QLatin1String("\n")) +
      QStringLiteral("\n\n") + LicenceText());
  for (QWidget* w : {static_cast<QWidget*>(product), static_cast<QWidget*>(version),
                     static_cast<QWidget*>(build), static_cast<QWidget*>(about)})
    layout->addWidget(w);
  // Stretch 1 gives the details box all the extra height when the dialog grows.
  layout->addWidget(details, 1);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  buttons->setObjectName(QStringLiteral("btnOK"));
  layout->addWidget(buttons);
  // Accepting through ConnectGuarded keeps any error out of Qt's signal dispatch.
  ConnectGuarded(buttons, &QDialogButtonBox::accepted, this, [this] { accept(); });
  resize(440, 360);
}
