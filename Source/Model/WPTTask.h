// The reminder task of the reminders library, which is not part of this system: only its presence
// on a top-level node is ever tested.
#pragma once

class WPTTask {
 public:
  virtual ~WPTTask() = default;
};
