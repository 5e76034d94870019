#pragma once

#include <QDialog>

// "About Sorvanto": version, build, the libraries it runs with and their
// licences.
class TAboutBox : public QDialog {
public:
  explicit TAboutBox(QWidget* parent = nullptr);
  static QString LicenceText();
};
