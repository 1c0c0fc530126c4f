#pragma once
// The application's shared state and the platform services its commands use.
#include "core/events.hpp"
#include "fonts/fonts.hpp"
#include "main/credentials.hpp"
#include "net/session.hpp"
#include "save/save_dialog.hpp"
#include "sync/sync_socket.hpp"

namespace mirel {

struct App {
  Session session;
  SyncSocket sync;
  FontService fonts;
  AppEvents* events = nullptr;
  SaveDialog* save_dialog = nullptr;
  CredentialStore* credentials = nullptr;
};

}  // namespace mirel
