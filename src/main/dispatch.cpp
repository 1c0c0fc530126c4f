/*
 * Maps command names from the page to handlers and runs each where it belongs: at once on the
 * calling thread, on a separate thread, or on the asynchronous runtime. dispatch passes a call to
 * invoke_handler, which looks the name up in one table and hands the entry to run. The handler
 * pulls its arguments out through Args, works on the parts held in App, and gives its outcome to
 * the answer channel. A bad argument or a thrown exception also ends as an answer, so the caller
 * hears of failures the same way as of results.
 */
#include "main/dispatch.hpp"

#include <boost/asio/post.hpp>

#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "core/runtime.hpp"
#include "fonts/fonts.hpp"
#include "main/commands.hpp"
#include "net/api.hpp"
#include "save/save_export.hpp"
#include "sync/socket.hpp"

namespace mirel {
namespace {

// Reads a command's arguments by key; the first missing or mistyped one
// becomes the call's rejection text.
class Args {
 public:
  Args(std::string_view command, const Json& args) : command_(command), args_(args) {}

  // Null counts as present but mistyped here, because find returns a pointer to it; only
  // optional_any reads null as none.
  Result<std::string> text(const char* key) const {
    const Json* v = find(key);
    if (!v) return missing(key);
    if (!v->is_string()) return invalid(key, "expected a string");
    return v->get<std::string>();
  }

  // Accepts three stored forms of a number: unsigned, signed but not negative, and floating
  // without a fraction. So 7 and 1e3 pass, the latter as 1000, while -1, 1.5 and the string "7"
  // are refused.
  Result<std::uint64_t> u64(const char* key) const {
    const Json* v = find(key);
    if (!v) return missing(key);
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    if (v->is_number_integer() && v->get<std::int64_t>() >= 0)
      return static_cast<std::uint64_t>(v->get<std::int64_t>());
    if (v->is_number_float()) {
      // A JSON number written with a fraction or exponent still counts when it is whole.
      double d = v->get<double>();
      // The bound is 2^64, which a double holds exactly, and the test is less-than because casting
      // a double that large to uint64_t is undefined. signbit also refuses -0.0, which would
      // otherwise equal its floor and pass as 0.
      if (std::isfinite(d) && !std::signbit(d) && d == std::floor(d) && d < 18446744073709551616.0)
        return static_cast<std::uint64_t>(d);
    }
    return invalid(key, "expected a whole number from 0 to 18446744073709551615");
  }

  // Missing and null both mean none.
  std::optional<Json> optional_any(const char* key) const {
    const Json* v = find(key);
    if (!v || v->is_null()) return std::nullopt;
    return *v;
  }

 private:
  const Json* find(const char* key) const {
    // Arguments that are not an object, such as an array, read as having no keys, so required ones
    // are reported missing.
    if (!args_.is_object()) return nullptr;
    auto it = args_.find(key);
    return it == args_.end() ? nullptr : &*it;
  }
  Error missing(const char* key) const { return invalid(key, "missing required key"); }
  Error invalid(const char* key, std::string_view why) const {
    return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
                "`: " + std::string(why));
  }

