#pragma once

#include <QString>

class QWidget;

// Window captions exactly as given. The toolkit reads "[*]" in a caption as
// the place of its "modified" mark and removes it, so a caption made from
// data (a statement's first line, a table or tab name) would lose it; a
// doubled mark stands for itself. Caption() gives back what was set.
void SetCaption(QWidget* window, const QString& caption);
QString Caption(const QWidget* window);

// Tab and menu texts read "&" as the mark of a shortcut letter; a doubled
// one stands for itself. LabelText() gives the text to set for a caption,
// CaptionOfLabel() the caption back.
QString LabelText(const QString& caption);
QString CaptionOfLabel(const QString& label);
