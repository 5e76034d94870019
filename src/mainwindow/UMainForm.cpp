/*
 * The main window: the tool bar, the database tree with its pop-up menu, the MDI area whose tabs
 * the form manager keeps, and a status bar label for connection security. Logon binds the tree and
 * enables the database actions; logoff and closing the frame first ask every query window through
 * CloseChildren, and any Cancel keeps everything as it is. The frame's geometry and splitter are
 * restored when built and saved when it closes. The Window menu's list of windows is rebuilt each
 * time it opens.
 */
#include "UMainForm.h"

#include <QCloseEvent>
#include <QDesktopServices>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

#include "UApp.h"
#include "UCaption.h"
#include "UDBDictionary.h"
#include "UDBFacade.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UDBObjectView.h"
#include "UDialogFactory.h"
#include "UException.h"
#include "UFileUtils.h"
#include "UGuard.h"
#include "UHelpService.h"
#include "UImages.h"
#include "UMessageService.h"
#include "UPgConnection.h"
#include "USqlForm.h"
#include "UStorage.h"
#include "UTarnwickFormManager.h"
#include "UTextEditorLauncher.h"
#include "UWindowLayout.h"
#include "UWindowPlace.h"
#include "ui_UMainForm.h"

// A static, replaceable way of opening links; by default the desktop opens them.
std::function<void(const QUrl&)> TMainForm::OnOpenUrl = [](const QUrl& url) {
  QDesktopServices::openUrl(url);
};

namespace {

const QString SqlFilter = QStringLiteral("Sql file (*.sql);;All (*.*)");

// A pop-up item that stands for an action: same caption, same state, runs it.
QAction* Mirror(QAction* source, const char* name, QObject* owner) {
  // Icon and text are copied once; only the enabled state follows the source later, and triggering
  // the copy triggers the source.
  auto* a = new QAction(source->icon(), source->text(), owner);
  a->setObjectName(QString::fromLatin1(name));
  a->setEnabled(source->isEnabled());
  QObject::connect(source, &QAction::changed, a,
                   [a, source] { a->setEnabled(source->isEnabled()); });
  QObject::connect(a, &QAction::triggered, source, &QAction::trigger);
  return a;
}

} // namespace

TMainForm::TMainForm(TDBObjectFactory* factory, QWidget* parent)
    : QMainWindow(parent), ui(std::make_unique<Ui::TMainForm>()), DBObjectFactory(factory) {
  ui->setupUi(this);

  btnTaskList = new QToolButton(ui->ToolBar1);
  btnTaskList->setObjectName(QStringLiteral("btnTaskList"));
  btnTaskList->setText(QStringLiteral("Task List"));
  btnTaskList->setToolTip(QStringLiteral("Select Task"));
  btnTaskList->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  btnTaskList->setEnabled(false);
  ui->ToolBar1->addWidget(btnTaskList);
  const std::pair<QAction*, const char*> buttons[] = {
      {ui->actLogon, "tbLogon"},         {ui->actLogoff, "tbLogoff"},
      {ui->actOpen, "tbOpen"},           {ui->actEditData, "ToolButton2"},
      {ui->actNewSql, "tbNewSql"},       {ui->actImportLob, "btnImportLob"},
      {ui->actExportLob, "btnExportLob"}};
  // An action with no button on the tool bar gives null and is skipped.
  for (const auto& [action, name] : buttons)
    if (QWidget* b = ui->ToolBar1->widgetForAction(action)) {
      b->setObjectName(QString::fromLatin1(name));
      b->setMinimumSize(79, 36);
    }
  btnTaskList->setMinimumSize(79, 36);
  SetToolImages();

  pmTree = new QMenu(this);
  pmTree->setObjectName(QStringLiteral("pmTree"));
  pmiEditData = Mirror(ui->actEditData, "pmiEditData", pmTree);
  ImportLOB1 = Mirror(ui->actImportLob, "ImportLOB1", pmTree);
  ExportLOB1 = Mirror(ui->actExportLob, "ExportLOB1", pmTree);
  pmTree->addActions({pmiEditData, ImportLOB1, ExportLOB1});
  // Each time the tree menu opens, Edit Data is hidden when no object is selected.
  ConnectGuarded(pmTree, &QMenu::aboutToShow, this, [this] { pmTreePopup(); });

  // The tree pane starts 233 px wide and only the MDI side grows on resize; a saved splitter state
  // restored below overrides this.
  ui->Splitter1->setSizes({233, width() - 233});
  ui->Splitter1->setStretchFactor(1, 1);
  ui->MDIArea->setViewMode(QMdiArea::SubWindowView);

  // How the open connection is protected, always in view.
  lblConnectionSecurity = new QLabel(ui->StatusBar1);
  lblConnectionSecurity->setObjectName(QStringLiteral("lblConnectionSecurity"));
  ui->StatusBar1->addWidget(lblConnectionSecurity, 1);

  DialogFactory = std::make_unique<TDialogFactory>(this);
  FormManager = std::make_unique<TTarnwickFormManager>(ui->MDIArea, ui->pgcChild);
  FormManager->Transfer.DBObjectFactory = DBObjectFactory;
  DBFacade = std::make_unique<TDBFacade>();
  DBFacade->SetFactory(DBObjectFactory);
  ObjectView = std::make_unique<TDBObjectView>(ui->tvDB, ui->lblSchema, ui->cbbSchema, pmTree,
                                               DialogFactory.get());
  // Opening an object from the tree does the same as the Edit Data command.
  ObjectView->OnOpenObject = [this] { actEditDataExecute(); };

  ConnectActions();
  ConnectGuarded(ui->MDIArea, &QMdiArea::subWindowActivated, this,
                 [this] { UpdateWindowActions(); });
  ConnectGuarded(ui->Window1, &QMenu::aboutToShow, this, [this] { FillWindowMenu(); });
  // No child exists yet, so the Window commands start disabled.
  UpdateWindowActions();
  // Last, so saved geometry and splitter state override the defaults set above.
  RestoreLayout();
}

