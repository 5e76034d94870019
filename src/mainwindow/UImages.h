#pragma once

#include <QIcon>
#include <QStyle>

// The pictures of the frame, the tree and the grid. Each comes from the
// desktop's icon theme when it has one by that name, else from a picture of
// our own, so the program looks complete on a bare X server too.

// ilDBObject: 0 database, 1 "Tables" folder, 2 "Views" folder, 3 table, 4 view.
QIcon DBObjectImage(int index);
// ilGrid: 0 empty value, 1 binary value, 5 text value.
QIcon GridImage(int index);
// A tool bar picture: the theme's icon, else the style's standard one. Its
// disabled look is grey and faint, whatever the theme draws, so a command
// that cannot run is seen at once.
QIcon ToolImage(const char* themeName, QStyle::StandardPixmap fallback);
// The same picture with that disabled look.
QIcon WithDisabledLook(const QIcon& icon);
