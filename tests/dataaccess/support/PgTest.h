#pragma once

#include <QString>
#include <memory>

class TPgConnection;

// An open connection to the fixture's cluster.
std::unique_ptr<TPgConnection> OpenTestConnection(bool useUnicode = true);
// Gives the connection's settings of the fixture cluster without opening it.
void ApplyTestLogon(TPgConnection& connection);
// Opens the connection with the fixture's logon to a port on the loopback
// address, where a relay stands in for the server.
void OpenAtLoopbackPort(TPgConnection& connection, int port);
// A schema of the test's own, created empty (tests run in parallel).
QString FreshSchema(TPgConnection& connection, const QString& name);
// A file of pseudo-random (incompressible) bytes.
void WriteRandomFile(const QString& path, qint64 size, quint32 seed);
