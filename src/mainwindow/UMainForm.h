#pragma once

#include <QMainWindow>
#include <QUrl>
#include <functional>
#include <memory>

namespace Ui {
class TMainForm;
}

class QAction;
class QLabel;
class QMdiSubWindow;
class QMenu;
class QToolButton;
class TDBDictionary;
class TDBFacade;
class TDBObjectFactory;
class TDBObjectView;
class TDialogFactory;
class TSqlForm;
class TTarnwickFormManager;

// The program's frame: menu, tool bar, the object tree on the left and the
// MDI area with its tab strip. Runs the logon and logoff and switches the
// database commands on and off.
class TMainForm : public QMainWindow {
  Q_OBJECT
public:
  explicit TMainForm(TDBObjectFactory* factory, QWidget* parent = nullptr);
  ~TMainForm() override;

  // The logon the Log On command runs; true when logged on. The window run
  // sets the application's; by default the logon object's dialog.
  std::function<bool()> OnLogon;
  // Opens a file or address with the desktop; replaced by tests.
  static std::function<void(const QUrl&)> OnOpenUrl;

  // Open a task file in the import or export dialog.
  void OpenImportTask(const QString& fileName);
  void OpenExportTask(const QString& fileName);

  // Handlers.
  void actLogonExecute();
  void actLogoffExecute();
  void actNewSqlExecute();
  void actEditDataExecute();
  void actOpenExecute();
  void actSaveExecute();
  void actOpenImportTaskExecute();
  void actOpenExportTaskExecute();
  void actExportLobExecute();
  void actImportLobExecute();
  void actMergeLOBsExecute();
  void actCreateBatchFileExecute();
  void actExitExecute();
  void btnTaskListClick();
  void ScheduledTasks1Click();
  void Options1Click();
  void ShowLog1Click();
  void OpenExceptionFile1Click();
  void mniContentClick();
  void mniHomepageClick();
  void mniEmailClick();
  void Upgrade1Click();
  void mniAboutClick();
  void mniSupportInfoClick();
  void pmTreePopup();

  std::unique_ptr<Ui::TMainForm> ui;
  QToolButton* btnTaskList;
  QMenu* pmTree;
  // TLS and tunnel of the open connection, in the status bar.
  QLabel* lblConnectionSecurity;
  QAction* pmiEditData;
  QAction* ImportLOB1;
  QAction* ExportLOB1;

  // Run-time fields, in the order they are made.
  std::unique_ptr<TDialogFactory> DialogFactory;
  std::unique_ptr<TTarnwickFormManager> FormManager;
  std::unique_ptr<TDBFacade> DBFacade;
  TDBObjectFactory* DBObjectFactory;
  TDBDictionary* Dictionary = nullptr;
  std::unique_ptr<TDBObjectView> ObjectView;

  // Asks every query window with unsaved SQL (Save, Discard or Cancel) and
  // every one whose statement still runs (which is then cancelled), then
  // closes them all. False, with every window still open, after a Cancel.
  bool CloseChildren();

protected:
  void showEvent(QShowEvent* event) override;
  // Log off, Exit and the window's own close all end here or in
  // CloseChildren: unsaved SQL is asked about first.
  void closeEvent(QCloseEvent* event) override;

private:
  void FormShow();
  void SetDatabaseActions(bool loggedOn);
  void ConnectActions();
  void SetToolImages();
  TSqlForm* ActiveQueryWindow() const;
  QList<QMdiSubWindow*> OpenChildren() const;
  void UpdateWindowActions();
  void FillWindowMenu();
  void TileChildren(Qt::Orientation orientation);
  void ArrangeMinimized();
  // The Table menu does what the tree's pop-up items do, in the same state.
  void BindTableMenu();
  // Saves and restores the frame's size, place and splitter.
  void SaveLayout();
  void RestoreLayout();

  bool FShown = false;
  bool FTableMenuBound = false;
  QList<QAction*> FWindowListItems;
};
