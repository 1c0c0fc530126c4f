#pragma once
// The application's shared state and the platform services its commands use.
#include "fonts/fonts.hpp"
#include "net/session.hpp"
#include "platform/credentials.hpp"
#include "platform/events.hpp"
#include "platform/save_dialog.hpp"
#include "sync/sync_socket.hpp"

namespace mirel {

struct App {
  Session session;
  SyncSocket sync;
  FontService fonts;
  platform::AppEvents* events = nullptr;
  platform::SaveDialog* save_dialog = nullptr;
  platform::CredentialStore* credentials = nullptr;
};

}  // namespace mirel
