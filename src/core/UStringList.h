#pragma once

#include <QString>
#include <QStringList>

// An ordered list of strings with name=value access, compared without letter
// case, as the stored lists of the program use it.
class TStringList {
public:
  TStringList() = default;
  TStringList(const QStringList& lines) : FLines(lines) {}

  int Count() const { return FLines.size(); }
  bool IsEmpty() const { return FLines.isEmpty(); }
  const QString& operator[](int i) const { return FLines[i]; }
  QString& operator[](int i) { return FLines[i]; }
  void Add(const QString& s) { FLines.append(s); }
  void Insert(int i, const QString& s) { FLines.insert(i, s); }
  void Delete(int i) { FLines.removeAt(i); }
  void Clear() { FLines.clear(); }
  int IndexOf(const QString& s) const;

  // The part before the first "=" of line i, and the part after it.
  QString Names(int i) const;
  QString ValueFromIndex(int i) const;
  int IndexOfName(const QString& name) const;
  QString Value(const QString& name) const;
  // Sets the value of the first line with that name, appending one when there
  // is none; an empty value removes the line.
  void SetValue(const QString& name, const QString& value);

  // Every line followed by CR LF.
  QString Text() const;
  // Splits at CR LF, CR or LF; a line break at the end adds no empty line.
  void SetText(const QString& text);

  const QStringList& Lines() const { return FLines; }
  QStringList& Lines() { return FLines; }

private:
  QStringList FLines;
};
