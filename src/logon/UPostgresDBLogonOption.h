#pragma once

#include "UDBLogonOption.h"

class TPostgresDBLogonOption : public TDBLogonOption {
public:
  QString Username;
  QString Server;
  QString Database;
  QString Port; // as text; converted where a number is needed
  // TLS to the server, as libpq's sslmode ("disable" ... "verify-full") and
  // the files it names; "prefer" is libpq's own default.
  QString SSLMode = QStringLiteral("prefer");
  QString SSLRootCert;
  QString SSLCert;
  QString SSLKey;
  // A named entry of ~/.pg_service.conf (PGSERVICEFILE); empty for none.
  QString Service;

  static const QStringList& SSLModes();

  bool Validate() override;
  void LoadFromRegistry(const QString& name) override;
  void SaveToRegistry(const QString& name) override;
  void LoadFromIni(const QString& fileName, const QString& section) override;
  void SaveToIni(const QString& fileName, const QString& section) override;
  // The password comes from passwordfile=, from standard input with
  // password=- or from password=; throws when it cannot be read.
  void LoadFromParams(const TStringList& params) override;
  bool TakePasswordFrom(const TStringList& params) override;
  QString GetCommandLineText() const override;
  QString GetDBTypeName() const override { return QStringLiteral("PostgreSQL"); }
  void LoadFromConnection(const TPgConnection& connection) override;
  void ApplyToConnection(TPgConnection& connection) const override;
  // Switches the client encoding to the database's when that is UTF8;
  // never fails, only logs.
  void AfterConnect(TPgConnection& connection) override;
};
