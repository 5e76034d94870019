#pragma once

#include <QString>

class QWidget;
class TPgField;

// Reads the value of a field that is not in memory yet (a large value the
// rows carry only the length of, or the object a large-object cell names)
// before a viewer asks for it: off the window's thread, so the program
// keeps painting, with a progress bar and Cancel once it takes more than a
// moment. Meanwhile no other window takes input.
class TValueReadProgress {
public:
  // True when the value is in memory now (or needs no reading); false when
  // the user cancelled. A failed read throws its error. largeObjects:
  // whether the object a large-object cell names is read too (a viewer that
  // shows only the part on screen reads it piece by piece instead).
  static bool Read(TPgField* field, bool largeObjects, QWidget* parent);

  // The pause before the progress window shows, in milliseconds.
  static constexpr int ShowAfter = 300;
  // Its text for a value of that size; done: bytes read so far, or -1 while
  // no count is known.
  static QString LabelText(const QString& column, qint64 size, qint64 done);
};