  // Both members only refer to the caller's data, so an Args must not outlive the JSON it was made
  // from. A handler whose work continues later has to copy what it needs first.
  std::string_view command_;
  const Json& args_;
};

// Rethrows the exception being handled to learn its type, so it may be called only from inside a
// catch block; with none in flight, the bare throw ends the program.
Error internal_failure() {
  try {
    throw;
  } catch (const std::exception& e) {
    return fail(std::string("internal error: ") + e.what());
  } catch (...) {
    return fail("internal error");
  }
}

// Expands to two statements and declares var in the handler's own scope, so it cannot be the
// unbraced body of an if. On failure it answers and leaves the handler, so only the first bad
// argument, in the order written, is reported.
#define MIREL_ARG(var, expr) \
  auto var = (expr);         \
  if (!var) return answer(fail(var.error()));

// Where a command runs: at once on the calling (main) thread, on a thread of
// its own because it blocks, or on the asynchronous runtime.
enum class Kind { Sync, Blocking, Async };

// One entry per command: its name is listed once, with how and what it runs.
struct Command {
  std::string_view name;
  Kind kind;
  // A plain function pointer: the lambdas in the table capture nothing and reach all state through
  // app.
  void (*handler)(App& app, const Args& a, const ReplyOnce& answer);
};

constexpr Command kCommands[] = {
    {"log_line", Kind::Sync,
     [](App&, const Args& a, const ReplyOnce& answer) {
       MIREL_ARG(line, a.text("line"));
       answer(log_line(*line));
     }},
    {"sign_envelope", Kind::Sync,
     [](App& app, const Args& a, const ReplyOnce& answer) {
       MIREL_ARG(id, a.text("sessionId"));
       MIREL_ARG(payload, a.text("payload"));
       answer(sign_envelope(app.session, *id, *payload));
     }},
    {"set_base_url", Kind::Sync,
     [](App& app, const Args& a, const ReplyOnce& answer) {
       MIREL_ARG(url, a.text("url"));
       answer(set_base_url(app.session, *url));
     }},
    {"clear_session", Kind::Sync,
     [](App& app, const Args&, const ReplyOnce& answer) { answer(clear_session(app.session)); }},
    {"doc_send", Kind::Sync,
     [](App& app, const Args& a, const ReplyOnce& answer) {
       MIREL_ARG(text, a.text("text"));
       MIREL_ARG(generation, a.u64("generation"));
       answer(doc_send(app.sync, *text, *generation));
     }},
    {"doc_disconnect", Kind::Sync,
     [](App& app, const Args& a, const ReplyOnce& answer) {
       MIREL_ARG(generation, a.u64("generation"));
       doc_disconnect(app.sync, *generation);
       answer(Result<Json>(Json()));
     }},
    {"store_refresh_token", Kind::Sync,
     [](App& app, const Args& a, const ReplyOnce& answer) {
       MIREL_ARG(account, a.text("account"));
       MIREL_ARG(token, a.text("token"));
       answer(store_refresh_token(app.credentials, *account, *token));
     }},
    {"load_refresh_token", Kind::Sync,
     [](App& app, const Args& a, const ReplyOnce& answer) {
       MIREL_ARG(account, a.text("account"));
       answer(load_refresh_token(app.credentials, *account));
     }},
    {"clear_refresh_token", Kind::Sync,
     [](App& app, const Args& a, const ReplyOnce& answer) {
       MIREL_ARG(account, a.text("account"));
       answer(clear_refresh_token(app.credentials, *account));
     }},
    {"api_call", Kind::Blocking,
     [](App& app, const Args& a, const ReplyOnce& answer) {
       MIREL_ARG(method, a.text("method"));
       MIREL_ARG(path, a.text("path"));
       answer(api_call(app.session, *method, *path, a.optional_any("body")));
     }},
    {"save_export", Kind::Blocking,
     [](App& app, const Args& a, const ReplyOnce& answer) {
       MIREL_ARG(filename, a.text("filename"));
       MIREL_ARG(data, a.text("data"));
       if (!app.save_dialog) return answer(fail("no save dialog is available"));
       answer(save_export(*app.save_dialog, *filename, *data, export_folder_file()));
     }},
    {"font_css", Kind::Blocking,
     [](App& app, const Args& a, const ReplyOnce& answer) {
       MIREL_ARG(family, a.text("family"));
       answer(font_css(app.fonts, *family));
     }},
    // Already the cache file's text: handed on without being parsed and written again.
    {"font_catalogue", Kind::Blocking,
     [](App& app, const Args&, const ReplyOnce& answer) { answer(font_catalogue(app.fonts)); }},
    {"doc_connect", Kind::Async,
     [](App& app, const Args& a, const ReplyOnce& answer) {
       MIREL_ARG(url, a.text("url"));
       if (!app.events) return answer(fail("no event channel to the page is available"));
       MIREL_ARG(base, net::copy_field(app.session.base_url));
       // answer refers to an object held by the posted task, which may be gone when the connection
       // reports back, so the callback keeps its own copy.
       doc_connect(app.sync, *app.events, *url, *base, [answer](Result<Json> r) { answer(std::move(r)); });
     }},
};

#undef MIREL_ARG

const Command* find_command(std::string_view name) {
  for (const Command& c : kCommands)
    if (c.name == name) return &c;
  return nullptr;
}

// Runs a command's handler; anything it throws becomes its answer.
void run(App& app, const Command& command, const Json& args, const ReplyOnce& answer) {
  try {
    command.handler(app, Args(command.name, args), answer);
  } catch (...) {
    answer(internal_failure());
  }
}

}  // namespace

// The name is looked up before reply is touched, so an unknown one leaves no answer. True means
// the command was taken on, not that it succeeded or has finished.
bool invoke_handler(App& app, const std::string& name, const Json& args, Reply reply) {
  const Command* command = find_command(name);
  if (!command) return false;
  ReplyOnce answer(std::move(reply));
  try {
    switch (command->kind) {
      case Kind::Sync: run(app, *command, args, answer); break;
      // Work that runs after this call returns owns copies of args and answer, since args belongs
      // to the caller. app is captured by reference and must outlive such work.
      case Kind::Blocking: run_blocking([&app, command, args, answer] { run(app, *command, args, answer); }); break;
      case Kind::Async:
        boost::asio::post(runtime(), [&app, command, args, answer] { run(app, *command, args, answer); });
        break;
    }
  } catch (...) {
    answer(internal_failure());  // no thread could be started, or nothing could be queued
  }
  return true;
}

// reply is passed on by value, so the original is still usable for the not-found answer when
// invoke_handler returns false.
void dispatch(App& app, const std::string& command, const Json& args, Reply reply) {
  if (!invoke_handler(app, command, args, reply)) reply(fail("command " + command + " not found"));
}

}  // namespace mirel
