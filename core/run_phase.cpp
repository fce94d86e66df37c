#include "core/run_phase.h"

namespace ty {

bool ControlStates::operator==(const ControlStates& o) const {
  return load == o.load && clear == o.clear && save == o.save && convert == o.convert &&
         imageArea == o.imageArea && textArea == o.textArea && stop == o.stop;
}

ControlStates ControlsFor(RunPhase phase) {
  //                          load   clear  save   convert image  text   stop
  switch (phase) {
    case RunPhase::kNoPicture: return {true, false, false, false, false, false, false};
    case RunPhase::kPictureLoaded: return {true, true, false, true, true, false, false};
    case RunPhase::kRunning: return {false, false, false, false, false, false, true};
    case RunPhase::kConverted: return {true, true, true, true, true, true, false};
    case RunPhase::kStopped: return {true, true, false, true, true, false, false};
  }
  return {};
}

RunPhase PhaseAfterTextEmptied(RunPhase phase) {
  // Only a finished run leaves an enabled text area that a key can empty.
  return phase == RunPhase::kConverted ? RunPhase::kPictureLoaded : phase;
}

const char* PhaseName(RunPhase phase) {
  switch (phase) {
    case RunPhase::kNoPicture: return "no picture";
    case RunPhase::kPictureLoaded: return "picture loaded";
    case RunPhase::kRunning: return "running";
    case RunPhase::kConverted: return "converted";
    case RunPhase::kStopped: return "stopped";
  }
  return "?";
}

std::ostream& operator<<(std::ostream& out, RunPhase phase) { return out << PhaseName(phase); }

std::ostream& operator<<(std::ostream& out, const ControlStates& s) {
  auto e = [](bool on) { return on ? 'E' : 'D'; };
  return out << "load " << e(s.load) << " clear " << e(s.clear) << " save " << e(s.save) << " convert "
             << e(s.convert) << " image " << e(s.imageArea) << " text " << e(s.textArea) << " stop " << e(s.stop);
}

}  // namespace ty
