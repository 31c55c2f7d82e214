/*
 * Checks changes to a text list that several processes share: a change takes a lock file beside
 * the list, loads the lines, edits them, saves them if they differ and removes the lock. Most
 * tests use a TMyFile of their own and compare the returned text with the file on disk. The tests
 * with several processes start children in one of the two roles registered here; a child works
 * through MyFile() and reports by printed lines, which the parent waits for before it goes on.
 * Sucess() and AddCount() tell about the latest change, so they are read before the next one.
 */
#include "suite/my_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "host_fixture.h"
#include "platform/paths.h"
#include "platform/text.h"
#include "utils/files.h"

namespace qb::suite {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The list and its lock, on the test's own C:\.
std::string List() { return test::TestPath("C:\\ProgramData\\Quillbox\\Jobs.txt"); }
// Most tests only check that this file is absent, which a wrong name would satisfy too. The tests
// that read the lock or expect it to be left behind are what tie the name down.
std::string Lock() { return test::TestPath("C:\\ProgramData\\Quillbox\\Jobs_Lock.txt"); }

// Flushed at once because the parent waits for the line: output to a pipe is normally buffered,
// and a child that sleeps or is killed would keep it to itself.
void Say(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Adds `count` lines "<prefix><n>" one change at a time; prints the failures.
int AddLines(const std::vector<std::string>& args) {
  const int count = std::stoi(args.at(2));
  int failures = 0;
  for (int i = 0; i < count; ++i) {
    // The outcome is asked for in a second call to MyFile(), which works only because both calls
    // give the same object.
    MyFile().Add(args.at(0), args.at(1) + std::to_string(i), false);
    if (!MyFile().Sucess()) ++failures;
  }
  Say("done " + std::to_string(failures));
  return 0;
}
// StartRole finds the function by this name, so the string here and in the tests must stay the
// same.
const test::ChildRole kAddLines("add-lines", &AddLines);

// Takes the list's lock for a change that adds "<line>" and lasts the given
// milliseconds (0: until the process is killed).
int HoldLock(const std::vector<std::string>& args) {
  const int ms = std::stoi(args.at(2));
  // All of this runs while the lock is held and before the save. A parent that has read "holding"
  // therefore knows that the lock is taken and that the new line is not yet in the file.
  MyFile().Update(args.at(0), [&](utils::TStringList& list) {
    list.Add(args.at(1));
    Say("holding");
    std::this_thread::sleep_for(ms > 0 ? std::chrono::milliseconds(ms) : std::chrono::milliseconds(60000));
  });
  Say(std::string("released ") + (MyFile().Sucess() ? "saved" : "failed"));
  return 0;
}
const test::ChildRole kHoldLock("hold-lock", &HoldLock);

class MyFileTest : public test::HostFixture {
 protected:
  void SetUp() override {
    test::HostFixture::SetUp();
    // The folder has to exist first, since a save into a missing folder fails.
    utils::ForceDirectories(test::TestPath("C:\\ProgramData\\Quillbox"));
  }
  static void Write(const std::string& text) { ASSERT_TRUE(utils::SaveTextFile(List(), text)); }
  // The text stays empty if nothing can be loaded, so a missing file and an empty one look alike
  // here.
  static std::string Read() {
    std::string text;
    utils::LoadTextFile(List(), text);
    return text;
  }
  static std::string Lines(int first, int count) {
    std::string text;
    for (int i = first; i < first + count; ++i) text += "line" + std::to_string(i) + "\r\n";
    return text;
  }
};

TEST_F(MyFileTest, ChangesApplyToTheLinesAndSaveOnlyWhatChanged) {
  TMyFile file;
  Write("alpha\r\nBeta=2\r\n");
  // The line is already there in another case, so it is not added and the old spelling stays.
  EXPECT_EQ(file.Add(List(), "ALPHA", false), "alpha\r\nBeta=2\r\n");
  EXPECT_TRUE(file.Sucess());
  EXPECT_EQ(file.AddCount(), 0) << "present in another case";

  EXPECT_EQ(file.Add(List(), "gamma", false), "alpha\r\nBeta=2\r\ngamma\r\n");
  EXPECT_EQ(file.AddCount(), 1);
  // Other letters are compared as the system ignores case, even where that
  // folds them to another length ("\u212A", the Kelvin sign, folds to "k"
  // with Unicode's folding; Windows keeps it apart).
  const std::string kelvin = "\xE2\x84\xAA" "elvin";
  Write("alpha\r\n\xC3\xA4rger\r\n" + kelvin + "\r\n");
  EXPECT_EQ(file.Add(List(), "\xC3\x84RGER", false), "alpha\r\n\xC3\xA4rger\r\n" + kelvin + "\r\n");
  EXPECT_EQ(file.AddCount(), 0);
  // Whether the two are the same depends on the system, so the test asks it first and expects
  // three lines if they match, four if not.
  const bool same = platform::SameTextI(kelvin, "kelvin");
  EXPECT_EQ(file.Add(List(), "kelvin", false),
            "alpha\r\n\xC3\xA4rger\r\n" + kelvin + "\r\n" + (same ? "" : "kelvin\r\n"));
  EXPECT_EQ(file.AddCount(), same ? 0 : 1);
  Write("alpha\r\nBeta=2\r\ngamma\r\n");
  EXPECT_EQ(Read(), "alpha\r\nBeta=2\r\ngamma\r\n");

  // The name is matched ignoring case and the entry is replaced where it stands, taking the new
  // spelling: "Beta=2" becomes "beta=3" and keeps its place before gamma.
  EXPECT_EQ(file.AddByName(List(), "beta", "3", false, 0), "alpha\r\nbeta=3\r\ngamma\r\n");
  EXPECT_EQ(file.DeleteByLine(List(), "GAMMA"), "alpha\r\nbeta=3\r\n");
  EXPECT_EQ(file.DeleteByName(List(), "Beta"), "alpha\r\n");
  EXPECT_EQ(file.DeleteByName(List(), "missing"), "alpha\r\n");
  EXPECT_TRUE(file.Sucess());
  EXPECT_EQ(file.Update(List(), [](utils::TStringList& list) { list.Insert(0, "first"); }), "first\r\nalpha\r\n");
  // With true as the last argument the old lines are dropped first, and a text holding a line
  // break goes in as two lines.
  EXPECT_EQ(file.Add(List(), "one\r\ntwo", true), "one\r\ntwo\r\n");
  EXPECT_EQ(file.LoadText(List()), "one\r\ntwo\r\n");
  EXPECT_EQ(Read(), "one\r\ntwo\r\n");
  EXPECT_FALSE(utils::FileExists(Lock())) << "the lock goes with the change";
}

// An update that leaves the lines as they were writes nothing: the file
// keeps its very bytes (a rewrite would end every line with CR LF).
TEST_F(MyFileTest, AnUpdateThatChangesNoLineLeavesTheFileAsItIs) {
  const std::filesystem::path host = test::FsPath(List());
  test::WriteFile(host, "alpha\nbeta");
  TMyFile file;
  int calls = 0;
  // The callback adds up the lines it sees, so a total of 2 means it ran once on both; a second
  // run would make it 4. The returned text has CR LF ends even though the file keeps its own.
  EXPECT_EQ(file.Update(List(), [&](utils::TStringList& list) { calls += list.Count(); }), "alpha\r\nbeta\r\n");
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(file.Sucess());
  EXPECT_EQ(test::ReadFile(host), "alpha\nbeta");
  // Lines changed and changed back are no change either.
  file.Update(List(), [](utils::TStringList& list) {
    list.Add("gamma");
    // Index 2 is the "gamma" just added, so the list ends equal to how it began. What counts is
    // the difference in lines, not whether the list was touched.
    list.Delete(2);
  });
  EXPECT_EQ(test::ReadFile(host), "alpha\nbeta");
  file.Update(List(), [](utils::TStringList& list) { list.Delete(0); });
  EXPECT_EQ(test::ReadFile(host), "beta\r\n");
  // A missing file is still made.
  std::filesystem::remove(host);
  file.Update(List(), [](utils::TStringList&) {});
  EXPECT_TRUE(file.Sucess());
  EXPECT_TRUE(std::filesystem::exists(host));
}

TEST_F(MyFileTest, MaxTrimsFromTheEndAfterAMoveToTopElseFromTheBeginning) {
  TMyFile file;
  Write("a=1\r\nb=2\r\nc=3\r\n");
  // The new entry at the top makes four lines, and the limit of 3 drops "c=3" from the end.
  // Trimming from the beginning would throw away the entry just added.
  EXPECT_EQ(file.AddByName(List(), "d", "4", true, 3), "d=4\r\na=1\r\nb=2\r\n");

  Write(Lines(0, 2000));
  std::string result = file.Insert(List(), "inserted", 0, 2000);
  EXPECT_TRUE(file.Sucess());
  EXPECT_EQ(result, Lines(0, 2000)) << "the inserted first line is the one trimmed";

  Write("x\r\ny\r\n");
  // A limit of 0 means no limit, so all three lines stay.
  EXPECT_EQ(file.Insert(List(), "z", 1, 0), "x\r\nz\r\ny\r\n");
}

TEST_F(MyFileTest, RemovingAnEntryAndMovingItFailsWithoutSaving) {
  TMyFile file;
  Write("a=1\r\nb=2\r\n");
  EXPECT_EQ(file.AddByName(List(), "a", "", false, 0), "b=2\r\n");
  EXPECT_TRUE(file.Sucess());
  Write("a=1\r\nb=2\r\n");
  // An empty value removes the entry, as above, but asking to move it to the top as well makes the
  // call fail: the result is empty and the file keeps both lines.
  EXPECT_EQ(file.AddByName(List(), "a", "", true, 0), "");
  EXPECT_FALSE(file.Sucess());
  EXPECT_EQ(Read(), "a=1\r\nb=2\r\n");
  // The lock must go after a failed change too, or the next change would find it in the way.
  EXPECT_FALSE(utils::FileExists(Lock()));
  EXPECT_EQ(file.Insert(List(), "far", 5, 0), "") << "an index out of range raises inside";
  EXPECT_FALSE(file.Sucess());
}

TEST_F(MyFileTest, AddByListFiltersCancelsAndCountsWhatItAdds) {
  TMyFile file;
  utils::TStringList add{"one", "two", "three", "four"};
  int calls = 0;
  auto count = [&](int, const std::string&, bool&) { ++calls; };
  EXPECT_EQ(file.AddByList(List(), add, true, count), "one\r\ntwo\r\nthree\r\nfour\r\n");
  EXPECT_EQ(calls, 0) << "an empty file takes everything without asking";
  EXPECT_EQ(file.AddCount(), 4);

  // "TWO" is already listed in another case, yet the callback is still asked about it, since it
  // sees the candidates before the known ones are left out. Cancelling at index 2 means "seven" is
  // not reached.
  utils::TStringList more{"TWO", "five", "six", "seven"};
  std::vector<std::string> seen;
  auto cancelAtThird = [&](int index, const std::string& path, bool& cancel) {
    seen.push_back(std::to_string(index) + ":" + path);
    cancel = index == 2;
  };
  const std::string before = Read();
  file.AddByList(List(), more, true, cancelAtThird);
  EXPECT_EQ(seen, (std::vector<std::string>{"0:TWO", "1:five", "2:six"}));
  EXPECT_EQ(Read(), before) << "five was new, but the cancel drops it";
  EXPECT_EQ(file.AddCount(), 0);

  // The callback may be null. Of the four lines offered "TWO" is filtered out, which leaves three
  // added.
  EXPECT_EQ(file.AddByList(List(), more, true, nullptr), before + "five\r\nsix\r\nseven\r\n");
  EXPECT_EQ(file.AddCount(), 3);
  file.AddByList(List(), utils::TStringList{"one"}, false, nullptr);
  EXPECT_EQ(file.AddCount(), 1) << "without the filter even a known line is added";
}

TEST_F(MyFileTest, MissingFileAndMissingFolder) {
  TMyFile file;
  EXPECT_EQ(file.LoadText(List()), "");
  EXPECT_TRUE(file.Sucess());
  EXPECT_FALSE(utils::FileExists(Lock()));

  // A missing folder shows up as a failed save, not as a lock that can't be had. That is why the
  // call still gets as far as working out the text.
  const std::string nowhere = test::TestPath("C:\\Nowhere\\List.txt");
  EXPECT_EQ(file.Add(nowhere, "entry", false), "entry\r\n") << "the result text still comes back";
  EXPECT_FALSE(file.Sucess());
  EXPECT_EQ(file.Info(), "Could Not Save");
  EXPECT_EQ(file.Add(List(), "entry", false), "entry\r\n");
  EXPECT_TRUE(file.Sucess());
  EXPECT_EQ(file.Info(), "Could Not Save") << "kept after later calls";
}

TEST_F(MyFileTest, TheLockExistsOnlyDuringTheChange) {
  TMyFile file;
  std::string lockText;
  // Starts as true so that the test fails if the callback doesn't run or the inner change gets
  // through.
  bool reentered = true;
  file.Update(List(), [&](utils::TStringList& list) {
    lockText = test::ReadFile(test::FsPath(Lock()));
    // A change of the same list from inside this one cannot wait for itself.
    TMyFile inner;
    inner.Add(List(), "inner", false);
    reentered = inner.Sucess();
    EXPECT_EQ(inner.Info(), "Could Not Open");
    // The failed inner change must leave the outer one and its lock intact, so this line is still
    // saved.
    list.Add("outer");
  });
  EXPECT_EQ(lockText, "Lock\r\n");
  EXPECT_FALSE(reentered);
  EXPECT_EQ(Read(), "outer\r\n");
  EXPECT_FALSE(utils::FileExists(Lock()));
}

TEST_F(MyFileTest, StaleLockOfAKilledProcessDoesNotHoldUpTheNextChange) {
  auto holder = test::StartRole("hold-lock", {List(), "never saved", "0"});
  // The "0" keeps the child asleep for a minute inside its change, which leaves ample time to kill
  // it before it saves.
  ASSERT_TRUE(holder.WaitForLine("holding", 20000)) << holder.Output();
  holder.Kill();
  ASSERT_TRUE(utils::FileExists(Lock())) << "the killed change left its lock behind";

  TMyFile file;
  const auto start = Clock::now();
  EXPECT_EQ(file.Add(List(), "after", false), "after\r\n");
  EXPECT_TRUE(file.Sucess());
  // The lock file exists after a kill just as it does under a living holder, so its presence alone
  // can't be the sign that someone holds it.
  EXPECT_LT(Clock::now() - start, 2500ms) << "no waiting out a lock nobody holds";
  EXPECT_FALSE(utils::FileExists(Lock()));

  // A lock file with nobody behind it, whatever it holds, is taken over too.
  ASSERT_TRUE(utils::SaveTextFile(Lock(), "Lock"));
  EXPECT_EQ(file.Add(List(), "again", false), "after\r\nagain\r\n");
  EXPECT_TRUE(file.Sucess());
  EXPECT_FALSE(utils::FileExists(Lock()));
}

TEST_F(MyFileTest, ALivingHolderIsWaitedForAndNeverBroken) {
  auto holder = test::StartRole("hold-lock", {List(), "holder's line", "1200"});
  ASSERT_TRUE(holder.WaitForLine("holding", 20000)) << holder.Output();

  TMyFile impatient;
  // The limit is in milliseconds and far below the holder's 1200, so this change must give up. The
  // elapsed time shows that it did wait first, and did not fail at the first try.
  impatient.SetLockWaitLimit(200);
  const auto start = Clock::now();
  EXPECT_EQ(impatient.Add(List(), "impatient", false), "");
  EXPECT_GE(Clock::now() - start, 200ms);
  EXPECT_FALSE(impatient.Sucess());
  EXPECT_EQ(impatient.Info(), "Could Not Open");

  TMyFile patient;
  // The default limit outlasts the holder. Finding the holder's line in the result proves that the
  // list is loaded after the lock is gained; loaded earlier, it would lack that line and the save
  // would wipe it out.
  EXPECT_EQ(patient.Add(List(), "patient", false), "holder's line\r\npatient\r\n");
  EXPECT_TRUE(patient.Sucess());
  EXPECT_TRUE(holder.WaitForLine("released saved", 5000)) << holder.Output();
  EXPECT_EQ(Read(), "holder's line\r\npatient\r\n");
}

TEST_F(MyFileTest, FourProcessesAddingAtOnceLoseAndDoubleNothing) {
  constexpr int kProcesses = 4;
  // Every change rewrites the whole list, so the work grows with the square
  // of the count; the sanitizer build, ten times slower at it, runs a quarter.
#ifdef __SANITIZE_ADDRESS__
  constexpr int kEach = 125;
#else
  // Four processes with 500 lines each should leave 2000. Their prefixes keep the lines distinct,
  // from "p0-0" to "p3-499"; Add skips a line already present, so shared texts would merge and
  // hide a loss.
  constexpr int kEach = 500;
#endif
  std::vector<test::ChildProcess> writers;
  for (int p = 0; p < kProcesses; ++p)
    writers.push_back(test::StartRole("add-lines", {List(), "p" + std::to_string(p) + "-", std::to_string(kEach)}));
  for (auto& w : writers) {
    std::string line;
    // The wait matches on "done" alone and hands back the full line, whose number is the count of
    // failed changes.
    ASSERT_TRUE(w.WaitForLine("done", 120000, &line)) << w.Output();
    EXPECT_EQ(line, "done 0");
  }
  utils::TStringList lines;
  lines.SetText(Read());
  EXPECT_EQ(lines.Count(), kProcesses * kEach);
  // The line count alone could hide one lost line behind one doubled line; the set counts distinct
  // lines, and the loop below then looks for each expected one.
  std::set<std::string> unique(lines.begin(), lines.end());
  EXPECT_EQ(unique.size(), static_cast<std::size_t>(kProcesses * kEach));
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kEach; ++i) ASSERT_TRUE(unique.count("p" + std::to_string(p) + "-" + std::to_string(i)));
  EXPECT_FALSE(utils::FileExists(Lock()));
}

}  // namespace
}  // namespace qb::suite
