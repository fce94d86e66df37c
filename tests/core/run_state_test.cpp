// The controls of the main window around a run, and the owner of the loaded picture.

#include <gtest/gtest.h>

#include <iterator>
#include <memory>
#include <string>

#include "core/picture_owner.h"
#include "core/run_phase.h"

namespace ty {
namespace {

// What a user must be able to reach follows from three facts of each phase: whether a conversion
// runs, whether a picture is loaded, and whether a finished conversion's text is there to edit and
// save. The rules below hold the window's controls to those facts, so a wrong state for any control
// in any phase breaks one of them.
struct PhaseFacts {
  RunPhase phase;
  bool running;
  bool picture;
  bool text;
};
constexpr PhaseFacts kPhases[] = {
    {RunPhase::kNoPicture, false, false, false},
    {RunPhase::kPictureLoaded, false, true, false},
    {RunPhase::kRunning, true, true, false},  // the text grows, but is not the user's until the end
    {RunPhase::kConverted, false, true, true},
    {RunPhase::kStopped, false, true, false},  // the partial text was thrown away
};

// A phase added to the program without its facts here would escape every rule.
TEST(RunPhase, TheFactsAboveCoverEveryPhase) {
  int phases = 0;
  while (std::string(PhaseName(static_cast<RunPhase>(phases))) != "?") ++phases;
  EXPECT_EQ(phases, static_cast<int>(std::size(kPhases)));
}

TEST(RunPhase, ControlsFollowWhatThePhaseHolds) {
  struct Rule {
    const char* says;
    bool (*holds)(const PhaseFacts&, const ControlStates&);
  };
  const Rule rules[] = {
      {"while a run goes on only the stop button is enabled",
       [](const PhaseFacts& f, const ControlStates& c) {
         ControlStates stopOnly;
         stopOnly.stop = true;
         return !f.running || c == stopOnly;
       }},
      {"the stop button is enabled only while a run goes on",
       [](const PhaseFacts& f, const ControlStates& c) { return c.stop == f.running; }},
      {"when idle, a picture can be loaded",
       [](const PhaseFacts& f, const ControlStates& c) { return f.running || c.load; }},
      {"when idle with a picture, it can be cleared, converted and its settings opened from it",
       [](const PhaseFacts& f, const ControlStates& c) {
         return f.running || !f.picture || (c.clear && c.convert && c.imageArea);
       }},
      {"without a picture there is nothing to clear, convert or open settings from",
       [](const PhaseFacts& f, const ControlStates& c) {
         return f.picture || (!c.clear && !c.convert && !c.imageArea);
       }},
      {"when idle, the text can be edited and saved exactly when a finished conversion left one",
       [](const PhaseFacts& f, const ControlStates& c) {
         return f.running || (c.save == f.text && c.textArea == f.text);
       }},
  };
  for (const PhaseFacts& facts : kPhases) {
    const ControlStates controls = ControlsFor(facts.phase);
    for (const Rule& rule : rules) {
      EXPECT_TRUE(rule.holds(facts, controls))
          << facts.phase << ": " << rule.says << "; the controls: " << controls;
    }
  }
}

TEST(RunPhase, EmptyingTheTextTakesOnlySavingAndTheTextAreaAway) {
  for (const PhaseFacts& facts : kPhases) {
    const RunPhase phase = facts.phase;
    ControlStates before = ControlsFor(phase);
    ControlStates after = ControlsFor(PhaseAfterTextEmptied(phase));
    EXPECT_FALSE(after.save) << phase;
    EXPECT_FALSE(after.textArea) << phase;
    before.save = before.textArea = after.save = after.textArea = false;
    EXPECT_EQ(after, before) << phase << ": only saving and the text area may change";
  }
}

Image Picture(int side) {
  Image image;
  image.width = image.height = side;
  image.pixels.assign(static_cast<size_t>(side) * static_cast<size_t>(side), 7u);
  return image;
}

TEST(PictureOwner, AReleaseWaitsForTheScanThatReadsThePicture) {
  PictureOwner owner;
  EXPECT_TRUE(owner.Current().Empty());
  owner.Replace(Picture(4));
  std::weak_ptr<const Image> watch = owner.ForScan();
  {
    std::shared_ptr<const Image> scanning = owner.ForScan();
    owner.Release();
    EXPECT_TRUE(owner.Released());
    EXPECT_TRUE(owner.Current().Empty()) << "the owner gives the picture up at once";
    ASSERT_FALSE(watch.expired()) << "the scan still reads it";
    EXPECT_EQ(scanning->At(3, 3), 7u);
  }
  EXPECT_TRUE(watch.expired()) << "freed the moment the scan returned";
}

TEST(PictureOwner, AReleaseWithoutAScanFreesAtOnceAndANewPictureServesAgain) {
  PictureOwner owner;
  owner.Replace(Picture(2));
  std::weak_ptr<const Image> watch = owner.ForScan();
  owner.Release();
  EXPECT_TRUE(watch.expired());
  owner.Replace(Picture(3));
  EXPECT_FALSE(owner.Released());
  EXPECT_EQ(owner.Current().width, 3);
}

TEST(PictureOwner, ReplacingDuringAScanKeepsTheScannedPictureWhole) {
  PictureOwner owner;
  owner.Replace(Picture(5));
  std::shared_ptr<const Image> scanning = owner.ForScan();
  owner.Replace(Picture(1));
  EXPECT_EQ(owner.Current().width, 1);
  EXPECT_EQ(scanning->width, 5);
  EXPECT_EQ(scanning->pixels.size(), 25u);
}

}  // namespace
}  // namespace ty
