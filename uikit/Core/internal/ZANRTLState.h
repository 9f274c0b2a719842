// Test access to the right-to-left state: forget the layout direction read so far, so that a
// test can read it again under another language. Tests only.
#pragma once

void ZANResetRTLStateForTesting();
