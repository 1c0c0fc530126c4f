/*
 * Stores, looks up and removes passwords in the desktop's secret service through libsecret, keyed
 * by service and account. Each operation first probes the session bus under a short limit, then
 * makes one blocking libsecret call that a Watchdog cancels when it takes too long. Failures come
 * back as error text, but a password that does not exist is no failure for get or remove. The two
 * waits follow one another, so a call can block for about two plus five seconds.
 */
#include "platform/secret_store.hpp"

#include <gio/gio.h>
#include <libsecret/secret.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

namespace mirel::platform {
namespace {

constexpr const char* kSecretsName = "org.freedesktop.secrets";
// The commands run on the main thread: a secret service that hangs must not
// freeze the window for long.
constexpr auto kOperationLimit = std::chrono::seconds(5);
// Covers the whole probe, connecting included. Its two queries may take a second each, so this
// limit can pass before the second one gives up.
constexpr auto kConnectLimit = std::chrono::seconds(2);
constexpr int kProbeLimitMs = 1000;

// The attribute names must match those that set, get and remove pass. libsecret matches the schema
// name as well, so changing either would leave stored passwords unfound. The null entry ends the
// list.
const SecretSchema* schema() {
  static const SecretSchema s = {"app.mirel.desktop.Credential",
                                 SECRET_SCHEMA_NONE,
                                 {
                                     {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                     {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
                                 },
                                 0,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr,
                                 nullptr};
  return &s;
}

// Takes ownership of the error and frees it, so the caller must not use it afterwards; null gives
// "unknown error".
std::string take_message(GError* error) {
  std::string text = error && error->message ? error->message : "unknown error";
  if (error) g_error_free(error);
  return text;
}

// Cancels the operation it watches once the time limit has passed.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::milliseconds limit = kOperationLimit)
      : limit_(limit), cancellable_(g_cancellable_new()), thread_([this] { run(); }) {}
  ~Watchdog() {
    {
      std::lock_guard<std::mutex> l(mutex_);
      // Set under the mutex, so run cannot check the flag, miss the change and then sleep through
      // the notification.
      done_ = true;
    }
    cv_.notify_one();
    // The join comes before the unref because run may still be cancelling the object.
    thread_.join();
    g_object_unref(cancellable_);
  }
  GCancellable* cancellable() { return cancellable_; }
  bool fired() {
    std::lock_guard<std::mutex> l(mutex_);
    return fired_;
  }

 private:
  void run() {
    std::unique_lock<std::mutex> l(mutex_);
    // The wait returns false only if the time has passed with done_ still unset; a spurious
    // wake-up cancels nothing.
    if (!cv_.wait_for(l, limit_, [this] { return done_; })) {
      // Set before the cancel, so an operation that returns because of it is already seen as timed
      // out.
      fired_ = true;
      g_cancellable_cancel(cancellable_);
    }
  }
  std::chrono::milliseconds limit_;
  GCancellable* cancellable_;
  std::mutex mutex_;
  std::condition_variable cv_;
  bool done_ = false;
  bool fired_ = false;
  // Declared last so that it is initialised last: run uses the mutex, the condition variable and
  // both flags as soon as the thread starts.
  std::thread thread_;
};

// Makes one call to the bus daemon. With `list` the reply is an array of names searched for
// `name`, otherwise a single boolean. An error or a timeout counts as no.
bool bus_answers_yes(GDBusConnection* bus, const char* method, GVariant* args, const char* name, bool list) {
  GError* error = nullptr;
  GVariant* reply =
      g_dbus_connection_call_sync(bus, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus", method,
                                  args, nullptr, G_DBUS_CALL_FLAGS_NONE, kProbeLimitMs, nullptr, &error);
  if (!reply) {
    if (error) g_error_free(error);
    return false;
  }
  bool yes = false;
  if (!list) {
    gboolean has = FALSE;
    g_variant_get(reply, "(b)", &has);
    yes = has;
  } else {
    GVariantIter* it = nullptr;
    const gchar* entry = nullptr;
    g_variant_get(reply, "(as)", &it);
    // "&s" lends a pointer into the reply instead of copying, so entries are not freed and the
    // reply must outlive the loop.
    while (g_variant_iter_next(it, "&s", &entry))
      if (g_strcmp0(entry, name) == 0) yes = true;
    g_variant_iter_free(it);
  }
  g_variant_unref(reply);
  return yes;
}

// Asks the bus whether anything provides the secret service (blocking).
Result<void> probe_bus() {
  GError* error = nullptr;
  gchar* address = g_dbus_address_get_for_bus_sync(G_BUS_TYPE_SESSION, nullptr, &error);
  if (!address) return fail("the secret service is not available: " + take_message(error));
  // A private connection for the probe, so the shared one keeps its settings.
  GDBusConnection* bus = g_dbus_connection_new_for_address_sync(
      address,
      static_cast<GDBusConnectionFlags>(G_DBUS_CONNECTION_FLAGS_AUTHENTICATION_CLIENT |
                                        G_DBUS_CONNECTION_FLAGS_MESSAGE_BUS_CONNECTION),
      nullptr, nullptr, &error);
  g_free(address);
  if (!bus)
    return fail("the secret service is not available: cannot reach the D-Bus session bus: " + take_message(error));
  // A service that is running, or one that the bus can start on demand, is enough. The second
  // question is asked only when the first says no.
  bool present = bus_answers_yes(bus, "NameHasOwner", g_variant_new("(s)", kSecretsName), kSecretsName, false) ||
                 bus_answers_yes(bus, "ListActivatableNames", nullptr, kSecretsName, true);
  g_dbus_connection_close_sync(bus, nullptr, nullptr);
  g_object_unref(bus);
  if (!present)
    return fail(
        "the secret service is not available: nothing on the D-Bus session bus provides org.freedesktop.secrets");
  return {};
}

// Whether a secret service answers on the session bus, without waiting long
// and without starting a bus of our own.
Result<void> check_service() {
  const char* address_env = std::getenv("DBUS_SESSION_BUS_ADDRESS");
  // An empty variable counts as unset. The fallback is a socket named "bus" in the runtime
  // directory, such as "/run/user/1000/bus"; an ordinary file of that name does not count.
  bool have_address = address_env && *address_env;
  if (!have_address) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    struct stat st {};
    have_address =
        runtime && *runtime && ::stat((std::string(runtime) + "/bus").c_str(), &st) == 0 && S_ISSOCK(st.st_mode);
  }
  if (!have_address)
    return fail(
        "the secret service is not available: there is no D-Bus session bus (DBUS_SESSION_BUS_ADDRESS is not set)");
  // Connecting waits for the bus's greeting with no limit of ours; a bus
  // that never answers is left to its own thread.
  auto outcome = std::make_shared<std::promise<Result<void>>>();
  auto answer = outcome->get_future();
  // The thread shares ownership of the promise, so a late answer still has somewhere to go after
  // this function has returned. A future from std::async would not do: its destructor would wait
  // for the probe.
  std::thread([outcome] { outcome->set_value(probe_bus()); }).detach();
  if (answer.wait_for(kConnectLimit) != std::future_status::ready)
    return fail("the secret service is not available: the D-Bus session bus did not answer");
  return answer.get();
}

// Turns a failed call into an error and frees `error` on both paths. A fired watchdog takes
// precedence, since libsecret would then report only a cancellation. The text names the limit, so
// it has to change together with kOperationLimit.
Error operation_failed(Watchdog& watchdog, GError* error) {
  if (watchdog.fired()) {
    if (error) g_error_free(error);
    return fail("the secret service did not answer within 5 seconds");
  }
  return fail("the secret service failed: " + take_message(error));
}

class LibsecretStore final : public CredentialStore {
 public:
  Result<void> set(const std::string& service, const std::string& account, const std::string& secret) override {
    if (auto ok = check_service(); !ok) return ok;
    Watchdog watchdog;
    GError* error = nullptr;
    // A readable name for keyring tools, such as "app (user)"; lookups go by the attributes, not
    // by this.
    std::string label = service + " (" + account + ")";
    // An item with the same attributes is updated, so setting twice leaves one password. The final
    // null ends the attribute list.
    gboolean stored = secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), secret.c_str(),
                                                 watchdog.cancellable(), &error, "service", service.c_str(), "account",
                                                 account.c_str(), nullptr);
    if (!stored) return operation_failed(watchdog, error);
    return {};
  }

