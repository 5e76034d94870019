#pragma once

#include <QString>

// Where an unattended run takes the logon password from when it is not an
// argument, which every user of the computer can read in the process list.
class TPasswordSource {
public:
  // The first line of the file, without its line break (blanks are part of
  // the password). Throws when the file is missing or a folder, when other
  // users may read it, or when it is empty.
  static QString ReadFile(const QString& fileName);
  // One line of the input: typed without echo when it is a terminal, else
  // the first line of what is piped in. Throws when nothing comes.
  static QString ReadLine(int fd);

  // Longer lines are not passwords; reading stops there.
  static constexpr int MaxLength = 65536;
};
