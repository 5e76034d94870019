/*
 * Finds where SQL text is opaque and uses that to rewrite :name markers as $n and to split scripts
 * into statements. SkipOpaque is the shared core: ParseParams and SplitStatements call it first at
 * each position and jump past any comment, literal, quoted name or dollar-quoted body, so their
 * own checks only ever see plain SQL. IsBlankSql uses it to tell whether a piece holds anything
 * but spaces and comments.
 */
#include "UPgSqlScanner.h"

namespace {

bool IsIdentStart(QChar c) {
  // Any character at or above U+0080 counts, so names with non-ASCII letters are read whole.
  return c.isLetter() || c == u'_' || c.unicode() >= 0x80;
}
bool IsIdentChar(QChar c) {
  return IsIdentStart(c) || c.isDigit() || c == u'$';
}

// When a literal, quoted name or comment starts at i: the index just after
// it (the text's end when it is not closed). Otherwise -1.
qsizetype SkipOpaque(const QString& s, qsizetype i) {
  const qsizetype n = s.size();
  const QChar c = s[i];
  const QChar next = i + 1 < n ? s[i + 1] : QChar();
  // A -- comment runs to and including the newline; with no newline it runs to the end.
  if (c == u'-' && next == u'-') {
    qsizetype e = s.indexOf(u'\n', i);
    return e < 0 ? n : e + 1;
  }
  if (c == u'/' && next == u'*') {
    int depth = 0;
    for (qsizetype j = i; j < n; ++j) {
      if (s[j] == u'/' && j + 1 < n && s[j + 1] == u'*') {
        ++depth;
        ++j;
      } else if (s[j] == u'*' && j + 1 < n && s[j + 1] == u'/') {
        ++j;
        if (--depth == 0)
          return j + 1;
      }
    }
    return n;
  }
  if (c == u'\'' || c == u'"') {
    // E'...' strings take backslash escapes; the E must stand alone.
    const bool escapes = c == u'\'' && i > 0 && (s[i - 1] == u'E' || s[i - 1] == u'e') &&
                         (i < 2 || !IsIdentChar(s[i - 2]));
    for (qsizetype j = i + 1; j < n; ++j) {
      // In an E'' string a backslash takes the next character with it, so in E'it\'s' the escaped
      // quote does not end the literal.
      if (escapes && s[j] == u'\\') {
        ++j;
      } else if (s[j] == c) {
        // A doubled quote ('' or "") stands for one quote inside and does not end it.
        if (j + 1 < n && s[j + 1] == c)
          ++j;
        else
          return j + 1;
      }
    }
    return n;
  }
  // A dollar quote needs no name character right before it, so a name holding $ is not read as
  // one. The tag is $$ or $name$; $1 has no closing $ here and is not opaque.
  if (c == u'$' && (i == 0 || !IsIdentChar(s[i - 1]))) {
    qsizetype j = i + 1;
    if (j < n && IsIdentStart(s[j]) && s[j] != u'$') {
      while (j < n && IsIdentChar(s[j]) && s[j] != u'$')
        ++j;
    }
    if (j < n && s[j] == u'$') {
      const QString tag = s.mid(i, j - i + 1);
      // The body ends at the next occurrence of the same tag, so $a$ ... $$ ... $a$ is one body.
      const qsizetype end = s.indexOf(tag, j + 1);
      return end < 0 ? n : end + tag.size();
    }
  }
  return -1;
}

bool IsBlankSql(const QString& s) {
  for (qsizetype i = 0; i < s.size();) {
    if (s[i].isSpace()) {
      ++i;
      continue;
    }
    // Only spaces and comments may appear; any other character, even a literal, makes the text not
    // blank. Empty text counts as blank.
    const bool comment = (s[i] == u'-' || s[i] == u'/') && i + 1 < s.size() &&
                         s[i + 1] == (s[i] == u'-' ? u'-' : u'*');
    if (!comment)
      return false;
    i = SkipOpaque(s, i);
  }
  return true;
}

} // namespace

