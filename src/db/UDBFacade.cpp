#include "UDBFacade.h"

#include "UDBObjectFactory.h"
#include "UPgConnection.h"

bool TDBFacade::Logoff(QObject*) {
  // Until the logon object exists (it also stops the SSH tunnel), logging off
  // is closing the factory's connection.
  FDBObjectFactory->GetConnection()->Close();
  return !IsConnected();
}

bool TDBFacade::IsConnected() const {
  return FDBObjectFactory->GetConnection()->IsOpen();
}
