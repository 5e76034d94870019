#pragma once

#include <QColor>
#include <QFont>
#include <QString>

// A font with its colour as one line of text, as the Text viewer stores its
// font: 1, "Tahoma", 8, [Bold], [clWindowText].
QString FontToText(const QFont& font, const QColor& color, bool withColor);
// Reads such a text into font and color. A text that does not parse stops
// the reading quietly; what was read until then is kept.
void TextToFont(const QString& text, QFont& font, QColor& color, bool withColor);

// The colour's text form: a known name (clWindowText, clBlack, ...) or "$"
// and eight hexadecimal digits (00BBGGRR). An invalid colour is
// clWindowText, the text colour of the desktop.
QString ColorToString(const QColor& color);
// False for an unknown name or a number that does not parse.
bool StringToColor(const QString& text, QColor& color);
