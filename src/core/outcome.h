// What became of an operation the user started. The command line's exit status and a window's
// next step come from it, never from which icon a message had.
#pragma once

namespace tolvarin {

enum class Outcome {
  Done,       // the work was done
  Cancelled,  // the user backed out (a chooser cancelled, a "Continue anyway ?" answered No)
  Refused,    // a check or a question stopped it before anything changed
  Failed,     // it was tried and went wrong; the user was told why
};

inline Outcome OutcomeOf(bool ok) {
  return ok ? Outcome::Done : Outcome::Failed;
}

}  // namespace tolvarin
