/*
 * Drives the interactive console through a pseudo-terminal and checks its prompts, answers and
 * errors, then the silent console and the factory that picks between the two. Terminal hands the
 * slave side to the console while a background thread types on the master, so Type has to be
 * called before the question that blocks for the answer. Screen then drains what was shown. The
 * factory test swaps the process's standard input and output for terminal or pipe descriptors
 * while a console is being created.
 */
#include "adapters/interactive/console.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "adapters/interactive/cli_interactive.hpp"
#include "adapters/interactive/null.hpp"

namespace adapters::interactive {
namespace {

// A pseudo-terminal: the console uses the slave side, the test types and reads on the master.
class Terminal {
 public:
  Terminal() {
    if (::openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) throw std::runtime_error("openpty");
    // The stream gets its own duplicate of the descriptor, so fclose in the destructor closes only
    // that copy and slave_ is still open to be closed by itself.
    out_ = ::fdopen(::dup(slave_), "w");
  }
  ~Terminal() {
    // The typist uses master_ and must end before the descriptors are closed. Destroying a
    // joinable std::thread would also terminate the process.
    if (typist_.joinable()) typist_.join();
    std::fclose(out_);
    ::close(slave_);
    ::close(master_);
  }

  CLIInteractive Console() { return CLIInteractive(slave_, out_); }
  int slave() const { return slave_; }