void TMainForm::RestoreLayout() {
  // Where the user left the frame; centred on the screen the first time.
  const QByteArray geometry = TWindowLayout::Read(QStringLiteral("MainForm"));
  // Saved geometry that restoreGeometry rejects is treated like none.
  if (geometry.isEmpty() || !restoreGeometry(geometry))
    TWindowPlace::CentreOnParent(this);
  const QByteArray splitter = TWindowLayout::Read(QStringLiteral("MainSplitter"));
  if (!splitter.isEmpty())
    ui->Splitter1->restoreState(splitter);
}

void TMainForm::SaveLayout() {
  TWindowLayout::Write(QStringLiteral("MainForm"), saveGeometry());
  TWindowLayout::Write(QStringLiteral("MainSplitter"), ui->Splitter1->saveState());
}

bool TMainForm::CloseChildren() {
  // Every question first, last window first: a Cancel anywhere keeps all of
  // them open, and a Discard given before it no longer holds.
  const QList<QMdiSubWindow*> children = ui->MDIArea->subWindowList(QMdiArea::CreationOrder);
  // Windows that are not query windows are asked nothing here; CloseAll below closes them too.
  QList<TSqlForm*> asked;
  for (auto it = children.crbegin(); it != children.crend(); ++it) {
    auto* form = qobject_cast<TSqlForm*>((*it)->widget());
    if (!form)
      continue;
    if (!form->QuerySave()) {
      for (TSqlForm* f : asked)
        f->KeepChanges();
      return false;
    }
    asked << form;
  }
  // Running statements are asked about the same way, and cancelled only
  // once no answer can keep the windows open.
  for (TSqlForm* form : asked)
    if (!form->ConfirmStopRun()) {
      for (TSqlForm* f : asked)
        f->KeepChanges();
      return false;
    }
  // Statements stop only after every window has agreed.
  for (TSqlForm* form : asked)
    form->StopRun();
  FormManager->CloseAll();
  // The result is true when no open child is left; one that refused to close keeps logoff or exit
  // from going on.
  return ui->MDIArea->subWindowList().isEmpty() || OpenChildren().isEmpty();
}

void TMainForm::closeEvent(QCloseEvent* event) {
  // A save that fails (a full disk) keeps the frame open with its work.
  bool closed = false;
  // If CloseChildren does not return, closed stays false and the frame ignores the close.
  GuardedCall([&] { closed = CloseChildren(); });
  if (!closed) {
    event->ignore();
    return;
  }
  // The layout is saved only when the frame really closes.
  GuardedCall([this] { SaveLayout(); });
  QMainWindow::closeEvent(event);
}

TMainForm::~TMainForm() {
  // Children first: their datasets must close while the factory lives.
  for (QMdiSubWindow* w : ui->MDIArea->subWindowList())
    delete w;
  // Reset in this order rather than member order; FormManager, which holds the pager, goes last.
  ObjectView.reset();
  DialogFactory.reset();
  DBFacade.reset();
  FormManager.reset();
}

