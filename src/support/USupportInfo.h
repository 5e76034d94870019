#pragma once

#include <QString>

// What support needs to know about this installation: versions of the
// program and of the libraries it runs with, the system, and the server
// while one is connected.
QString GetProgramBuildText();
QString GetLibraryVersionsText();
QString GetSupportInfo();
