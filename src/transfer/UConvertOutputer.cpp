/*
 * Wires each of the status's five events to the matching Show method, replacing earlier
 * subscribers.
 */
#include "UConvertOutputer.h"

#include "UConvertStatus.h"

void TConvertOutputer::Attach() {
  if (!FStatus)
    return;
  FStatus->OnError = [this] { ShowConvertError(); };
  FStatus->OnMessage = [this] { ShowConvertMessage(); };
  FStatus->OnStart = [this] { ShowConvertStart(); };
  FStatus->OnFinish = [this] { ShowConvertFinish(); };
  FStatus->OnProgress = [this] { ShowConvertProgress(); };
}