  // Types the keys once the console has taken the terminal out of line mode, the way a
  // person answers after the prompt appeared.
  void Type(std::string keys) {
    // Assigning to a std::thread that is still joinable calls std::terminate, so an earlier typist
    // is finished first.
    if (typist_.joinable()) typist_.join();
    typist_ = std::thread([this, keys = std::move(keys)] {
      // Waits at most about 5 seconds (5000 rounds of 1 ms) and then types anyway, so a console
      // that never changes the mode cannot hang the thread here.
      for (int waited = 0; waited < 5000; ++waited) {
        termios mode{};
        // Both sides share one set of terminal settings, so the master sees ISIG go off when the
        // console changes the mode. Typed before that, \x03 would be taken by the terminal as a
        // signal character instead of reaching the console as a byte.
        if (::tcgetattr(master_, &mode) == 0 && (mode.c_lflag & ISIG) == 0) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
      (void)::write(master_, keys.data(), keys.size());
    });
  }

  // Everything the console has shown so far.
  std::string Screen() {
    // The console writes through a buffered stream, and text still in that buffer would not be
    // readable on the master.
    std::fflush(out_);
    std::string shown;
    char buffer[1024];
    for (;;) {
      pollfd pfd{master_, POLLIN, 0};
      // The end of the output is taken to be 100 ms without new data, as a read on a silent
      // terminal would block. What is read here is consumed, so the next call returns only later
      // output.
      if (::poll(&pfd, 1, 100) <= 0) break;
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n <= 0) break;
      shown.append(buffer, static_cast<std::size_t>(n));
    }
    return shown;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::FILE* out_ = nullptr;
  std::thread typist_;
};

TEST(CLIInteractive, ConfirmationAnswers) {
  struct Case {
    const char* keys;
    // Case does not matter, a bare return counts as no, and "maybe" is refused, so the following
    // "y" answers the repeated question.
    bool answer;
  } cases[] = {{"Y\r", true},   {"yes\r", true}, {"YeS\r", true},     {"n\r", false},
               {"No\r", false}, {"\r", false},   {"maybe\ry\r", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    Terminal terminal;
    terminal.Type(c.keys);
    auto answer = terminal.Console().AskForConfirmation("Proceed?");
    ASSERT_TRUE(answer.has_value()) << answer.error().text();
    EXPECT_EQ(*answer, c.answer);
  }
}

TEST(CLIInteractive, InvalidConfirmationIsAskedAgain) {
  Terminal terminal;
  terminal.Type("maybe\rn\r");
  auto answer = terminal.Console().AskForConfirmation("Proceed?");
  ASSERT_TRUE(answer.has_value());
  EXPECT_FALSE(*answer);
  const std::string screen = terminal.Screen();
  EXPECT_NE(screen.find("\"maybe\" is not a valid answer"), std::string::npos) << screen;
  const std::size_t first = screen.find("Proceed?");
  ASSERT_NE(first, std::string::npos);
  // The search starts one character past the first hit, so it succeeds only if the prompt was
  // shown a second time.
  EXPECT_NE(screen.find("Proceed?", first + 1), std::string::npos) << "asked only once: " << screen;
}

TEST(CLIInteractive, SecretIsNeverEchoedAndFreeTextIs) {
  Terminal terminal;
  terminal.Type("s3cr3t-t0ken\r");
  auto secret = terminal.Console().AskForSecret("cPanel API token:");
  ASSERT_TRUE(secret.has_value());
  EXPECT_EQ(*secret, "s3cr3t-t0ken");
  const std::string screen = terminal.Screen();
  EXPECT_NE(screen.find("cPanel API token:"), std::string::npos);
  EXPECT_EQ(screen.find("s3cr3t"), std::string::npos) << screen;

  // The literal is split because \x takes as many hex digits as follow, and the "e" of "er" would
  // become part of the escape. The byte \x7f erases the "x", so "plain answx" becomes "plain answ"
  // and ends as "plain answer".
  terminal.Type(
      "plain answx\x7f"
      "er\r");
  auto input = terminal.Console().AskForInput("Name:");
  ASSERT_TRUE(input.has_value());
  EXPECT_EQ(*input, "plain answer");
  // Only the part before the erased letter is searched for, since the echo of the correction comes
  // between it and "er".
  EXPECT_NE(terminal.Screen().find("plain answ"), std::string::npos);
}

TEST(CLIInteractive, InterruptAndEndOfInputFailTheQuestion) {
  Terminal interrupted;
  // Interrupting after some letters must fail the question and not return the partial "abc".
  interrupted.Type("abc\x03");
  auto answer = interrupted.Console().AskForSecret("token:");
  ASSERT_FALSE(answer.has_value());
  EXPECT_EQ(answer.error().text(), "interrupt");

  Terminal ended;
  ended.Type("\x04");
  auto confirmation = ended.Console().AskForConfirmation("sure?");
  ASSERT_FALSE(confirmation.has_value());
  EXPECT_EQ(confirmation.error().text(), "EOF");
}

TEST(CLIInteractive, SelectionReturnsTheChosenOption) {
  Terminal terminal;
  // With three options "7" is out of range and is passed over. "2" then gives "beta", so the
  // options count from one.
  terminal.Type("7\r2\r");
  auto choice = terminal.Console().AskForSelection("Pick one", {"alpha", "beta", "gamma"});
  ASSERT_TRUE(choice.has_value());
  EXPECT_EQ(*choice, "beta");
}

TEST(Console, WriteErrorForms) {
  Terminal terminal;
  terminal.Console().WriteError("Could not open storage");
  // The terminal's output processing turns the newline into \r\n, while the memory stream below
  // shows a plain \n.
  EXPECT_EQ(terminal.Screen(), "\u274C Could not open storage\r\n");

  char* buffer = nullptr;
  std::size_t size = 0;
  std::FILE* memory = ::open_memstream(&buffer, &size);
  Null silent(memory);
  silent.WriteError("Could not open storage");
  silent.WriteMessage("Manager is ready");
  silent.SayHello();
  // The buffer and size of open_memstream are only valid after a flush or close, so the stream is
  // closed before they are read. The buffer then belongs to the caller, who frees it.
  std::fclose(memory);
  // The greeting leaves no trace here, while errors and messages are still written, without the
  // emoji.
  EXPECT_EQ(std::string(buffer, size), "Error: Could not open storage\nManager is ready\n");
  std::free(buffer);
}

TEST(Console, NullRefusesEveryQuestion) {
  Null silent;
  auto confirmation = silent.AskForConfirmation("sure?");
  ASSERT_FALSE(confirmation.has_value());
  EXPECT_EQ(confirmation.error().text(), "interactive: AskForConfirmation not implemented");
  EXPECT_EQ(silent.AskForInput("x").error().text(), "interactive: AskForInput not implemented");
  EXPECT_EQ(silent.AskForSecret("x").error().text(), "interactive: AskForSecret not implemented");
  EXPECT_EQ(silent.AskForSelection("x", {"a"}).error().text(), "interactive: AskForSelection not implemented");
}

// Points standard input and output at the given descriptors for the lifetime of the object.
class StdioRedirect {
 public:
  StdioRedirect(int in, int out) : saved_in_(::dup(STDIN_FILENO)), saved_out_(::dup(STDOUT_FILENO)) {
    // Text already buffered belongs to the old output, so it is flushed before the descriptor is
    // switched.
    std::fflush(stdout);
    ::dup2(in, STDIN_FILENO);
    ::dup2(out, STDOUT_FILENO);
  }
  ~StdioRedirect() {
    ::dup2(saved_in_, STDIN_FILENO);
    ::dup2(saved_out_, STDOUT_FILENO);
    ::close(saved_in_);
    ::close(saved_out_);
  }

 private:
  int saved_in_;
  int saved_out_;
};

TEST(ConsoleFactory, TerminalConsoleOnlyWhenInputAndOutputAreTerminals) {
  InitInteractive();
  Terminal terminal;
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // A pipe on either side alone is enough to rule out the terminal console.
  struct Case {
    int in;
    int out;
    bool terminal_console;
  } cases[] = {{terminal.slave(), terminal.slave(), true},
               {pipe_fds[0], terminal.slave(), false},
               {terminal.slave(), pipe_fds[1], false}};
  for (const Case& c : cases) {
    std::shared_ptr<core::ports::Interactive> console;
    {
      // The redirection ends with this block, so the expectations below report to the real
      // standard output.
      StdioRedirect redirect(c.in, c.out);
      console = DefaultFactory->New();
    }
    // Compares pointers: without a terminal the factory hands out the shared NoInteractive object
    // itself.
    EXPECT_EQ(console == NoInteractive, !c.terminal_console);
    EXPECT_EQ(dynamic_cast<CLIInteractive*>(console.get()) != nullptr, c.terminal_console);
  }
  ::close(pipe_fds[0]);
  ::close(pipe_fds[1]);
}

}  // namespace
}  // namespace adapters::interactive
