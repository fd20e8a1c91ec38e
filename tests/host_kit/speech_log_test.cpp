// The speech log: one line an announcement, its time, its urgency and its
// text, each line whole whatever the text holds; a log that cannot be
// written is refused at the start, naming its variable.
#include "console/host/kit/speech_log.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>
#include <string>

namespace console::host {
namespace {

std::string read_all(const std::filesystem::path& path) {
  std::stringstream text;
  text << std::ifstream(path, std::ios::binary).rdbuf();
  return text.str();
}

class TemporaryFile {
 public:
  TemporaryFile() : path_((std::filesystem::temp_directory_path() / "speech_log-XXXXXX").string()) {
    fd_ = ::mkstemp(path_.data());
    EXPECT_GE(fd_, 0);
  }
  ~TemporaryFile() { std::filesystem::remove(path_); }
  int fd() const { return fd_; }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
};

std::string logged(const std::function<void(SpeechLog&)>& use) {
  TemporaryFile file;
  {
    SpeechLog log(::fdopen(file.fd(), "w"));
    use(log);
  }
  return read_all(file.path());
}

TEST(SpeechLogLine, SecondsToSixDecimalsTheUrgencyAndTheTextOnOneLine) {
  struct Case {
    Time at;
    std::string text;
    Urgency urgency;
    std::string line;
  };
  const Case cases[] = {
      {0, "Правила, 1 из 4", Urgency::polite, "0.000000\tpolite\tПравила, 1 из 4\n"},
      {3 * kUnitsPerSecond / 2, "Игра, 2 из 4", Urgency::urgent,
       "1.500000\turgent\tИгра, 2 из 4\n"},
      {480 * kUnitsPerTick, "Кравит.", Urgency::polite, "26.364193\tpolite\tКравит.\n"},
      {1, "x", Urgency::polite, "0.000000\tpolite\tx\n"},
      {kUnitsPerSecond * 100000, "", Urgency::urgent, "100000.000000\turgent\t\n"},
      // A text's own tabs and line ends would break the line up.
      {0, "раз\tдва\nтри\r\nчетыре", Urgency::polite, "0.000000\tpolite\tраз два три  четыре\n"},
      {0, "\n", Urgency::urgent, "0.000000\turgent\t \n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    EXPECT_EQ(logged([&](SpeechLog& log) { log.say(c.at, c.text, c.urgency); }), c.line);
  }
}

// Each line is in the file as soon as it is said: a run killed later
// keeps what was said before.
TEST(SpeechLogLine, WrittenOutAtOnceInTheOrderSaid) {
  TemporaryFile file;
  SpeechLog log(::fdopen(file.fd(), "w"));
  log.say(kUnitsPerSecond, "Москва", Urgency::polite);
  EXPECT_EQ(read_all(file.path()), "1.000000\tpolite\tМосква\n");
  log.say(2 * kUnitsPerSecond, "Вам на «А»", Urgency::urgent);
  EXPECT_EQ(read_all(file.path()), "1.000000\tpolite\tМосква\n2.000000\turgent\tВам на «А»\n");
}

TEST(SpeechLogLine, AnInactiveLogTakesLinesAndWritesNothing) {
  SpeechLog log;
  EXPECT_FALSE(log.active());
  log.say(0, "Москва", Urgency::polite);
}

// The variable as the program's environment has it.
class SpeechLogVariable : public ::testing::Test {
 protected:
  void set(const std::string& value) { environment_.kravit_speech_log = value; }
  SpeechLog from_environment() const { return SpeechLog::from_environment(environment_); }

 private:
  Environment environment_;
};

TEST_F(SpeechLogVariable, AbsentOrEmptyMeansNoLog) {
  EXPECT_FALSE(from_environment().active());
  set("");
  EXPECT_FALSE(from_environment().active());
}

TEST_F(SpeechLogVariable, AFileIsStartedAfreshAndWritten) {
  TemporaryFile file;
  ASSERT_EQ(::write(file.fd(), "old\n", 4), 4);
  set(file.path());
  {
    SpeechLog log = from_environment();
    EXPECT_TRUE(log.active());
    log.say(0, "Москва", Urgency::polite);
  }
  EXPECT_EQ(read_all(file.path()), "0.000000\tpolite\tМосква\n");
}

TEST_F(SpeechLogVariable, APathThatCannotBeWrittenIsRefusedNamingTheVariable) {
  const std::string directory = std::filesystem::temp_directory_path().string();
  for (const std::string& path : {std::string("/dev/full"), directory,
                                  directory + "/no-such-directory-of-kravit/speech.log"}) {
    SCOPED_TRACE(path);
    set(path);
    try {
      from_environment();
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("KRAVIT_SPEECH_LOG"), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(path), std::string::npos) << e.what();
    }
  }
}

}  // namespace
}  // namespace console::host
