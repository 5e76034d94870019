/*
 * Implements the lookups of TStringList over its single QStringList. Lines are searched in order
 * and compared without letter case, a "name=value" line splits at its first "=", and whole texts
 * convert to and from lines.
 */
#include "UStringList.h"

// Returns the first line equal to s ignoring case, so "ABC" finds "abc"; -1 when there is none.
int TStringList::IndexOf(const QString& s) const {
  for (int i = 0; i < FLines.size(); ++i)
    if (FLines[i].compare(s, Qt::CaseInsensitive) == 0)
      return i;
  return -1;
}

QString TStringList::Names(int i) const {
  const QString& l = FLines[i];
  int eq = l.indexOf(u'=');
  // A line without "=" has an empty name and an empty value; "a=b=c" gives the name "a" and the
  // value "b=c".
  return eq < 0 ? QString() : l.left(eq);
}

QString TStringList::ValueFromIndex(int i) const {
  const QString& l = FLines[i];
  int eq = l.indexOf(u'=');
  return eq < 0 ? QString() : l.mid(eq + 1);
}

int TStringList::IndexOfName(const QString& name) const {
  for (int i = 0; i < FLines.size(); ++i) {
    int eq = FLines[i].indexOf(u'=');
    // Lines without "=" never match, even when the whole line equals the name; only the first
    // matching line counts.
    if (eq >= 0 && QStringView(FLines[i]).left(eq).compare(name, Qt::CaseInsensitive) == 0)
      return i;
  }
  return -1;
}

QString TStringList::Value(const QString& name) const {
  int i = IndexOfName(name);
  return i < 0 ? QString() : ValueFromIndex(i);
}

void TStringList::SetValue(const QString& name, const QString& value) {
  int i = IndexOfName(name);
  // Because an empty value removes the line, a stored empty value and a missing name both read
  // back as empty through Value.
  if (value.isEmpty()) {
    if (i >= 0)
      FLines.removeAt(i);
    return;
  }
  if (i < 0)
    FLines.append(name + u'=' + value);
  else
    FLines[i] = name + u'=' + value;
}

QString TStringList::Text() const {
  QString t;
  for (const QString& l : FLines)
    t += l + QLatin1String("\r\n");
  return t;
}

void TStringList::SetText(const QString& text) {
  FLines.clear();
  int start = 0;
  const int n = text.size();
  int i = 0;
  while (i < n) {
    QChar c = text[i];
    if (c == u'\r' || c == u'\n') {
      FLines.append(text.mid(start, i - start));
      // CR LF counts as one break, so "a\r\nb" gives two lines, while "a\n\nb" gives three lines
      // with an empty one in the middle.
      if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
        ++i;
      start = i + 1;
    }
    ++i;
  }
  // Text after the last break becomes the last line; when the text ends in a break, start equals n
  // and nothing is added.
  if (start < n)
    FLines.append(text.mid(start));
}
