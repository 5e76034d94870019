/*
 * Logs off through the factory's logon object and tests the factory's connection; the factory must
 * be set before either call.
 */
#include "UDBFacade.h"

#include "UDBLogon.h"
#include "UDBObjectFactory.h"
#include "UPgConnection.h"

bool TDBFacade::Logoff(QObject*) {
  FDBObjectFactory->GetDBLogon()->Logoff();
  return !FDBObjectFactory->GetDBLogon()->IsConnected();
}

bool TDBFacade::IsConnected() const {
  return FDBObjectFactory->GetConnection()->IsOpen();
}
