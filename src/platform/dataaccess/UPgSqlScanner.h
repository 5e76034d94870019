#pragma once

#include <QString>
#include <QStringList>

// Reads SQL text the way the server does where it matters to us: string
// literals ('', E''), quoted names, dollar-quoted bodies and comments are
// opaque, so a ";" or ":name" inside them means nothing.
class TPgSqlScanner {
public:
  struct TParsed {
    QString Sql;            // the text with every :name marker replaced by $n
    QStringList ParamNames; // name of $1, $2, ... (each name once, first use first)
  };
  // Named markers are ":" followed by a letter or "_" and name characters;
  // "::type" casts are not markers.
  static TParsed ParseParams(const QString& sql);
  // The statements of a script, split at ";" outside literals, comments,
  // parentheses and the BEGIN ... END body of CREATE FUNCTION/PROCEDURE;
  // without the ";", trimmed, statements holding only comments dropped.
  static QStringList SplitStatements(const QString& script);
};