  Result<std::optional<std::string>> get(const std::string& service, const std::string& account) override {
    if (auto ok = check_service(); !ok) return fail(ok.error());
    Watchdog watchdog;
    GError* error = nullptr;
    gchar* secret = secret_password_lookup_sync(schema(), watchdog.cancellable(), &error, "service", service.c_str(),
                                                "account", account.c_str(), nullptr);
    // Checked before the result, because a null result alone means only that nothing is stored
    // under these attributes.
    if (error) {
      if (secret) secret_password_free(secret);
      return operation_failed(watchdog, error);
    }
    if (!secret) return std::optional<std::string>();
    std::string value(secret);
    // libsecret's own free function wipes the buffer before releasing it; the copy in `value` is
    // left to the caller.
    secret_password_free(secret);
    return std::optional<std::string>(std::move(value));
  }

  Result<void> remove(const std::string& service, const std::string& account) override {
    if (auto ok = check_service(); !ok) return ok;
    Watchdog watchdog;
    GError* error = nullptr;
    // FALSE without an error: there was nothing to remove.
    secret_password_clear_sync(schema(), watchdog.cancellable(), &error, "service", service.c_str(), "account",
                               account.c_str(), nullptr);
    if (error) return operation_failed(watchdog, error);
    return {};
  }
};

}  // namespace

// One store for the whole program, made on first use. It has no fields, so its calls share no
// state here.
CredentialStore& secret_store() {
  static LibsecretStore store;
  return store;
}

}  // namespace mirel::platform