TPgSqlScanner::TParsed TPgSqlScanner::ParseParams(const QString& sql) {
  TParsed out;
  const qsizetype n = sql.size();
  qsizetype copied = 0;
  for (qsizetype i = 0; i < n;) {
    const qsizetype skip = SkipOpaque(sql, i);
    if (skip >= 0) {
      i = skip;
      continue;
    }
    // Both colons of a :: cast are skipped so the second is not taken as starting a marker: x::int
    // stays as it is.
    if (sql[i] == u':' && i + 1 < n && sql[i + 1] == u':') {
      i += 2;
      continue;
    }
    if (sql[i] == u':' && i + 1 < n && IsIdentStart(sql[i + 1])) {
      qsizetype j = i + 1;
      // The name stops at $, so :a$b is the marker :a followed by $b.
      while (j < n && (IsIdentChar(sql[j]) && sql[j] != u'$'))
        ++j;
      const QString name = sql.mid(i + 1, j - i - 1);
      qsizetype index = -1;
      // Names match regardless of case and keep the case of their first use: select :a, :B, :A
      // becomes select $1, $2, $1 with ParamNames a, B.
      for (qsizetype k = 0; k < out.ParamNames.size(); ++k)
        if (out.ParamNames[k].compare(name, Qt::CaseInsensitive) == 0)
          index = k;
      if (index < 0) {
        out.ParamNames.append(name);
        index = out.ParamNames.size() - 1;
      }
      // The untouched stretch since the last marker (tracked by copied) goes out first, then the
      // $n.
      out.Sql += QStringView(sql).mid(copied, i - copied);
      out.Sql += u'$' + QString::number(index + 1);
      copied = i = j;
      continue;
    }
    ++i;
  }
  out.Sql += QStringView(sql).mid(copied);
  return out;
}

QStringList TPgSqlScanner::SplitStatements(const QString& script) {
  QStringList out;
  const qsizetype n = script.size();
  qsizetype start = 0;
  // parens counts open parentheses and beginDepth the open BEGIN/CASE blocks of a routine body; a
  // ; splits only when both are zero.
  int parens = 0, beginDepth = 0, words = 0;
  QString lead; // first letters of the leading words, to spot CREATE FUNCTION
  // Cuts the statement ending at end (its ; or the text's end), keeps it only if more than spaces
  // and comments remain, and resets the counters for the next statement.
  auto finish = [&](qsizetype end) {
    const QString stmt = script.mid(start, end - start).trimmed();
    if (!IsBlankSql(stmt))
      out.append(stmt);
    start = end + 1;
    parens = beginDepth = words = 0;
    lead.clear();
  };
  for (qsizetype i = 0; i < n;) {
    const qsizetype skip = SkipOpaque(script, i);
    if (skip >= 0) {
      i = skip;
      continue;
    }
    const QChar c = script[i];
    if (IsIdentStart(c) && (i == 0 || !IsIdentChar(script[i - 1]))) {
      qsizetype j = i;
      while (j < n && IsIdentChar(script[j]))
        ++j;
      const QString word = script.mid(i, j - i).toLower();
      // lead gets one letter for each of the first four words: the initial of create, or, replace,
      // function or procedure, or - for any other word. CREATE OR REPLACE FUNCTION gives corf;
      // CREATE TABLE gives c-, which is not a routine.
      if (words < 4 && (word == u"create" || word == u"or" || word == u"replace" ||
                        word == u"function" || word == u"procedure"))
        lead += word[0];
      else if (words < 4)
        lead += u'-';
      ++words;
      const bool routine = lead.startsWith(u"cf") || lead.startsWith(u"cp") ||
                           lead.startsWith(u"corf") || lead.startsWith(u"corp");
      // In a routine, BEGIN opens a block, CASE opens one only inside a block and each END closes
      // one; words inside parentheses are ignored, and a dollar-quoted body has already been
      // jumped by SkipOpaque.
      if (routine && parens == 0) {
        if (word == u"begin")
          ++beginDepth;
        else if (word == u"case" && beginDepth > 0)
          ++beginDepth;
        else if (word == u"end" && beginDepth > 0)
          --beginDepth;
      }
      i = j;
      continue;
    }
    if (c == u'(')
      ++parens;
    else if (c == u')' && parens > 0)
      --parens;
    else if (c == u';' && parens == 0 && beginDepth == 0)
      finish(i);
    ++i;
  }
  // Text after the last ; is the final statement; when nothing follows it, start is already past
  // the end.
  if (start < n)
    finish(n);
  return out;
}
