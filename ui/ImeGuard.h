#pragma once
// Hangul typed through an input method arrives as a syllable still composing (shown in the field,
// not yet in its text) until the method commits it. Some methods commit a composing syllable twice
// when the focus moves by a click: once for the field it was typed in and once more, a moment later,
// into whatever has the focus then (ibus with its Hangul engine does, as Qt hands over the syllable
// and then resets the method, whose reset commits it again). A syllable composed in a field whose
// text the program replaced meanwhile (a pick from the results) arrives the same way, in the next
// field. The guard drops such a commit, and clears the composing syllable a field still shows
// after it lost the focus without its commit. Installed once per application; every pane does so.

namespace keld {

void InstallImeGuard();

} // namespace keld