void TMainForm::SetToolImages() {
  ui->actLogon->setIcon(ToolImage("network-wired", QStyle::SP_DialogYesButton));
  ui->actLogoff->setIcon(ToolImage("network-offline", QStyle::SP_DialogNoButton));
  ui->actOpen->setIcon(ToolImage("document-open", QStyle::SP_DialogOpenButton));
  ui->actSave->setIcon(ToolImage("document-save", QStyle::SP_DialogSaveButton));
  ui->actEditData->setIcon(ToolImage("x-office-spreadsheet", QStyle::SP_FileDialogDetailedView));
  ui->actNewSql->setIcon(ToolImage("document-new", QStyle::SP_FileIcon));
  ui->actImportLob->setIcon(ToolImage("go-down", QStyle::SP_ArrowDown));
  ui->actExportLob->setIcon(ToolImage("go-up", QStyle::SP_ArrowUp));
  ui->actExit->setIcon(ToolImage("application-exit", QStyle::SP_DialogCloseButton));
  btnTaskList->setIcon(ToolImage("view-list", QStyle::SP_FileDialogListView));
}

void TMainForm::ConnectActions() {
  // Every menu action runs its handler through ConnectGuarded.
  const auto on = [this](QAction* a, void (TMainForm::*handler)()) {
    ConnectGuarded(a, &QAction::triggered, this, handler);
  };
  on(ui->actLogon, &TMainForm::actLogonExecute);
  on(ui->actLogoff, &TMainForm::actLogoffExecute);
  on(ui->actNewSql, &TMainForm::actNewSqlExecute);
  on(ui->actEditData, &TMainForm::actEditDataExecute);
  on(ui->actOpen, &TMainForm::actOpenExecute);
  on(ui->actSave, &TMainForm::actSaveExecute);
  on(ui->actOpenImportTask, &TMainForm::actOpenImportTaskExecute);
  on(ui->actOpenExportTask, &TMainForm::actOpenExportTaskExecute);
  on(ui->actExportLob, &TMainForm::actExportLobExecute);
  on(ui->actImportLob, &TMainForm::actImportLobExecute);
  on(ui->actMergeLOBs, &TMainForm::actMergeLOBsExecute);
  on(ui->actCreateBatchFile, &TMainForm::actCreateBatchFileExecute);
  on(ui->actExit, &TMainForm::actExitExecute);
  on(ui->ScheduledTasks1, &TMainForm::ScheduledTasks1Click);
  on(ui->Options1, &TMainForm::Options1Click);
  on(ui->ShowLog1, &TMainForm::ShowLog1Click);
  on(ui->OpenExceptionFile1, &TMainForm::OpenExceptionFile1Click);
  on(ui->mniContent, &TMainForm::mniContentClick);
  on(ui->mniHomepage, &TMainForm::mniHomepageClick);
  on(ui->mniEmail, &TMainForm::mniEmailClick);
  on(ui->Upgrade1, &TMainForm::Upgrade1Click);
  on(ui->mniAbout, &TMainForm::mniAboutClick);
  on(ui->mniSupportInfo, &TMainForm::mniSupportInfoClick);
  ConnectGuarded(btnTaskList, &QToolButton::clicked, this, &TMainForm::btnTaskListClick);

  // A window's close handler may fail too: through the guard as well.
  QMdiArea* area = ui->MDIArea;
  ConnectGuarded(ui->WindowClose1, &QAction::triggered, this, [area] {
    if (QMdiSubWindow* w = area->currentSubWindow())
      w->close();
  });
  // Cascading runs directly on the MDI area, without the guard.
  connect(ui->WindowCascade1, &QAction::triggered, area, &QMdiArea::cascadeSubWindows);
  ConnectGuarded(ui->WindowTileHorizontal1, &QAction::triggered, this,
                 [this] { TileChildren(Qt::Horizontal); });
  ConnectGuarded(ui->WindowTileVertical1, &QAction::triggered, this,
                 [this] { TileChildren(Qt::Vertical); });
  ConnectGuarded(ui->WindowMinimizeAll1, &QAction::triggered, this, [this] {
    // After minimising, the minimised windows are lined up along the bottom.
    for (QMdiSubWindow* w : OpenChildren())
      w->showMinimized();
    ArrangeMinimized();
  });
  ConnectGuarded(ui->WindowArrange1, &QAction::triggered, this, [this] { ArrangeMinimized(); });
}

