#pragma once

class TDBObjectFactory;
class TLobObjectFactory;
class TSessionManager;

// The application's services a transfer dialog works with (not owned).
struct TTransferContext {
  TDBObjectFactory* DBObjectFactory = nullptr;
  TLobObjectFactory* LobObjectFactory = nullptr;
  TSessionManager* SessionManager = nullptr;
};
