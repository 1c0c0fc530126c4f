// Test-only program: reads {"id":N,"cmd":...,"args":{...}} lines on stdin,
// dispatches each exactly as the bridge would, prints one answer line each
// and one line per app event.
#include <fstream>
#include <iostream>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>

#include "main/dispatch.hpp"
#include "net/tls.hpp"
#include "platform/test_doubles.hpp"

namespace {

// Held for a whole line and its flush, so lines printed from different threads do not interleave.
std::mutex g_out;

void print_line(const std::string& line) {
  std::lock_guard<std::mutex> l(g_out);
  std::cout << line << '\n' << std::flush;
}

class StdoutEvents final : public mirel::AppEvents {
 public:
  bool emit(std::string_view event, const std::string& payload_json) override {
    mirel::Json payload = mirel::Json::parse(payload_json, nullptr, false);
    print_line(mirel::Json{{"event", event}, {"payload", payload}}.dump());
    return true;
  }
};

struct HarnessOptions {
  std::optional<std::string> save_dialog;  // nothing: cancel
  std::optional<std::string> font_origin;
  std::optional<std::string> ca_file;
};

// Reads flag and value pairs. With one pair argc is 3: the flag is read at 1, its value at 2, and
// the loop ends. A flag in last place fails for its missing value before its name is checked, and
// a repeated flag overwrites the earlier value.
mirel::Result<HarnessOptions> parse_harness_options(int argc, char** argv) {
  HarnessOptions o;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (i + 1 >= argc) return mirel::fail("missing value for " + flag);
    std::string value = argv[++i];
    if (flag == "--save-dialog") o.save_dialog = value == "cancel" ? std::nullopt : std::optional(value);
    else if (flag == "--font-origin") o.font_origin = value;
    else if (flag == "--ca-file") o.ca_file = value;
    else return mirel::fail("unknown flag " + flag);
  }
  return o;
}

void apply_harness_options(const HarnessOptions& o, mirel::App& app) {
  // The origin has to come without a trailing slash, since each part added here begins with one.
  if (o.font_origin) {
    app.fonts.catalogue_url = *o.font_origin + "/metadata/fonts";
    app.fonts.css_origin = *o.font_origin;
    app.fonts.file_prefix = *o.font_origin + "/";
  }
#ifdef MIREL_TEST_BUILD
  if (o.ca_file) {
    std::ifstream in(*o.ca_file);
    std::stringstream ss;
    ss << in.rdbuf();
    mirel::add_test_root_pem(ss.str());
  }
#endif
}

}  // namespace

int main(int argc, char** argv) {
  auto options = parse_harness_options(argc, argv);
  if (!options) {
    std::cerr << options.error() << '\n';
    return 2;
  }
  StdoutEvents events;
  mirel::platform::FixedSaveDialog dialog(options->save_dialog);
  mirel::platform::MemoryCredentialStore credentials;
  // Static, so the app stays alive until the process ends and is not destroyed when main's locals
  // are.
  static mirel::App app;
  app.events = &events;
  app.save_dialog = &dialog;
  app.credentials = &credentials;
  apply_harness_options(*options, app);

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    mirel::Json msg = mirel::Json::parse(line, nullptr, false);
    // The order matters: the lookups by name need an object, and `cmd` has to exist before its
    // type is checked. A bad line is answered without an id, and reading goes on.
    if (msg.is_discarded() || !msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string()) {
      print_line(mirel::Json{{"err", "harness: bad input line"}}.dump());
      continue;
    }
    mirel::Json id = msg.value("id", mirel::Json());
    mirel::Json args = msg.value("args", mirel::Json::object());
    // The id is captured by value because the answer may come after the loop has moved on to
    // another line.
    mirel::dispatch(app, msg["cmd"].get<std::string>(), args, [id](mirel::Result<mirel::JsonText> r) {
      // The answer's text goes out as the shell produced it, byte for byte.
      if (r) print_line("{\"id\":" + id.dump() + ",\"ok\":" + r.value().text + "}");
      else print_line(mirel::Json{{"id", id}, {"err", r.error()}}.dump());
    });
  }
  // Let answers still in flight finish before the process goes.
  std::cout << std::flush;
  // Runs no destructors, neither for the locals here nor for the static app, so none of them is
  // torn down under a thread still using it.
  std::_Exit(0);
}
