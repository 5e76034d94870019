#pragma once

#include <QString>

// Where the program keeps what outlives a run.

// Writes a string value under the per-user registry, creating the key;
// nothing is written when the key cannot be opened.
void WriteRegString(const QString& key, const QString& name, const QString& value);
// Reads a string value; a missing value is created empty and read as empty.
QString ReadRegString(const QString& key, const QString& name);

// $XDG_DATA_HOME (default ~/.local/share), without a trailing "/".
QString GetAppDataFolder();
// The user's documents folder, without a trailing "/"; empty when unknown.
QString GetDocumentsFolder();
// GetAppDataFolder() + "/" + name + "/", created when missing;
// throws "Cannot create " + the quoted path when it cannot be made.
QString GetDataFolder(const QString& name);
QString GetExceptionLogFileName(const QString& name);

// The product's data folder and its settings file.
inline const char* const ProductName = "Sorvanto";
QString GetProductDataFolder();
QString GetConfigIniFileName();