void TMainForm::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first show runs FormShow.
  if (FShown)
    return;
  FShown = true;
  // The frame is on screen before the logon dialog opens over it.
  QTimer::singleShot(0, this, [this] { FormShow(); });
}

void TMainForm::FormShow() {
  // Connection is checked again after the logon attempt, since the dialog may be cancelled or
  // fail.
  if (!DBFacade->IsConnected())
    ui->actLogon->trigger();
  if (DBFacade->IsConnected())
    GuardedCall([this] { DialogFactory->ShowStartTaskDialogOnce(); });
}

void TMainForm::SetDatabaseActions(bool loggedOn) {
  // These actions are enabled exactly while logged on, and Logon the other way round.
  for (QAction* a : {ui->actNewSql, ui->actOpen, ui->actSave, ui->actExportLob, ui->actImportLob,
                     ui->actMergeLOBs, ui->actOpenImportTask, ui->actOpenExportTask,
                     ui->actCreateBatchFile, ui->actEditData, ui->actLogoff})
    a->setEnabled(loggedOn);
  ui->LoadTask1->setEnabled(loggedOn);
  // The Load Task submenu's own entry is set too, so the menu item greys out.
  ui->LoadTask1->menuAction()->setEnabled(loggedOn);
  btnTaskList->setEnabled(loggedOn);
  ui->actLogon->setEnabled(!loggedOn);
  // The schema box is only disabled here; this method never enables it.
  if (!loggedOn)
    ui->cbbSchema->setEnabled(false);
}

void TMainForm::BindTableMenu() {
  // Runs once, and only after the tree view has created its Refresh item; if it has none yet, the
  // next logon tries again.
  if (FTableMenuBound || !ObjectView->RefreshItem)
    return;
  FTableMenuBound = true;
  const std::pair<QAction*, QAction*> items[] = {{ui->Refresh1, ObjectView->RefreshItem},
                                                 {ui->ViewTableInfo1, ObjectView->ViewStructItem},
                                                 {ui->CreateTable1, ObjectView->CreateTableItem},
                                                 {ui->DropTable1, ObjectView->DropTableItem}};
  for (const auto& [menuItem, treeItem] : items) {
    menuItem->setEnabled(treeItem->isEnabled());
    menuItem->setStatusTip(treeItem->statusTip());
    // Each main-menu item mirrors its tree item's enabled state and triggers it.
    connect(treeItem, &QAction::changed, menuItem,
            [menuItem, treeItem] { menuItem->setEnabled(treeItem->isEnabled()); });
    connect(menuItem, &QAction::triggered, treeItem, &QAction::trigger);
  }
}

void TMainForm::actLogonExecute() {
  // An OnLogon hook, when set, replaces the default, which closes the connection and shows the
  // logon dialog.
  const bool ok = OnLogon ? OnLogon() : [this] {
    TDBLogon* logon = DBObjectFactory->GetDBLogon();
    logon->Connection()->Close();
    return logon->LogonWithDialog();
  }();
  if (!ok)
    return;
  // Everything below runs only after a successful logon.
  Dictionary = DBObjectFactory->GetDictionary();
  ObjectView->Bind(DBObjectFactory);
  BindTableMenu();
  SetDatabaseActions(true);
  lblConnectionSecurity->setText(DBObjectFactory->GetDBLogon()->SecurityText());
  SetCaption(this, QStringLiteral("Sorvanto -- ") +
                       DBObjectFactory->GetConnection()->ProviderName() + QStringLiteral(" (") +
                       Dictionary->GetConnectionDescription() + u')');
}

void TMainForm::actLogoffExecute() {
  // The windows go first: their unsaved SQL and their running statements
  // are asked about while a Cancel can still keep the logon and every
  // window as they are.
  if (!CloseChildren())
    return;
  // A failed logoff keeps the logon, but the windows are already closed.
  if (!DBFacade->Logoff())
    return;
  ObjectView->Clear();
  SetDatabaseActions(false);
  lblConnectionSecurity->clear();
  SetCaption(this, QStringLiteral("Sorvanto -- Not Logged On"));
}

void TMainForm::actNewSqlExecute() {
  TPgConnection* connection = DBObjectFactory->GetConnection();
  // The form is built by the manager through the factory, with the connection captured by value.
  FormManager->CreateChild<TSqlForm>([connection] { return new TSqlForm(connection); },
                                     QStringLiteral("Query"));
  UpdateWindowActions();
}

