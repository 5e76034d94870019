/*
 * Sets up and drives the main-window tests against a live PostgreSQL server. SetUp builds a fresh
 * database named after the process id and fills it with fixed tables, views and schemas. It then
 * makes a factory and a main form whose logon hook reads the test environment's server values.
 * TearDown destroys the form before the factory and drops the database. Tests start with LogOn,
 * which shows the form and waits for the connection; the other helpers build on it, and Settle and
 * WaitForStatement pump the event loop until statements and deferred deletes are done.
 */
#include "MainWindowFixture.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <QTreeWidget>

#include "UAppSettings.h"
#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UMainForm.h"
#include "UPgConnection.h"
#include "UPostgresDBClassInit.h"
#include "UPostgresFormClassInit.h"
#include "UQsci.h"
#include "USqlForm.h"
#include "UStringList.h"

void MainWindowTest::SetUp() {
  SV_REQUIRE_PG();
  RegisterPostgresClasses();
  RegisterPostgresFormClasses();
  // The process id keeps databases of test processes running at once apart; pid 4242, for example,
  // gives mw_4242.
  Db = QStringLiteral("mw_%1").arg(QCoreApplication::applicationPid());
  // Dropping first clears a database left by an earlier run that had the same process id, so the
  // create below cannot fail on it.
  TTestEnv::Psql("drop database if exists " + Db);
  TTestEnv::Psql("create database " + Db);
  // Unlike the two calls above, which name no database, the fixture's Psql runs this script in Db.
  Psql(R"(
    create table docs (id int primary key, name varchar(40), price money, body bytea,
                       note text, flag boolean, qty int check (qty >= 0));
    insert into docs values (1, 'a.png', 1.5, '\x89504e470d0a1a0a', 'hello', true, 1),
                            (2, 'empty', 0, '', '', false, 2),
                            (3, 'nulls', null, null, null, null, 3);
    create view v_docs as select id, name from docs;
    create table counters (id int primary key, n int);
    insert into counters select i, 0 from generate_series(1, 5) i;
    create table cte_log (id serial primary key, n int);
    create schema shop;
    create table shop."Orders" (id int primary key, n int);
    create table shop.items (id int primary key);
    create view shop.v_orders as select * from shop."Orders";
    create schema empty;)");
  // The start-task dialog would greet every logon; tests that want it say so.
  TAppSettings::ShowLaunch = false;
  Factory = std::make_unique<TDBObjectFactory>(QStringLiteral("PostgreSQL"));
  Form = std::make_unique<TMainForm>(Factory.get());
  // Every logon the form runs goes to Db with the environment's host, port and credentials.
  Form->OnLogon = [this] { return LogonFromParams(); };
  Form->resize(1000, 700);
}

void MainWindowTest::TearDown() {
  // The form was given a raw pointer to the factory, so the form must go first.
  Form.reset();
  Factory.reset();
  // Db is still empty when SetUp returned before naming the database; with (force) also ends
  // sessions still connected to it.
  if (!Db.isEmpty() && TTestEnv::PgPort() != 0)
    TTestEnv::Psql("drop database if exists " + Db + " with (force)");
}

bool MainWindowTest::LogonFromParams() {
  TStringList params({"server=" + TTestEnv::PgHost(), "port=" + QString::number(TTestEnv::PgPort()),
                      "username=" + TTestEnv::PgUser(), "password=" + TTestEnv::PgPassword(),
                      "database=" + Db, "unicode=true"});
  return Factory->GetDBLogon()->LogonFromParams(params);
}

void MainWindowTest::Settle() {
  // Each query form in the application is waited on, up to 30 seconds each, so statements started
  // by earlier steps have ended before the checks.
  for (QWidget* w : QApplication::allWidgets())
    if (auto* form = qobject_cast<TSqlForm*>(w))
      WaitForStatement(form);
  // Several rounds let deletes and events posted while handling the previous round run too; a
  // single round can leave a deleteLater that came in during processing.
  for (int i = 0; i < 3; ++i) {
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
  }
}

