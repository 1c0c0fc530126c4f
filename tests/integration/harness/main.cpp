// Test-only program: reads {"id":N,"cmd":...,"args":{...}} lines on stdin,
// dispatches each exactly as the bridge would, prints one answer line each
// and one line per app event.
#include <iostream>
#include <mutex>
#include <string>

#include "main/dispatch.hpp"
#include "platform/test_doubles.hpp"

namespace {

std::mutex g_out;

void print_line(const std::string& line) {
  std::lock_guard<std::mutex> l(g_out);
  std::cout << line << '\n' << std::flush;
}

class StdoutEvents final : public mirel::platform::AppEvents {
 public:
  bool emit(std::string_view event, const std::string& payload_json) override {
    mirel::Json payload = mirel::Json::parse(payload_json, nullptr, false);
    print_line(mirel::Json{{"event", event}, {"payload", payload}}.dump());
    return true;
  }
};

}  // namespace

int main(int argc, char** argv) {
  auto options = mirel::platform::parse_harness_options(argc, argv);
  if (!options) {
    std::cerr << options.error() << '\n';
    return 2;
  }
  StdoutEvents events;
  mirel::platform::FixedSaveDialog dialog(options->save_dialog);
  mirel::platform::MemoryCredentialStore credentials;
  static mirel::App app;
  app.events = &events;
  app.save_dialog = &dialog;
  app.credentials = &credentials;
  mirel::platform::apply_harness_options(*options, app);

  std::string line;
  while (std::getline(std::cin, line)) {
    if (line.empty()) continue;
    mirel::Json msg = mirel::Json::parse(line, nullptr, false);
    if (msg.is_discarded() || !msg.is_object() || !msg.contains("cmd") || !msg["cmd"].is_string()) {
      print_line(mirel::Json{{"err", "harness: bad input line"}}.dump());
      continue;
    }
    mirel::Json id = msg.value("id", mirel::Json());
    mirel::Json args = msg.value("args", mirel::Json::object());
    mirel::dispatch(app, msg["cmd"].get<std::string>(), args, [id](mirel::Result<mirel::JsonText> r) {
      // The answer's text goes out as the shell produced it, byte for byte.
      if (r) print_line("{\"id\":" + id.dump() + ",\"ok\":" + r.value().text + "}");
      else print_line(mirel::Json{{"id", id}, {"err", r.error()}}.dump());
    });
  }
  // Let answers still in flight finish before the process goes.
  std::cout << std::flush;
  std::_Exit(0);
}
