#pragma once

class QObject;
class TDBObjectFactory;

// The main window's logoff and connection test.
class TDBFacade {
public:
  void SetFactory(TDBObjectFactory* factory) { FDBObjectFactory = factory; }
  // True when the connection is closed afterwards.
  bool Logoff(QObject* sender = nullptr);
  bool IsConnected() const;

private:
  TDBObjectFactory* FDBObjectFactory = nullptr;
};
