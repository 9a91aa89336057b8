// Helpers of the action stage that its tests reach.
#pragma once

// The afterimage trails' counter: one for the whole run, 0 at start and never reset.
int& ActionTrailCounter();
