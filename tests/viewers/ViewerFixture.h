#pragma once

#include <QString>
#include <QTabWidget>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

#include "ModalWindow.h"
#include "TScriptedMessageHandler.h"
#include "TestEnv.h"
#include "UPgConnection.h"
#include "UPgDataSource.h"
#include "UPgQuery.h"

class TFieldEditor;
class TDBViewForm;

// A table of this test's own schema, t (id int primary key, memo text,
// blob bytea, name varchar(40)), opened in a browsing query with a data
// source, as the query window holds its rows.
class ViewerTest : public ::testing::Test {
protected:
  void SetUp() override;
  void TearDown() override;

  // The connection's text columns are wide memos when Unicode is on.
  void Connect(bool useUnicode = true);
  // Rows (id, memo, blob) with the blobs given as bytes.
  void InsertRow(int id, const QString& memo, const QByteArray& blob, bool blobNull = false);
  void OpenQuery(const QString& where = QString());
  // Points the editor at a column of the current row.
  void Bind(TFieldEditor& editor, const QString& column, bool readOnly = false);
  // Runs the editor; act works on its window.
  bool RunEditor(TFieldEditor& editor, const std::function<void(QWidget*)>& act);
  // The editor window's tabs and the caption of the active one.
  static QTabWidget* Pages(QWidget* window);
  static QString ActiveTab(QWidget* window);
  // Clicks the tab with the caption.
  static void ClickTab(QWidget* window, const QString& caption);
  template <class T> static T* In(QObject* owner, const char* name) {
    T* found = owner->findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(found, nullptr) << name;
    return found;
  }
  // The stored value, through psql.
  QString Stored(const QString& sql) const { return TTestEnv::Psql(sql); }
  QByteArray StoredBlob(int id) const;
  // A file in the test's home; returns its path.
  static QString WriteFile(const QString& name, const QByteArray& content);
  static QByteArray ReadFile(const QString& path);
  static int Count(const QStringList& texts, const QString& text) { return int(texts.count(text)); }

  QString Schema;
  std::unique_ptr<TPgConnection> Connection;
  std::unique_ptr<TPgQuery> Query;
  std::unique_ptr<TPgDataSource> Source;
  TScriptedMessageHandler Boxes;
};

// Sample values.
QByteArray PictureBytes(const char* format, QSize size = QSize(40, 20));
QByteArray PdfBytes();
// The hex MD5 of bytes, as psql's md5() gives it.
QString Md5(const QByteArray& bytes);
// A 1 x 1 GIF: the toolkit reads GIF but does not write it.
QByteArray GifBytes();
