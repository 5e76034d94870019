#pragma once

class QTemporaryDir;

// What every test process does before its tests: a home, config and data
// folders of its own (in home, which must stay alive), no real display, the
// program's own view of its command line. False when home cannot be made.
bool PrepareTestProcess(QTemporaryDir& home, int& argc, char** argv);
