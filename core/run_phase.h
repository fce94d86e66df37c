#pragma once
// Where the main window stands around a conversion, and which of its controls a user can reach in
// each phase. The window applies ControlsFor(phase) in one place; nothing else enables or disables
// these controls.

#include <ostream>

namespace ty {

enum class RunPhase {
  kNoPicture,      // at start and after clearing: only loading is possible
  kPictureLoaded,  // a picture is loaded and there is no text (also after the text was emptied)
  kRunning,        // a conversion runs; only the stop button answers
  kConverted,      // a conversion finished: its text can be edited and saved
  kStopped,        // a conversion was stopped: its partial text was thrown away
};

// The enabled state of every control a run switches, in the order they are switched.
struct ControlStates {
  bool load = false, clear = false, save = false, convert = false, imageArea = false, textArea = false,
       stop = false;

  bool operator==(const ControlStates& other) const;
  bool operator!=(const ControlStates& other) const { return !(*this == other); }
};

ControlStates ControlsFor(RunPhase phase);

// The phase after a key released in the text area found it empty: the text and with it saving
// are gone; everything else stays as it was.
RunPhase PhaseAfterTextEmptied(RunPhase phase);

const char* PhaseName(RunPhase phase);
std::ostream& operator<<(std::ostream& out, RunPhase phase);
std::ostream& operator<<(std::ostream& out, const ControlStates& states);

}  // namespace ty
