/*
 * Checks that setting, reading and removing a secret fail quickly and name the cause when the
 * desktop's secret service cannot be reached. The three tests use no bus, a bus without the
 * service, and a bus that gives no answer. The fixture points the process at an empty runtime
 * folder and, where needed, at a private bus daemon that it starts as a child and stops after the
 * test.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/secret_store.hpp"

namespace {

using Clock = std::chrono::steady_clock;

class SecretStoreTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/mirel-secret-test-XXXXXX";
    dir_ = mkdtemp(tmpl);
    // Both variables matter: without an address a D-Bus client may still find the user's real bus
    // through the runtime folder.
    unsetenv("DBUS_SESSION_BUS_ADDRESS");
    setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);  // holds no bus socket
  }
  void TearDown() override {
    if (daemon_ > 0) {
      kill(daemon_, SIGTERM);
      // The child is reaped before its folder, which holds its socket, is deleted.
      waitpid(daemon_, nullptr, 0);
    }
    std::filesystem::remove_all(dir_);
  }

  // A private session bus on which nothing provides the secret service.
  bool start_bus(bool answering = true) {
    if (access("/usr/bin/dbus-daemon", X_OK) != 0) return false;
    std::string config = dir_ + "/bus.conf";
    std::ofstream(config) << "<busconfig><type>session</type><listen>unix:dir=" << dir_
                          << "</listen><auth>EXTERNAL</auth><policy context=\"default\">"
                          << (answering
                                  ? "<allow send_destination=\"*\" eavesdrop=\"true\"/><allow eavesdrop=\"true\"/>"
                                  : "<allow send_destination=\"*\"/>")
                          << "<allow own=\"*\"/></policy></busconfig>";
    int out[2];
    if (pipe(out) != 0) return false;
    daemon_ = fork();
    if (daemon_ == 0) {
      dup2(out[1], 1);
      close(out[0]);
      if (int null = open("/dev/null", O_WRONLY); null >= 0) dup2(null, 2);
      // --nofork keeps the daemon in the forked process, so daemon_ is the process to stop later.
      // Its address goes to descriptor 1, which dup2 has turned into the pipe.
      execl("/usr/bin/dbus-daemon", "dbus-daemon", ("--config-file=" + config).c_str(), "--nofork", "--print-address=1",
            static_cast<char*>(nullptr));
      // Reached only if execl fails. _exit skips the cleanup of the copied test process, and the
      // closed pipe then gives the parent an empty address, so start_bus returns false.
      _exit(127);
    }
    // While the parent held this end open, the read loop would never see the end of the pipe if
    // the daemon died early.
    close(out[1]);
    std::string address;
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') address += c;
    close(out[0]);
    if (address.empty()) return false;
    setenv("DBUS_SESSION_BUS_ADDRESS", address.c_str(), 1);
    return true;
  }

  void expect_all_fail_naming(const std::string& cause) {
    auto& store = mirel::platform::secret_store();
    // The commands run on the main thread: each must fail well before D-Bus's own 25 s.
    auto timed = [](auto op) {
      auto start = Clock::now();
      auto r = op();
      EXPECT_LT(Clock::now() - start, std::chrono::seconds(10));
      // A success becomes a text that lacks the cause, so it fails the check below like a wrong
      // error would.
      return r.ok() ? std::string("succeeded") : r.error();
    };
    const std::string errors[] = {
        timed([&] { return store.set("app.mirel.desktop", "ann", "tok"); }),
        timed([&] { return store.get("app.mirel.desktop", "ann"); }),
        timed([&] { return store.remove("app.mirel.desktop", "ann"); }),
    };
    for (const std::string& e : errors) EXPECT_NE(e.find(cause), std::string::npos) << e;
  }

  std::string dir_;
  pid_t daemon_ = -1;
};

TEST_F(SecretStoreTest, WithoutASessionBusEveryOperationNamesTheCause) {
  expect_all_fail_naming("no D-Bus session bus");
}

TEST_F(SecretStoreTest, ABusWithoutASecretServiceIsAnErrorNotAnEmptyStore) {
  if (!start_bus()) GTEST_SKIP() << "dbus-daemon is not available";
  expect_all_fail_naming("org.freedesktop.secrets");
}

TEST_F(SecretStoreTest, ABusThatNeverAnswersFailsWithinTheLimit) {
  if (!start_bus(false)) GTEST_SKIP() << "dbus-daemon is not available";
  expect_all_fail_naming("did not answer");
}

}  // namespace
