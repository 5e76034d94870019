#pragma once

#include <QString>

// The picture boxes' filters: every format the toolkit's image readers (or
// writers) know, all of them first, then one entry per format.
QString PictureOpenFilter();
QString PictureSaveFilter();