void TMainForm::actEditDataExecute() {
  const QString object = ObjectView->GetSelectedObject();
  if (object.isEmpty()) {
    TMessageService::Information(QStringLiteral("Please select a table or view."), this);
    return;
  }
  TPgConnection* connection = DBObjectFactory->GetConnection();
  TSqlForm* form = FormManager->CreateChild<TSqlForm>(
      [connection] { return new TSqlForm(connection); }, QStringLiteral("Edit ") + object);
  UpdateWindowActions();
  // A null form means creation failed; the pager has already shown the error.
  if (!form)
    return;
  // The object's name is qualified with the tree's current schema.
  form->OpenObjectData(Dictionary->QualifiedName(ObjectView->GetSchema(), object));
}

void TMainForm::pmTreePopup() {
  pmiEditData->setVisible(!ObjectView->GetSelectedObject().isEmpty());
}

void TMainForm::actOpenExecute() {
  const QString file =
      TMessageService::GetOpenFileName(QStringLiteral("Open Sql"), QString(), SqlFilter, this);
  if (file.isEmpty())
    return;
  // The file is read before the window is made, and its text is set once the window exists.
  const QString text = TSqlForm::LoadSqlFile(file);
  // A tab like every query window, named after the file.
  TPgConnection* connection = DBObjectFactory->GetConnection();
  TSqlForm* form = FormManager->CreateChild<TSqlForm>(
      [connection] { return new TSqlForm(connection); }, QFileInfo(file).fileName());
  UpdateWindowActions();
  if (form)
    form->SetFileText(file, text);
}

// Visible or minimised windows count as open; hidden windows that are not minimised are left out.
QList<QMdiSubWindow*> TMainForm::OpenChildren() const {
  QList<QMdiSubWindow*> open;
  for (QMdiSubWindow* w : ui->MDIArea->subWindowList(QMdiArea::CreationOrder))
    if (!w->isHidden() || w->isMinimized())
      open << w;
  return open;
}

TSqlForm* TMainForm::ActiveQueryWindow() const {
  QMdiSubWindow* child = ui->MDIArea->currentSubWindow();
  if (!child)
    return nullptr;
  auto* form = qobject_cast<TSqlForm*>(child->widget());
  // A current child that is not a query window raises an exception instead of returning null.
  if (!form)
    throw Exception(QStringLiteral("Invalid class typecast"));
  return form;
}

void TMainForm::actSaveExecute() {
  // With no open child, ActiveQueryWindow is not called and the message below is shown.
  TSqlForm* form = OpenChildren().isEmpty() ? nullptr : ActiveQueryWindow();
  if (!form) {
    TMessageService::Information(QStringLiteral("There is no query window to save."), this);
    return;
  }
  // To the window's own file, or to one the user picks.
  if (form->Save())
    statusBar()->showMessage(QStringLiteral("Saved to ") + form->FileName(), 10000);
}

void TMainForm::OpenImportTask(const QString& fileName) {
  FormManager->OpenImportTask(fileName);
}

void TMainForm::OpenExportTask(const QString& fileName) {
  FormManager->OpenExportTask(fileName);
}

void TMainForm::actOpenImportTaskExecute() {
  const QString file = TMessageService::GetOpenFileName(
      QStringLiteral("Load Task"), QString(), QStringLiteral("Import Lob Task (*.ilt)"), this);
  if (!file.isEmpty())
    OpenImportTask(file);
}

void TMainForm::actOpenExportTaskExecute() {
  const QString file = TMessageService::GetOpenFileName(
      QStringLiteral("Load Task"), QString(), QStringLiteral("Export Lob Task (*.elt)"), this);
  if (!file.isEmpty())
    OpenExportTask(file);
}

void TMainForm::actExportLobExecute() {
  FormManager->ShowExportDialog(ObjectView->GetSchema(), ObjectView->GetSelectedTable());
}

void TMainForm::actImportLobExecute() {
  FormManager->ShowImportDialog(ObjectView->GetSchema(), ObjectView->GetSelectedTable());
}

void TMainForm::actMergeLOBsExecute() {
  FormManager->ShowMergeDialog();
}

void TMainForm::actCreateBatchFileExecute() {
  DialogFactory->ShowBatchFileDialog();
}

void TMainForm::btnTaskListClick() {
  DialogFactory->ShowStartTaskDialog();
}

void TMainForm::ScheduledTasks1Click() {
  FormManager->ShowScheduledTasks();
}

void TMainForm::Options1Click() {
  DialogFactory->ShowOptions();
}

void TMainForm::ShowLog1Click() {
  FormManager->ShowLog();
}

