#pragma once

#include <QString>

// Keeps the passwords a run holds out of what other users and tools can read.
class TProcessSecrets {
public:
  // Marks the process not dumpable: a crash leaves no core file with the
  // passwords in it, and other processes of the user cannot read its
  // memory. For the whole run, as freed memory may still hold a password.
  static void Protect();
  // Overwrites the values of password arguments in argv, so the process
  // list (/proc/PID/cmdline) shows them masked once the program runs.
  static void HideArguments(int argc, char** argv);
  // An argument that carries a password itself: password=TEXT or
  // postgres_password=TEXT, key in any letter case; not password=-.
  static bool IsPasswordArgument(const QString& argument);
};
