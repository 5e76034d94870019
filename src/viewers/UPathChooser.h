#pragma once

#include <QWidget>

class QLineEdit;
class QToolButton;

// A folder or file chosen through the file box, not typed. A file can be
// cleared again (no program: the desktop's own application).
class TPathChooser : public QWidget {
  Q_OBJECT
public:
  enum class TKind { Folder, File };
  TPathChooser(TKind kind, QWidget* parent = nullptr);

  QString Text() const;
  // Shows the text; emits Changed when it differs.
  void SetText(const QString& text);
  // Runs the box as the button does.
  void Choose();

  QLineEdit* Edit;
  QToolButton* Button;
  // File kind only; null for a folder.
  QToolButton* ClearButton = nullptr;

Q_SIGNALS:
  void Changed(const QString& text);

private:
  TKind FKind;
};
