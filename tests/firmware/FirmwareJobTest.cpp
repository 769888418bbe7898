// The job record shared by the user-interface thread and the workers.
#include <gtest/gtest.h>

#include <thread>

#include "firmware/FirmwareJob.h"

namespace {

// Exercises CFirmwareJob, the record a worker fills and the window reads: step, progress and
// flags, versions, file and language pairs, one status text per language, and a popup the job
// owns. CountingPopup stands in for the real popup and counts its destructions in a variable of
// the test. The single-threaded tests fix the starting values, the growth of the pairs, version
// parsing and what each reset keeps; the last test runs a real worker thread against a reader.
class CountingPopup : public IInstructionPopup {
 public:
  explicit CountingPopup(int& destroyed) : m_destroyed(destroyed) {}
  void DestroyWindow() override { ++m_destroyed; }

 private:
  // A reference, because the job owns and destroys the popup while the count has to outlive both.
  // The counter must therefore be declared before the job.
  int& m_destroyed;
};

TEST(FirmwareJobTest, ConstructionState) {
  CFirmwareJob job;
  EXPECT_EQ(job.m_nStep, FWSTEP_IDLE);
  EXPECT_EQ(job.m_nProgress, -10);
  EXPECT_EQ(job.m_bShowSettingsList, 1);
  EXPECT_EQ(job.m_bFinished, 0);
  EXPECT_EQ(job.m_nError, 0);
  EXPECT_EQ(job.GetCapacity(), 50);
  EXPECT_EQ(job.GetCount(), 0);
  EXPECT_EQ(job.GetPopup(), nullptr);
  for (const auto& v : job.m_nVersion) EXPECT_EQ(v, 0);
}

// Room is added in blocks of fifty when a pair no longer fits: the 51st pair raises 50 to 100, the
// 101st raises 100 to 150. With 101 pairs the valid indices are 0 to 100, and an index outside
// them gives an empty text.
TEST(FirmwareJobTest, PairsGrowByFiftyAndKeepTheirOrder) {
  CFirmwareJob job;
  for (int i = 0; i < 50; ++i) job.AddPair("file" + std::to_string(i), "lang" + std::to_string(i));
  EXPECT_EQ(job.GetCapacity(), 50);
  job.AddPair("file50", "lang50");
  EXPECT_EQ(job.GetCapacity(), 100);
  EXPECT_EQ(job.GetCount(), 51);
  for (int i = 0; i < 51; ++i) {
    EXPECT_EQ(job.GetFileName(i), "file" + std::to_string(i));
    EXPECT_EQ(job.GetLanguage(i), "lang" + std::to_string(i));
  }
  for (int i = 51; i < 101; ++i) job.AddPair("f", "l");
  EXPECT_EQ(job.GetCapacity(), 150);
  EXPECT_EQ(job.GetFileName(101), "");
  EXPECT_EQ(job.GetFileName(-1), "");
}

TEST(FirmwareJobTest, IndexOfValueIgnoresLetterCase) {
  CFirmwareJob job;
  EXPECT_EQ(job.IndexOfValue("English"), -1);
  job.AddPair("a.img", "French");
  job.AddPair("b.img", "English");
  job.AddPair("c.img", "english");
  // The first match wins: "english" at index 2 would match as well. A prefix such as "Englis" is
  // no match.
  EXPECT_EQ(job.IndexOfValue("ENGLISH"), 1);
  EXPECT_EQ(job.IndexOfValue("Englis"), -1);
}

TEST(FirmwareJobTest, ServerVersions) {
  CFirmwareJob job;
  job.m_nVersion[2] = 2;
  job.m_nVersion[3] = 7;
  EXPECT_TRUE(job.ParseServerVersion(" 3 . 11"));
  EXPECT_EQ(job.m_nVersion[0], 3);
  EXPECT_EQ(job.m_nVersion[1], 11);
  EXPECT_EQ(job.m_nVersion[2], 2);  // secondary version untouched
  EXPECT_EQ(job.m_nVersion[3], 7);
  // Text without a second number fails and clears slots 0 and 1, so the earlier 3.11 cannot pass
  // for the new answer.
  EXPECT_FALSE(job.ParseServerVersion("4"));
  EXPECT_EQ(job.m_nVersion[0], 0);
  EXPECT_EQ(job.m_nVersion[1], 0);

  EXPECT_TRUE(job.ParseServerVersion4("1.0.3.4"));
  EXPECT_EQ(job.m_nVersion[2], 1);
  EXPECT_EQ(job.m_nVersion[3], 0);
  EXPECT_EQ(job.m_nVersion[0], 3);
  EXPECT_EQ(job.m_nVersion[1], 4);
  // Three numbers are too few. Slots 2 and 3 read 1 and 0 afterwards, the numbers this text begins
  // with, while slot 0 is cleared.
  EXPECT_FALSE(job.ParseServerVersion4("1.0.2"));
  EXPECT_EQ(job.m_nVersion[2], 1);
  EXPECT_EQ(job.m_nVersion[3], 0);
  EXPECT_EQ(job.m_nVersion[0], 0);
}

TEST(FirmwareJobTest, ResetByPage) {
  int destroyed = 0;
  CFirmwareJob job;
  // Gives the fields values a reset could leave visible, and a new popup, so each reset below
  // should add exactly one to destroyed.
  auto fill = [&] {
    job.m_nStep = FWSTEP_TRANSFERRING;
    for (int i = 0; i < 4; ++i) job.m_nVersion[std::size_t(i)] = i + 1;
    job.m_bShowSettingsList = 0;
    job.m_nProgress = 40;
    job.m_bFinished = 1;
    job.m_nError = 2;
    job.m_bHoldPrompt = 1;
    job.m_nTicks2 = 7;
    job.SetServerFile("server.img");
    job.SetPackagePath("/tmp/p.img");
    job.AddPair("a.img", "English");
    job.SetStatusAll([](int i) { return "status " + std::to_string(i); });
    job.SetPopup(std::make_unique<CountingPopup>(destroyed));
  };

  fill();
  job.Reset(3);
  EXPECT_EQ(job.m_nStep, FWSTEP_READY);
  for (const auto& v : job.m_nVersion) EXPECT_EQ(v, 0);
  EXPECT_EQ(job.m_bShowSettingsList, 0);
  EXPECT_EQ(job.m_nProgress, -10);
  EXPECT_EQ(job.m_bFinished, 0);
  EXPECT_EQ(job.GetServerFile(), "");
  EXPECT_EQ(job.GetCount(), 0);
  EXPECT_EQ(job.GetStatus(0), "");
  EXPECT_EQ(job.GetPopup(), nullptr);
  EXPECT_EQ(destroyed, 1);
  // Kept in every mode.
  EXPECT_EQ(job.GetPackagePath(), "/tmp/p.img");
  EXPECT_EQ(job.m_nError, 2);
  EXPECT_EQ(job.m_bHoldPrompt, 1);
  EXPECT_EQ(job.m_nTicks2, 7);

  fill();
  // Unlike Reset(3), this one goes back to the idle step, keeps the versions and turns the
  // settings list on again.
  job.Reset(4);
  EXPECT_EQ(job.m_nStep, FWSTEP_IDLE);
  EXPECT_EQ(job.m_nVersion[0], 1);
  EXPECT_EQ(job.m_nVersion[3], 4);
  EXPECT_EQ(job.m_bShowSettingsList, 1);
  EXPECT_EQ(job.GetPackagePath(), "/tmp/p.img");
  EXPECT_EQ(job.GetStatus(12), "");
  EXPECT_EQ(destroyed, 2);
}

TEST(FirmwareJobTest, PopupIsDestroyedOnceByCloseReplaceOrDestructor) {
  int destroyed = 0;
  {
    // The inner scope ends the job's life before the last check, which counts the popup the
    // destructor destroys.
    CFirmwareJob job;
    job.ClosePopup();  // nothing to close
    job.SetPopup(std::make_unique<CountingPopup>(destroyed));
    job.ClosePopup();
    job.ClosePopup();
    EXPECT_EQ(destroyed, 1);
    job.SetPopup(std::make_unique<CountingPopup>(destroyed));
    job.SetPopup(std::make_unique<CountingPopup>(destroyed));  // replaces the first
    EXPECT_EQ(destroyed, 2);
  }
  EXPECT_EQ(destroyed, 3);
}

TEST(FirmwareJobTest, StatusHandOverTakesAllTextsAndEmptiesThem) {
  CFirmwareJob job;
  // Valid indices run from 0 to 12; 13 and -1 are dropped without touching a text.
  job.SetStatus(13, "ignored");
  job.SetStatus(-1, "ignored");
  job.SetStatusAll([](int i) { return "text " + std::to_string(i); });
  job.SetStatus(5, "last word");
  StatusTexts texts = job.TakeStatus();
  EXPECT_EQ(texts[0], "text 0");
  EXPECT_EQ(texts[5], "last word");
  EXPECT_EQ(texts[12], "text 12");
  for (int i = 0; i < kUiLanguageCount; ++i) EXPECT_EQ(job.GetStatus(i), "");
}

// A worker's report of 13 texts is seen whole or not at all, and the texts
// written before the finished flag are there when the flag is seen.
TEST(FirmwareJobTest, WorkerReportsAreNeverTorn) {
  CFirmwareJob job;
  constexpr int kReports = 2000;
  std::thread worker([&] {
    for (int n = 1; n <= kReports; ++n) {
      job.SetStatusAll([n](int i) { return std::to_string(n) + "/" + std::to_string(i); });
    }
    // Set after the last report, so a reader that sees the flag can rely on the texts written
    // before it.
    job.m_bFinished = 1;
  });
  bool sawFinished = false;
  while (!sawFinished) {
    // The flag must be read before the texts. Read after them, it could turn to 1 in between, and
    // an older report would be taken for the last one.
    sawFinished = job.m_bFinished == 1;
    StatusTexts texts = job.TakeStatus();
    // The previous round may already have taken the newest report; then all the texts must be
    // empty, not only the first. This can also happen in the final round, when report 2000 was
    // taken just before the flag was set.
    if (texts[0].empty()) {
      for (const auto& t : texts) EXPECT_EQ(t, "");
      continue;
    }
    const std::string report = texts[0].substr(0, texts[0].find('/'));
    // EXPECT and not ASSERT: an early return would destroy a thread that has not been joined,
    // which ends the whole program.
    for (int i = 0; i < kUiLanguageCount; ++i) EXPECT_EQ(texts[std::size_t(i)], report + "/" + std::to_string(i));
    if (sawFinished) {
      EXPECT_EQ(report, std::to_string(kReports));
    }
  }
  worker.join();
}

}  // namespace
