#pragma once
// Worker threads run below the UI thread, so that a window with 100 busy workers behind it
// still gets a core as soon as it has an event to handle.
namespace brevink {

// Gives the calling thread a lower scheduling priority (nice +10). Best effort: a failure
// changes nothing.
void LowerThisThreadsPriority();

}  // namespace brevink
