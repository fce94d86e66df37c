// The controls of the main window around a run, and the owner of the loaded picture.

#include <gtest/gtest.h>

#include <memory>

#include "core/picture_owner.h"
#include "core/run_phase.h"

namespace ty {
namespace {

// One row per phase, written as the states of the conversion controls are listed for users
// (E enabled, D disabled): load, clear, save, convert, image area, text area, stop.
TEST(RunPhase, EveryPhaseEnablesExactlyItsControls) {
  struct Row {
    RunPhase phase;
    const char* states;
  } rows[] = {
      {RunPhase::kNoPicture, "EDDDDDD"},      {RunPhase::kPictureLoaded, "EEDEEDD"},
      {RunPhase::kRunning, "DDDDDDE"},        {RunPhase::kConverted, "EEEEEED"},
      {RunPhase::kStopped, "EEDEEDD"},
  };
  for (const Row& row : rows) {
    const std::string s = row.states;
    ControlStates expected{s[0] == 'E', s[1] == 'E', s[2] == 'E', s[3] == 'E', s[4] == 'E', s[5] == 'E', s[6] == 'E'};
    EXPECT_EQ(ControlsFor(row.phase), expected) << row.phase;
  }
}

TEST(RunPhase, EmptyingTheTextTakesOnlySavingAndTheTextAreaAway) {
  for (RunPhase phase : {RunPhase::kNoPicture, RunPhase::kPictureLoaded, RunPhase::kRunning, RunPhase::kConverted,
                         RunPhase::kStopped}) {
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
