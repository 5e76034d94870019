#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class TLargeObjectLoader;
class TPgConnection;
class TPgParam;
class TRegularFile;

// Update mode into a column of large-object references. Every row the
// file's name matches gets an object of its own, written from the file: two
// rows sharing one object would lose it together when one of them is
// deleted (the lo_manage trigger unlinks a deleted row's object). The rows
// are found and locked before any object is written, so a file that matches
// no row writes none.
//
// Rows are told apart by their table and position (tableoid, ctid), which
// hold still once locked. A view has no positions: a file that matches more
// than one of its rows fails, and nothing is written.
class TLargeObjectUpdate {
public:
  // table: qualified and quoted; columns quoted; extraColumns get values of
  // the file too (its folder, its content type). byRow: the table has row
  // positions.
  TLargeObjectUpdate(TPgConnection& conn, const QString& table, const QString& lobColumn,
                     const QString& nameColumn, const QStringList& extraColumns, bool byRow);
  ~TLargeObjectUpdate();
  TLargeObjectUpdate(const TLargeObjectUpdate&) = delete;
  TLargeObjectUpdate& operator=(const TLargeObjectUpdate&) = delete;

  // Whether the relation of that qualified name has row positions.
  static bool HasRowPositions(TPgConnection& conn, const QString& table);

  // Inside the file's transaction: writes the objects and updates the rows
  // whose name column equals name (and sets the extra columns to extras, in
  // their order). Returns the rows updated; throws, and the caller rolls
  // back.
  qint64 Import(TLargeObjectLoader& loader, TRegularFile& file, const TPgParam& name,
                const QList<const TPgParam*>& extras);

private:
  TPgConnection& FConn;
  bool FByRow;
  qsizetype FExtras;
  QByteArray FLocate, FUpdate; // prepared statements
};
