#include "main/dispatch.hpp"

#include <boost/asio/post.hpp>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

#include "fonts/fonts.hpp"
#include "main/commands.hpp"
#include "main/runtime.hpp"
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

  Result<std::string> text(const char* key) const {
    const Json* v = find(key);
    if (!v) return missing(key);
    if (!v->is_string()) return invalid(key, "expected a string");
    return v->get<std::string>();
  }

  Result<std::uint64_t> u64(const char* key) const {
    const Json* v = find(key);
    if (!v) return missing(key);
    if (v->is_number_unsigned()) return v->get<std::uint64_t>();
    if (v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v->get<std::int64_t>());
    if (v->is_number_float()) {
      // A JSON number written with a fraction or exponent still counts when it is whole.
      double d = v->get<double>();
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
    if (!args_.is_object()) return nullptr;
    auto it = args_.find(key);
    return it == args_.end() ? nullptr : &*it;
  }
  Error missing(const char* key) const { return invalid(key, "missing required key"); }
  Error invalid(const char* key, std::string_view why) const {
    return fail("invalid args `" + std::string(key) + "` for command `" + std::string(command_) +
                "`: " + std::string(why));
  }

  std::string_view command_;
  const Json& args_;
};

// An answer channel that answers once: later answers are dropped.
class Once {
 public:
  explicit Once(Reply reply) : state_(std::make_shared<State>(std::move(reply))) {}
  void operator()(Result<JsonText> r) const {
    if (state_->used.exchange(true)) return;
    auto reply = std::move(state_->reply);
    reply(std::move(r));
  }
  void operator()(Error e) const { (*this)(Result<JsonText>(std::move(e))); }
  void operator()(Result<Json> r) const {
    if (r) (*this)(Result<JsonText>(JsonText{write_json(r.value())}));
    else (*this)(Result<JsonText>(fail(r.error())));
  }

 private:
  struct State {
    explicit State(Reply r) : reply(std::move(r)) {}
    std::atomic<bool> used{false};
    Reply reply;
  };
  std::shared_ptr<State> state_;
};

Error internal_failure() {
  try {
    throw;
  } catch (const std::exception& e) {
    return fail(std::string("internal error: ") + e.what());
  } catch (...) {
    return fail("internal error");
  }
}

#define MIREL_ARG(var, expr)          \
  auto var = (expr);                  \
  if (!var) return fail(var.error());

Result<Json> run_sync(App& app, std::string_view cmd, const Args& a) {
  if (cmd == "log_line") {
    MIREL_ARG(line, a.text("line"));
    return log_line(*line);
  }
  if (cmd == "sign_envelope") {
    MIREL_ARG(id, a.text("sessionId"));
    MIREL_ARG(payload, a.text("payload"));
    return sign_envelope(app.session, *id, *payload);
  }
  if (cmd == "set_base_url") {
    MIREL_ARG(url, a.text("url"));
    return set_base_url(app.session, *url);
  }
  if (cmd == "clear_session") return clear_session(app.session);
  if (cmd == "doc_send") {
    MIREL_ARG(text, a.text("text"));
    MIREL_ARG(generation, a.u64("generation"));
    return doc_send(app.sync, *text, *generation);
  }
  if (cmd == "doc_disconnect") {
    MIREL_ARG(generation, a.u64("generation"));
    doc_disconnect(app.sync, *generation);
    return Json();
  }
  if (cmd == "store_refresh_token") {
    MIREL_ARG(account, a.text("account"));
    MIREL_ARG(token, a.text("token"));
    return store_refresh_token(app.credentials, *account, *token);
  }
  if (cmd == "load_refresh_token") {
    MIREL_ARG(account, a.text("account"));
    return load_refresh_token(app.credentials, *account);
  }
  MIREL_ARG(account, a.text("account"));
  return clear_refresh_token(app.credentials, *account);
}

// Blocking commands: each runs on a thread of its own.
Result<JsonText> as_text(Result<Json> r) {
  if (!r) return fail(r.error());
  return JsonText{write_json(r.value())};
}

Result<JsonText> run_blocking_command(App& app, std::string_view cmd, const Args& a) {
  if (cmd == "api_call") {
    MIREL_ARG(method, a.text("method"));
    MIREL_ARG(path, a.text("path"));
    return as_text(api_call(app.session, *method, *path, a.optional_any("body")));
  }
  if (cmd == "save_export") {
    MIREL_ARG(filename, a.text("filename"));
    MIREL_ARG(data, a.text("data"));
    if (!app.save_dialog) return fail("no save dialog is available");
    return as_text(save_export(*app.save_dialog, *filename, *data));
  }
  if (cmd == "font_css") {
    MIREL_ARG(family, a.text("family"));
    return as_text(font_css(app.fonts, *family));
  }
  return font_catalogue(app.fonts);
}

#undef MIREL_ARG

bool is_sync(std::string_view c) {
  return c == "doc_send" || c == "doc_disconnect" || c == "log_line" || c == "sign_envelope" ||
         c == "set_base_url" || c == "clear_session" || c == "store_refresh_token" ||
         c == "load_refresh_token" || c == "clear_refresh_token";
}

bool is_blocking(std::string_view c) {
  return c == "api_call" || c == "save_export" || c == "font_css" || c == "font_catalogue";
}

}  // namespace

bool invoke_handler(App& app, const std::string& command, const Json& args, Reply reply) {
  if (is_sync(command)) {
    Once answer(std::move(reply));
    try {
      answer(run_sync(app, command, Args(command, args)));
    } catch (...) {
      answer(internal_failure());
    }
    return true;
  }
  if (is_blocking(command)) {
    Once answer(std::move(reply));
    try {
      run_blocking([&app, command, args, answer] {
        try {
          answer(run_blocking_command(app, command, Args(command, args)));
        } catch (...) {
          answer(internal_failure());
        }
      });
    } catch (...) {
      answer(internal_failure());  // no thread could be started
    }
    return true;
  }
  if (command == "doc_connect") {
    Once answer(std::move(reply));
    try {
      boost::asio::post(runtime(), [&app, args, answer] {
        try {
          auto url = Args("doc_connect", args).text("url");
          if (!url) return answer(fail(url.error()));
          if (!app.events) return answer(fail("no event channel to the page is available"));
          auto base = net::copy_field(app.session.base_url);
          if (!base) return answer(fail(base.error()));
          doc_connect(app.sync, *app.events, *url, *base, [answer](Result<Json> r) { answer(std::move(r)); });
        } catch (...) {
          answer(internal_failure());
        }
      });
    } catch (...) {
      answer(internal_failure());
    }
    return true;
  }
  return false;
}

void dispatch(App& app, const std::string& command, const Json& args, Reply reply) {
  if (!invoke_handler(app, command, args, reply)) reply(fail("command " + command + " not found"));
}

}  // namespace mirel
