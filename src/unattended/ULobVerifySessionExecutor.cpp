/*
 * Runs the check of a task's folder against its column on its own: the verifier is the converter,
 * with no export or import before it.
 */
#include "ULobVerifySessionExecutor.h"

#include "ULobObjectFactory.h"
#include "ULobVerifier.h"

TLobVerifySessionExecutor::TLobVerifySessionExecutor(TLobObjectFactory& factory,
                                                     const TTaskSession& kind)
    : TSessionExecutor(factory.CreateVerifier(kind)) {}

bool TLobVerifySessionExecutor::Execute() {
  return RunConverter(QStringLiteral("In TLobVerifySessionExecutor.Execute, "),
                      QStringLiteral("Lob Verify Has Exception."));
}

qint64 TLobVerifySessionExecutor::FailedRecords() const {
  const auto* verifier = dynamic_cast<const TLobVerifier*>(Converter());
  // Check errors plus files no row names count as failed; a converter that is not a verifier gives
  // 0.
  return verifier ? Problems(*verifier) : 0;
}
