#pragma once

#include <QString>
#include <QWidget>

class QAction;
class QLabel;
class QVBoxLayout;
class TPgDataLink;
class TPgField;

// One viewer tab of the field data editor window. The window talks to its
// viewers only through these operations.
class TDBViewForm : public QWidget {
  Q_OBJECT
public:
  // A borderless form filling its tab; caption is the tab's caption.
  TDBViewForm(QWidget* parent, const char* name, const QString& caption);
  ~TDBViewForm() override;

  // "Description|pattern|Description|pattern", as the open and save boxes
  // offer it.
  virtual QString GetFileFilter() const;
  virtual void Attach(TPgDataLink* link);
  virtual void Detach();
  virtual void SaveValueToFile();
  virtual void LoadValueFromFile();
  virtual void PostEdits();
  virtual void ChooseFont();
  // Whether Attach takes the whole value into memory; a viewer that reads
  // only what it shows says no, so a large object is not read for it.
  virtual bool ReadsWholeValue() const { return true; }

  // The tab caption.
  QString Caption() const { return windowTitle(); }
  TPgDataLink* DataLink() const { return FDataLink; }
  TPgField* Field() const;
  // The search actions; only the Text viewer has them.
  QAction* FindAction() const { return FFindAction; }
  QAction* FindNextAction() const { return FFindNextAction; }
  QAction* ReplaceAction() const { return FReplaceAction; }

  // A filter of the form above in the file box's own form
  // ("Text file (*.txt);;All (*.*)").
  static QString DialogFilter(const QString& filter);
  static const char* const BaseFilter;

protected:
  // The form's layout: its controls one below the other, without margins.
  QVBoxLayout* Layout() const { return FLayout; }
  // A line above the controls saying why the value is shown read-only;
  // empty text hides it.
  void SetNotice(const QString& text);
  // Binds a control's own data link to the field the viewer is attached to.
  static void BindControlLink(TPgDataLink& control, TPgDataLink* link);
  // The whole content of a file, and a file written whole; both throw.
  static QByteArray ReadFileBytes(const QString& fileName);
  static void WriteFileBytes(const QString& fileName, const QByteArray& bytes);
  // Runs the open box and loads the chosen file into the field; returns
  // the file, or empty when the user cancelled.
  QString LoadFieldFromFile();
  // How SaveValueToFile writes the field to the chosen file, and how the
  // load puts the chosen file into the field: as raw bytes here.
  virtual void WriteValueFile(const TPgField* field, const QString& fileName);
  virtual void ReadValueFile(const QString& fileName);

  // The open and save boxes with this viewer's filter; empty when cancelled.
  QString RunOpenDialog(const QString& filter);
  QString RunSaveDialog(const QString& filter);
  void ShowSaved(const QString& fileName);
  // Puts the query into edit mode for a new value; throws when the link
  // may not write.
  TPgField* EditField();

  TPgDataLink* FDataLink = nullptr;
  QAction* FFindAction = nullptr;
  QAction* FFindNextAction = nullptr;
  QAction* FReplaceAction = nullptr;

private:
  QVBoxLayout* FLayout;
  QLabel* FNotice = nullptr;
};
