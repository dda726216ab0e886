// The parts of the suite: each checks one built bundle as a host would use it and records a row
// per check in the report.
#pragma once

#include "HostHarness.h"

namespace conformance
{
// Scan identity, MIDI, the parameter count and the bus layouts it accepts.
void checkScan (Bundle& bundle);

// Every block size at every sample rate bit-identical, and the host's bypass.
void checkProcessing (Bundle& bundle);

// Automation from two threads while audio runs, values within 0..1, text round trips.
void checkParameters (Bundle& bundle);

// State round trips between instances and a few hundred corrupted blobs.
void checkState (Bundle& bundle);

// Switches that a host wrote any number to, through saving and restoring.
void checkSwitches (Bundle& bundle);

// 16 instances in one process, each with its editor, browser process and page.
void checkManyInstances (Bundle& bundle);

// Editor open/close cycles while audio runs, and resizing to the limits and beyond.
void checkEditor (Bundle& bundle, int cycles);

enum class Ending
{
    editorOpen,
    fullscreen,
    browserStopped,
    browserKilled
};

// Destroying the plug-in with its editor open, in one of the endings a host meets.
void checkDestroyWithEditorOpen (Bundle& bundle, Ending ending);
}