void TMainForm::OpenExceptionFile1Click() {
  // The file the window run writes: in the folder named after the program.
  const QString appName = TApp::App ? TApp::App->AppName() : QStringLiteral("sorvanto");
  const QString file = GetExceptionLogFileName(appName);
  if (!QFileInfo::exists(file)) {
    TMessageService::Information(
        QStringLiteral("No error has been logged yet: %1 does not exist.").arg(file), this);
    return;
  }
  // A text editor, never the file's own program; it says when there is none.
  TTextEditorLauncher::Open(file, this);
}

void TMainForm::mniContentClick() {
  const QString index = THelpService::ManualFolder() + QStringLiteral("/index.html");
  if (!QFileInfo::exists(index)) {
    TMessageService::Information(
        QStringLiteral("The manual is not installed: %1 does not exist.").arg(index), this);
    return;
  }
  THelpService::ShowTopic(QStringLiteral("index.html"));
}

void TMainForm::mniHomepageClick() {
  DialogFactory->OpenHomePage();
}

void TMainForm::mniEmailClick() {
  DialogFactory->OpenSupportMail();
}

void TMainForm::Upgrade1Click() {
  DialogFactory->CheckForUpdate();
}

void TMainForm::mniAboutClick() {
  DialogFactory->ShowAbout();
}

void TMainForm::mniSupportInfoClick() {
  DialogFactory->ShowSupportInfo();
}

void TMainForm::actExitExecute() {
  close();
}

void TMainForm::UpdateWindowActions() {
  // Window commands are enabled while at least one child is open.
  const bool any = !OpenChildren().isEmpty();
  for (QAction* a : {ui->WindowClose1, ui->WindowCascade1, ui->WindowTileHorizontal1,
                     ui->WindowTileVertical1, ui->WindowMinimizeAll1, ui->WindowArrange1})
    a->setEnabled(any);
}

void TMainForm::FillWindowMenu() {
  // The items added on the last opening are deleted, so the list always matches the current
  // windows.
  for (QAction* a : FWindowListItems)
    delete a;
  FWindowListItems.clear();
  const QList<QMdiSubWindow*> children = OpenChildren();
  if (children.isEmpty())
    return;
  FWindowListItems << ui->Window1->addSeparator();
  QMdiSubWindow* current = ui->MDIArea->currentSubWindow();
  int n = 0;
  for (QMdiSubWindow* w : children) {
    // The caption as it reads: an "&" in it is no shortcut letter.
    const QString caption = LabelText(Caption(w->widget() ? w->widget() : w));
    // Numbered from 1 with the digit as shortcut letter: the third window reads "&3 Query".
    QAction* a = ui->Window1->addAction(QStringLiteral("&%1 %2").arg(++n).arg(caption));
    a->setCheckable(true);
    a->setChecked(w == current);
    // Choosing an item activates that window; items are rebuilt on every opening, so w is current
    // while the menu shows.
    ConnectGuarded(a, &QAction::triggered, this, [this, w] { ui->MDIArea->setActiveSubWindow(w); });
    FWindowListItems << a;
  }
}

void TMainForm::TileChildren(Qt::Orientation orientation) {
  QList<QMdiSubWindow*> children;
  for (QMdiSubWindow* w : OpenChildren())
    if (!w->isMinimized())
      children << w;
  if (children.isEmpty())
    return;
  // The viewport's size is split evenly among the windows that are not minimised.
  const QRect area = ui->MDIArea->viewport()->rect();
  const int n = int(children.size());
  for (int i = 0; i < n; ++i) {
    QMdiSubWindow* w = children[i];
    w->showNormal();
    // Horizontally: one above the other, each as wide as the area.
    if (orientation == Qt::Horizontal)
      w->setGeometry(0, area.height() * i / n, area.width(),
                     area.height() * (i + 1) / n - area.height() * i / n);
    else
      w->setGeometry(area.width() * i / n, 0, area.width() * (i + 1) / n - area.width() * i / n,
                     area.height());
  }
}

void TMainForm::ArrangeMinimized() {
  // Minimised windows go left to right along the viewport's bottom edge, each placed right after
  // the previous one's width; others stay where they are.
  const QRect area = ui->MDIArea->viewport()->rect();
  int x = 0;
  for (QMdiSubWindow* w : OpenChildren()) {
    if (!w->isMinimized())
      continue;
    const QSize s = w->size();
    w->move(x, area.height() - s.height());
    x += s.width();
  }
}
