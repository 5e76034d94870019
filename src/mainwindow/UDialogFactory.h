#pragma once

#include <QString>
#include <memory>

#include "UGridFieldEditor.h"

class QWidget;
class TBatchFileCreator;
class TCreateTableDlg;
class TDBObjectFactory;

// Opens the modal windows of the frame that are not children of the MDI
// area. Windows of features still to come say so in one place (here), so
// hooking in a real window means replacing one body.
class TDialogFactory {
public:
  explicit TDialogFactory(QWidget* owner = nullptr);
  virtual ~TDialogFactory();

  bool StartTaskShown = false;
  // The application's script creator (not owned).
  TBatchFileCreator* BatchFileCreator = nullptr;

  // The start-task dialog, modal.
  virtual void ShowStartTaskDialog();
  // After the logon at start: the start-task dialog once, when the launch
  // setting asks for it.
  void ShowStartTaskDialogOnce();
  virtual void CheckForUpdate();
  virtual void ShowAbout();
  virtual void ShowOptions();
  virtual void ShowBatchFileDialog();
  virtual void ShowCreateTableDialog(TDBObjectFactory* factory);
  virtual void ShowTableStructure(TDBObjectFactory* factory, const QString& schema,
                                  const QString& table);
  virtual void OpenHomePage();
  virtual void OpenSupportMail();
  virtual void ShowSupportInfo();

  // The editors the query window opens from its grid.
  static std::unique_ptr<TGridFieldEditor> CreateFieldEditor(TGridFieldEditorKind kind,
                                                             QWidget* owner);

  // Tells the user that a command's window is not part of this version yet.
  static void ShowNotAvailable(const QString& feature, QWidget* parent = nullptr);
  // Whether the start-task dialog exists; without it the automatic showing
  // after logon stays quiet instead of greeting every start with a notice.
  virtual bool HasStartTaskDialog() const { return true; }

protected:
  QWidget* FOwner;

private:
  std::unique_ptr<TCreateTableDlg> FStructureDlg;
};
