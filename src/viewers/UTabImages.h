#pragma once

#include <QIcon>

// The pictures of the viewer tabs, by tab image index: 0 Text, 1 Rich,
// 2 Xml, 3 Html, 4 Image, 5 Hex, 6 Open With, 7 PDF, 8 JSON.
QIcon TabImage(int index);
