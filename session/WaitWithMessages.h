#pragma once

namespace session {

// Waits Milliseconds while the calling thread keeps dispatching its events, so that the windows stay
// responsive and event handlers run meanwhile, also those queued before the handler that waits. Any thread
// with a Qt application object.
void WaitWithMessages(int Milliseconds);

} // namespace session
