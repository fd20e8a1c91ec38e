// The speech channel as speech-dispatcher's client library is asked to read
// it by kravit-speech, through the library's stand-in (libspeechd.so.2 of
// this folder, found on LD_LIBRARY_PATH as the real one would be on the
// system's path).
#include "console/host/window/speech_dispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "scoped_environment.h"
#include "support/test_files.h"

namespace console::host {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Lines = std::vector<std::string>;

Lines lines_of(const fs::path& path) {
  return kravit_test::lines_of_text(kravit_test::file_bytes(path));
}

bool holds(const Lines& lines, const std::string& line) {
  return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Until `done`, for at most five seconds.
template <typename Condition>
bool within_seconds(Condition done) {
  for (int i = 0; i < 250 && !done(); ++i) std::this_thread::sleep_for(20ms);
  return done();
}

// A folder for what the stand-in records, and the stand-in's behaviour for
// one test, set before the worker that reads it starts.
class SpeechTest : public ::testing::Test {
 protected:
  SpeechTest() { environment_.set("SPEECHD_DOUBLE_LOG", log().string()); }
  void behave(const char* variable, const char* value) { environment_.set(variable, value); }
  fs::path log() const { return dir_.path() / "speechd.log"; }
  fs::path warnings() const { return dir_.path() / "warnings"; }
  bool log_holds(const std::string& line) const {
    return within_seconds([&] { return holds(lines_of(log()), line); });
  }
  // Each time with a fresh log and warnings; the end waits long enough for
  // a slow start to hand its lines over.
  SpeechDispatcher::Options options(std::string library = "libspeechd.so.2") {
    if (warnings_) std::fclose(warnings_);
    fs::remove(log());
    warnings_ = std::fopen(warnings().c_str(), "w");
    failures_ = 0;
    return {.helper = SPEECH_HELPER,
            .library = std::move(library),
            .client = "kravit",
            .warnings = warnings_,
            .answer_within = 2s,
            .exit_within = 2s,
            .failed = [this] { ++failures_; }};
  }
  int failures() const { return failures_; }
  std::string warned() const { return kravit_test::file_bytes(warnings()); }
  ~SpeechTest() override {
    if (warnings_) std::fclose(warnings_);
  }

 private:
  kravit_test::TemporaryDirectory dir_{fs::temp_directory_path() / "kravit-speech-XXXXXX"};
  kravit_test::ScopedEnvironment environment_;
  std::FILE* warnings_ = nullptr;
  std::atomic<int> failures_{0};
};

// Every line goes as a message, which waits its turn (a "text" would cut
// off the one before it); an urgent one cancels first. Russian voice.
TEST_F(SpeechTest, ReadsLinesInRussianAsMessagesAndUrgentOnesCutIn) {
  {
    SpeechDispatcher speech(options());
    speech.set_on(true);
    speech.say("Программа KRAVIT приветствует вас.", Urgency::polite);
    speech.say("Правила, 1 из 4", Urgency::polite);
    ASSERT_TRUE(log_holds("say message Правила, 1 из 4"));
    speech.say("Игра, 2 из 4", Urgency::urgent);
    speech.say("Вам на «А»", Urgency::polite);
    ASSERT_TRUE(log_holds("say message Вам на «А»"));
  }
  EXPECT_EQ(lines_of(log()),
            (Lines{"open kravit main autospawn=1", "language ru",
                   "say message Программа KRAVIT приветствует вас.", "say message Правила, 1 из 4",
                   "cancel", "say message Игра, 2 из 4", "say message Вам на «А»", "close"}));
  EXPECT_EQ(kravit_test::file_bytes(warnings()), "");
}

// Connecting may start the server and take seconds: the caller hands its
// lines over meanwhile without waiting, and an urgent line drops those
// still waiting, which it would cancel anyway.
TEST_F(SpeechTest, ConnectingTakesNothingFromTheCaller) {
  behave("SPEECHD_DOUBLE_OPEN_MS", "1000");
  {
    SpeechDispatcher speech(options());
    const auto start = std::chrono::steady_clock::now();
    speech.set_on(true);
    for (int i = 0; i < 20; ++i) speech.say("строка " + std::to_string(i), Urgency::polite);
    speech.say("Игра, 2 из 4", Urgency::urgent);
    speech.say("Вам на «А»", Urgency::polite);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 500ms);
    ASSERT_TRUE(log_holds("say message Вам на «А»"));
  }
  EXPECT_EQ(lines_of(log()),
            (Lines{"open kravit main autospawn=1", "language ru", "cancel",
                   "say message Игра, 2 из 4", "say message Вам на «А»", "close"}));
}

// The program's last lines before its end are handed over before the
// connection closes, though the server took its time to answer.
TEST_F(SpeechTest, TheLastLinesAreHandedOverAtTheEnd) {
  behave("SPEECHD_DOUBLE_OPEN_MS", "300");
  {
    SpeechDispatcher speech(options());
    speech.set_on(true);
    speech.say("Нажмите любую клавишу, чтобы вернуться в меню.", Urgency::polite);
    speech.say("До свидания", Urgency::polite);
  }
  EXPECT_EQ(lines_of(log()), (Lines{"open kravit main autospawn=1", "language ru",
                                    "say message Нажмите любую клавишу, чтобы вернуться в меню.",
                                    "say message До свидания", "close"}));
}

// Off cancels what is being read, or cuts it off with its last words, and
// drops what comes; on again reads on through the same connection.
TEST_F(SpeechTest, OffIsSilentAndOnAgainSpeaks) {
  {
    SpeechDispatcher speech(options());
    speech.set_on(true);
    speech.say("Правила, 1 из 4", Urgency::polite);
    ASSERT_TRUE(log_holds("say message Правила, 1 из 4"));
    speech.set_on(false);
    EXPECT_FALSE(speech.on());
    ASSERT_TRUE(log_holds("cancel"));
    speech.say("Игра, 2 из 4", Urgency::urgent);
    speech.say("Выход, 4 из 4", Urgency::polite);
    speech.set_on(true);
    EXPECT_TRUE(speech.on());
    speech.say("Добавить город, 3 из 4", Urgency::polite);
    ASSERT_TRUE(log_holds("say message Добавить город, 3 из 4"));
    speech.set_on(false, "Речь выключена");
    speech.say("Выход, 4 из 4", Urgency::polite);
    ASSERT_TRUE(log_holds("say message Речь выключена"));
  }
  EXPECT_EQ(lines_of(log()),
            (Lines{"open kravit main autospawn=1", "language ru", "say message Правила, 1 из 4",
                   "cancel", "say message Добавить город, 3 из 4", "cancel",
                   "say message Речь выключена", "close"}));
}

// Speech that is never turned on loads nothing and says nothing, though
// there is no library to load.
TEST_F(SpeechTest, NeverOnLoadsNothing) {
  for (const char* library : {"libspeechd.so.2", "libkravit-no-such-speechd.so.2"}) {
    SCOPED_TRACE(library);
    {
      SpeechDispatcher speech(options(library));
      speech.say("Правила, 1 из 4", Urgency::polite);
      speech.say("Игра, 2 из 4", Urgency::urgent);
    }
    EXPECT_FALSE(fs::exists(log()));
    EXPECT_EQ(kravit_test::file_bytes(warnings()), "");
  }
}

// However speech fails, the game is told once, on one line, however often
// speech is turned on again (each time trying afresh) or lines come; speech
// is off then, and the caller goes on. A library that hangs or crashes,
// or a server that never answers, costs no more than the answer's bound.
TEST_F(SpeechTest, AFailureIsOneLineAndSilence) {
  struct Case {
    const char* what;
    std::string library;
    const char* variable;
    const char* value;
    std::string warning;
    std::string helper = SPEECH_HELPER;
  };
  const Case cases[] = {
      {"no kravit-speech", "libspeechd.so.2", nullptr, nullptr,
       "kravit: no speech: kravit-speech-missing cannot be started: No such file or directory\n",
       SPEECH_HELPER "-missing"},
      {"a library whose loading never ends", "libspeechd.so.2", "SPEECHD_DOUBLE_HANG", "load",
       "kravit: no speech: speech-dispatcher did not answer within 0.5 s\n"},
      {"a server that never answers", "libspeechd.so.2", "SPEECHD_DOUBLE_HANG", "open",
       "kravit: no speech: speech-dispatcher did not answer within 0.5 s\n"},
      {"a library that crashes as it loads", "libspeechd.so.2", "SPEECHD_DOUBLE_CRASH", "load",
       "kravit: no speech: kravit-speech ended by signal 6 (Aborted)\n"},
      {"a library that crashes connecting", "libspeechd.so.2", "SPEECHD_DOUBLE_CRASH", "open",
       "kravit: no speech: kravit-speech ended by signal 6 (Aborted)\n"},
      {"a library that crashes saying", "libspeechd.so.2", "SPEECHD_DOUBLE_CRASH", "say",
       "kravit: no speech: kravit-speech ended by signal 6 (Aborted)\n"},
      {"a server stuck in a say", "libspeechd.so.2", "SPEECHD_DOUBLE_HANG", "say",
       "kravit: no speech: speech-dispatcher stopped answering\n"},
      {"no library", "libkravit-no-such-speechd.so.2", nullptr, nullptr,
       "kravit: no speech: libkravit-no-such-speechd.so.2 cannot be loaded (install "
       "speech-dispatcher)\n"},
      {"a library without its functions", SPEECHD_INCOMPLETE, nullptr, nullptr,
       "kravit: no speech: " SPEECHD_INCOMPLETE
       " lacks the functions of speech-dispatcher's client library\n"},
      {"no server", "libspeechd.so.2", "SPEECHD_DOUBLE_REFUSE",
       "Can't connect to /run/user/1000/speech-dispatcher/speechd.sock\n\tand no autospawn",
       "kravit: no speech: cannot reach speech-dispatcher: Can't connect to "
       "/run/user/1000/speech-dispatcher/speechd.sock  and no autospawn\n"},
      {"a server that stops answering", "libspeechd.so.2", "SPEECHD_DOUBLE_FAILED_SAYS", "1000",
       "kravit: no speech: speech-dispatcher stopped answering\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    kravit_test::ScopedEnvironment environment;
    if (c.variable) environment.set(c.variable, c.value);
    const auto start = std::chrono::steady_clock::now();
    {
      auto o = options(c.library);
      o.helper = c.helper;
      o.answer_within = 500ms;
      o.exit_within = 250ms;
      SpeechDispatcher speech(o);
      speech.set_on(true);
      speech.say("Правила, 1 из 4", Urgency::polite);
      ASSERT_TRUE(within_seconds([&] { return failures() == 1; }));
      EXPECT_EQ(warned(), c.warning);
      EXPECT_FALSE(speech.on());
      speech.say("Игра, 2 из 4", Urgency::urgent);
      for (int again = 2; again <= 3; ++again) {
        speech.set_on(true);
        EXPECT_TRUE(speech.on());
        speech.say("Игра, 2 из 4", Urgency::urgent);
        ASSERT_TRUE(within_seconds([&] { return failures() == again; }));
      }
    }
    EXPECT_LT(std::chrono::steady_clock::now() - start, 5s);
    EXPECT_EQ(warned(), c.warning);
    for (const std::string& line : lines_of(log())) EXPECT_FALSE(line.starts_with("say ")) << line;
    if (c.variable && (std::string_view(c.variable).ends_with("HANG") ||
                       std::string_view(c.variable).ends_with("CRASH"))) {
      // Each turning on started afresh.
      const Lines lines = lines_of(log());
      const std::string fault =
          std::string(c.variable).ends_with("HANG") ? "hanging in " : "crashing in ";
      EXPECT_EQ(std::count(lines.begin(), lines.end(), fault + c.value), 3)
          << kravit_test::file_bytes(log());
    }
  }
}

// A server not yet up when speech is turned on is reached when it is turned
// on again; a later failure is told again.
TEST_F(SpeechTest, TurningItOnAgainTriesAfresh) {
  behave("SPEECHD_DOUBLE_REFUSE_OPENS", "1");
  {
    SpeechDispatcher speech(options());
    speech.set_on(true);
    speech.say("Правила, 1 из 4", Urgency::polite);
    ASSERT_TRUE(within_seconds([&] { return failures() == 1; }));
    EXPECT_FALSE(speech.on());
    speech.set_on(true);
    speech.say("Игра, 2 из 4", Urgency::polite);
    ASSERT_TRUE(log_holds("say message Игра, 2 из 4"));
  }
  EXPECT_EQ(lines_of(log()), (Lines{"refused", "open kravit main autospawn=1", "language ru",
                                    "say message Игра, 2 из 4", "close"}));
  EXPECT_EQ(warned(),
            "kravit: no speech: cannot reach speech-dispatcher: Can't connect to "
            "speech-dispatcher: no server yet\n");
  EXPECT_EQ(failures(), 1);
}

// A launched program may hand over lines far faster than they are read:
// the oldest waiting are dropped, so the newest, and what the game says
// after them, are heard soon.
TEST_F(SpeechTest, AFloodKeepsTheNewestLines) {
  {
    SpeechDispatcher speech(options());
    speech.set_on(true);
    for (int i = 0; i < 100'000; ++i) speech.say("строка " + std::to_string(i), Urgency::polite);
    speech.say("Вам на «А»", Urgency::polite);
    ASSERT_TRUE(log_holds("say message Вам на «А»"));
  }
  const Lines lines = lines_of(log());
  std::vector<long> flood;
  for (const std::string& line : lines)
    if (line.starts_with("say message строка "))
      flood.push_back(std::stol(line.substr(std::string("say message строка ").size())));
  EXPECT_LT(flood.size(), 10'000u);
  ASSERT_FALSE(flood.empty());
  EXPECT_EQ(flood.back(), 99'999);
  EXPECT_TRUE(std::is_sorted(flood.begin(), flood.end()));
  EXPECT_EQ(lines[lines.size() - 2], "say message Вам на «А»");
}

// The typing at a line input is read at once, ahead of the lines waiting:
// a character as one, the blank and the erasing as keys; nothing while off.
TEST_F(SpeechTest, TheTypingIsReadAtOnce) {
  behave("SPEECHD_DOUBLE_OPEN_MS", "300");
  {
    SpeechDispatcher speech(options());
    speech.echo(Host::Echo::typed, "м");
    speech.set_on(true);
    speech.say("Ваш город?", Urgency::polite);
    speech.echo(Host::Echo::typed, "м");
    speech.echo(Host::Echo::typed, " ");
    speech.echo(Host::Echo::typed, std::string_view("\0", 1));  // an arrow: no character
    speech.echo(Host::Echo::erased, "а");
    speech.echo(Host::Echo::cleared, "Москва");
    ASSERT_TRUE(log_holds("say message Ваш город?"));
    speech.set_on(false);
    speech.echo(Host::Echo::typed, "к");
  }
  EXPECT_EQ(lines_of(log()),
            (Lines{"open kravit main autospawn=1", "language ru", "char important м",
                   "key important space", "key important backspace", "char important а",
                   "key important escape", "say important Москва", "say message Ваш город?",
                   "cancel", "close"}));
}

// A server started again meanwhile (as players do to mend it) is reached
// with a new connection, and the line that failed is read.
TEST_F(SpeechTest, ASayThatFailsOnceIsReadOnANewConnection) {
  behave("SPEECHD_DOUBLE_FAILED_SAYS", "1");
  {
    SpeechDispatcher speech(options());
    speech.set_on(true);
    speech.say("Правила, 1 из 4", Urgency::polite);
    ASSERT_TRUE(log_holds("say message Правила, 1 из 4"));
  }
  EXPECT_EQ(lines_of(log()),
            (Lines{"open kravit main autospawn=1", "language ru", "failed Правила, 1 из 4", "close",
                   "open kravit main autospawn=1", "language ru", "say message Правила, 1 из 4",
                   "close"}));
  EXPECT_EQ(kravit_test::file_bytes(warnings()), "");
}

// A server that never answers holds neither the caller nor the end: the
// worker is left behind after its time.
TEST_F(SpeechTest, AStuckServerHoldsNothing) {
  behave("SPEECHD_DOUBLE_HANG", "say");
  auto o = options();
  o.exit_within = 250ms;
  auto speech = std::make_unique<SpeechDispatcher>(o);
  speech->set_on(true);
  speech->say("Правила, 1 из 4", Urgency::polite);
  ASSERT_TRUE(log_holds("hanging in say"));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 100; ++i)
    speech->say("Игра, 2 из 4", i % 2 ? Urgency::urgent : Urgency::polite);
  speech->set_on(false);
  EXPECT_LT(std::chrono::steady_clock::now() - start, 100ms);
  speech.reset();
  EXPECT_LT(std::chrono::steady_clock::now() - start, 1s);
}

}  // namespace
}  // namespace console::host
