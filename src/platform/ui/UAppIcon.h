#pragma once

#include <QIcon>
#include <QImage>

// The program's own icon, drawn in code so that the windows and the
// installed icon files are one picture.
QImage DrawAppIcon(int size);
QIcon AppIcon();
