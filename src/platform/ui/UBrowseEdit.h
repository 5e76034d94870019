#pragma once

#include <QLineEdit>

class QAction;

// An edit for a folder or file name with a browse button inside it that
// opens the system's folder or file box (through the message service).
class TBrowseEdit : public QLineEdit {
  Q_OBJECT
public:
  enum class TKind { Folder, OpenFile, SaveFile };

  explicit TBrowseEdit(QWidget* parent = nullptr);

  TKind Kind = TKind::Folder;
  // "Export Lob Task (*.elt)|*.elt" or the toolkit's own form.
  QString Filter;
  QString DefaultExt;

  QString FileName() const { return text(); }
  void SetFileName(const QString& name) { setText(name); }
  QAction* BrowseAction() const { return FBrowse; }
  void Browse();

  // The toolkit's filter for a "description|pattern|..." filter.
  static QString QtFilter(const QString& filter);

private:
  QAction* FBrowse;
};