void MainWindowTest::LogOn() {
  if (Form->isVisible())
    Action("actLogon")->trigger(); // shown before: log on again
  Form->show();
  QElapsedTimer t;
  t.start();
  // The show itself starts the logon, so the loop must keep handling events, in 20 ms slices for
  // at most 10 s, until the connection opens.
  while (!Factory->GetConnection()->IsOpen() && t.elapsed() < 10000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  Settle();
  // An ASSERT here leaves only LogOn, not the calling test.
  ASSERT_TRUE(Factory->GetConnection()->IsOpen()) << "the first show logs on";
}

QAction* MainWindowTest::Action(const char* name) const {
  return Find<QAction>(name);
}

QList<TSqlForm*> MainWindowTest::QueryWindows() const {
  QList<TSqlForm*> forms;
  // Creation order makes index 0 the oldest window, whatever window is active.
  for (QMdiSubWindow* w : Find<QMdiArea>("MDIArea")->subWindowList(QMdiArea::CreationOrder))
    if (auto* f = qobject_cast<TSqlForm*>(w->widget()))
      forms << f;
  return forms;
}

TSqlForm* MainWindowTest::OpenQueryWindow() {
  LogOn();
  Action("actNewSql")->trigger();
  Settle();
  // value(0) gives null on an empty list instead of failing; with several windows it returns the
  // one made first.
  TSqlForm* f = QueryWindows().value(0);
  EXPECT_NE(f, nullptr);
  return f;
}

TSqlForm* MainWindowTest::ActiveQueryWindow() const {
  QMdiSubWindow* w = Find<QMdiArea>("MDIArea")->currentSubWindow();
  // Null when no subwindow is active or when the active one holds something other than a query
  // form.
  return w ? qobject_cast<TSqlForm*>(w->widget()) : nullptr;
}

void MainWindowTest::SelectNode(const QString& folder, const QString& name) {
  QTreeWidget* tree = Find<QTreeWidget>("tvDB");
  // Only the single root is searched, and only one level of folders below it.
  QTreeWidgetItem* root = tree->topLevelItem(0);
  ASSERT_NE(root, nullptr);
  for (int i = 0; i < root->childCount(); ++i) {
    QTreeWidgetItem* f = root->child(i);
    if (f->text(0) != folder)
      continue;
    // An empty name selects the folder node itself.
    if (name.isEmpty()) {
      tree->setCurrentItem(f);
      return;
    }
    for (int j = 0; j < f->childCount(); ++j)
      if (f->child(j)->text(0) == name) {
        tree->setCurrentItem(f->child(j));
        return;
      }
  }
  // Reached only when no folder and child matched; SelectNode("Tables", "x") reports "no node
  // Tables/x".
  FAIL() << "no node " << qPrintable(folder + "/" + name);
}

void MainWindowTest::ChooseSchema(const QString& schema) {
  QComboBox* combo = Find<QComboBox>("cbbSchema");
  // findText matches exactly and case-sensitively by default, giving -1 for an unknown schema.
  const int i = combo->findText(schema);
  ASSERT_GE(i, 0) << qPrintable(schema);
  // Choosing the schema that is already current changes no index, so no change signal is emitted.
  combo->setCurrentIndex(i);
}

void MainWindowTest::Run(TSqlForm* form, const QString& text) {
  In<QsciScintilla>(form, "edtSql")->setText(text);
  In<QAction>(form, "actRunSql")->trigger();
  WaitForStatement(form);
}

void MainWindowTest::WaitForStatement(TSqlForm* form) {
  // The guard turns null if the form is deleted while events run, so the loop stops instead of
  // touching a freed form.
  QPointer<TSqlForm> alive(form);
  QElapsedTimer t;
  t.start();
  while (alive && alive->Running() && t.elapsed() < 30000)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  EXPECT_TRUE(!alive || !alive->Running()) << "the statement did not end";
}

QString MainWindowTest::AnswerWithFile(const QString& name, const QByteArray& content) {
  const QString path = TTestEnv::Home() + u'/' + name;
  QFile f(path);
  EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << qPrintable(path);
  f.write(content);
  f.close();
  // Appended after any file answers already queued.
  Boxes.FileAnswers << path;
  return path;
}
