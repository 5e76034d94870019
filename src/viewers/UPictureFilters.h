#pragma once

#include <QString>

// The picture boxes' filter: every format the toolkit's image readers know,
// all of them first, then one entry per format. Saving uses it too, as a
// picture is saved with its stored bytes.
QString PictureOpenFilter();
