#include "UTabImages.h"

#include <QApplication>
#include <QStyle>

// Maps a viewer tab's image index to a standard icon of the application's current style.
QIcon TabImage(int index) {
  static const QStyle::StandardPixmap pictures[] = {
      QStyle::SP_FileIcon,          QStyle::SP_FileDialogDetailedView,
      QStyle::SP_DirClosedIcon,     QStyle::SP_DriveNetIcon,
      QStyle::SP_DesktopIcon,       QStyle::SP_DriveHDIcon,
      QStyle::SP_DialogOpenButton,  QStyle::SP_FileDialogContentsView,
      QStyle::SP_FileDialogListView};
  // Any index outside the table, such as -1 or 9, gives an empty icon.
  if (index < 0 || index >= int(std::size(pictures)))
    return QIcon();
  return QApplication::style()->standardIcon(pictures[index]);
}
