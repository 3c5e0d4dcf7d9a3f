#pragma once

// Waits Milliseconds while the calling thread keeps dispatching its events, so that the windows stay
// responsive and event handlers run meanwhile. Any thread with a Qt application object.
void WaitWithMessages(int Milliseconds);
